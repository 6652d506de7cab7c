// The demo campaign played headless through the game's logic system: a
// squad hired and sent to the Old Mine, whose fight is the demo fight level
// run by the tactical rules, then quests, a save and a load.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/base/memory_stream_out.h"
#include "rules/ai/level_instance.h"
#include "rules/campaign/combat.h"
#include "rules/campaign/finances.h"
#include "rules/campaign/message_log.h"
#include "rules/campaign/quest_manager.h"
#include "rules/campaign/savegames.h"
#include "rules/campaign/system.h"
#include "rules/campaign/world.h"
#include "rules/campaign/world_character.h"
#include "rules/campaign/world_locations.h"
#include "rules/campaign/world_map.h"
#include "rules/campaign/world_object_combat.h"
#include "rules/campaign/world_object_location.h"
#include "rules/campaign/world_object_npc_squad.h"
#include "rules/campaign/world_object_player.h"
#include "rules/campaign/world_object_player_squad.h"
#include "tests/rules/campaign/campaign_fixture.h"
#include "tests/rules/campaign/finances_fixture.h"
#include "presentation/equipment_table.h"
#include "tools/fight/fight.h"
#include "tools/fight/fight_ground.h"
#include "tools/world_texts/world_demo_files.h"

namespace {

using namespace Logic::KS;
using Kit::Fight::CFightGround;
using Kit::Fight::CSquadScript;
using Bytes = std::vector<uint8_t>;

constexpr float kFrame = 1.0f / 60.0f;
constexpr int32_t kOldMine = 4;
constexpr int32_t kMineQuest = 5;
constexpr int32_t kMineReward = 2500;
constexpr int32_t kRaidersQuest = 3;
// The raiders' quest's rewards: e-mail 13 and achievement 4 (unlocked by
// its index, 3).
constexpr int32_t kRaidersThanks = 13;
constexpr int32_t kRaidersAchievement = 3;
// An hour of play at most.
constexpr int32_t kFightLimit = 60 * 60 * 60;
// Item ids of the demo equipment.
constexpr int16_t kMedikit = 30;
constexpr int16_t kFragmentation = 22;

Bytes Saved(CSystem& logic) {
  CBaseMemoryStreamOut out;
  EXPECT_TRUE(logic.Save(out));
  return Bytes(out.GetBuffer(), out.GetBuffer() + out.GetPosition());
}

Bytes WorldBytes(CWorld& world) { return CampaignFixture::SaveRecord(world); }

// The Old Mine's level as the game builds it for the logic system: the demo
// fight level's ground, and the level instance over it with the campaign's
// world, catalogue and generator.
class CMineLevel {
 public:
  // The raiders stand at an ordinary spawn (0) unless told otherwise.
  explicit CMineLevel(const Kit::Fight::CFightFiles& files, int32_t raiderSpawn = 0)
      : m_ground(CCombatGround::kSeed), m_raiderSpawn(raiderSpawn) {
    std::string error;
    EXPECT_TRUE(m_ground.Load(files, error)) << error;
  }
  // A level still running (a failed test) goes before its ground.
  ~CMineLevel() {
    if (m_instance != nullptr) Release(*m_logic);
  }

  std::unique_ptr<CSystemLevelInstance> Make(CSystem& logic) {
    m_logic = &logic;
    CLevelEnvironment environment;
    std::string error;
    if (!m_ground.Open(environment, error)) {
      ADD_FAILURE() << error;
      return nullptr;
    }
    environment.world = logic.GetWorld();
    environment.catalogue = &logic.GetCatalogue();
    environment.random = &logic.GetRandom();
    CSystem* system = &logic;
    const int32_t raiderSpawn = m_raiderSpawn;
    environment.prepareCharacter = [system, raiderSpawn](const std::string& name, int32_t side, CPlacementRole& role) {
      // The world's own characters, armed for the fight; the mercenaries
      // arrive from the map (spawn kind 1), the garrison stands at the
      // spawn kind the level was made with.
      CWorldCharacter* character = system->PrepareCombatCharacter(name, side, role, side == 0 ? 1 : raiderSpawn);
      if (character == nullptr) return character;
      Kit::Fight::ArmCharacter(system->GetCatalogue(), *character, side);
      // The squad has spent its first pay at the trader: a med kit and two
      // more fragmentation grenades each.
      if (side == 0) {
        for (int16_t item : {kMedikit, kFragmentation, kFragmentation})
          character->GetInventory().AddNewItem(item, false);
      }
      return character;
    };
    auto instance = CSystemLevelInstance::Create(environment, error);
    EXPECT_NE(instance, nullptr) << error;
    if (instance) CFightGround::LightByDay(*instance);
    m_instance = instance.get();
    return instance;
  }

