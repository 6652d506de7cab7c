/*
 * Checks a whole campaign world against a small demo campaign: clock and speeds, daily
 * bookkeeping, encounters, sightings, recruiting, landing, and saving and loading. Some tests
 * drive the world through Update, which turns frame time into game seconds. Others call single
 * stages by hand, in the order grid, detection, choice of entry, so that one stage can be checked
 * without the clock moving. The fixture tests start from a newly built campaign, so ids, balances
 * and log sizes do not depend on which tests ran before.
 */
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "rules/campaign/character_event_queue.h"
#include "rules/campaign/finances.h"
#include "rules/campaign/message_log.h"
#include "rules/campaign/quest_manager.h"
#include "rules/campaign/trader.h"
#include "rules/campaign/transactions.h"
#include "rules/campaign/world_character.h"
#include "rules/campaign/world_event_log.h"
#include "rules/campaign/world_locations.h"
#include "rules/campaign/world_map.h"
#include "rules/campaign/world_object_combat.h"
#include "rules/campaign/world_object_location.h"
#include "rules/campaign/world_object_player.h"
#include "rules/campaign/world_object_player_squad.h"
#include "tests/rules/campaign/campaign_fixture.h"
#include "tools/world_texts/world_texts_writer.h"

namespace {

using namespace Logic::KS;
using CampaignFixture::Bytes;
using CampaignFixture::CDemoCampaign;

// The helpers put one squad on each side of a possible meeting. They return references into the
// world's troops, so a squad stays usable only as long as the demo campaign of the test.
class WorldTest : public ::testing::Test {
 protected:
  // Must stay declared before world: members are initialised in order of declaration, and the
  // reference below is bound to what demo holds.
  CDemoCampaign demo;
  CWorld& world = *demo.world;

  // A squad of the player with one hired member, standing at the point.
  CWorldObjectPlayerSquad& PlayerSquadAt(const char* name, CMatVector2 point) {
    // The name has to be one of the characters the campaign already has. FindCharacter gives null
    // for others, and the result is dereferenced unchecked.
    CWorldCharacter& character = *world.FindCharacter(name);
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot
    // stand in a function that returns a reference.
    EXPECT_TRUE(world.JoinPlayer(character, nullptr));
    // The squad is reached in two steps: the character leads to its player object, which knows its
    // own squad by id, and the troops turn that id into the squad.
    CWorldObjectPlayerSquad& squad =
        *world.GetTroops().GetPlayerSquad(world.GetTroops().FindPlayerOfCharacter(character)->GetOwnSquad());
    squad.SetPosition(point);
    return squad;
  }
  CWorldObjectNPCSquad& EnemySquadAt(CMatVector2 point) {
    // A squad counts as free as long as it has no members, so the member added below is also what
    // makes the next call hand out a different squad.
    CWorldObjectNPCSquad& squad = world.GetTroops().GetFreeNPCSquad();
    squad.SetSide(2);
    squad.AddMember("Hill Raider");
    squad.SetPosition(point);
    return squad;
  }
};

TEST_F(WorldTest, NewCampaignStartsWithItsClockMessagesCharactersAndTraders) {
  // 54000 s are 15 hours on the campaign clock. The four messages checked below all carry earlier
  // times, the latest being 13980 s.
  EXPECT_EQ(world.GetTime().GetSeconds(), 54000u);
  EXPECT_EQ(world.GetSpeed(), 1u);
  EXPECT_FALSE(world.IsCampaignStarted());
  const auto& messages = world.GetMessages().GetMessages();
  ASSERT_EQ(messages.size(), 4u);
  const uint32_t times[] = {180, 7500, 9120, 13980};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(messages[i].kind, static_cast<int32_t>(i));
    EXPECT_EQ(messages[i].time.GetSeconds(), times[i]);
    EXPECT_EQ(messages[i].read, 1);
  }
  // The definitions of side 0 and 4, by name; ids from 1.
  std::vector<std::string> names;
  for (const auto& character : world.GetCharacters()) names.push_back(character->GetName());
  EXPECT_EQ(names, std::vector<std::string>(
                       {"Aldo Venn", "Brann Tolle", "Cora Lind", "Ilse Varga", "Mira Holt", "Otto Kern", "Pell Ardo"}));
  EXPECT_EQ(world.GetCharacters().front()->GetId(), 1);
  ASSERT_EQ(world.GetTraders().size(), 1u);
  EXPECT_EQ(world.GetTraders()[0]->GetName(), "Mira Holt");
  EXPECT_TRUE(world.GetTraders()[0]->IsLocked());
  EXPECT_EQ(world.GetTraders()[0]->GetMoney(), 700);
  // An unknown definition name makes no character and is reported by null.
  EXPECT_EQ(world.CreateCharacter("Nobody", -1), nullptr);
  EXPECT_FALSE(world.IsFinalBossDead());
  EXPECT_TRUE(world.IsBeforeLanding());
}

