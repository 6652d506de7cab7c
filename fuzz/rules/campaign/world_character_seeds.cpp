/*
 * Builds three characters from the shared catalogue and definition, puts each in a worse state
 * than the one before, and returns their saved records as seeds. The generator starts from a fixed
 * number and is shared by all three, so their order matters to whatever they draw from it.
 */
#include <cstdint>
#include <vector>

#include "code_shared/base/memory_stream_out.h"
#include "code_shared/base/random.h"
#include "fuzz/rules/campaign/world_character_fuzz_catalogue.h"
#include "rules/campaign/game_time.h"
#include "rules/campaign/world_character.h"

// Characters in a few states, written by the character's own record writer.
std::vector<std::vector<uint8_t>> KstFuzzSeeds() {
  Logic::KS::CCatalogue catalogue;
  world_character_fuzz_catalogue::Fill(catalogue);
  const auto definition = world_character_fuzz_catalogue::MakeDefinition();
  Logic::KS::CGameTime time(3600);
  CBaseRandom random(7u);
  std::vector<std::vector<uint8_t>> seeds;
  for (int32_t state = 0; state < 3; ++state) {
    Logic::KS::CWorldCharacter character(1, *definition, catalogue, &time, random, nullptr);
    // The states add up: 0 stays as built, 1 is wounded, bleeding and experienced, and 2 gets all
    // of that and the changes below.
    if (state >= 1) {
      character.ApplyWound(Logic::KS::CWorldCharacter::kDexterity);
      character.AddBleeding(5);
      character.GetExperience().AddExperience(3000);
      character.GetStatistics().Add(11, 4);
    }
    if (state == 2) {
      character.GetInventory().TakeOut(Logic::KS::CWorldCharacterInventory::kSlotWeapon, 0);
      character.SetHealth(0.0f);
      character.TacticalUpdate(1.0f, 30, 0);
    }
    CBaseMemoryStreamOut out;
    character.Save(out);
    // The target reads this byte as the swap flag and the record from the next one.
    std::vector<uint8_t> seed{0};
    seed.insert(seed.end(), out.GetBuffer(), out.GetBuffer() + out.GetPosition());
    seeds.push_back(std::move(seed));
  }
  return seeds;
}
