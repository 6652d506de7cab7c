/*
 * Lets a campaign, its quests and its save-slot index be built and turned into bytes inside one
 * process. CCampaign constructs a world over the demo files, CMemoryFiles takes the place of the
 * folder that the slot index reads and writes, and SaveBytes reduces any of these objects to a
 * byte vector that can be compared or used as a seed.
 */
#pragma once

// The demo campaign and in-memory user folder shared by the save-game fuzz
// target and its seeds.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "code_shared/base/memory_stream_out.h"
#include "code_shared/base/random.h"
#include "rules/campaign/catalogue.h"
#include "rules/campaign/network.h"
#include "rules/campaign/savegames.h"
#include "rules/campaign/world.h"
#include "tools/world_texts/world_demo_files.h"

namespace CampaignSavesParts {

// The record kind an input's first byte selects (low two bits).
enum ERecord : uint8_t { kWorld, kQuests, kSavegames, kRecordCount };

class CMemoryFiles : public Logic::KS::CSaveFiles {
 public:
  bool Exists(const std::string& path) const override { return files.count(path) != 0; }
  bool Read(const std::string& path, std::string& bytes, size_t limit, std::string& problem) const override {
    const auto found = files.find(path);
    // A file of exactly limit bytes is still read; on failure the caller's bytes stay untouched.
    if (found == files.end() || found->second.size() > limit) {
      problem = found == files.end() ? "the file is missing" : "the file is too large";
      return false;
    }
    bytes = found->second;
    return true;
  }
  bool Replace(const std::string& path, const std::string& bytes) override {
    files[path] = bytes;
    return true;
  }
  bool Delete(const std::string& path) override { return files.erase(path) != 0; }
  bool List(const std::string& folder, std::vector<CListedFile>& listed) const override {
    for (const auto& [path, bytes] : files) {
      // The strict size test leaves out a path equal to the folder itself. For the folder "u/",
      // the path "u/register.dat" is listed as "register.dat".
      if (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0)
        listed.push_back({path.substr(folder.size()), CBaseDateTime()});
    }
    return true;
  }
  std::map<std::string, std::string> files;
};

struct CCampaign {
  CCampaign() : world("data\\", catalogue, files, random, &statistics, nullptr) {}
  WorldMapFixture::CFiles files = WorldMapFixture::DemoFiles();
  Logic::KS::CCatalogue catalogue{"data\\", "main_", files};
  CBaseRandom random{0xDEADBEEFu};
  Logic::KS::CNullNetwork statistics;
  // Must stay last: members are built in declaration order, and the constructor hands world the
  // four members above. The catalogue likewise needs files before it.
  Logic::KS::CWorld world;
};

inline std::vector<uint8_t> SaveBytes(Logic::KS::CFileObject& object) {
  CBaseMemoryStreamOut out;
  object.Save(out);
  return std::vector<uint8_t>(out.GetBuffer(), out.GetBuffer() + out.GetPosition());
}

}  // namespace CampaignSavesParts