TEST_F(WorldTest, TimeSpeedsStepAndPause) {
  struct CCase {
    uint32_t from;
    void (CWorld::*step)();
    uint32_t speed;
    uint32_t saved;
  };
  // Faster doubles and stops at 64, so 48 gives 64 and not 96; slower halves, and from 1 it
  // reaches 0, which is the pause. The saved speed is the one to resume with: it is 0 while the
  // world runs and holds the last running speed while it is paused. A new world runs at 1, which
  // is why the row that starts from 0 and slows down ends with 1 saved.
  const CCase cases[] = {
      {0, &CWorld::SpeedUp, 1, 0},   {32, &CWorld::SpeedUp, 64, 0},
      {64, &CWorld::SpeedUp, 64, 0}, {48, &CWorld::SpeedUp, 64, 0},  // after 24 x and one step faster
      {16, &CWorld::SlowDown, 8, 0}, {1, &CWorld::SlowDown, 0, 1},
      {0, &CWorld::SlowDown, 0, 1},  {8, &CWorld::TogglePause, 0, 8},
  };
  for (const CCase& test : cases) {
    // Each row needs its own campaign, since the saved speed would otherwise carry over from the
    // row before.
    CDemoCampaign fresh;
    fresh.world->SetSpeed(test.from);
    ((*fresh.world).*test.step)();
    EXPECT_EQ(fresh.world->GetSpeed(), test.speed) << test.from;
    EXPECT_EQ(fresh.world->GetSavedSpeed(), test.saved) << test.from;
  }
  world.SetSpeed(1);
  world.SlowDown();
  // Ends the pause that SlowDown entered from speed 1: the saved 1 becomes the speed again and the
  // saved value is cleared.
  world.TogglePause();
  EXPECT_EQ(world.GetSpeed(), 1u);
  EXPECT_EQ(world.GetSavedSpeed(), 0u);
}

// Game seconds are frame seconds times 60 times speed. A frame of 1/60 s at speed 64 therefore
// moves the clock by 64, from 54000 to 54064.
TEST_F(WorldTest, UpdateTurnsFrameTimeIntoTicksAndBatches) {
  CWorldObjectPlayerSquad& squad = PlayerSquadAt("Brann Tolle", CMatVector2(420.0f, 300.0f));
  world.SetSpeed(64);
  world.Update(1.0f / 60.0f);
  EXPECT_EQ(world.GetTime().GetSeconds(), 54064u);
  world.SetSpeed(0);
  world.Update(1.0f);
  EXPECT_EQ(world.GetTime().GetSeconds(), 54064u);
  world.SetSpeed(1);
  // Half a tick at speed 1. The clock counts whole seconds, so the half waits in the accumulator
  // and the next equal frame completes it to 54065.
  world.Update(0.5f / 60.0f);
  EXPECT_EQ(world.GetTime().GetSeconds(), 54064u);
  world.Update(0.5f / 60.0f);
  EXPECT_EQ(world.GetTime().GetSeconds(), 54065u);
  EXPECT_TRUE(squad.GetPerception() != nullptr);
}