  // After InitLevel or InitLevelFromStream.
  void Entered() {
    // The whole squad goes for the mine's building.
    m_script.SetLookoutWatch(false);
    m_script.FindBuilding(*m_instance);
    m_ground.SyncScene(Combat());
  }

  // One frame of the game: the squad's script, the logic system, the
  // physics, and the quests, which count the deaths of this frame.
  void Step(CSystem& logic) {
    m_script.Run(*m_instance, m_tick, [](const std::string&) {});
    logic.Update(kFrame, 0, 0);
    m_ground.StepAfterLogic(*m_instance->GetCombat(), kFrame);
    logic.GetWorld()->UpdateQuests(m_instance->GetLogicLevel(), m_instance->GetCombat());
    m_instance->GetCombat()->ClearNames();
    ++m_tick;
  }

  // Runs until one side is down; the winner.
  int32_t Decide(CSystem& logic) {
    for (int32_t frame = 0; frame < kFightLimit; ++frame) {
      const int32_t winner = Kit::Fight::WinningSide(Combat());
      if (winner != -1) return winner;
      Step(logic);
    }
    return -1;
  }

  void Release(CSystem& logic) {
    logic.ReleaseLevel();
    m_instance = nullptr;
    m_script.ForgetBuilding();
    m_ground.Close();
  }

  CCombat& Combat() { return *m_instance->GetCombat(); }
  int32_t Tick() const { return m_tick; }

 private:
  CFightGround m_ground;
  CSquadScript m_script;
  int32_t m_raiderSpawn;
  CSystem* m_logic = nullptr;
  CSystemLevelInstance* m_instance = nullptr;
  int32_t m_tick = 0;
};

class CampaignFightTest : public ::testing::Test {
 protected:
  CampaignFightTest() {
    char pattern[] = "/tmp/kst_campaign_fight_XXXXXX";
    folder = std::string(mkdtemp(pattern)) + "/";
  }
  ~CampaignFightTest() override { std::filesystem::remove_all(folder); }

  static void SetUpTestSuite() {
    std::string error;
    ASSERT_TRUE(Kit::Fight::BuildFightFiles(KST_DEMO_DIR, fightFiles, error)) << error;
  }

  std::unique_ptr<CSystem> MakeSystem() {
    auto logic = std::make_unique<CSystem>("data\\", folder, &statistics, files, disk);
    std::string error;
    equipment.push_back(std::make_unique<Game::KS::CEquipment>());
    EXPECT_TRUE(Kit::Fight::LoadFightEquipment(fightFiles, *equipment.back(), logic->GetCatalogue(), error)) << error;
    return logic;
  }

  // A new campaign with three mercenaries hired, a day on the map, then
  // the squad marching on the Old Mine until its fight waits to be entered.
  CWorldObjectPlayerSquad* MarchOnTheMine(CSystem& logic) {
    CWorld& world = logic.NewWorld(0);
    for (const char* name : {"Brann Tolle", "Ilse Varga", "Otto Kern"}) {
      CWorldCharacter* character = world.FindCharacter(name);
      EXPECT_NE(character, nullptr) << name;
      if (character == nullptr || !world.HireMercenary(*character, 500)) return nullptr;
    }
    world.StartCampaign();
    // Aldo hands out the mine's conquest.
    world.GetQuests().ActivateQuest(kMineQuest);
    CWorldTroopManager& troops = world.GetTroops();
    CWorldObjectPlayerSquad* squad =
        troops.GetPlayerSquad(troops.FindPlayerOfCharacter(*world.FindCharacter("Brann Tolle"))->GetOwnSquad());
    EXPECT_EQ(squad->GetMemberCount(), 3);
    // South of the mine: the squad comes in at the building's door side.
    squad->SetPosition(CMatVector2(240.0f, 900.0f));
    world.SetSpeed(64);
    const uint32_t day = world.GetTime().GetDay();
    while (world.GetTime().GetDay() < day + 1) {
      world.Update(kFrame);
      world.UpdateQuests(nullptr, nullptr);
      if (world.GetPendingEntry().has_value()) {
        ADD_FAILURE() << "a fight before the march";
        return nullptr;
      }
    }
    CWorldObjectLocation& mine = *world.GetMap().GetLocations().GetLocation(kOldMine);
    EXPECT_NE(mine.GetSide(), 0);
    EXPECT_NE(mine.GetGarrison(), nullptr);
    EXPECT_TRUE(squad->SetDestination(&mine, 1, 0));
    world.SetSpeed(16);
    for (int frame = 0; frame < 40000 && !world.GetPendingEntry().has_value(); ++frame) {
      world.Update(kFrame);
      world.UpdateQuests(nullptr, nullptr);
    }
    EXPECT_TRUE(world.GetPendingEntry().has_value());
    return squad;
  }

