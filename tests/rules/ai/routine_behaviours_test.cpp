/*
 * Checks the everyday routines: following a route, leaving the map, returning to a post,
 * strolling, begging, fleeing and crouching in fright. Progress along a route lives in the
 * waypoint index of the brain info, which AdvanceWaypoint moves and FollowRoute reads, so the
 * tests place the player by hand and then step the index. The other routines answer with commands
 * that depend on the player's position, the nearby characters and the navigation entries set on
 * the control. Choices made by chance are counted over many calls.
 */
#include <gtest/gtest.h>

#include <vector>

#include "rules/ai/brain_kinds.h"
#include "rules/ai/routine_behaviours.h"
#include "tests/rules/ai/behaviour_fixture.h"

namespace routine_behaviours_test {

using namespace Logic::KS;

class RoutineBehaviours : public ::testing::Test {
 protected:
  ai_test::CWorldBrainControl control;
  CBrainInfo info{&control, ai_test::OrdersOf(1), CBrainAssignment()};
  // The area is only a key for its route here.
  int32_t areaTag = 0;
  // The pointer may be compared or passed on but not read through, since only an integer lies
  // behind it.
  const CDefenceArea* Area() const { return reinterpret_cast<const CDefenceArea*>(&areaTag); }
};

TEST_F(RoutineBehaviours, a_patrol_wraps_and_switches_within_ten_units) {
  control.areaRoute = {CMatVector3(0.0f, 0.0f, 0.0f), CMatVector3(100.0f, 0.0f, 0.0f),
                       CMatVector3(100.0f, 0.0f, 100.0f)};
  info.Assignment.Area = Area();
  EXPECT_EQ(LastRouteIndex(info), 2);
  std::vector<int32_t> visited;
  for (int32_t leg = 0; leg < 5; ++leg) {
    CMatVector3 point;
    ASSERT_TRUE(GetRoutePoint(info, point));
    visited.push_back(info.WaypointIndex);
    // 10.5 units short of the point the index must stay, and at 9.5 it must move on.
    control.player.position = point + CMatVector3(10.5f, 0.0f, 0.0f);
    EXPECT_FALSE(AdvanceWaypoint(info));
    control.player.position = point + CMatVector3(9.5f, 0.0f, 0.0f);
    EXPECT_TRUE(AdvanceWaypoint(info));
    // A patrol has no end: after index 2 it goes back to 0.
    EXPECT_FALSE(IsRouteFinished(info));
  }
  EXPECT_EQ(visited, (std::vector<int32_t>{0, 1, 2, 0, 1}));
  const CBehaviour step = FollowRoute(info);
  EXPECT_EQ(step.BehaviourId, BehaviourId::kWanderOverMap);
  ASSERT_EQ(step.Commands.size(), 2u);
  EXPECT_EQ(step.Commands[1].GetKind(), CommandKind::kGoto);
  EXPECT_EQ(step.Commands[1].GetIntParam(0), 2);
  // Five advances from 0 leave the index at 2, so the goal is the third point, the one with z =
  // 100.
  EXPECT_FLOAT_EQ(step.Commands[1].GetPointParam(0).z, 100.0f);

  info.WaypointIndex = -1;
  // From -1 the index moves to 0 wherever the player stands; here he is still near the second
  // point, over 100 units from the first.
  EXPECT_TRUE(AdvanceWaypoint(info));
  EXPECT_EQ(info.WaypointIndex, 0);
  info.Assignment.Area = nullptr;
  // Without an area there is no route to advance along or follow.
  EXPECT_FALSE(AdvanceWaypoint(info));
  EXPECT_TRUE(FollowRoute(info).Commands.empty());
}

TEST_F(RoutineBehaviours, a_wanderer_runs_past_its_last_point_and_leaves) {
  CNPCGroupOrders orders = ai_test::OrdersOf(Role::kWanderer);
  orders.Route = {CMatVector3(0.0f, 0.0f, 0.0f), CMatVector3(200.0f, 0.0f, 0.0f)};
  // Declared before the brain, whose info keeps its address.
  ai_test::CWorldBrainControl wanderer;
  std::unique_ptr<CBrain> brain = CreateBrain(CBrainInfo(&wanderer, orders, CBrainAssignment()));
  CBrainInfo& state = brain->GetInfo();
  // A wanderer counts a point as reached from much farther off than a patrol: 29 units from the
  // first point here, and 29 again at x = 171, before the last one at 200.
  wanderer.player.position = CMatVector3(29.0f, 0.0f, 0.0f);
  brain->OnUnalerted();
  EXPECT_EQ(state.WaypointIndex, 1);
  wanderer.player.position = CMatVector3(171.0f, 0.0f, 0.0f);
  brain->OnUnalerted();
  EXPECT_EQ(state.WaypointIndex, 2);
  EXPECT_TRUE(IsRouteFinished(state));
  // The update that passes the last point also asks for the removal, so LeaveMap has no command
  // left to give.
  EXPECT_TRUE(wanderer.pendingRemoval);
  EXPECT_TRUE(LeaveMap(state).Commands.empty());
}

TEST_F(RoutineBehaviours, return_to_post_beyond_twenty_units) {
  info.Assignment.GuardPosition = CMatVector3(0.0f, 0.0f, 0.0f);
  control.player.position = CMatVector3(15.0f, 0.0f, 0.0f);
  // 15 units from the post is near enough to stay, while 25 below sends the character back.
  EXPECT_TRUE(ReturnToPost(info).Commands.empty());
  control.player.position = CMatVector3(25.0f, 0.0f, 0.0f);
  const CBehaviour back = ReturnToPost(info);
  EXPECT_EQ(back.BehaviourId, BehaviourId::kReturnToGuardPos);
  ASSERT_EQ(back.Commands.size(), 2u);
  EXPECT_EQ(back.Commands[0].GetIntParam(0), 2);
  EXPECT_EQ(back.Commands[1].GetIntParam(0), 2);
}

TEST_F(RoutineBehaviours, stroll_ducks_by_chance_and_beggars_by_body_size) {
  int32_t ducked = 0;
  for (int32_t i = 0; i < 1000; ++i) {
    // The arguments are the radius, the chance of ducking and the shortest and longest wait.
    const CBehaviour stroll = StrollAround(info, StrollArgs{30.0f, 0.9f, 1.0f, 2.0f});
    ASSERT_GE(stroll.Commands.size(), 3u);
    EXPECT_EQ(stroll.Commands[1].GetKind(), CommandKind::kGoto);
    EXPECT_LE(stroll.Commands[1].GetPointParam(0).Length(), 30.0f);
    const float wait = stroll.Commands.back().GetFloatParam(0);
    EXPECT_GE(wait, 1.0f);
    EXPECT_LE(wait, 2.0f);
    // Ducking adds a fourth command to the usual three, so the count tells the two kinds of stroll
    // apart.
    ducked += stroll.Commands.size() == 4 ? 1 : 0;
  }
  // The expected count is 1000 * 0.9 = 900 with a deviation of about 9.5, so 40 is a wide margin.
  EXPECT_NEAR(ducked, 900, 40);

  ai_test::CNearbyEntry mercenary;
  mercenary.character = CAINearbyCharacter{70, CMatVector3(20.0f, 0.0f, 0.0f), 0, 50.0f, 100};
  mercenary.side = 0;
  control.nearby = {mercenary};
  struct CCase {
    int32_t bodySize;
    int32_t low;
    int32_t high;
  };
  // Body size 2 has to beg low each time. Size 1 does so about half the time: 500 expected, with
  // 70 allowed either way.
  for (const CCase& c : {CCase{2, 1000, 1000}, CCase{1, 430, 570}}) {
    control.bodySize = c.bodySize;
    int32_t low = 0;
    for (int32_t i = 0; i < 1000; ++i) {
      const CBehaviour beg = Beg(info);
      ASSERT_EQ(beg.Commands.size(), 3u);
      EXPECT_FLOAT_EQ(beg.Commands[0].GetPointParam(0).x, 20.0f);
      EXPECT_EQ(beg.Commands[2].GetKind(), CommandKind::kBeg);
      low += beg.Commands[1].GetIntParam(0) == 1 ? 1 : 0;
    }
    EXPECT_GE(low, c.low);
    EXPECT_LE(low, c.high);
  }
  // None of these kinds begs, even with a suitable character nearby.
  for (const int32_t kind : {0, 2, 4, -1}) {
    control.npcKind = kind;
    EXPECT_TRUE(Beg(info).Commands.empty()) << kind;
  }
  // Kind 3 is not among the refused ones, so the state flag set next is what is put to the test.
  control.npcKind = 3;
  control.nearby[0].character.StateFlags = 2;
  EXPECT_TRUE(Beg(info).Commands.empty());
}

TEST_F(RoutineBehaviours, flee_runs_to_the_farthest_cheap_point_and_never_to_the_origin) {
  const CMatVector3 own(300.0f, 0.0f, 300.0f);
  control.player.position = own;
  // With no entries around, the goal stays within 40 units of the character, but the sequence
  // still has four commands.
  const CBehaviour stay = Flee(info);
  EXPECT_EQ(stay.BehaviourId, BehaviourId::kFlee);
  ASSERT_EQ(stay.Commands.size(), 4u);
  EXPECT_LE((stay.Commands[1].GetPointParam(0) - own).Length(), 40.0f);

  // Only the far entry scores; near and free ones never do.
  control.navMesh.circleEntries = {{1, 150.0f, own + CMatVector3(-150.0f, 0.0f, 0.0f)},
                                   {2, 50.0f, own + CMatVector3(50.0f, 0.0f, 0.0f)},
                                   {3, 0.0f, own + CMatVector3(0.0f, 0.0f, 150.0f)}};
  int32_t far = 0;
  for (int32_t i = 0; i < 200; ++i) {
    const CBehaviour flee = Flee(info);
    ASSERT_EQ(flee.Commands.size(), 4u);
    EXPECT_EQ(flee.Commands[0].GetIntParam(0), 2);
    EXPECT_EQ(flee.Commands[2].GetIntParam(0), 1);
    const float wait = flee.Commands[3].GetFloatParam(0);
    EXPECT_GE(wait, 5.0f);
    EXPECT_LE(wait, 10.0f);
    const CMatVector3 goal = flee.Commands[1].GetPointParam(0);
    // The character stands about 424 units from the origin and the far entry about 335, so a goal
    // within 100 of the origin could only come from a point that was never set.
    EXPECT_GT(goal.Length(), 100.0f);
    far += (goal - (own + CMatVector3(-150.0f, 0.0f, 0.0f))).Length() <= 40.0f ? 1 : 0;
  }
  // About half of the 200 calls take the far entry; the deviation is about 7, so 30 is a wide
  // margin.
  EXPECT_NEAR(far, 100, 30);

  const CBehaviour crouch = CrouchFrightened(info);
  ASSERT_EQ(crouch.Commands.size(), 2u);
  EXPECT_EQ(crouch.Commands[0].GetIntParam(0), 1);
}

}  // namespace routine_behaviours_test
