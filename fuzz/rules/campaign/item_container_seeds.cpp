/*
 * Saves containers of zero, one and four items as seeds, each behind a zero byte that the fuzz
 * target reads as the swap flag turned off.
 */
#include <cstdint>
#include <vector>

#include "code_shared/base/memory_stream_out.h"
#include "rules/campaign/catalogue.h"
#include "rules/campaign/item_container.h"

std::vector<std::vector<uint8_t>> KstFuzzSeeds() {
  Logic::KS::CCatalogue catalogue;
  std::vector<std::vector<uint8_t>> seeds;
  for (int32_t entries : {0, 1, 4}) {
    Logic::KS::CContainer container(2, catalogue);
    for (int32_t i = 0; i < entries; ++i) {
      Logic::KS::CItemSlot slot;
      // With four entries the loop gives items 2 to 5, amounts 1, 11, 21 and 31, and slots 0, 3, 6
      // and 9 with gaps between them.
      slot.itemIndex = static_cast<int16_t>(2 + i);
      slot.amount = static_cast<int16_t>(10 * i + 1);
      slot.condition = static_cast<int16_t>(i);
      container.SetSlot(i * 3, slot);
    }
    CBaseMemoryStreamOut out;
    container.Save(out);
    std::vector<uint8_t> seed{0};
    seed.insert(seed.end(), out.GetBuffer(), out.GetBuffer() + out.GetPosition());
    seeds.push_back(seed);
  }
  return seeds;
}
