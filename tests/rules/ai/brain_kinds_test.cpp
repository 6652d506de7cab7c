/*
 * Checks which behaviours each kind of brain offers, in which order and with which arguments, by
 * comparing the text log of a recording source with hand-written tables. A fixture places one
 * character, one enemy and one building at fixed points, so positions in the expected lines can be
 * recognised at sight. Where a brain draws random numbers, a second generator with the same seed
 * repeats the draws and predicts the branch. Further tests let some offers yield commands to see
 * which one is kept, and vary the building's state to see who goes back to it.
 */
#include "rules/ai/brain_kinds.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "rules/campaign/ai_army_controller.h"
#include "rules/tactical/npc_groups.h"
#include "tests/rules/ai/brain_fakes.h"

namespace Logic::KS {
namespace {

using ai_test::CFakeBrainControl;
using ai_test::CRecordingBehaviours;
using Lines = std::vector<std::string>;

// The character at P = (10 0 20), the best-known enemy at E = (50 0 60), the
// building at B = (90 0 90), the post at G = (80 0 70) facing +x.
struct KindWorld {
  // Knowledge is filled before the brain is created. The enemy's id 70 and side 2 matter: 70
  // reappears as an argument in the expected moves, and the fake control treats side 2 as hostile
  // to the character's side 1.
  KindWorld(int32_t role, uint32_t seed) : control(seed), building(CMatVector3(90, 0, 90)) {
    control.player.position = CMatVector3(10, 0, 20);
    CAIKnownPlayer enemy;
    enemy.Id = 70;
    enemy.Side = 2;
    enemy.Position = CMatVector3(50, 0, 60);
    control.knowledge.players = {enemy};
    CBrainAssignment post;
    post.GuardPosition = CMatVector3(80, 0, 70);
    // The brain is handed a pointer to this member, so the world has to stay in place while the
    // brain lives.
    post.Building = &building;
    brain = CreateBrain(CBrainInfo(&control, ai_test::OrdersOf(role), post));
    brain->SetBehaviourSource(&behaviours);
  }
  CFakeBrainControl control;
  CBuildingTarget building;
  CRecordingBehaviours behaviours;
  // Declared last so that it is destroyed first, before the control, the building and the source
  // it was given pointers to.
  std::unique_ptr<CBrain> brain;
};

// The common combat offer as drawn by a generator in step with the brain's;
// the character has no grenade and no medikit.
Lines CombatOffer(CBaseRandom& twin, int attack) {
  Lines lines = {"5 Melee 20"};
  // The results of these two draws are dropped, but they must be taken: they bring the twin to the
  // draw that decides on the attack position. One draw more or fewer would compare the wrong
  // number with 0.9.
  twin.NextFloat();
  twin.NextFloat();
  // A draw of 0.5 adds the line, one of 0.95 leaves it out; the attack that follows is offered
  // either way.
  if (twin.NextFloat() < 0.9f) lines.push_back("4 AttackPosition (10 0 20) 0");
  lines.push_back("4 Attack " + std::to_string(attack));
  return lines;
}

// Takes the first list by value, so the caller's list is unchanged and the shared tables can be
// reused.
Lines Join(Lines first, const Lines& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

// The offers by role and alert state (states, not slots: 6 is "in range").
Lines Expected(int32_t role, int32_t state, CBaseRandom& twin) {
  // An unfinished line: callers add the rest, so adding "20 15} 0" gives "2 TacticalMove (50 0 60)
  // 70 {0 20 15} 0", a move towards the enemy's position with its id.
  const std::string tmEnemy = "2 TacticalMove (50 0 60) 70 {0 ";
  switch (role) {
    case 7: {
      const std::map<int32_t, Lines> table = {{1, {"AdvanceWaypoint", "1 FollowRoute", "1 Beg", "1 Stroll 30 0.9 3 7"}},
                                              {2, {"1 LookAtNoise 0 (0 0 0) 0.1 7 0"}},
                                              {3, {"1 Investigate 1 300 5"}},
                                              {4, {"3 Beg", "3 KeepDistance 0 50 100"}},
                                              {5, {"4 TakeCover 30 3 1 0", "4 Crouch"}},
                                              {6, {"2 Flee"}},
                                              {7, {"5 Flee"}},
                                              {8, {"2 Flee"}}};
      // A state absent from the table makes at() throw, so a forgotten entry fails the test and is
      // not mistaken for an empty offer.
      return table.at(state);
    }
    case 6: {
      // State 4 is listed with no lines on purpose: the brain is expected to stay silent there,
      // where the role above begs and keeps its distance.
      const std::map<int32_t, Lines> table = {{1, {"AdvanceWaypoint", "1 FollowRoute", "1 Beg", "1 Stroll 30 0 3 12"}},
                                              {2, {"1 LookAtNoise 0 (0 0 0) 0.1 5 0"}},
                                              {3, {"2 LookAtNoise 0 (0 0 0) 0.1 5 0"}},
                                              {4, {}},
                                              {5, {"3 TakeCover 30 3 1 0", "3 Crouch"}},
                                              {6, {"2 Flee"}},
                                              {7, {"4 Flee"}},
                                              {8, {"2 Flee"}}};
      return table.at(state);
    }
    case 4: {
      // States 3 and 5 share this list, and states 6 and 7 share the next, so a change to one of
      // these lists alters two states at once.
      const Lines noticed = {"2 Investigate 0.3 500 4", "2 FollowRoute"};
      const Lines move = {tmEnemy + "20 15} 0"};
      const std::map<int32_t, Lines> table = {
          {1, {"AdvanceWaypoint", "1 FollowRoute", "IsRouteFinished", "1 LeaveMap"}},
          {2, {"2 LookAtNoise 0 (0 0 0) 0.1 1 1"}},
          {3, noticed},
          {4, {}},
          {5, noticed},
          {6, move},
          {7, move}};
      // Has to come before the lookup, since the table holds no entry for state 8. The combat
      // lines come first and the move at priority 2 follows them.
      if (state == 8) return Join(CombatOffer(twin, 1), move);
      return table.at(state);
    }
    case 1: {
      const std::map<int32_t, Lines> table = {
          {1, {"AdvanceWaypoint", "1 FollowRoute", "1 ReturnToPost", "1 CoverBefore (80 0 70) (1 0 0) 20 1 0"}},
          {2, {"1 TakeCover 40 2 1 0", "1 LookAtNoise 0 (0 0 0) 0.1 7 1"}},
          {3, {"1 TakeCover 60 2 1 0", "2 LookAtNoise 1 (0 0 0) 0.1 3 1"}},
          {4, {}},
          {5, {"1 TakeCover 60 3 1 0", "2 LookAtNoise 1 (0 0 0) 0 5 1"}},
          {6, {"1 TakeCover 60 2 1 0", "2 LookAtNoise 1 (0 0 0) 0 1 0"}}};
      if (state == 7) {
        // The value has no effect on the lines returned here; the draw only mirrors the brain's
        // own.
        twin.NextFloat();  // drawn, but the character stands
        return {"3 TakeCover 60 0 0 1", "3 CoverStances [0] 0"};
      }
      if (state == 8) {
        // Passes 0 to the attack offer, where the other roles with a combat offer pass 1.
        return Join(CombatOffer(twin, 0), {"3 TakeCover 60 3 1 0", "3 LookAtNoise 1 (0 0 0) 0 1 1"});
      }
      return table.at(state);
    }
    case 2: {
      const std::map<int32_t, Lines> table = {
          {1, {"AdvanceWaypoint", "1 FollowRoute", "1 ReturnToPost", "1 CoverBefore (80 0 70) (1 0 0) 20 1 0"}},
          {2, {"1 LookAtNoise 1 (0 0 0) 0 1 0", "2 TakeCover 40 2 1 0", "2 LookAtNoise 0 (0 0 0) 0.1 5 1"}},
          {3, {"2 Investigate 0.1 500 6", "2 LookAtNoise 0 (0 0 0) 0.1 3 1"}},
          {4, {}},
          {5, {"2 Investigate 0.1 300 1", "2 LookAtNoise 1 (0 0 0) 0 4 1"}},
          {6, {"2 TakeCover 70 3 0 0", tmEnemy + "50 15} 0", "3 LookAtNoise 1 (0 0 0) 0 1 0"}},
          {7, {"2 TakeCover 70 2 0 1", tmEnemy + "10 15} 0"}}};
      if (state == 8) return Join(CombatOffer(twin, 1), {tmEnemy + "50 15} 0"});
      return table.at(state);
    }
    case 3: {
      const std::map<int32_t, Lines> table = {
          {1, {"AdvanceWaypoint", "1 FollowRoute", "1 ReturnToPost", "1 LookAtNoise 0 (0 0 0) 0.2 5 1"}},
          {2, {"2 LookAtNoise 0 (0 0 0) 0.2 5 1"}},
          {3, {"2 LookAtNoise 1 (0 0 0) 0.2 5 1"}},
          {4, {}},
          {5, {"2 LookAtNoise 1 (0 0 0) 0.1 1 1"}},
          {6, {"2 TakeCover 70 3 0 0"}},
          {7, {"2 TakeCover 40 2 1 1"}}};
      if (state == 8) {
        return Join(CombatOffer(twin, 1), {"3 AttackPosition (10 0 20) 80", tmEnemy + "10 15} 0"});
      }
      return table.at(state);
    }
    case 0: {
      // Used for states 5 and 7; the near variant below, for state 6, differs only in the move's
      // 30 in place of 50.
      const Lines engage = {"2 AttackPosition (10 0 20) 50", tmEnemy + "50 15} 0", "3 LookAtNoise 1 (0 0 0) 0 1 0"};
      const Lines engageNear = {"2 AttackPosition (10 0 20) 50", tmEnemy + "30 15} 0", "3 LookAtNoise 1 (0 0 0) 0 1 0"};
      if (state == 2 || state == 3) {
        Lines lines;
        // The only draw in states 2 and 3. A value of 0.1 puts the investigation ahead of the move
        // to the building, one of 0.3 leaves the move alone.
        if (twin.NextFloat() < 0.2f) lines.push_back("1 Investigate 0.2 100 1");
        lines.push_back("1 TacticalMove (90 0 90) 0 {0 25 15} 0");
        return lines;
      }
      if (state == 8) {
        // Two moves close the list: the first goes to the enemy's position, the second to the
        // building's but still carries the enemy's id 70.
        return Join(CombatOffer(twin, 1), {"3 AttackPosition (10 0 20) 100", tmEnemy + "20 15} 0",
                                           "2 TacticalMove (90 0 90) 70 {0 50 15} 0"});
      }
      const std::map<int32_t, Lines> table = {
          {1, {"2 TacticalMove (90 0 90) 0 {0 50 15} 0"}}, {4, {}}, {5, engage}, {6, engageNear}, {7, engage}};
      return table.at(state);
    }
    default: return {};
  }
}

TEST(BrainKinds, each_kind_offers_its_table_in_order_for_every_alert_state) {
  // Role 5 is left out: it has no table here, and it gets the same brain class as role 6.
  for (int32_t role : {0, 1, 2, 3, 4, 6, 7}) {
    // Different seeds give the draws a chance to fall on either side of the 0.9 and 0.2 limits.
    for (uint32_t seed : {1u, 2u, 3u, 4u}) {
      for (int32_t state = 1; state <= 8; ++state) {
        SCOPED_TRACE("role " + std::to_string(role) + " state " + std::to_string(state) + " seed " +
                     std::to_string(seed));
        // Built anew for each case, because twin starts at the seed: the two generators agree only
        // if the brain's has not been drawn from before the dispatch.
        KindWorld world(role, seed);
        CBaseRandom twin(seed);
        // Set to match the dispatched state, because acceptance also compares a behaviour's alert
        // state with the character's current one.
        world.control.player.alertState = state;
        world.brain->DispatchAlertState(state);
        // Nothing yields in this world, so no offer is accepted and the complete table is logged.
        // Vector equality checks the order and count as well as the text.
        EXPECT_EQ(world.behaviours.offers, Expected(role, state, twin));
      }
    }
  }
}

TEST(BrainKinds, the_first_accepted_offer_wins_ties_and_a_higher_one_replaces_it) {
  // The attacker's engagement: the move at 2 is taken, then replaced by the
  // look at 3 in the same update.
  KindWorld world(Role::kAttacker, 5);
  world.control.player.alertState = 5;
  // The attack position, offered first at 2, is not named here and yields nothing, so the move is
  // the first to be accepted.
  world.behaviours.yielding = {BehaviourFn::kTacticalMove, BehaviourFn::kLookAtNoise};
  world.brain->DispatchAlertState(5);
  EXPECT_EQ(world.brain->GetInfo().Current.BehaviourId, BehaviourId::kLookAtNoise);
  EXPECT_EQ(world.brain->GetInfo().Current.Priority, 3);
  // The building defender's cover at 1 comes before its look at 1: cover wins.
  KindWorld defender(Role::kBuildingDefender, 5);
  defender.control.player.alertState = 2;
  defender.behaviours.yielding = {BehaviourFn::kTakeCover, BehaviourFn::kLookAtNoise};
  defender.brain->DispatchAlertState(2);
  EXPECT_EQ(defender.brain->GetInfo().Current.BehaviourId, BehaviourId::kTakeCover);
  // One entry shows that the look was turned down by its equal priority before its function ran.
  EXPECT_EQ(defender.behaviours.offers.size(), 1u);
}

// The move is expected of roles 1 and 2 when the building is hostile or held by a side other than
// the character's own, which is 1.
TEST(BrainKinds, building_defenders_head_home_first_while_their_building_is_threatened) {
  struct Case {
    int32_t role;
    int32_t side;
    bool hostile;
    bool expectMove;
  };
  const Case cases[] = {
      {1, 1, false, false}, {1, 1, true, true}, {1, 2, false, true}, {2, 3, false, true}, {3, 2, true, false}};
  for (const Case& entry : cases) {
    SCOPED_TRACE(entry.role);
    KindWorld world(entry.role, 9);
    world.control.buildingSide = entry.side;
    world.control.buildingHostile = entry.hostile;
    world.brain->Update(0.5f);
    // Must stop the test here, since the next line reads the first element.
    ASSERT_FALSE(world.behaviours.offers.empty());
    // Compares two truth values, so one line covers both the cases that expect the move and those
    // that must not start with it.
    EXPECT_EQ(world.behaviours.offers[0] == "3 TacticalMove (90 0 90) 0 {0 20 15} 3", entry.expectMove);
  }
  // Without a building a defender skips the check instead of failing.
  CFakeBrainControl control;
  CRecordingBehaviours behaviours;
  auto brain = CreateBrain(CBrainInfo(&control, ai_test::OrdersOf(1), CBrainAssignment()));
  brain->SetBehaviourSource(&behaviours);
  brain->Update(0.5f);
  // The first line of the calm state's table, which shows that the update went on to the ordinary
  // offers.
  EXPECT_EQ(behaviours.offers.front(), "AdvanceWaypoint");
}

}  // namespace
}  // namespace Logic::KS
