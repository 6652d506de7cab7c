#pragma once

// The demo campaign in memory for the world, quest and save tests: its
// catalogue (with the item records its quests name), a generator, recorded
// statistics and a new world; and a tactical character that stands for a
// campaign character where the quests need one.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/base/memory_stream_out.h"
#include "code_shared/base/random.h"
#include "rules/campaign/catalogue.h"
#include "rules/campaign/combat_interfaces.h"
#include "rules/campaign/file_object.h"
#include "rules/campaign/system.h"
#include "rules/campaign/world.h"
#include "tests/rules/campaign/catalogue_fixture.h"
#include "tests/rules/campaign/finances_fixture.h"
#include "tools/world_texts/world_demo_files.h"

namespace CampaignFixture {

using Logic::KS::CWorld;
using Bytes = std::vector<uint8_t>;

// Items the demo quests ask for and give.
constexpr int16_t kQuestItem = 5;
constexpr int16_t kRewardItem = 6;

class CFakePlayer : public Logic::KS::CPlayer {
 public:
  explicit CFakePlayer(Logic::KS::CWorldCharacter& character, CMatVector3 position = {})
      : m_character(character), m_position(position) {}
  Logic::KS::CWorldCharacter& GetWorldCharacter() override { return m_character; }
  const Logic::KS::CWorldCharacter& GetWorldCharacter() const override { return m_character; }
  uint32_t GetStateFlags() const override { return kStateActive; }
  CMatVector3 GetPosition() const override { return m_position; }
  CMatVector3 GetReferencePoint() const override { return m_position; }
  int32_t GetAlertState() const override { return 1; }
  bool CanAct() const override { return true; }
  void Update(float, Logic::KS::CCombat&) override {}
  void RequestReplan() override {}

 private:
  Logic::KS::CWorldCharacter& m_character;
  CMatVector3 m_position;
};

inline Bytes SaveRecord(Logic::KS::CFileObject& object) {
  CBaseMemoryStreamOut out;
  EXPECT_TRUE(object.Save(out));
  return Bytes(out.GetBuffer(), out.GetBuffer() + out.GetPosition());
}

// Saves the campaign into a new slot as the client does (its two header
// bytes first), drops the system and loads the slot into a fresh one, which
// must hold the same world record and no level, its generator started anew
// with the generator's next draw; the saving system's own generator draws
// on as if no save had been made.
inline void ExpectSlotReloads(std::unique_ptr<Logic::KS::CSystem> logic,
                              const std::function<std::unique_ptr<Logic::KS::CSystem>()>& makeSystem) {
  CWorld& world = *logic->GetWorld();
  CBaseRandom unsaved = logic->GetRandom();
  int32_t slot = -1;
  ASSERT_TRUE(logic->GetSavegames().WriteSave(
      0, -1, world,
      [&](CBaseStreamOut& out) {
        const uint8_t header[2] = {1, 1};
        return out.Write(header, 2) && logic->Save(out);
      },
      &slot));
  const Bytes saved = SaveRecord(world);
  EXPECT_TRUE(logic->GetRandom() == unsaved) << "saving drew from the running game's generator";
  CBaseRandom reseeded(unsaved.Next());
  const uint32_t next = reseeded.Next();
  logic.reset();

  std::unique_ptr<Logic::KS::CSystem> fresh = makeSystem();
  ASSERT_EQ(fresh->GetSavegames().GetEntries().size(), 1u);
  std::string bytes;
  std::string problem;
  ASSERT_TRUE(fresh->GetSavegames().ReadSave(slot, bytes, problem)) << problem;
  ASSERT_GT(bytes.size(), 2u);
  CBaseMemoryStreamIn in(bytes.data() + 2, static_cast<uint32_t>(bytes.size() - 2), false, false);
  ASSERT_TRUE(fresh->Load(in));
  EXPECT_TRUE(in.IsEnd());
  EXPECT_FALSE(fresh->HasLevelInStream());
  EXPECT_EQ(fresh->GetRandom().Next(), next);
  EXPECT_EQ(SaveRecord(*fresh->GetWorld()), saved);
}

struct CDemoCampaign {
  CDemoCampaign() {
    CatalogueFixture::Register(catalogue, CatalogueFixture::Collectible(kQuestItem, 50, 10));
    CatalogueFixture::Register(catalogue, CatalogueFixture::Collectible(kRewardItem, 80, 10));
    world = std::make_unique<CWorld>("data\\", catalogue, files, random, &statistics, nullptr);
  }

  // A world read back from `bytes` with the same catalogue.
  std::unique_ptr<CWorld> Reload(const Bytes& bytes, size_t size) {
    CBaseMemoryStreamIn in(bytes.data(), static_cast<uint32_t>(size), false, false);
    return std::make_unique<CWorld>("data\\", catalogue, files, random, &statistics, &in);
  }

  WorldMapFixture::CFiles files = WorldMapFixture::DemoFiles();
  Logic::KS::CCatalogue catalogue{"data\\", "main_", files};
  CBaseRandom random{0xDEADBEEFu};
  FinancesFixture::CRecordingStatistics statistics;
  std::unique_ptr<CWorld> world;
};

}  // namespace CampaignFixture