TEST_F(WorldTest, AHugeOrBrokenFrameTimeNeitherHangsNorStopsTheClock) {
  world.SetSpeed(64);
  // 5000 s at speed 64 are 19,200,000 game seconds: beyond 2^24, where a
  // float counted down by 1 no longer moves.
  world.Update(5000.0f);
  const uint32_t after = 54000u + 19200000u;
  EXPECT_EQ(world.GetTime().GetSeconds(), after);
  // After the whole seconds are taken out, only a fraction of one tick may remain; a larger rest
  // would be ticks still owed to the clock.
  EXPECT_GE(world.GetAccumulator(), 0.0f);
  EXPECT_LT(world.GetAccumulator(), 1.0f);
  // A NaN or infinity added to the accumulator would stay there, as no later finite frame time can
  // bring the sum back to a finite value. The ordinary frame after the loop shows that none was
  // kept.
  for (const float broken : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity()}) {
    world.Update(broken);
    EXPECT_EQ(world.GetTime().GetSeconds(), after);
  }
  world.Update(1.0f / 60.0f);
  EXPECT_EQ(world.GetTime().GetSeconds(), after + 64u) << "the clock runs on after a broken frame";
}

TEST_F(WorldTest, DayBoundaryBooksIncomeAndRefillsTraders) {
  // Loyalty is set before the income is read, so that the figure compared later is the one in
  // force at the day change. It has to be above zero, or the balance could not tell a booking from
  // none.
  CWorldObjectLocation& market = *world.GetMap().GetLocations().GetLocation(1);
  market.SetLoyalty(50);
  const int32_t income = world.GetDailyIncome();
  ASSERT_GT(income, 0);
  CWorldTrader& trader = *world.FindTrader("Mira Holt");
  trader.Unlock();
  trader.SetMoney(690);
  // One second before the end of the second day, so the single tick of the update below crosses
  // the boundary exactly once. The trader then goes from 690 to 790 and the income is booked once.
  world.SetTime(CGameTime(2 * CGameTime::kSecondsPerDay - 1));
  const int32_t balance = world.GetFinances().GetBalance();
  world.SetSpeed(1);
  world.Update(1.0f / 60.0f);
  EXPECT_EQ(trader.GetMoney(), 790);
  const CTransaction& booked = world.GetFinances().GetTransactions().GetEntries().back();
  EXPECT_EQ(booked.kind, CWorldFinances::kKindDailyIncome);
  EXPECT_EQ(booked.amount, income);
  EXPECT_EQ(world.GetFinances().GetBalance(), balance + income);
}

TEST_F(WorldTest, HostileSquadsWithinTheEncounterDistanceMeetAndTheFightIsEntered) {
  // The grid takes points strictly inside its radius.
  const float distances[] = {79.5f, 80.5f};
  for (float distance : distances) {
    CDemoCampaign fresh;
    CWorld& w = *fresh.world;
    CWorldCharacter& brann = *w.FindCharacter("Brann Tolle");
    ASSERT_TRUE(w.JoinPlayer(brann, nullptr));
    CWorldObjectPlayerSquad& squad =
        *w.GetTroops().GetPlayerSquad(w.GetTroops().FindPlayerOfCharacter(brann)->GetOwnSquad());
    squad.SetPosition(CMatVector2(420.0f, 300.0f));
    CWorldObjectNPCSquad& enemy = w.GetTroops().GetFreeNPCSquad();
    enemy.SetSide(2);
    enemy.AddMember("Hill Raider");
    enemy.SetPosition(CMatVector2(420.0f + distance, 300.0f));
    // The grid has to be rebuilt after the squads are placed, because detection looks for
    // neighbours in it. The entry is chosen last, from the fights that detection has made.
    w.RebuildPositionGrid();
    w.DetectEncounters();
    w.ChoosePendingEntry();
    if (distance > 80.0f) {
      EXPECT_TRUE(w.GetFights().empty());
      EXPECT_FALSE(w.GetPendingEntry().has_value());
      continue;
    }
    ASSERT_EQ(w.GetFights().size(), 1u);
    const CWorldObjectCombat& fight = *w.GetFights()[0];
    EXPECT_EQ(fight.GetAttackers(), std::vector<CWorldObjectSquad*>({&squad}));
    EXPECT_EQ(fight.GetDefenders(), std::vector<CWorldObjectSquad*>({&enemy}));
    // The fight lies midway between the squads: 420 + 79.5 / 2 = 459.75, inside the tolerance of
    // 0.5 around 460.
    EXPECT_NEAR(fight.GetPosition().x, 460.0f, 0.5f);
    // Fights draw their ids from the same counter as characters, so a fight and a character never
    // share one; the last check of the loop relies on this.
    EXPECT_EQ(fight.GetId(), static_cast<int32_t>(w.GetLastId()));
    ASSERT_TRUE(w.GetPendingEntry().has_value());
    EXPECT_EQ(w.GetPendingEntry()->object, &fight);
    EXPECT_EQ(w.GetEventLog().GetEntries().back().kind, CWorld::kEventSquadAttacks);
    // Met again in the next batch, the squad is in the fight already: nothing
    // changes and the log does not say the attack twice.
    const size_t logged = w.GetEventLog().GetEntries().size();
    w.RebuildPositionGrid();
    w.DetectEncounters();
    EXPECT_EQ(w.GetFights().size(), 1u);
    EXPECT_EQ(fight.GetAttackers().size(), 1u);
    EXPECT_EQ(fight.GetDefenders().size(), 1u);
    EXPECT_EQ(w.GetEventLog().GetEntries().size(), logged);
    // A character made after the fight takes the next id.
    EXPECT_EQ(w.CreateCharacter("Villager", -1)->GetId(), fight.GetId() + 1);
  }
}

