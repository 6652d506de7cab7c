/*
 * Runs the logic system with a real level instance through saving, loading, pausing and replacing
 * a level. A test makes a system, gives it a world by NewWorld or Load, and only then builds a
 * level, because the level is tied to that system's world, catalogue and random generator. Saved
 * bytes carry a fight from one system to the next, which lets the tests compare whole states byte
 * by byte.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/base/memory_stream_out.h"
#include "rules/ai/combat_lights.h"
#include "rules/ai/level_instance.h"
#include "rules/campaign/combat.h"
#include "rules/campaign/combat_item.h"
#include "rules/campaign/level_info.h"
#include "rules/campaign/savegames.h"
#include "rules/campaign/system.h"
#include "rules/campaign/world.h"
#include "rules/campaign/world_map.h"
#include "rules/campaign/world_map_setting.h"
#include "rules/tactical/player_control_manager.h"
#include "tests/rules/ai/level_instance_fixture.h"

namespace {

using namespace Logic::KS;
using Bytes = std::vector<uint8_t>;

// One fixed step for each update: 45 updates are 0.75 seconds of fight, 120 are two seconds.
constexpr float kLogicFrame = 1.0f / 60.0f;

// The game's logic system with the tactical level of the test ground.
class LevelSystemTest : public ::testing::Test, public level_instance_test::CLevelWorld {
 protected:
  LevelSystemTest() {
    // mkdtemp writes the folder's final name into this array, so it cannot be a string literal.
    // Each test gets a folder of its own.
    char pattern[] = "/tmp/kst_level_XXXXXX";
    folder = std::string(mkdtemp(pattern)) + "/";
  }
  ~LevelSystemTest() override { std::filesystem::remove_all(folder); }
  // Checked here and not in the constructor, since a fatal assertion needs a void function, and a
  // failure in SetUp keeps the test body from running.
  void SetUp() override { ASSERT_NE(mesh, nullptr); }

  std::unique_ptr<CSystem> MakeSystem() {
    auto logic = std::make_unique<CSystem>("data\\", folder, &campaign.statistics, campaign.files, disk);
    tactical_fixtures::FillSmallCatalogue(logic->GetCatalogue());
    return logic;
  }

  // Replaces the environment's world, catalogue and generator with the system's own, so the level
  // draws from the state that the system saves. Call it only once the system has its world, and
  // again after that world is replaced.
  std::unique_ptr<CSystemLevelInstance> MakeLevel(CSystem& logic) {
    CLevelEnvironment environment = Environment();
    environment.world = logic.GetWorld();
    environment.catalogue = &logic.GetCatalogue();
    environment.random = &logic.GetRandom();
    CWorld* world = logic.GetWorld();
    // The world pointer is captured by value, so the callback must not outlive that world.
    environment.prepareCharacter = [world](const std::string& name, int32_t side, CPlacementRole& role) {
      return world->GetOrCreateCharacter(name, side, role.kind == 5);
    };
    std::string error;
    auto level = CSystemLevelInstance::Create(environment, error);
    // A function that returns a value cannot use the fatal assertions, so a failed creation is
    // reported here and null goes back to the caller.
    EXPECT_NE(level, nullptr) << error;
    if (level) level->GetLights().Ambient = 1.0f;
    return level;
  }

  // Copies the written bytes out, because the stream and its buffer end with this function.
  static Bytes Saved(CSystem& logic) {
    CBaseMemoryStreamOut out;
    EXPECT_TRUE(logic.Save(out));
    return Bytes(out.GetBuffer(), out.GetBuffer() + out.GetPosition());
  }

  // The cast is unchecked and the instance must not be null: call this only while a level from
  // MakeLevel is running.
  CSystemLevelInstance& Running(CSystem& logic) {
    return static_cast<CSystemLevelInstance&>(*logic.GetLevelInstance());
  }

  std::string folder;
  CDiskSaveFiles disk;
};

TEST_F(LevelSystemTest, a_fight_saved_by_the_logic_system_continues_in_a_fresh_one) {
  std::unique_ptr<CSystem> logic = MakeSystem();
  logic->NewWorld(0);
  logic->InitLevel(MakeLevel(*logic));
  ASSERT_NE(logic->GetWorldLink(), nullptr);
  Populate(Running(*logic));
  for (int i = 0; i < 45; ++i) logic->Update(kLogicFrame, 0, 0);
  const Bytes first = Saved(*logic);
  // No update runs between the two saves. The fresh system loads the first one, and its own next
  // save is then measured against the second.
  const Bytes second = Saved(*logic);
  logic->ReleaseLevel();
  logic.reset();

  std::unique_ptr<CSystem> fresh = MakeSystem();
  CBaseMemoryStreamIn in(first.data(), static_cast<uint32_t>(first.size()), false, false);
  ASSERT_TRUE(fresh->Load(in));
  ASSERT_TRUE(fresh->HasLevelInStream());
  EXPECT_EQ(fresh->GetLevelFileInStream(), level_instance_test::kLevelFile);
  std::string error;
  // Load stops where the level part begins and this call reads on from there, so both need the
  // same stream, in this order. The level is made after Load because it needs the loaded world.
  ASSERT_TRUE(fresh->InitLevelFromStream(MakeLevel(*fresh), in, error)) << error;
  EXPECT_TRUE(in.IsEnd());
  EXPECT_NE(fresh->GetWorldLink(), nullptr);
  EXPECT_EQ(Running(*fresh).GetCombat()->GetPlayers().size(), 5u);
  Bytes again = Saved(*fresh);
  // What this copies over from the second save is thereby left out of the comparison below.
  level_instance_test::CopyGaits(second, again);
  EXPECT_EQ(again, second) << "the same generator, world and level state";
  // Nothing is compared after this. The restored fight only has to keep running for two seconds.
  for (int i = 0; i < 120; ++i) fresh->Update(kLogicFrame, 0, 0);
  fresh->ReleaseLevel();
}

TEST_F(LevelSystemTest, while_paused_only_the_controls_run_and_plan_the_orders_given) {
  std::unique_ptr<CSystem> logic = MakeSystem();
  logic->NewWorld(0);
  logic->InitLevel(MakeLevel(*logic));
  Populate(Running(*logic));
  for (int i = 0; i < 10; ++i) logic->Update(kLogicFrame, 0, 0);
  const float elapsed = Running(*logic).GetElapsedTime();
  std::vector<CMatVector3> before;
  for (const auto& [id, player] : Running(*logic).GetCombat()->GetPlayers()) before.push_back(player->GetPosition());
  // The second argument pauses the update. Thirty such frames must leave the clock exactly where
  // it was, hence the comparison without tolerance.
  for (int i = 0; i < 30; ++i) logic->Update(kLogicFrame, 1, 0);
  EXPECT_TRUE(Running(*logic).GetControls().IsPlanMode());
  EXPECT_EQ(Running(*logic).GetElapsedTime(), elapsed);
  std::vector<CMatVector3> after;
  for (const auto& [id, player] : Running(*logic).GetCombat()->GetPlayers()) after.push_back(player->GetPosition());
  // Positions are paired by index, which needs the same number of players in both lists. Height is
  // not compared.
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < after.size(); ++i) {
    EXPECT_EQ(after[i].x, before[i].x);
    EXPECT_EQ(after[i].z, before[i].z);
  }
  logic->Update(kLogicFrame, 0, 0);
  EXPECT_FALSE(Running(*logic).GetControls().IsPlanMode());
  EXPECT_GT(Running(*logic).GetElapsedTime(), elapsed);
  logic->ReleaseLevel();
}

TEST_F(LevelSystemTest, a_save_naming_a_level_outside_the_levels_folder_is_refused) {
  std::unique_ptr<CSystem> logic = MakeSystem();
  CWorld& world = logic->NewWorld(0);
  Bytes bytes = Saved(*logic);
  // With no level running the save ends in a zero byte. Set to 1, it announces a level, and the
  // level info appended below is what the reader then expects.
  ASSERT_EQ(bytes.back(), 0);
  bytes.back() = 1;
  CBaseMemoryStreamOut out;
  // Writing such a name succeeds. The refusal is expected when it is read back.
  CLevelInfo hostile("data\\", "..\\..\\secret.lvl", nullptr);
  ASSERT_TRUE(hostile.Save(out));
  bytes.insert(bytes.end(), out.GetBuffer(), out.GetBuffer() + out.GetPosition());
  CBaseMemoryStreamIn in(bytes.data(), static_cast<uint32_t>(bytes.size()), false, false);
  EXPECT_FALSE(logic->Load(in));
  // The same address shows that the refused load left the current world in place.
  EXPECT_EQ(logic->GetWorld(), &world);
}

TEST_F(LevelSystemTest, a_damaged_saved_fight_leaves_no_level_running) {
  std::unique_ptr<CSystem> logic = MakeSystem();
  logic->NewWorld(0);
  logic->InitLevel(MakeLevel(*logic));
  Populate(Running(*logic));
  const Bytes saved = Saved(*logic);
  logic->ReleaseLevel();
  std::unique_ptr<CSystem> fresh = MakeSystem();
  // Nine bytes are cut from the end, which lies in the level part. The world before it is whole,
  // so Load succeeds and only the level fails to start.
  CBaseMemoryStreamIn in(saved.data(), static_cast<uint32_t>(saved.size() - 9), false, false);
  ASSERT_TRUE(fresh->Load(in));
  std::string error;
  EXPECT_FALSE(fresh->InitLevelFromStream(MakeLevel(*fresh), in, error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(fresh->GetLevelInstance(), nullptr);
  EXPECT_EQ(fresh->GetWorldLink(), nullptr);
}

TEST_F(LevelSystemTest, entering_a_level_while_one_runs_first_stores_the_running_one) {
  std::unique_ptr<CSystem> logic = MakeSystem();
  CWorld& world = logic->NewWorld(0);
  logic->InitLevel(MakeLevel(*logic));
  std::vector<CCombatItem*> doors;
  Running(*logic).GetCombat()->GetCombatItemsOfKindExact(doors, CCombatItem::kKindDoor);
  ASSERT_EQ(doors.size(), 1u);
  doors[0]->SetState(CCombatItem::kStateOpen, -1);
  // No ReleaseLevel comes first, so this call itself has to put the open door into the world's
  // settings before the old level goes.
  logic->InitLevel(MakeLevel(*logic));
  EXPECT_TRUE(world.GetMap().GetSettingForLevel("Dry_Hills")->GetDoorState(1).open);
  // The pointer found earlier belonged to the first level, so the door is looked up again. A size
  // of one also shows that the call drops the old entries.
  Running(*logic).GetCombat()->GetCombatItemsOfKindExact(doors, CCombatItem::kKindDoor);
  ASSERT_EQ(doors.size(), 1u);
  EXPECT_NE(doors[0]->GetState(), CCombatItem::kStateClosed) << "the second start finds the door as it was left";
}

}  // namespace
