/*
 * Checks the commands that the melee, berserk, heal and grenade behaviours produce for a given
 * state of the world. Each test fills a fake brain control with known players, nearby characters,
 * path lengths or ray boxes, calls the behaviour with the shared info, and reads the returned
 * command list, where an empty list means that nothing is to be done. The grenade tests build on
 * the same fixture and place ceilings relative to a computed release point. They also look at what
 * a throw leaves behind in the info and the control, so state left by one call matters to the
 * next.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "rules/ai/combat_behaviours.h"
#include "rules/tactical/player_pose.h"
#include "tests/rules/ai/behaviour_fixture.h"

namespace combat_behaviours_test {

using namespace Logic::KS;
using ai_test::Known;

// Builds a character of the brain's own side. In the heal and grenade cases flag 2 marks a downed
// friend and flag 4 a dead one.
ai_test::CNearbyEntry Friend(int32_t id, const CMatVector3& position, float health, int32_t maximum,
                             uint32_t flags = 0) {
  ai_test::CNearbyEntry entry;
  entry.character = CAINearbyCharacter{id, position, flags, health, maximum};
  entry.side = 1;
  return entry;
}

class CombatBehaviours : public ::testing::Test {
 protected:
  ai_test::CWorldBrainControl control;
  // The info keeps the address of control, so a test changes the world through control and the
  // next behaviour call sees it.
  CBrainInfo info{&control, ai_test::OrdersOf(1), CBrainAssignment()};
};

TEST_F(CombatBehaviours, melee_takes_only_fresh_sightings_and_berserk_older_ones) {
  struct CCase {
    float age;
    bool melee;
    bool berserk;
  };
  // The ages fall into three bands: 0.5 suits both behaviours, 1.5 is too old for melee but not
  // for berserk, and 3.5 is too old for both.
  for (const CCase& c : {CCase{0.5f, true, true}, CCase{1.5f, false, true}, CCase{3.5f, false, false}}) {
    control.knowledge.players = {Known(40, 2, CMatVector3(15.0f, 0.0f, 0.0f), c.age)};
    const CBehaviour melee = Melee(info, RangeArgs{20.0f});
    EXPECT_EQ(melee.BehaviourId, BehaviourId::kMelee);
    ASSERT_EQ(melee.Commands.size(), c.melee ? 1u : 0u) << c.age;
    if (c.melee) {
      EXPECT_EQ(melee.Commands[0].GetKind(), CommandKind::kMeleeAttack);
      EXPECT_EQ(melee.Commands[0].GetIntParam(0), 40);
    }
    const CBehaviour berserk = Berserk(info, RangeArgs{250.0f});
    // Berserk gives two commands in a fixed order, the stance before the intercept, where melee
    // gives a single one.
    ASSERT_EQ(berserk.Commands.size(), c.berserk ? 2u : 0u) << c.age;
    if (c.berserk) {
      EXPECT_EQ(berserk.Commands[0].GetKind(), CommandKind::kTakeStance);
      EXPECT_EQ(berserk.Commands[1].GetKind(), CommandKind::kIntercept);
      EXPECT_FLOAT_EQ(berserk.Commands[1].GetFloatParam(0), 10.0f);
    }
  }
}

TEST_F(CombatBehaviours, melee_picks_the_shortest_path_among_hostiles_in_range) {
  control.knowledge.players = {
      Known(41, 2, CMatVector3(10.0f, 0.0f, 0.0f), 0.1f), Known(42, 2, CMatVector3(0.0f, 0.0f, 18.0f), 0.1f),
      Known(43, 1, CMatVector3(2.0f, 0.0f, 0.0f), 0.1f), Known(44, 2, CMatVector3(25.0f, 0.0f, 0.0f), 0.1f)};
  // The nearer one in a straight line is a long walk round a wall.
  control.pathLength = [](const CMatVector3& p) { return p.x > 5.0f ? 60.0f : p.Length(); };
  // Player 41 is 10 units off in a straight line but 60 by path, while 42 is 18 by both, so 42
  // wins. Player 43 is nearest of all but on side 1, and 44 lies beyond the range of 20.
  const CBehaviour melee = Melee(info, RangeArgs{20.0f});
  ASSERT_EQ(melee.Commands.size(), 1u);
  EXPECT_EQ(melee.Commands[0].GetIntParam(0), 42);
}

// A fallen enemy is no one to strike or charge at: the nearest standing one
// is chosen, and with none standing nothing is done.
TEST_F(CombatBehaviours, melee_and_berserk_pass_over_the_downed_and_the_dead) {
  CAIKnownPlayer downed = Known(41, 2, CMatVector3(5.0f, 0.0f, 0.0f), 0.1f);
  downed.StateFlags = CAIKnownPlayer::kFlagDowned;
  CAIKnownPlayer dead = Known(42, 2, CMatVector3(6.0f, 0.0f, 0.0f), 0.1f);
  dead.StateFlags = CAIKnownPlayer::kFlagDead;
  control.knowledge.players = {downed, dead};
  EXPECT_TRUE(Melee(info, RangeArgs{20.0f}).Commands.empty());
  EXPECT_TRUE(Berserk(info, RangeArgs{250.0f}).Commands.empty());
  // The standing enemy is put farther away than the two fallen ones, at 15 against 5 and 6, so a
  // choice by distance alone would pick the wrong one.
  control.knowledge.players.push_back(Known(43, 2, CMatVector3(15.0f, 0.0f, 0.0f), 0.1f));
  const CBehaviour melee = Melee(info, RangeArgs{20.0f});
  ASSERT_EQ(melee.Commands.size(), 1u);
  EXPECT_EQ(melee.Commands[0].GetIntParam(0), 43);
  const CBehaviour berserk = Berserk(info, RangeArgs{250.0f});
  ASSERT_EQ(berserk.Commands.size(), 2u);
  EXPECT_EQ(berserk.Commands[1].GetIntParam(0), 43);
  // The limits are strict: an enemy seen exactly a second ago, or exactly
  // at the range, is out.
  control.knowledge.players = {Known(44, 2, CMatVector3(20.0f, 0.0f, 0.0f), 0.1f),
                               Known(45, 2, CMatVector3(5.0f, 0.0f, 0.0f), 1.0f)};
  EXPECT_TRUE(Melee(info, RangeArgs{20.0f}).Commands.empty());
}

TEST_F(CombatBehaviours, heal_choice_order) {
  struct CCase {
    const char* name;
    uint32_t ownFlags;
    std::vector<ai_test::CNearbyEntry> nearby;
    int32_t healed;  // -1 none
  };
  const CMatVector3 near(10.0f, 0.0f, 0.0f);
  // Id 5 is the brain's own character, so the self flag yields a heal of oneself. A downed friend
  // wins at once whatever the ratios: 8 at 90 of 100 beats 7 at 10 of 100. Otherwise the lowest
  // ratio below 0.8 wins, and a tie keeps the earlier entry. Health is rounded first, so 79.5
  // becomes 80, gives exactly 0.8 and is refused. A maximum of 0 has no ratio and is passed over.
  const std::vector<CCase> cases = {
      {"self flag beats a downed friend", CBehaviourWorld::kStateSelfHeal, {Friend(7, near, 50, 100, 2)}, 5},
      {"a downed friend stops the walk", 0, {Friend(7, near, 10, 100), Friend(8, near, 90, 100, 2)}, 8},
      {"first of equal lowest ratios",
       0,
       {Friend(7, near, 50, 100), Friend(8, near, 30, 100), Friend(9, near, 30, 100)},
       8},
      {"0.8 exactly is never chosen", 0, {Friend(7, near, 80, 100)}, -1},
      {"health rounds half up", 0, {Friend(7, near, 79.5f, 100)}, -1},
      {"no pool is skipped", 0, {Friend(7, near, 1, 0)}, -1},
      {"dead friends are left out", 0, {Friend(7, near, 1, 100, 4)}, -1},
      {"beyond 100 units", 0, {Friend(7, CMatVector3(101.0f, 0.0f, 0.0f), 1, 100)}, -1},
  };
  for (const CCase& c : cases) {
    control.ownFlags = c.ownFlags;
    control.nearby = c.nearby;
    const CBehaviour heal = Heal(info);
    EXPECT_EQ(heal.BehaviourId, BehaviourId::kHeal);
    if (c.healed == -1) {
      EXPECT_TRUE(heal.Commands.empty()) << c.name;
    } else {
      ASSERT_EQ(heal.Commands.size(), 1u) << c.name;
      EXPECT_EQ(heal.Commands[0].GetKind(), CommandKind::kHeal);
      EXPECT_EQ(heal.Commands[0].GetIntParam(0), c.healed) << c.name;
    }
  }
}

TEST_F(CombatBehaviours, grenade_target_needs_range_and_no_friend_within_fifty) {
  const CMatVector3 target(100.0f, 0.0f, 0.0f);
  struct CCase {
    float friendDistance;
    uint32_t friendFlags;
    float throwRange;
    bool accepted;
  };
  // The target is 100 units away. Friends at 49 and 51 units straddle the limit of fifty, a downed
  // friend at 10 does not block the throw, and in the last case the friend is far off, so the
  // range of 99 alone refuses the target.
  for (const CCase& c : {CCase{49.0f, 0, 300.0f, false}, CCase{51.0f, 0, 300.0f, true}, CCase{10.0f, 2, 300.0f, true},
                         CCase{200.0f, 0, 99.0f, false}}) {
    // The friend is moved from the target along z alone, so friendDistance is the exact distance
    // between the two.
    control.nearby = {Friend(7, target + CMatVector3(0.0f, 0.0f, c.friendDistance), 50, 100, c.friendFlags)};
    control.throwRange = c.throwRange;
    EXPECT_EQ(IsGrenadeTarget(info, target), c.accepted) << c.friendDistance;
  }
  control.throwRange = 300.0f;
  control.nearby.clear();
  CAIKnownPlayer downed = Known(30, 2, target, 0.0f);
  downed.StateFlags = 2;
  // Player 31 is on side 1 and 30 carries the downed flag, so both drop out. What remains is 32 at
  // twice the target's position, which gives x = 200.
  control.knowledge.players = {Known(31, 1, target, 0.0f), downed, Known(32, 2, target * 2.0f, 0.0f)};
  const std::vector<CMatVector3> targets = CollectGrenadeTargets(info);
  ASSERT_EQ(targets.size(), 1u);
  EXPECT_FLOAT_EQ(targets[0].x, 200.0f);
}

class GrenadeUnderCeiling : public CombatBehaviours {
 protected:
  // The release point is worked out from a pose at the origin that looks at the target, so the
  // ceilings follow the pose's own geometry and not a fixed height.
  void SetUp() override {
    control.knowledge.players = {Known(30, 2, target, 0.0f)};
    CPlayerPose pose(5, CMatVector3(), 2, target);
    pose.LookAt(target);
    release = pose.GetBodyPoint(CPlayerPose::kThrowRelease, true);
  }
  // The slab hangs 5 units above the release point and is 2 thick. It spans 40 units in z, so minX
  // and maxX alone decide which throwing spots it covers.
  void AddCeiling(float minX, float maxX) {
    control.rays.AddBox(CMatVector3(minX, release.y + 5.0f, -20.0f), CMatVector3(maxX, release.y + 7.0f, 20.0f),
                        tactical_fixtures::CRayWorld::kGroupBuilding);
  }
  CMatVector3 target{60.0f, 0.0f, 0.0f};
  CMatVector3 release;
};

TEST_F(GrenadeUnderCeiling, open_sky_throws_from_the_own_place) {
  EXPECT_TRUE(IsThrowArcClear(info, CMatVector3(), target));
  // The check above has already recorded its own rays. Without this reset the count of 16 further
  // down would include them.
  control.segments.clear();
  const CBehaviour throwing = ThrowGrenade(info);
  ASSERT_EQ(throwing.Commands.size(), 2u);
  EXPECT_EQ(throwing.Commands[0].GetKind(), CommandKind::kGoto);
  EXPECT_FLOAT_EQ(throwing.Commands[0].GetPointParam(0).x, 0.0f);
  EXPECT_EQ(throwing.Commands[1].GetKind(), CommandKind::kThrowGrenade);
  EXPECT_FLOAT_EQ(throwing.Commands[1].GetPointParam(1).x, 60.0f);
  // The elevation is a quarter turn (pi/4), whatever arc the world offers.
  EXPECT_FLOAT_EQ(throwing.Commands[1].GetFloatParam(0), 0.7853982f);
  // A planned throw has two side effects, this flag and one posted event. The boxed-in case below
  // checks that a refused throw leaves neither.
  EXPECT_TRUE(info.GrenadeThrown);
  ASSERT_EQ(control.postedEvents.size(), 1u);
  EXPECT_EQ(control.postedEvents[0].first, 75);
  EXPECT_FLOAT_EQ(control.postedEvents[0].second, 0.2f);
  // Eight rays each way, from 15 to 50 degrees off the vertical towards the
  // other end.
  ASSERT_EQ(control.segments.size(), 16u);
  // The first eight segments start at the thrower's end and the last eight at the target's, which
  // is why their x runs backwards.
  for (size_t i = 0; i < 8; ++i) {
    const CMatVector3 d = control.segments[i].second - control.segments[i].first;
    EXPECT_NEAR(d.Length(), 70.0f, 1e-3f);
    // Taking atan2 of x over y measures the angle from the vertical, and the factor turns radians
    // into degrees. Ray 0 is expected at 15 degrees and ray 7 at 15 + 35 = 50.
    EXPECT_NEAR(std::atan2(d.x, d.y) * 57.29578f, 15.0f + 5.0f * static_cast<float>(i), 1e-2f);
    const CMatVector3 back = control.segments[8 + i].second - control.segments[8 + i].first;
    EXPECT_LT(back.x, 0.0f);
  }
}

TEST_F(GrenadeUnderCeiling, low_ceiling_steps_back_then_gives_up) {
  // The release point lies a few units ahead of the thrower.
  AddCeiling(-3.0f, release.x + 3.0f);
  EXPECT_FALSE(IsThrowArcClear(info, CMatVector3(), target));
  const std::vector<CMatVector3> spots = CollectThrowSpots(control.mesh, CMatVector3(), target);
  ASSERT_EQ(spots.size(), 3u);
  EXPECT_FLOAT_EQ(spots[1].x, -10.0f);
  EXPECT_FLOAT_EQ(spots[2].x, -20.0f);
  const CBehaviour throwing = ThrowGrenade(info);
  ASSERT_EQ(throwing.Commands.size(), 2u);
  // Under open sky the own place at x = 0 is used, so a goto to -20 means that the search went
  // past the nearer spots to the last one.
  EXPECT_FLOAT_EQ(throwing.Commands[0].GetPointParam(0).x, -20.0f);

  // A new control and info are needed here, because the successful throw above has already set the
  // flag and posted its event in the shared ones.
  ai_test::CWorldBrainControl boxed;
  CBrainInfo boxedInfo{&boxed, ai_test::OrdersOf(1), CBrainAssignment()};
  boxed.knowledge.players = control.knowledge.players;
  // This slab reaches back to x = -40, behind the last spot at -20, so stepping back does not
  // help.
  boxed.rays.AddBox(CMatVector3(-40.0f, release.y + 5.0f, -20.0f),
                    CMatVector3(release.x + 3.0f, release.y + 7.0f, 20.0f),
                    tactical_fixtures::CRayWorld::kGroupBuilding);
  EXPECT_TRUE(ThrowGrenade(boxedInfo).Commands.empty());
  EXPECT_FALSE(boxedInfo.GrenadeThrown);
  EXPECT_TRUE(boxed.postedEvents.empty());
}

TEST_F(GrenadeUnderCeiling, steps_back_only_where_the_walk_is_clear) {
  // The obstacle covers x from -15 to -12. The walk to -10 ends before it, while the walk to -20
  // would have to cross it, so that spot is dropped.
  control.navMesh.AddBox(-15.0f, -5.0f, -12.0f, 5.0f);
  const std::vector<CMatVector3> spots = CollectThrowSpots(control.mesh, CMatVector3(), target);
  ASSERT_EQ(spots.size(), 2u);
  EXPECT_FLOAT_EQ(spots[1].x, -10.0f);
  // Standing on the target there is no direction to step back in.
  EXPECT_EQ(CollectThrowSpots(control.mesh, target, target).size(), 3u);
  // The target is straight above the thrower, which leaves no horizontal direction to lean the
  // rays in, and the arc is reported as not clear.
  EXPECT_FALSE(IsThrowArcClear(info, target, target + CMatVector3(0.0f, 5.0f, 0.0f)));
}

}  // namespace combat_behaviours_test
