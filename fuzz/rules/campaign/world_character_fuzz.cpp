// Loads hostile `char` records (with their inventory, experience and
// statistics records) into a character that already has a history: a
// refused record must leave it as it was; an accepted one must write the
// same bytes again after a second round trip and survive the rules that
// read every loaded value. The first input byte sets the stream's swap flag.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/base/memory_stream_out.h"
#include "code_shared/base/random.h"
#include "fuzz/rules/campaign/world_character_fuzz_catalogue.h"
#include "rules/campaign/game_time.h"
#include "rules/campaign/world_character.h"

namespace world_character_fuzz {

std::vector<uint8_t> SaveCharacter(Logic::KS::CWorldCharacter& character) {
  CBaseMemoryStreamOut out;
  if (!character.Save(out)) std::abort();
  return std::vector<uint8_t>(out.GetBuffer(), out.GetBuffer() + out.GetPosition());
}

}  // namespace world_character_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using Logic::KS::CWorldCharacter;
  if (size < 1) return 0;
  Logic::KS::CCatalogue catalogue;
  world_character_fuzz_catalogue::Fill(catalogue);
  const auto definition = world_character_fuzz_catalogue::MakeDefinition();
  Logic::KS::CGameTime time(3600);
  CBaseRandom random(1u);
  CWorldCharacter character(1, *definition, catalogue, &time, random, nullptr);
  character.AddBleeding(2);
  const std::vector<uint8_t> before = world_character_fuzz::SaveCharacter(character);

  CBaseMemoryStreamIn in(data + 1, static_cast<uint32_t>(size - 1), false, (data[0] & 1) != 0);
  if (!character.Load(in)) {
    if (world_character_fuzz::SaveCharacter(character) != before) std::abort();
    return 0;
  }
  const std::vector<uint8_t> first = world_character_fuzz::SaveCharacter(character);
  CWorldCharacter copy(2, *definition, catalogue, &time, random, nullptr);
  CBaseMemoryStreamIn again(first.data(), static_cast<uint32_t>(first.size()), false, false);
  if (!copy.Load(again) || world_character_fuzz::SaveCharacter(copy) != first) std::abort();

  // Every rule that reads the loaded values.
  for (int32_t kind = 0; kind < 20; ++kind) {
    const float argument = 10.0f;
    copy.GetDerivedAttribute(kind, &argument);
  }
  for (int32_t action = 0; action < 8; ++action) {
    const float argument = 0.5f;
    copy.RollActionSkill(action, &argument);
  }
  for (uint32_t zone = 0; zone < 6; ++zone) {
    uint32_t damage = 3;
    uint32_t hitFlags = CWorldCharacter::kHitSerious;
    copy.TakeDamage(zone, damage, hitFlags, 1.0f, 0);
  }
  copy.TacticalUpdate(0.5f, 0, 0);
  copy.MinuteUpdate(true);
  copy.GetMorale();
  Logic::KS::CWorldCharacterInventory& inventory = copy.GetInventory();
  inventory.CountAmmunition();
  inventory.IsMagazineBelow(0.3f);
  inventory.Reload();
  inventory.ConsumeOne(Logic::KS::CWorldCharacterInventory::kSlotAmmunition, 0);
  inventory.FillFromBag(Logic::KS::CWorldCharacterInventory::kSlotBag, -1);
  inventory.SplitStack(Logic::KS::CWorldCharacterInventory::kSlotBag, 3, 1);
  inventory.MoveToBag(Logic::KS::CWorldCharacterInventory::kSlotWeapon, -1);
  inventory.EquipFirstWeapon();
  inventory.ReadyItemOfKind(0, -1);
  std::vector<Logic::KS::CItemSlot> dropped;
  inventory.DropLoot(dropped, random, 0.5f);
  copy.GetExperience().AddExperience(1000);
  return 0;
}
