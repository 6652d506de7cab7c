// Hostile save-game records: the first byte picks the world ('wrld'), the
// quest manager ('qsmg') or the save-slot index ('svgm'). A refused world
// is thrown away, a refused quest record leaves the quests as they were,
// and whatever is accepted saves bytes that load again and save to the same
// bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "code_shared/base/memory_stream_in.h"
#include "fuzz/rules/campaign/campaign_saves_parts.h"
#include "rules/campaign/quest_manager.h"

namespace campaign_saves_fuzz {

using namespace CampaignSavesParts;

void World(const uint8_t* data, uint32_t size) {
  CCampaign campaign;
  CBaseMemoryStreamIn in(data, size, false, false);
  Logic::KS::CWorld loaded("data\\", campaign.catalogue, campaign.files, campaign.random, nullptr, &in);
  if (!loaded.IsLoaded()) return;
  const std::vector<uint8_t> first = SaveBytes(loaded);
  CBaseMemoryStreamIn again(first.data(), static_cast<uint32_t>(first.size()), false, false);
  Logic::KS::CWorld copy("data\\", campaign.catalogue, campaign.files, campaign.random, nullptr, &again);
  if (!copy.IsLoaded() || SaveBytes(copy) != first) std::abort();
}

void Quests(const uint8_t* data, uint32_t size) {
  CCampaign campaign;
  Logic::KS::CWorldQuestManager& quests = campaign.world.GetQuests();
  const std::vector<uint8_t> before = SaveBytes(quests);
  CBaseMemoryStreamIn in(data, size, false, false);
  if (!quests.Load(in)) {
    if (SaveBytes(quests) != before) std::abort();
    return;
  }
  campaign.world.UpdateQuests(nullptr, nullptr);
  const std::vector<uint8_t> first = SaveBytes(quests);
  CCampaign other;
  CBaseMemoryStreamIn again(first.data(), static_cast<uint32_t>(first.size()), false, false);
  if (!other.world.GetQuests().Load(again) || SaveBytes(other.world.GetQuests()) != first) std::abort();
}

void Savegames(const uint8_t* data, uint32_t size) {
  CMemoryFiles files;
  files.files["u/register.dat"] = std::string(reinterpret_cast<const char*>(data), size);
  // Every entry's file exists, so that the entries are kept; the files no
  // entry names are listed again.
  for (int32_t slot = 0; slot < 64; ++slot) {
    char name[32];
    std::snprintf(name, sizeof(name), "u/savegame%4.4d.dat", slot);
    files.files.insert_or_assign(std::string(name), std::string(1, 'x'));
  }
  Logic::KS::CSavegames saves("u/", files);
  const std::vector<uint8_t> first = SaveBytes(saves);
  files.files["u/register.dat"] = std::string(first.begin(), first.end());
  Logic::KS::CSavegames again("u/", files);
  if (SaveBytes(again) != first) std::abort();
}

}  // namespace campaign_saves_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace campaign_saves_fuzz;
  if (size < 1 || size > (1u << 20)) return 0;
  const uint32_t rest = static_cast<uint32_t>(size - 1);
  switch ((data[0] & 3) % kRecordCount) {
    case kWorld: World(data + 1, rest); break;
    case kQuests: Quests(data + 1, rest); break;
    default: Savegames(data + 1, rest); break;
  }
  return 0;
}
