// Loads hostile `cont` records into a container that already holds items:
// a refused record must leave it as it was, an accepted one must hold no
// empty entry and write the same bytes again after a second round trip.
// The first input byte sets the stream's swap flag.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/base/memory_stream_out.h"
#include "rules/campaign/catalogue.h"
#include "rules/campaign/item_container.h"

namespace item_container_fuzz {

std::vector<uint8_t> SaveContainer(Logic::KS::CContainer& container) {
  CBaseMemoryStreamOut out;
  if (!container.Save(out)) std::abort();
  return std::vector<uint8_t>(out.GetBuffer(), out.GetBuffer() + out.GetPosition());
}

}  // namespace item_container_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  Logic::KS::CCatalogue catalogue;
  Logic::KS::CItemAmmunitionData ammunition;
  ammunition.boxSize = 10;
  auto rounds = std::make_unique<Logic::KS::CItemRecord>();
  rounds->InitAmmunition(ammunition, 2, -1);
  catalogue.RegisterItem(2, std::move(rounds));

  Logic::KS::CContainer container(2, catalogue);
  Logic::KS::CItemSlot slot;
  slot.SetFromCatalogue(catalogue, 2, 1);
  container.SetSlot(3, slot);
  const std::map<int32_t, Logic::KS::CItemSlot> before = container.GetSlots();

  CBaseMemoryStreamIn in(data + 1, static_cast<uint32_t>(size - 1), false, (data[0] & 1) != 0);
  if (!container.Load(in)) {
    if (container.GetSlots() != before || container.GetSlotMark() != 3) std::abort();
    return 0;
  }
  for (const auto& [number, stored] : container.GetSlots()) {
    if (!stored.IsOccupied()) std::abort();
  }
  const std::vector<uint8_t> first = item_container_fuzz::SaveContainer(container);
  Logic::KS::CContainer copy(1, catalogue);
  CBaseMemoryStreamIn again(first.data(), static_cast<uint32_t>(first.size()), false, false);
  if (!copy.Load(again)) std::abort();
  if (item_container_fuzz::SaveContainer(copy) != first) std::abort();
  // The loaded container stays usable.
  copy.AddItem(slot);
  copy.Compact();
  return 0;
}
