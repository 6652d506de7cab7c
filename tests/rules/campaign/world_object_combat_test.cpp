/*
 * Lets squads of named members garrison a location and fight each other, and checks who is left
 * and who holds the place. A fight works on the squads that join it, not on copies: joining holds
 * them, an attrition step removes members from them, and resolving sets them free. The outcome
 * goes to the location standing at the fight's position. Random draws come from seeded generators,
 * so every run repeats the same fights.
 */
#include "rules/campaign/world_object_combat.h"

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "code_shared/base/random.h"
#include "rules/campaign/world_locations.h"
#include "rules/campaign/world_map.h"
#include "rules/campaign/world_object_location.h"
#include "rules/campaign/world_object_npc_squad.h"
#include "tools/world_texts/world_demo_files.h"

namespace {

using Logic::KS::CGameTime;
using Logic::KS::CWorldObjectCombat;
using Logic::KS::CWorldObjectLocation;
using Logic::KS::CWorldObjectNPCSquad;
using Logic::KS::CWorldObjectSquad;

// Levels by the first letter of a name: "a3" is level 3.
class CNameLevels : public Logic::KS::CTroopLevels {
 public:
  // The name needs a number after its first letter, since std::stoi throws when it finds none.
  int32_t GetTroopLevel(const std::string& name) const override { return std::stoi(name.substr(1)); }
};

class WorldFightTest : public ::testing::Test {
 protected:
  // Declared before the map, whose initializer uses it: members are initialized in the order of
  // their declaration.
  WorldMapFixture::CFiles files = WorldMapFixture::DemoFiles();
  Logic::KS::CWorldMap map{"data\\configs\\", "main_", nullptr, nullptr, files};
  CNameLevels levels;