TEST_F(WorldTest, SquadsDiscoverLocationsAndSquadsOnce) {
  CWorldObjectPlayerSquad& squad = PlayerSquadAt("Brann Tolle", CMatVector2(650.0f, 250.0f));
  // Placed 150 from the player's squad. The sight radius is asserted to lie between 20 and 130, so
  // this squad stays unseen whatever the exact radius is.
  CWorldObjectNPCSquad& enemy = EnemySquadAt(CMatVector2(650.0f, 400.0f));
  CWorldObjectLocation& block = *world.GetMap().GetLocations().GetLocation(3);
  ASSERT_FALSE(block.IsKnown());
  // Sight has to be worked out before the sightings are updated, as they depend on the radius it
  // sets.
  squad.UpdateSpeedAndSight();
  ASSERT_GT(squad.GetPerception()->GetSightRadius(), 20.0f);
  ASSERT_LT(squad.GetPerception()->GetSightRadius(), 130.0f);
  world.RebuildPositionGrid();
  world.UpdateSightings();
  EXPECT_TRUE(block.IsKnown());
  std::vector<CWorldEvent> events = world.GetEventLog().GetEntries();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events[0].kind, CWorld::kEventLocationDiscovered);
  EXPECT_EQ(events[0].value, 3);
  const size_t count = events.size();
  world.UpdateSightings();
  EXPECT_EQ(world.GetEventLog().GetEntries().size(), count);  // known already: no new event
  EXPECT_FALSE(enemy.IsKnown());                              // 150 away: beyond sight
  // Only what has been discovered counts as a threat. The second point is where the enemy squad
  // stands, yet it gives false because that squad is still unknown.
  EXPECT_TRUE(world.IsKnownThreatAt(CMatVector2(720.0f, 250.0f)));
  EXPECT_FALSE(world.IsKnownThreatAt(CMatVector2(650.0f, 400.0f)));
  EXPECT_EQ(squad.GetMemberCount(), 1);
}

