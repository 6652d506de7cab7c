/*
 * Plays a demo campaign until it holds some state, then emits one seed for each record kind:
 * world, quests and save-slot index. Each seed starts with the byte by which the fuzz target picks
 * the kind.
 */
#include <cstdint>
#include <vector>

#include "fuzz/rules/campaign/campaign_saves_parts.h"
#include "rules/campaign/quest_manager.h"
#include "rules/campaign/world_character.h"
#include "rules/campaign/world_object_npc_squad.h"

std::vector<std::vector<uint8_t>> KstFuzzSeeds() {
  using namespace CampaignSavesParts;
  std::vector<std::vector<uint8_t>> seeds;
  const auto add = [&seeds](uint8_t choice, const std::vector<uint8_t>& bytes) {
    std::vector<uint8_t> seed{choice};
    seed.insert(seed.end(), bytes.begin(), bytes.end());
    seeds.push_back(seed);
  };
  CCampaign campaign;
  Logic::KS::CWorld& world = campaign.world;
  world.HireMercenary(*world.FindCharacter("Brann Tolle"), 900);
  world.StartCampaign();
  world.SetSpeed(8);
  // 200 frames of 1/60 second pass about 3.3 seconds to the world.
  for (int frame = 0; frame < 200; ++frame) world.Update(1.0f / 60.0f);
  world.GetQuests().ActivateQuest(3);
  add(kWorld, SaveBytes(world));
  add(kQuests, SaveBytes(world.GetQuests()));

  CMemoryFiles files;
  files.files["u/savegame0000.dat"] = "x";
  files.files["u/savegame0001.dat"] = "x";
  // Slots 0 and 1 have files before the index is built, while slots 0 and 2 are stored after it.
  Logic::KS::CSavegames saves("u/", files);
  saves.StoreSlot(0, world);
  saves.StoreSlot(2, world);
  add(kSavegames, SaveBytes(saves));
  return seeds;
}
