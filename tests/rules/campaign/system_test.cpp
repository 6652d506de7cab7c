/*
 * Plays campaigns without a screen, from a new game through travel, fights, quests and saves. The
 * logic system owns the world and the current level: starting a level links its fighters to the
 * world's squads, updates carry deaths and captures back, and releasing it returns the squad to
 * the map. The first fixture gives tests a logic system over demo files and a temporary save
 * folder. The second works on the link between level and world directly, with a demo world and no
 * logic system.
 */
#include "rules/campaign/system.h"

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/logic/level.h"

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/base/memory_stream_out.h"
#include "rules/campaign/finances.h"
#include "rules/campaign/quest_manager.h"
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
#include "tests/rules/campaign/campaign_level_double.h"

namespace {

using namespace Logic::KS;
using CampaignFixture::Bytes;
using CampaignFixture::CFakePlayer;
using CampaignFixture::CFightLevel;

constexpr float kFrame = 1.0f / 60.0f;
// A location id. The last link test uses the same location as a plain 3.
constexpr int32_t kRoadBlock = 3;

// Gives each test its own save folder, files and statistics. Systems made within one test share
// them, which is how a second system can find the slot that the first one wrote.
class CampaignTest : public ::testing::Test {
 protected:
  CampaignTest() {
    // An array and not a pointer to a literal, because mkdtemp writes the folder's real name over
    // the X characters.
    char pattern[] = "/tmp/kst_campaign_XXXXXX";
    folder = std::string(mkdtemp(pattern)) + "/";
  }
  ~CampaignTest() override { std::filesystem::remove_all(folder); }

  std::unique_ptr<CSystem> MakeSystem() {
    return std::make_unique<CSystem>("data\\", folder, &statistics, files, disk);
  }