TEST_F(WorldTest, JoiningHiringAndMilitia) {
  CWorldObjectPlayerSquad& full = PlayerSquadAt("Brann Tolle", CMatVector2(100.0f, 100.0f));
  // With Brann these five make six members, which fills the squad. Aldo Venn is in the campaign
  // from the start, while names not found there are created first.
  for (const char* name : {"Hill Raider", "Hill Gunner", "Hill Veteran", "Morvane", "Aldo Venn"}) {
    CWorldCharacter* extra =
        world.FindCharacter(name) != nullptr ? world.FindCharacter(name) : world.CreateCharacter(name, -1);
    ASSERT_TRUE(world.JoinPlayer(*extra, &full)) << name;
  }
  ASSERT_EQ(full.GetMemberCount(), 6);
  CWorldCharacter& ilse = *world.FindCharacter("Ilse Varga");
  // A full squad does not turn the newcomer away: the join succeeds and the character gets a squad
  // of its own. A second join of the same character is refused.
  ASSERT_TRUE(world.JoinPlayer(ilse, &full));
  EXPECT_FALSE(world.JoinPlayer(ilse, nullptr));
  const CWorldObjectPlayer& joined = *world.GetTroops().FindPlayerOfCharacter(ilse);
  EXPECT_NE(joined.GetOwnSquad(), full.GetId());
  EXPECT_EQ(joined.GetContractDays(), CWorld::kContractOnJoining);
  EXPECT_EQ(ilse.GetEventQueue().GetEvents().back()->kind, CWorld::kEventJoined);

  CWorldCharacter& otto = *world.FindCharacter("Otto Kern");
  const int32_t balance = world.GetFinances().GetBalance();
  ASSERT_TRUE(world.HireMercenary(otto, 1000));
  EXPECT_EQ(world.GetFinances().GetBalance(), balance - 1000);
  EXPECT_EQ(world.GetTroops().FindPlayerOfCharacter(otto)->GetContractDays(), CWorld::kContractOnHiring);
  EXPECT_FALSE(world.HireMercenary(otto, 1000000));
  CWorldCharacter& villager = *world.CreateCharacter("Villager", -1);
  // Side 5 cannot be hired, even for a price of 1. It is also the side the villager is back on
  // after leaving the militia below.
  villager.SetSide(5);
  EXPECT_FALSE(world.HireMercenary(villager, 1));

  // Militia only at a location of the player; the squad is made on demand.
  EXPECT_FALSE(world.JoinMilitia(villager, 3));
  ASSERT_TRUE(world.JoinMilitia(villager, 1));
  EXPECT_EQ(villager.GetSide(), 1);
  EXPECT_EQ(demo.statistics.values[CWorld::kStatisticMilitia], 1);
  ASSERT_NE(world.GetMap().GetLocations().GetLocation(1)->GetGarrison(), nullptr);
  ASSERT_TRUE(world.LeaveMilitia(villager, 1));
  EXPECT_EQ(villager.GetSide(), 5);
  EXPECT_FALSE(world.LeaveMilitia(villager, 1));
  // The statistic follows the current militia, up on joining and down on leaving. The refused
  // second leave must not count, or it would be -1 here.
  EXPECT_EQ(demo.statistics.values[CWorld::kStatisticMilitia], 0);

  const size_t before = world.GetCharacters().size();
  // Characters that were created during the test but now serve the player stay. The villager
  // reference must not be used after this call.
  world.RemoveTemporaryCharacters();
  EXPECT_EQ(world.GetCharacters().size(), before - 1);  // only the released villager goes
  EXPECT_EQ(world.FindCharacter("Villager"), nullptr);
  EXPECT_NE(world.FindCharacter("Mira Holt"), nullptr);
}

TEST_F(WorldTest, LandingAndCampaignFigures) {
  CWorldCharacter& brann = *world.FindCharacter("Brann Tolle");
  ASSERT_TRUE(world.HireMercenary(brann, 100));
  world.StartCampaign();
  // Landing moves the clock on by 43200 s, which is 12 hours, to 97200.
  EXPECT_EQ(world.GetTime().GetSeconds(), 54000u + 43200u);
  EXPECT_TRUE(world.IsCampaignStarted());
  EXPECT_FALSE(world.IsBeforeLanding());
  const CWorldObjectPlayer& player = *world.GetTroops().FindPlayerOfCharacter(brann);
  EXPECT_EQ(world.GetTroops().GetPlayerSquad(player.GetOwnSquad())->GetMemberCount(), 1);
  EXPECT_EQ(world.GetTeamSize(), 1);

  // Two of the eleven demo locations are the player's: 18 %.
  EXPECT_EQ(world.GetConquestPercentage(), 18);
  brann.SetFlags(CWorldCharacter::kFlagDead, true);
  EXPECT_EQ(world.GetFallenMercenaryCount(), 1);
  CWorldCharacter* boss = world.CreateCharacter("Morvane", -1);
  // The boss counts as dead only when the character exists and carries the dead flag; neither its
  // absence in a new campaign nor its creation is enough.
  EXPECT_FALSE(world.IsFinalBossDead());
  boss->SetFlags(CWorldCharacter::kFlagDead, true);
  EXPECT_TRUE(world.IsFinalBossDead());
}