  CWorldObjectNPCSquad Squad(int32_t id, int32_t side, const std::vector<std::string>& members,
                             CMatVector2 at = {100, 100}) {
    CWorldObjectNPCSquad squad(id, nullptr, map);
    squad.SetSide(side);
    squad.SetPosition(at);
    for (const std::string& name : members) squad.AddMember(name);
    return squad;
  }
};

TEST_F(WorldFightTest, GarrisonsKeepTheirLimitAndDisbandWhenEmpty) {
  CWorldObjectLocation& mine = *map.GetLocations().GetLocation(4);  // five defender slots
  CWorldObjectNPCSquad squad(1, nullptr, map);
  EXPECT_EQ(squad.GetVisibility(), 80.0f);
  EXPECT_EQ(squad.GetPerception()->GetSightRadius(), 80.0f);
  for (const char* name : {"a1", "b1", "c1", "d1", "e1"}) EXPECT_TRUE(squad.AddMember(name));
  // From here on the location's five slots bind the squad, so a sixth member is refused.
  mine.SetGarrison(&squad);
  EXPECT_TRUE(squad.IsGarrison());
  EXPECT_FALSE(squad.AddMember("f1"));
  EXPECT_EQ(squad.GetMemberCount(), 5);

  CWorldObjectNPCSquad other = Squad(2, 2, {"g1", "h1"}, mine.GetPosition());
  // The place already has its garrison, so standing on it does not make this squad another one.
  EXPECT_FALSE(other.IsGarrison());
  squad.RemoveMember("a1");
  // Four members are left, so there is room for one: g1 moves over and h1 is dropped. The other
  // squad ends up empty even though not everybody fitted.
  squad.MergeFrom(other);
  EXPECT_EQ(squad.GetMembers(), (std::vector<std::string>{"b1", "c1", "d1", "e1", "g1"}));
  EXPECT_EQ(other.GetMemberCount(), 0);
  EXPECT_FALSE(squad.RemoveMember("zz"));

  for (const char* name : {"b1", "c1", "d1", "e1"}) squad.RemoveMember(name);
  // A single member is enough to keep the place. Losing the last one releases the location and
  // resets the squad.
  EXPECT_EQ(mine.GetGarrison(), &squad);
  squad.RemoveMember("g1");
  EXPECT_EQ(mine.GetGarrison(), nullptr);
  EXPECT_EQ(squad.GetPosition().x, 0.0f);
  EXPECT_FALSE(squad.IsPresent());
}

TEST_F(WorldFightTest, AHugeSquadIsTrimmedToTheSlotsInOneStep) {
  CWorldObjectLocation& mine = *map.GetLocations().GetLocation(4);  // five defender slots
  std::vector<std::string> names;
  for (int i = 0; i < 100000; ++i) names.push_back("m" + std::to_string(i));
  CWorldObjectNPCSquad squad(1, nullptr, map);
  squad.ReplaceMembers(names);
  mine.SetGarrison(&squad);
  // Names go from the front, so m99995 to m99999 stay. Taking them out one at a time would shift
  // the long rest of the vector for each.
  EXPECT_EQ(squad.GetMembers(), (std::vector<std::string>(names.end() - 5, names.end())));
  EXPECT_EQ(mine.GetGarrison(), &squad);
}

TEST_F(WorldFightTest, AttritionStrikesInItsOrderWithItsDraws) {
  CBaseRandom random(11);
  // The twin starts from the same seed and replays the expected draws by hand, so it predicts
  // which names fall.
  CBaseRandom twin(11);
  CWorldObjectCombat fight(0, random, nullptr, map);
  CWorldObjectNPCSquad attackers = Squad(1, 2, {"a0", "b0", "c0"});
  CWorldObjectNPCSquad defenders = Squad(2, 1, {"x600", "y600"});
  fight.JoinAttackers(attackers);
  fight.JoinDefenders(defenders);
  // The squad already fights on the other side, so this join must change nothing.
  fight.JoinDefenders(attackers);
  EXPECT_EQ(fight.GetDefenders().size(), 1u);
  EXPECT_EQ(attackers.GetState(), CWorldObjectSquad::kStateHeld);
  EXPECT_TRUE(fight.IsComputerOnly());

  // The defenders strike first, one draw of a target and one of the blow per
  // member; level 600 against 0 always kills, the reply never does.
  std::vector<std::string> left = attackers.GetMembers();
  for (int blow = 0; blow < 2; ++blow) {
    // The range shrinks with the survivors: a target below 3 first, then below 2.
    const uint32_t k = twin.NextBelow(static_cast<uint32_t>(left.size()));
    twin.NextBelow(600);
    left.erase(left.begin() + k);
  }
  // One attacker is left to reply, so there is one pair of draws: a target among two defenders,
  // then the blow. The fallen do not strike.
  twin.NextBelow(2);
  twin.NextBelow(600);
  fight.UpdateAttrition(levels);
  EXPECT_EQ(attackers.GetMembers(), left);
  EXPECT_EQ(defenders.GetMemberCount(), 2);
  // Equal next numbers show that the step drew neither more nor less than the replay.
  EXPECT_EQ(random.Next(), twin.Next());

  // Level 1 against level 7: threshold -1, never a kill.
  CWorldObjectNPCSquad weak = Squad(3, 2, {"w1", "v1", "u1"});
  CWorldObjectNPCSquad strong = Squad(4, 1, {"s7"});
  CWorldObjectCombat second(1, random, nullptr, map);
  second.JoinAttackers(weak);
  second.JoinDefenders(strong);
  // The chances seen in these tests fit 5 + striker's level - target's level, out of 600: 5 + 1 -
  // 7 = -1 here, and 5 between equals.
  for (int step = 0; step < 50; ++step) second.UpdateAttrition(levels);
  EXPECT_EQ(strong.GetMemberCount(), 1);
}

TEST_F(WorldFightTest, EvenSquadsKillFiveTimesInSixHundred) {
  CBaseRandom random(5);
  int32_t kills = 0;
  const int32_t steps = 1000;
  for (int32_t step = 0; step < steps; ++step) {
    // A new fight with full squads for each step keeps the number of strikes near twelve, as
    // losses do not carry over.
    CWorldObjectCombat fight(step, random, nullptr, map);
    CWorldObjectNPCSquad a = Squad(1, 2, std::vector<std::string>(6, "a3"));
    CWorldObjectNPCSquad b = Squad(2, 1, std::vector<std::string>(6, "b3"));
    fight.JoinAttackers(a);
    fight.JoinDefenders(b);
    fight.UpdateAttrition(levels);
    kills += 12 - a.GetMemberCount() - b.GetMemberCount();
  }
  // About 12 000 strikes: 100 kills expected.
  EXPECT_GT(kills, 70);
  // 12 000 strikes at 5 in 600 spread by about 10 around 100, so the bounds lie three such spreads
  // away.
  EXPECT_LT(kills, 130);
}

TEST_F(WorldFightTest, ResolvingHandsOverOrRecordsTheLocation) {
  CBaseRandom random(1);
  CWorldObjectLocation& mine = *map.GetLocations().GetLocation(4);
  CWorldObjectNPCSquad militia = Squad(1, 1, {"m1"}, mine.GetPosition());
  CWorldObjectNPCSquad garrison = Squad(2, 2, {"g1"}, mine.GetPosition());
  CWorldObjectCombat fight(0, random, nullptr, map);
  fight.SetPosition(mine.GetPosition());
  fight.JoinAttackers(militia);
  fight.JoinDefenders(garrison);
  // Both sides still have members, so the place is not handed over and the fight only enters its
  // history.
  fight.Resolve(CGameTime(500));
  EXPECT_EQ(mine.GetSide(), 2);
  ASSERT_EQ(mine.GetHistory().size(), 1u);
  EXPECT_EQ(mine.GetHistory()[0].kind, CWorldObjectLocation::kHistoryFight);
  EXPECT_EQ(militia.GetState(), CWorldObjectSquad::kStateIdle);
  EXPECT_FALSE(fight.IsPresent());

  // A resolved fight can be joined again. This time the defenders are emptied first, so the
  // attackers take the place.
  fight.JoinAttackers(militia);
  fight.JoinDefenders(garrison);
  garrison.RemoveMember("g1");
  fight.Resolve(CGameTime(600));
  EXPECT_EQ(mine.GetSide(), 0);  // the first attacker is militia, not the enemy

  // Beside the location: nobody takes it, the squads go free all the same.
  CWorldObjectCombat aside(1, random, nullptr, map);
  CWorldObjectNPCSquad enemy = Squad(3, 2, {"e1"}, mine.GetPosition());
  // The fight's own position counts, not the squad's: the enemy stands on the location, unopposed,
  // and still does not get it.
  aside.SetPosition({mine.GetPosition().x + 1, mine.GetPosition().y});
  aside.JoinAttackers(enemy);
  aside.Resolve(CGameTime(700));
  EXPECT_EQ(mine.GetSide(), 0);
  EXPECT_EQ(enemy.GetState(), CWorldObjectSquad::kStateIdle);
}

}  // namespace