  static Kit::Fight::CFightFiles fightFiles;
  std::string folder;
  WorldMapFixture::CFiles files = WorldMapFixture::DemoFiles();
  FinancesFixture::CRecordingStatistics statistics;
  CDiskSaveFiles disk;
  // The equipment tables of each system made, as the game keeps them.
  std::vector<std::unique_ptr<Game::KS::CEquipment>> equipment;
};

Kit::Fight::CFightFiles CampaignFightTest::fightFiles;

TEST_F(CampaignFightTest, TheMinesFightIsFoughtByTheTacticalRulesAndTheCampaignSavedAndReloaded) {
  std::unique_ptr<CSystem> logic = MakeSystem();
  CWorldObjectPlayerSquad* squad = MarchOnTheMine(*logic);
  ASSERT_NE(squad, nullptr);
  ASSERT_TRUE(logic->GetWorld()->GetPendingEntry().has_value());
  CWorld& world = *logic->GetWorld();

  CMineLevel mine(fightFiles);
  // The fight's course comes from the logic system's generator, fed here as
  // the game's tests feed it before a level: from seed 1 the squad takes the
  // mine, while seed 5, for one, gives a fight it loses.
  logic->GetRandom().Seed(1u);
  logic->InitLevel(mine.Make(*logic));
  ASSERT_NE(logic->GetLevelInstance(), nullptr);
  ASSERT_NE(logic->GetWorldLink(), nullptr);
  mine.Entered();
  EXPECT_EQ(world.GetSpeed(), 1u);
  EXPECT_FALSE(logic->CanLeaveLevel());
  int32_t mercenaries = 0;
  int32_t enemies = 0;
  for (const auto& [id, player] : mine.Combat().GetPlayers()) {
    ++(player->GetWorldCharacter().GetSide() == 0 ? mercenaries : enemies);
  }
  EXPECT_EQ(mercenaries, 3);
  EXPECT_GT(enemies, 0);

  // The squad takes the mine by the tactical rules; the location changes
  // hands and the squad may leave.
  CWorldObjectLocation& location = *world.GetMap().GetLocations().GetLocation(kOldMine);
  ASSERT_EQ(mine.Decide(*logic), 0) << "after " << mine.Tick() << " frames";
  EXPECT_GT(mine.Tick(), 60);
  logic->Update(kFrame, 0, 0);
  ASSERT_TRUE(logic->CanLeaveLevel());
  EXPECT_EQ(location.GetSide(), 0);
  // Each raider's death is counted once by the raiders' quest, which counts
  // before it is taken on.
  int32_t raiders = 0;
  for (const auto& [id, player] : mine.Combat().GetPlayers()) {
    const CWorldCharacter& character = player->GetWorldCharacter();
    if (character.GetDefinition().name == "Hill Raider" && character.HasFlags(CWorldCharacter::kFlagDead)) ++raiders;
  }
  EXPECT_GT(raiders, 0);
  EXPECT_EQ(world.GetQuests().FindQuestById(kRaidersQuest)->progress[0].count, raiders);
  // Taken on now, Mira Holt's quest for two of them is fulfilled by the
  // deaths in the level, at the level's next quest update.
  ASSERT_GE(raiders, 2);
  CQuestState& raidersQuest = *world.GetQuests().FindQuestById(kRaidersQuest);
  world.GetQuests().ActivateQuest(kRaidersQuest);
  EXPECT_FALSE(raidersQuest.complete);
  Logic::KS::CLevelInstance& level = *logic->GetLevelInstance();
  world.UpdateQuests(level.GetLogicLevel(), level.GetCombat());
  EXPECT_TRUE(raidersQuest.complete);
  EXPECT_TRUE(raidersQuest.progress[0].done);
  mine.Release(*logic);
  EXPECT_EQ(logic->GetLevelInstance(), nullptr);
  EXPECT_EQ(logic->GetWorldLink(), nullptr);
  EXPECT_EQ(world.FindCharacter("Hill Raider"), nullptr);  // the level's temporary characters are gone
  for (int frame = 0; frame < 120; ++frame) {
    world.Update(kFrame);
    world.UpdateQuests(nullptr, nullptr);
  }
  EXPECT_TRUE(world.GetFights().empty());
  EXPECT_FALSE(world.GetPendingEntry().has_value());
  EXPECT_EQ(location.GetSide(), 0);

  // The conquest completes the mine's quest; reporting it pays its reward.
  CWorldQuestManager& quests = world.GetQuests();
  ASSERT_TRUE(quests.FindQuestById(kMineQuest)->complete);
  CampaignFixture::CFakePlayer speaker(*world.FindCharacter("Brann Tolle"));
  ASSERT_TRUE(quests.CompleteQuest(kMineQuest, speaker));
  const int32_t balance = world.GetFinances().GetBalance();
  world.UpdateQuests(nullptr, nullptr);
  EXPECT_EQ(world.GetFinances().GetBalance(), balance + kMineReward);
  // Reporting the raiders' quest pays its reward: the achievement and Mira
  // Holt's thanks by e-mail.
  EXPECT_FALSE(world.GetMessages().HasMessageOfKind(kRaidersThanks));
  ASSERT_TRUE(quests.CompleteQuest(kRaidersQuest, speaker));
  world.UpdateQuests(nullptr, nullptr);
  EXPECT_EQ(raidersQuest.state, CQuestState::kCompleted);
  EXPECT_TRUE(world.GetMessages().HasMessageOfKind(kRaidersThanks));
  EXPECT_EQ(std::count(statistics.unlocked.begin(), statistics.unlocked.end(), kRaidersAchievement), 1);

  // Saved to a slot and loaded into a fresh logic system: the same world.
  CampaignFixture::ExpectSlotReloads(std::move(logic), [this] { return MakeSystem(); });
}

TEST_F(CampaignFightTest, AFightSavedInTheLevelContinuesInAFreshSystem) {
  std::unique_ptr<CSystem> logic = MakeSystem();
  ASSERT_NE(MarchOnTheMine(*logic), nullptr);
  CMineLevel mine(fightFiles);
  logic->InitLevel(mine.Make(*logic));
  ASSERT_NE(logic->GetLevelInstance(), nullptr);
  mine.Entered();
  for (int frame = 0; frame < 600; ++frame) mine.Step(*logic);
  ASSERT_EQ(Kit::Fight::WinningSide(mine.Combat()), -1) << "the save is made while the fight runs";
  const Bytes saved = Saved(*logic);
  const Bytes world = WorldBytes(*logic->GetWorld());
  const size_t fighters = mine.Combat().GetPlayers().size();
  std::map<int32_t, CMatVector3> positions;
  for (const auto& [id, player] : mine.Combat().GetPlayers()) positions[id] = player->GetPosition();
  mine.Release(*logic);
  logic.reset();

  std::unique_ptr<CSystem> fresh = MakeSystem();
  CBaseMemoryStreamIn in(saved.data(), static_cast<uint32_t>(saved.size()), false, false);
  ASSERT_TRUE(fresh->Load(in));
  ASSERT_TRUE(fresh->HasLevelInStream());
  EXPECT_EQ(fresh->GetLevelFileInStream(), Kit::Fight::kFightLevelFile);
  EXPECT_EQ(WorldBytes(*fresh->GetWorld()), world);
  CMineLevel again(fightFiles);
  std::string error;
  ASSERT_TRUE(fresh->InitLevelFromStream(again.Make(*fresh), in, error)) << error;
  EXPECT_TRUE(in.IsEnd());
  ASSERT_NE(fresh->GetWorldLink(), nullptr);
  again.Entered();
  EXPECT_EQ(again.Combat().GetPlayers().size(), fighters);
  EXPECT_FALSE(fresh->CanLeaveLevel());
  for (const auto& [id, player] : again.Combat().GetPlayers()) {
    ASSERT_EQ(positions.count(id), 1u) << id;
    EXPECT_EQ(player->GetPosition().x, positions[id].x) << id;
    EXPECT_EQ(player->GetPosition().z, positions[id].z) << id;
  }
  // The rules decide the continued fight, whichever side wins it.
  EXPECT_NE(again.Decide(*fresh), -1) << "after " << again.Tick() << " frames";
  EXPECT_GT(again.Tick(), 0);
  again.Release(*fresh);
  EXPECT_EQ(fresh->GetLevelInstance(), nullptr);
}

// The mine's garrison as the world keeps it: its members and its place.
struct CGarrison {
  std::vector<std::string> members;
  float x = 0.0f;
  float y = 0.0f;
  bool operator==(const CGarrison&) const = default;
};

std::optional<CGarrison> MineGarrison(CWorld& world) {
  const CWorldObjectLocation& mine = *world.GetMap().GetLocations().GetLocation(kOldMine);
  const auto* squad = dynamic_cast<const CWorldObjectNPCSquad*>(mine.GetGarrison());
  if (squad == nullptr) return std::nullopt;
  return CGarrison{squad->GetMembers(), squad->GetPosition().x, squad->GetPosition().y};
}

// Frames of the game while its clock stands: the level and its world link
// are stepped by nothing.
void HeldFrames(CSystem& logic, int32_t frames) {
  for (int32_t frame = 0; frame < frames; ++frame) logic.Update(0.0f, 0, 0);
}

// The raiders as building defenders at their posts (an ordinary spawn), and
// at the same posts under the role a spawn of kind 1 gives side 2 (a role
// that stands at no post of its own).
class LevelRoundTripTest : public CampaignFightTest, public ::testing::WithParamInterface<int32_t> {};

TEST_P(LevelRoundTripTest, ALevelLoadedAgainSavesToTheSameBytesWithItsGarrisonAtItsPosts) {
  std::unique_ptr<CSystem> logic = MakeSystem();
  ASSERT_NE(MarchOnTheMine(*logic), nullptr);
  CMineLevel mine(fightFiles, GetParam());
  logic->InitLevel(mine.Make(*logic));
  ASSERT_NE(logic->GetLevelInstance(), nullptr);
  mine.Entered();
  HeldFrames(*logic, 3);
  const std::optional<CGarrison> garrison = MineGarrison(*logic->GetWorld());
  ASSERT_TRUE(garrison.has_value());
  EXPECT_EQ(garrison->members.size(), 5u);
  // A save leaves the world's generator as it was: saved twice with nothing
  // drawn between, the game writes the same bytes, which a save right after
  // loading the first must write again.
  const Bytes first = Saved(*logic);
  const Bytes second = Saved(*logic);
  ASSERT_EQ(first, second);
  mine.Release(*logic);
  logic.reset();

  std::unique_ptr<CSystem> fresh = MakeSystem();
  CBaseMemoryStreamIn in(first.data(), static_cast<uint32_t>(first.size()), false, false);
  ASSERT_TRUE(fresh->Load(in));
  CMineLevel again(fightFiles, GetParam());
  std::string error;
  ASSERT_TRUE(fresh->InitLevelFromStream(again.Make(*fresh), in, error)) << error;
  HeldFrames(*fresh, 3);
  EXPECT_EQ(MineGarrison(*fresh->GetWorld()), garrison) << "the garrison keeps its members and its place";
  EXPECT_FALSE(fresh->CanLeaveLevel()) << "the raiders still hold the mine";
  const Bytes resaved = Saved(*fresh);
  EXPECT_EQ(resaved.size(), second.size());
  EXPECT_TRUE(resaved == second) << "the loaded level saves to the same bytes";
  again.Release(*fresh);
}

INSTANTIATE_TEST_SUITE_P(RaiderSpawns, LevelRoundTripTest, ::testing::Values(0, 1));

}  // namespace
