#include <cstdint>
#include <string>
#include <vector>

#include "code_shared/base/memory_stream_out.h"
#include "fuzz/rules/campaign/campaign_saves_parts.h"
#include "rules/campaign/level_info.h"
#include "rules/campaign/system.h"
#include "rules/campaign/world.h"
#include "rules/campaign/world_character.h"

// Save files as the game writes them (the client's byte, the visual
// system's, the logic's stream) of a campaign under way; one that names a
// level, one with bytes after its end, one cut short.
std::vector<std::vector<uint8_t>> KstFuzzSeeds() {
  using namespace CampaignSavesParts;
  WorldMapFixture::CFiles texts = WorldMapFixture::DemoFiles();
  Logic::KS::CNullNetwork statistics;
  CMemoryFiles saves;
  Logic::KS::CSystem logic("data\\", "u\\", &statistics, texts, saves);
  Logic::KS::CWorld& world = logic.NewWorld(0);
  world.HireMercenary(*world.FindCharacter("Brann Tolle"), 900);
  world.StartCampaign();
  world.SetSpeed(8);
  for (int frame = 0; frame < 200; ++frame) world.Update(1.0f / 60.0f);
  CBaseMemoryStreamOut out;
  const uint8_t head[2] = {1, 1};
  out.Write(head, 2);
  logic.Save(out);
  std::vector<uint8_t> save(out.GetBuffer(), out.GetBuffer() + out.GetPosition());
  std::vector<std::vector<uint8_t>> seeds = {save};
  // The level flag is the save's last byte: a fight in the Old Mine follows.
  std::vector<uint8_t> fight(save.begin(), save.end() - 1);
  fight.push_back(1);
  CBaseMemoryStreamOut level;
  Logic::KS::CLevelInfo("data\\", "Old_Mine.lvl", nullptr).Save(level);
  fight.insert(fight.end(), level.GetBuffer(), level.GetBuffer() + level.GetPosition());
  seeds.push_back(fight);
  std::vector<uint8_t> longer = save;
  longer.insert(longer.end(), 16, 0xAB);
  seeds.push_back(longer);
  seeds.emplace_back(save.begin(), save.begin() + static_cast<std::ptrdiff_t>(save.size() / 2));
  return seeds;
}