TEST(WorldFiguresTest, ConquestPercentageRoundsHalfUp) {
  struct CCase {
    int32_t locations;
    int32_t owned;
    int32_t percentage;
  };
  // 1 of 8 is 12.5 % and gives 13, the row that tells rounding half up from cutting off; 4 of 7 is
  // 57.14 % and gives 57. Without locations the result is 0 and nothing is divided by zero.
  const CCase cases[] = {{3, 2, 67}, {8, 1, 13}, {7, 0, 0}, {7, 4, 57}, {0, 0, 0}};
  for (const CCase& test : cases) {
    CDemoCampaign demo;
    std::vector<Kit::LocationFileEntry> entries;
    for (int32_t i = 1; i <= test.locations; ++i) {
      Kit::LocationFileEntry entry;
      entry.name = "L" + std::to_string(i);
      entry.number = i;
      entry.sector = 1;
      // Areas are 10 wide and start 20 apart, for example 20 to 30 and 40 to 50, so no two
      // locations overlap.
      entry.areas = {{i * 20.0f, 10.0f, i * 20.0f + 10.0f, 20.0f}};
      entry.faction = i <= test.owned ? 0 : 2;
      entries.push_back(entry);
    }
    // The locations have to be in place before the world below is constructed, as it reads them
    // then. The demo's own world was built earlier and is not used here.
    demo.files.Put("locations.txt", Kit::WriteLocationsFile(entries));
    CWorld world("data\\", demo.catalogue, demo.files, demo.random, nullptr, nullptr);
    EXPECT_EQ(world.GetConquestPercentage(), test.percentage) << test.locations << " " << test.owned;
  }
}

TEST_F(WorldTest, RecordSavesAndLoadsBackByteForByteAndRefusesTruncation) {
  CWorldObjectPlayerSquad& squad = PlayerSquadAt("Brann Tolle", CMatVector2(420.0f, 300.0f));
  // 50 from the player's squad and so within the encounter distance. The 120 frames below at speed
  // 4 make about 480 game seconds, in which the fight starts that the record must contain.
  EnemySquadAt(CMatVector2(470.0f, 300.0f));
  world.HireMercenary(*world.FindCharacter("Ilse Varga"), 500);
  world.SetSpeed(4);
  for (int i = 0; i < 120; ++i) world.Update(1.0f / 60.0f);
  world.UpdateQuests(nullptr, nullptr);
  ASSERT_FALSE(world.GetFights().empty());
  ASSERT_TRUE(world.GetPendingEntry().has_value());
  const Bytes bytes = CampaignFixture::SaveRecord(world);
  ASSERT_GT(bytes.size(), 100u);
  EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 6), Bytes({0x64, 0x6C, 0x72, 0x77, 1, 0}));

  const std::unique_ptr<CWorld> copy = demo.Reload(bytes, bytes.size());
  ASSERT_TRUE(copy->IsLoaded());
  // Equal bytes show that loading lost nothing that saving writes, and that saving the same state
  // twice gives the same record.
  const Bytes again = CampaignFixture::SaveRecord(*copy);
  EXPECT_EQ(again, bytes);
  EXPECT_EQ(copy->GetFights().size(), world.GetFights().size());
  ASSERT_TRUE(copy->GetPendingEntry().has_value());
  // Compared by id, since the fight in the copy is a different object from the one in the first
  // world.
  EXPECT_EQ(copy->GetPendingEntry()->object->GetId(), world.GetPendingEntry()->object->GetId());
  EXPECT_EQ(copy->GetTroops().GetPlayerSquad(squad.GetId())->GetMemberCount(), 1);

  // A running world is never read over.
  CBaseMemoryStreamIn over(bytes.data(), static_cast<uint32_t>(bytes.size()), false, false);
  EXPECT_FALSE(copy->Load(over));
  // The refused load must also leave the world as it was, not half overwritten.
  EXPECT_EQ(CampaignFixture::SaveRecord(*copy), bytes);
  // Tries at most 61 lengths spread over the record, beginning with an empty one. A record of 6100
  // bytes is cut every 101 bytes. The added 1 keeps the step above zero, and the full length is
  // never reached.
  for (size_t cut = 0; cut < bytes.size(); cut += 1 + bytes.size() / 61) {
    EXPECT_FALSE(demo.Reload(bytes, cut)->IsLoaded()) << cut;
  }
}

}  // namespace