  std::string folder;
  WorldMapFixture::CFiles files = WorldMapFixture::DemoFiles();
  // The systems hold a pointer to this. They are locals of the test body, so they are gone before
  // the fixture's members are destroyed; a system kept longer would be left with a dangling
  // pointer.
  FinancesFixture::CRecordingStatistics statistics;
  CDiskSaveFiles disk;
};

// The saved form serves as a fingerprint: equal bytes before and after mean that nothing the
// record holds has changed.
Bytes WorldBytes(CWorld& world) { return CampaignFixture::SaveRecord(world); }

TEST_F(CampaignTest, TheCampaignsLogicLevelsHaveTenLayers) {
  std::unique_ptr<CSystem> logic = MakeSystem();
  // A null argument still has to leave a level in place, which the assertion checks before the
  // layer count is read from it.
  logic->LoadLevel(nullptr);
  ASSERT_NE(logic->GetLevel(), nullptr);
  EXPECT_EQ(logic->GetLevel()->GetLayerCount(), 10u);
}

// The tutorial's people come from their own file, read only once a game
// starts as the tutorial; a campaign started before does not know them.
TEST_F(CampaignTest, TheTutorialsCharactersAreKnownOnlyInAGameStartedAsTheTutorial) {
  // Put in place before the system exists, so that the failed lookup in the first game means the
  // file was not read, and not that it was missing.
  files.PutPlain("data\\configs\\tutorial_characters.txt",
                 "Character(\"Trainee\", 0)\n{\n    Level 2\n    AddItem 30\n}\n");
  std::unique_ptr<CSystem> logic = MakeSystem();
  logic->NewWorld(0);
  EXPECT_EQ(logic->GetCatalogue().FindByName("Trainee"), nullptr);
  CWorld& tutorial = logic->NewWorld(1);
  EXPECT_EQ(logic->GetCampaignMode(), 1);
  const CCharacterDefinition* trainee = logic->GetCatalogue().FindByName("Trainee");
  ASSERT_NE(trainee, nullptr);
  EXPECT_EQ(trainee->level, 2);
  EXPECT_EQ(trainee->startingItems, std::vector<int16_t>{30});
  // With kKeepSide the character ends up on side 0, the number given in the file's Character line.
  CWorldCharacter* character = tutorial.GetOrCreateCharacter("Trainee", CWorld::kKeepSide, false);
  ASSERT_NE(character, nullptr);
  EXPECT_EQ(character->GetSide(), 0);
  // A second tutorial reads nothing twice.
  logic->NewWorld(1);
  EXPECT_NE(logic->GetCatalogue().FindByName("Trainee"), nullptr);
}

// One long run in which each stage needs what the one before left behind: the hired team marches,
// the march opens the fight, the fight takes the location, and the capture completes the quest.
// The stages cannot be reordered, and assertions stop the run where the next stage would have
// nothing to work on.
TEST_F(CampaignTest, HeadlessCampaignFromNewGameToAReloadedSave) {
  std::unique_ptr<CSystem> logic = MakeSystem();
  CWorld& world = logic->NewWorld(0);
  ASSERT_EQ(world.GetMap().GetLocations().GetLocation(kRoadBlock)->GetSide(), 2);

  // Hire a team, land, and let two days pass at the highest speed.
  CWorldCharacter& brann = *world.FindCharacter("Brann Tolle");
  CWorldCharacter& ilse = *world.FindCharacter("Ilse Varga");
  ASSERT_TRUE(world.HireMercenary(brann, 900));
  ASSERT_TRUE(world.HireMercenary(ilse, 700));
  world.StartCampaign();
  // A character leads to its squad in two steps: the player object made for it on hiring, then the
  // squad id which that object holds.
  CWorldObjectPlayerSquad& squad =
      *world.GetTroops().GetPlayerSquad(world.GetTroops().FindPlayerOfCharacter(brann)->GetOwnSquad());
  ASSERT_EQ(squad.GetMemberCount(), 2);
  squad.SetPosition(CMatVector2(600.0f, 250.0f));
  world.SetSpeed(64);
  const uint32_t day = world.GetTime().GetDay();
  while (world.GetTime().GetDay() < day + 2) {
    world.Update(kFrame);
    world.UpdateQuests(nullptr, nullptr);
    // The squad has no destination yet. An entry here would mean that a fight had already opened,
    // and the march below would no longer be what brings it about.
    ASSERT_FALSE(world.GetPendingEntry().has_value());
  }

  // March on the road block; the garrison is met and a fight opens there.
  CWorldObjectLocation& block = *world.GetMap().GetLocations().GetLocation(kRoadBlock);
  // Counted now, because the garrison is gone once the location has been taken.
  const int32_t defenders = block.GetGarrison()->GetMemberCount();
  ASSERT_GT(defenders, 0);
  ASSERT_TRUE(squad.SetDestination(&block, 1, 0));
  world.SetSpeed(16);
  // The cap on frames turns a march that does not arrive into a failed assertion instead of an
  // endless loop.
  for (int frame = 0; frame < 20000 && !world.GetPendingEntry().has_value(); ++frame) {
    world.Update(kFrame);
    world.UpdateQuests(nullptr, nullptr);
  }
  ASSERT_TRUE(world.GetPendingEntry().has_value());
  ASSERT_EQ(world.GetPendingEntry()->object->GetType(), CWorldObject::kTypeFight);

  // The level of the sector: the squad and the garrison are set down, the
  // fight is played out, the location changes hands and the squad leaves.
  auto level = std::make_unique<CFightLevel>(world, "Dry_Hills");
  // The system takes ownership of the level on the next line. This reference stays good until
  // ReleaseLevel and must not be used after it.
  CFightLevel& fight = *level;
  logic->InitLevel(std::move(level));
  // Starting the level brings the world down from speed 16 to 1.
  EXPECT_EQ(world.GetSpeed(), 1u);
  ASSERT_NE(logic->GetWorldLink(), nullptr);
  EXPECT_EQ(fight.Fighters().size(), static_cast<size_t>(2 + defenders));
  EXPECT_FALSE(logic->CanLeaveLevel());
  // At most 3600 frames, one minute of play, so a fight that does not end fails the assertion
  // below.
  for (int frame = 0; frame < 60 * 60 && fight.kills < defenders; ++frame) {
    logic->Update(kFrame, 0, 0);
    world.UpdateQuests(nullptr, nullptr);
  }
  ASSERT_EQ(fight.kills, defenders);
  // The loop stops on the frame of the last kill. One more update gives the system a frame that
  // begins with all defenders dead, before the ownership is read.
  logic->Update(kFrame, 0, 0);
  ASSERT_TRUE(logic->CanLeaveLevel());
  EXPECT_EQ(block.GetSide(), 0);
  EXPECT_EQ(block.GetGarrison(), nullptr);
  logic->ReleaseLevel();
  EXPECT_EQ(logic->GetLevelInstance(), nullptr);
  EXPECT_EQ(world.FindCharacter("Hill Raider"), nullptr);  // the level's temporary characters are gone

  // Two seconds of frames in which the world may clear the fight away; the test does not ask for
  // it at the moment of release.
  for (int frame = 0; frame < 120; ++frame) {
    world.Update(kFrame);
    world.UpdateQuests(nullptr, nullptr);
  }
  EXPECT_TRUE(world.GetFights().empty());
  EXPECT_FALSE(world.GetPendingEntry().has_value());

  // The conquest completes the first quest; reporting it pays 1500 and
  // unlocks the second.
  CWorldQuestManager& quests = world.GetQuests();
  ASSERT_TRUE(quests.FindQuestById(1)->complete);
  CFakePlayer speaker(brann);
  ASSERT_TRUE(quests.CompleteQuest(1, speaker));
  // Read between the report and the quest update, to show that the 1500 arrives with the update
  // and not with the report itself.
  const int32_t balance = world.GetFinances().GetBalance();
  world.UpdateQuests(nullptr, nullptr);
  EXPECT_EQ(world.GetFinances().GetBalance(), balance + 1500);
  EXPECT_EQ(quests.FindQuestById(2)->state, CQuestState::kAvailable);

  // Save to a slot, then load it into a fresh logic system.
  CampaignFixture::ExpectSlotReloads(std::move(logic), [this] { return MakeSystem(); });
}

// Whoever holds a world's characters hears when that world ends, while it
// still exists: a new game and a load end it, a refused load does not.
TEST_F(CampaignTest, LogicStreamLayoutAndARejectedLoadKeepsTheRunningCampaign) {
  std::unique_ptr<CSystem> logic = MakeSystem();
  std::vector<const CWorld*> ended;
  // The listener asks for the current world at the moment it is called, so recording the ending
  // world's address also proves that it has not been replaced yet.
  logic->SetWorldEndListener([&] { ended.push_back(logic->GetWorld()); });
  CWorld& world = logic->NewWorld(2);
  EXPECT_TRUE(ended.empty()) << "no world before the first";
  EXPECT_EQ(logic->GetCampaignMode(), 2);
  // A time that marks this world, so that finding it again after the load shows whose state came
  // back.
  world.SetTime(CGameTime(200000));
  CBaseMemoryStreamOut out;
  ASSERT_TRUE(logic->Save(out));
  const Bytes bytes(out.GetBuffer(), out.GetBuffer() + out.GetPosition());
  EXPECT_EQ(bytes[0], 1);
  // The world's tag starts at byte 5, after the leading 1 and four bytes that are not checked
  // here.
  EXPECT_EQ(Bytes(bytes.begin() + 5, bytes.begin() + 9), Bytes({0x64, 0x6C, 0x72, 0x77}));
  EXPECT_EQ(bytes.back(), 0);  // no level

  CWorld& other = logic->NewWorld(0);
  EXPECT_EQ(ended, std::vector<const CWorld*>{&world});
  const Bytes fresh = WorldBytes(other);
  // Tries about 40 cuts spread over the stream: 4000 bytes give steps of 101 and 40 cuts. The
  // added 1 keeps the loop moving when the stream has fewer than 40 bytes.
  for (size_t cut = 0; cut < bytes.size(); cut += 1 + bytes.size() / 40) {
    CBaseMemoryStreamIn in(bytes.data(), static_cast<uint32_t>(cut), false, false);
    EXPECT_FALSE(logic->Load(in)) << cut;
    EXPECT_EQ(logic->GetWorld(), &other) << cut;
  }
  // The pointer checks above show the same world object; this shows that its content was not
  // touched by the partial reads either.
  EXPECT_EQ(WorldBytes(other), fresh);
  EXPECT_EQ(ended.size(), 1u) << "a refused load ends no world";
  CBaseMemoryStreamIn in(bytes.data(), static_cast<uint32_t>(bytes.size()), false, false);
  ASSERT_TRUE(logic->Load(in));
  // Both worlds have ended by now, so the references serve for their addresses alone.
  EXPECT_EQ(ended, (std::vector<const CWorld*>{&world, &other}));
  EXPECT_EQ(logic->GetWorld()->GetTime().GetSeconds(), 200000u);
  // The stream was saved in mode 2 and 0 is expected, so a load does not bring the saved
  // campaign's mode back.
  EXPECT_EQ(logic->GetCampaignMode(), 0);
}

TEST_F(CampaignTest, ADamagedSaveIsRefusedNamingTheRecordAndItsByte) {
  std::unique_ptr<CSystem> logic = MakeSystem();
  logic->NewWorld(0);
  CBaseMemoryStreamOut out;
  ASSERT_TRUE(logic->Save(out));
  const Bytes saved(out.GetBuffer(), out.GetBuffer() + out.GetPosition());
  // Where a record's tag lies in the stream (tags are stored last letter first).
  const auto tagAt = [&saved](const char* tag) {
    const Bytes stored = {static_cast<uint8_t>(tag[3]), static_cast<uint8_t>(tag[2]), static_cast<uint8_t>(tag[1]),
                          static_cast<uint8_t>(tag[0])};
    return static_cast<size_t>(std::search(saved.begin(), saved.end(), stored.begin(), stored.end()) - saved.begin());
  };
  const size_t character = tagAt("char");
  const size_t troops = tagAt("tmng");
  // A tag that is not found gives the stream's size as its offset, which would be out of range as
  // an index below.
  ASSERT_LT(character, saved.size());
  ASSERT_LT(troops, saved.size());
  // Far enough to have begun the troop manager's record, so that the error has to name it.
  const size_t cut = troops + 20;
  // Each case changes one byte, shortens the stream, or both. The two cuts write byte 0 back
  // unchanged, so that the missing end is their only damage. For the broken tag, reading stops 6
  // bytes in, after the four of the tag and the version behind them.
  const struct {
    const char* what;
    size_t at;      // the byte damaged
    uint8_t value;  // what it becomes
    size_t size;    // the bytes the stream holds
    std::string said;
  } cases[] = {
      {"a character's tag", character, 0, saved.size(),
       "record \"char\" at byte " + std::to_string(character) + " (reading stopped at byte " +
           std::to_string(character + 6) + ")"},
      {"the troop manager's version", troops + 4, 99, saved.size(),
       "record \"tmng\" at byte " + std::to_string(troops)},
      {"a save cut inside the troop manager", 0, saved[0], cut, "record \"tmng\" at byte " + std::to_string(troops)},
      {"a save cut before its world", 0, saved[0], 3, "ends before its world"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes damaged = saved;
    damaged[c.at] = c.value;
    CBaseMemoryStreamIn in(damaged.data(), static_cast<uint32_t>(c.size), false, false);
    std::string error;
    EXPECT_FALSE(logic->Load(in, error));
    EXPECT_NE(error.find(c.said), std::string::npos) << error;
  }
  // The intact stream goes last into the same system, to show that four refusals have not left it
  // unable to load.
  CBaseMemoryStreamIn in(saved.data(), static_cast<uint32_t>(saved.size()), false, false);
  std::string error;
  EXPECT_TRUE(logic->Load(in, error)) << error;
}

TEST_F(CampaignTest, CombatCharactersTakeTheirSideAndRoleFromTheRules) {
  std::unique_ptr<CSystem> logic = MakeSystem();
  CWorld& world = logic->NewWorld(0);
  struct CCase {
    const char* name;
    int32_t side;
    int32_t spawn;
    bool made;
    const char* nameAfter;
    int32_t sideAfter;
    int32_t roleAfter;
  };
  // The first three values go in and the rest are expected back. With spawn 1, Aldo Venn is asked
  // for on side 6 but arrives on side 5 with role 6, and Hill Raider is renamed Morvane with role
  // 3; Hill Gunner, with spawn 0, keeps his name. In the rows that make nobody, the last three
  // values are not compared.
  const CCase cases[] = {
      {"Brann Tolle", 0, 1, true, "Brann Tolle", 0, 8},
      {"Aldo Venn", 6, 1, true, "Aldo Venn", 5, 6},
      {"Hill Raider", 2, 1, true, "Morvane", 2, 3},
      {"Hill Gunner", 2, 0, true, "Hill Gunner", 2, 8},
      {"Villager", 0, 1, false, "", 0, 8},
      {"Nobody", 2, 1, false, "", 0, 8},
  };
  for (const CCase& test : cases) {
    // A fresh role for each case, so that a kind set for one character cannot pass for the result
    // of the next.
    CPlacementRole role;
    CWorldCharacter* character = logic->PrepareCombatCharacter(test.name, test.side, role, test.spawn);
    ASSERT_EQ(character != nullptr, test.made) << test.name;
    if (character == nullptr) continue;
    EXPECT_EQ(character->GetName(), test.nameAfter);
    EXPECT_EQ(character->GetSide(), test.sideAfter) << test.name;
    EXPECT_EQ(role.kind, test.roleAfter) << test.name;
  }
  // Preparing Brann in the first case also made a player object for him, as hiring would.
  EXPECT_NE(world.GetTroops().FindPlayerOfCharacter(*world.FindCharacter("Brann Tolle")), nullptr);
  world.FindCharacter("Brann Tolle")->SetFlags(CWorldCharacter::kFlagDead, true);
  CPlacementRole role;
  // The same arguments worked in the first case; the dead flag is the difference.
  EXPECT_EQ(logic->PrepareCombatCharacter("Brann Tolle", 0, role, 1), nullptr);
  // The role is filled in beforehand this time. The name asked for is replaced by another one,
  // while the side asked for, 1, is kept.
  role.kind = 5;
  CWorldCharacter* generated = logic->PrepareCombatCharacter("Hill Veteran", 1, role, 0);
  ASSERT_NE(generated, nullptr);
  EXPECT_NE(generated->GetName(), "Hill Veteran");
  EXPECT_EQ(generated->GetSide(), 1);
  EXPECT_TRUE(generated->HasFlags(CWorldCharacter::kFlagReleased));
}

// The squad and anyone at a named spot come in from the world, so that the
// story rules give a quest person at her spot the town's side and a
// resident's role; a garrison at its posts or a party on free ground does
// not (it would take the antagonist's name).
TEST(CampaignSpawn, TheSquadAndNamedSpotsComeFromTheWorldEverybodyElseAtTheLevel) {
  struct CCase {
    int32_t side;
    int32_t slot;
    int32_t spawn;
  };
  // Side 0 gives 1 whatever the slot, here 3. For the others the slot decides: side 2 gives 1 at
  // slot 1 but 0 at slot 3. The result is the spawn value that PrepareCombatCharacter takes.
  const CCase cases[] = {{0, 3, 1}, {6, 1, 1}, {2, 1, 1}, {2, 3, 0}, {5, 0, 0}, {1, 2, 0}, {4, -1, 0}};
  for (const CCase& test : cases) {
    CPlacementRole role;
    role.slot = test.slot;
    EXPECT_EQ(CSystem::SpawnKindFor(test.side, role), test.spawn) << "side " << test.side << " slot " << test.slot;
  }
}

TEST_F(CampaignTest, CharactersOfTheLevelJoinThePlayerOrTheMilitia) {
  std::unique_ptr<CSystem> logic = MakeSystem();
  constexpr int16_t kRifle = 40;
  // The system's catalogue has to know the rifle before AddNewItem can hand it out by its index
  // further down.
  CatalogueFixture::Register(logic->GetCatalogue(), CatalogueFixture::Weapon(kRifle, 300, 50));
  CWorld& world = logic->NewWorld(0);
  CWorldCharacter& brann = *world.FindCharacter("Brann Tolle");
  CWorldCharacter& aldo = *world.FindCharacter("Aldo Venn");
  ASSERT_TRUE(world.JoinPlayer(brann, nullptr));
  const CWorldObjectPlayer& mercenary = *world.GetTroops().FindPlayerOfCharacter(brann);

  auto level = std::make_unique<CFightLevel>(world, "Varno");
  CFightLevel& varno = *level;
  std::vector<CLevelGroup> groups(3);
  groups[0].names = {"Brann Tolle"};
  groups[1].side = 4;
  groups[1].names = {"Aldo Venn"};
  groups[1].role.kind = 6;
  groups[2].side = 5;
  groups[2].names = {"Villager"};
  groups[2].role.kind = 5;
  groups[2].role.targetId = 1;
  // The people are placed before the level is handed over, so that they are part of it when the
  // system starts it.
  varno.PlaceGroups(groups);
  logic->InitLevel(std::move(level));

  // Exists in the world but stands in no group of this level, which is what makes the join fail.
  CWorldCharacter& stranger = *world.CreateCharacter("Hill Gunner", -1);
  EXPECT_FALSE(logic->JoinCharacterInLevel(stranger, &mercenary));  // not in the level
  ASSERT_TRUE(logic->JoinCharacterInLevel(aldo, &mercenary));
  EXPECT_EQ(aldo.GetSide(), 0);
  const int32_t squad = mercenary.GetOwnSquad();
  EXPECT_EQ(world.GetTroops().FindPlayerOfCharacter(aldo)->GetOwnSquad(), squad);
  ASSERT_EQ(varno.switched.size(), 1u);
  EXPECT_EQ(varno.switched[0], std::make_pair(aldo.GetId(), squad));
  // A player squad's id is used as the group key unchanged, while computer squads have
  // kFirstComputerKey added to theirs.
  EXPECT_EQ(logic->GetWorldLink()->GetGroups().at(squad).size(), 2u);
  EXPECT_FALSE(logic->JoinCharacterInLevel(aldo, &mercenary));  // a mercenary already

  CWorldCharacter& villager = *world.FindCharacter("Villager");
  const int32_t id = villager.GetId();
  // The answer tells whether the character could be handled, not whether anything changed: true
  // here with the side still 5, and false for Brann at the end.
  ASSERT_TRUE(logic->UpdateMilitiaMembership(villager));  // unarmed and no militia: no change
  EXPECT_EQ(villager.GetSide(), 5);
  ASSERT_NE(villager.GetInventory().AddNewItem(kRifle, true), -1);
  ASSERT_NE(villager.GetInventory().GetWeapon(), nullptr);
  // Holding a weapon is what moves the villager from side 5 to side 1 and from role 5 to role 1.
  // Once the rifle is taken out, the same call brings back the side and role he was placed with.
  ASSERT_TRUE(logic->UpdateMilitiaMembership(villager));
  EXPECT_EQ(villager.GetSide(), 1);
  CPlacementRole role;
  ASSERT_TRUE(varno.GetAIRole(id, role));
  EXPECT_EQ(role.kind, 1);
  villager.GetInventory().TakeOut(0, -1);
  ASSERT_TRUE(logic->UpdateMilitiaMembership(villager));
  EXPECT_EQ(villager.GetSide(), 5);
  ASSERT_TRUE(varno.GetAIRole(id, role));
  EXPECT_EQ(role.kind, 5);
  // One entry for each of the three calls on the villager, including the first, which left the
  // side alone.
  EXPECT_EQ(varno.reequipped, std::vector<int32_t>({id, id, id}));
  EXPECT_FALSE(logic->UpdateMilitiaMembership(brann));  // no AI control
}

// Leaving the level: a member who died there is gone from the squad and the
// team and counts among the fallen; one lying downed is carried out with
// the squad.
TEST_F(CampaignTest, TheSquadLeavesWithoutItsDeadAndCarriesItsDownedOut) {
  std::unique_ptr<CSystem> logic = MakeSystem();
  CWorld& world = logic->NewWorld(0);
  const char* names[] = {"Brann Tolle", "Ilse Varga", "Cora Lind"};
  for (const char* name : names) ASSERT_TRUE(world.HireMercenary(*world.FindCharacter(name), 500)) << name;
  world.StartCampaign();
  CWorldCharacter& brann = *world.FindCharacter("Brann Tolle");
  CWorldCharacter& downed = *world.FindCharacter("Ilse Varga");
  CWorldCharacter& dead = *world.FindCharacter("Cora Lind");
  CWorldObjectPlayerSquad& squad =
      *world.GetTroops().GetPlayerSquad(world.GetTroops().FindPlayerOfCharacter(brann)->GetOwnSquad());
  ASSERT_EQ(squad.GetMemberCount(), 3);

  auto level = std::make_unique<CFightLevel>(world, "Dry_Hills");
  std::vector<CLevelGroup> groups(1);
  groups[0].names.assign(std::begin(names), std::end(names));
  groups[0].x = squad.GetPosition().x;
  groups[0].y = squad.GetPosition().y;
  level->PlaceGroups(groups);
  logic->InitLevel(std::move(level));
  // Set after the level has started, so all three entered it alive and the losses belong to this
  // visit.
  downed.SetFlags(CWorldCharacter::kFlagDowned | CWorldCharacter::kFlagBleeding, true);
  dead.SetFlags(CWorldCharacter::kFlagDead, true);
  logic->Update(kFrame, 0, 0);
  logic->ReleaseLevel();

  EXPECT_EQ(squad.GetMemberCount(), 2);
  // Three were hired and one died, so squad, player objects and team all have to drop to 2. A
  // count left at 3 would keep the dead member in one of those lists.
  EXPECT_EQ(world.GetTroops().GetPlayerCount(), 2);
  EXPECT_EQ(world.GetTeamSize(), 2);
  EXPECT_EQ(world.GetFallenMercenaryCount(), 1);
  // The character itself outlives the level and can still be looked up by reference; what is gone
  // is the player object that tied it to the team.
  EXPECT_EQ(world.GetTroops().FindPlayerOfCharacter(dead), nullptr);
  const CWorldObjectPlayer* carried = world.GetTroops().FindPlayerOfCharacter(downed);
  ASSERT_NE(carried, nullptr);
  EXPECT_EQ(carried->GetOwnSquad(), squad.GetId());
  EXPECT_FALSE(downed.HasFlags(CWorldCharacter::kFlagBleeding)) << "the squad stops her bleeding as it leaves";
}

class LevelWorldLinkTest : public ::testing::Test {
 protected:
  CampaignFixture::CDemoCampaign demo;
  // Declared after demo because members are initialized in that order, and this one refers into
  // it.
  CWorld& world = *demo.world;
};

TEST_F(LevelWorldLinkTest, AGuardingSquadTakesALocationUpToItsSlotsAndTheRestSplitsOff) {
  // Kessel Square (5, sector 4) has 8 defender slots: its garrison is
  // beaten, and a guarding squad of 10 of side 3 takes it over.
  CWorldObjectLocation& square = *world.GetMap().GetLocations().GetLocation(5);
  CWorldObjectNPCSquad& guards = world.GetTroops().GetFreeNPCSquad();
  guards.SetSide(3);
  guards.SetPosition(CMatVector2(700.0f, 700.0f));
  CFightLevel level(world, "Kessel");
  std::vector<CLevelGroup> groups(1);
  groups[0].side = 3;
  groups[0].x = 700.0f;
  groups[0].y = 700.0f;
  groups[0].role.kind = 1;
  // Ties the group in the level to the squad in the world. Both get the same ten names in the same
  // order in the loop below.
  groups[0].role.groupId = guards.GetId();
  for (int i = 0; i < 10; ++i) {
    const std::string name = i % 2 == 0 ? "Hill Raider" : "Hill Gunner";
    guards.AddMember(name);
    groups[0].names.push_back(name);
  }
  level.PlaceGroups(groups);
  // The level reports side 3 as the holder of location 5; the update below turns that into
  // ownership on the map.
  level.holders[5] = 3;
  CLevelWorldLink link(level, level.GetPlacement(), "Kessel", world);
  link.Update();
  EXPECT_EQ(square.GetSide(), 3);
  // The garrison is the guarding squad itself and not a copy, so its id stays valid after the
  // takeover.
  ASSERT_EQ(square.GetGarrison(), &guards);
  EXPECT_EQ(guards.GetMemberCount(), 8);
  const auto& groupsAfter = link.GetGroups();
  // Counts the members in all computer squads but the guards, taking the offset off the key to
  // reach each squad. It makes no demand on how many squads the 10 - 8 = 2 left over are spread
  // across.
  int32_t split = 0;
  for (const auto& [key, ids] : groupsAfter) {
    if (key >= CLevelWorldLink::kFirstComputerKey && key != guards.GetId() + CLevelWorldLink::kFirstComputerKey) {
      split += static_cast<int32_t>(ids.size());
      EXPECT_EQ(world.GetTroops().GetNPCSquad(key - CLevelWorldLink::kFirstComputerKey)->GetSide(), 3);
    }
  }
  EXPECT_EQ(split, 2);
}

TEST_F(LevelWorldLinkTest, LevelsOutsideSectorsAndDefendedLocationsKeepTheirOwners) {
  CFightLevel outside(world, "NoSuchLevel");
  // The level claims the location for side 0, but its name belongs to no sector, so the claim must
  // have no effect and side 2 stays the owner.
  outside.holders[3] = 0;
  CLevelWorldLink none(outside, outside.GetPlacement(), "NoSuchLevel", world);
  none.Update();
  EXPECT_EQ(world.GetMap().GetLocations().GetLocation(3)->GetSide(), 2);

  CFightLevel hills(world, "Dry_Hills");
  hills.holders[3] = 0;
  // A vehicle with 50 hit points keeps the location from changing hands. Its place is given on the
  // world map and converted, since the level has coordinates of its own.
  hills.vehicles.push_back({1, 2, 50.0f, hills.GetPlacement().MapToLevel(CMatVector2(720.0f, 250.0f))});
  CLevelWorldLink defended(hills, hills.GetPlacement(), "Dry_Hills", world);
  defended.Update();
  EXPECT_EQ(world.GetMap().GetLocations().GetLocation(3)->GetSide(), 2);
  // Nothing else changes between the two updates, so the vehicle was the only thing that held the
  // claim back.
  hills.vehicles[0].hitPoints = 0.0f;
  defended.Update();
  EXPECT_EQ(world.GetMap().GetLocations().GetLocation(3)->GetSide(), 0);
  defended.Finish();
  EXPECT_EQ(hills.stores, 1);
}

}  // namespace
