/*
 * Pins down how alert managers move between the alert states 1 to 8. Evidence is graded into a
 * level: a higher one raises the state, an equal one restarts its timer, and a lower one lets the
 * timer run until the state drops to its fallback. The role picks the manager and with it the hold
 * times and the grading. A manager keeps state and timer between calls, so tests that compare
 * roles or states build a new world for each case.
 */
#include "rules/ai/alert_manager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "rules/ai/brain_info.h"
#include "tests/rules/ai/brain_fakes.h"

namespace Logic::KS {
namespace {

using ai_test::CFakeBrainControl;

// The fake control is declared before info because members are built in that order and info
// receives its address. The role goes both to the orders and to the factory, so that the two
// agree.
struct AlertWorld {
  explicit AlertWorld(int32_t role) : info(&control, ai_test::OrdersOf(role), CBrainAssignment()) {
    manager = CreateAlertManager(role);
  }
  CFakeBrainControl control;
  CBrainInfo info;
  std::unique_ptr<CAlertManager> manager;
};

TEST(AlertManager, each_class_holds_each_state_for_its_time_then_falls_to_its_fallback) {
  // Per role (7 child, 6 civilian, 4 wanderer, 1 defender, 0 attacker): the
  // (fallback, hold) of states 2 to 8.
  struct Case {
    int32_t role;
    CAlertRule rules[7];
  };
  const Case cases[] = {
      {7, {{1, 4}, {1, 10}, {3, 5}, {1, 10}, {3, 15}, {3, 40}, {3, 4}}},
      {6, {{1, 3}, {1, 5}, {3, 5}, {1, 10}, {3, 15}, {3, 10}, {3, 4}}},
      {4, {{1, 5}, {1, 10}, {3, 5}, {1, 10}, {3, 15}, {3, 40}, {3, 3}}},
      {1, {{1, 7.5f}, {1, 15}, {3, 0}, {1, 10}, {3, 10}, {3, 60}, {3, 4}}},
      {0, {{1, 5}, {1, 5}, {3, 0}, {1, 0}, {3, 5}, {3, 5}, {3, 4}}},
  };
  for (const Case& entry : cases) {
    for (int32_t state = 2; state <= 8; ++state) {
      SCOPED_TRACE(std::to_string(entry.role) + " state " + std::to_string(state));
      const CAlertRule& rule = entry.rules[state - 2];
      AlertWorld world(entry.role);
      world.manager->SetState(world.info, state);
      EXPECT_EQ(world.manager->GetTimer(), rule.Hold);
      if (rule.Hold > 0.0f) {
        EXPECT_FALSE(world.manager->Update(world.info, rule.Hold * 0.5f));
        EXPECT_EQ(world.manager->GetState(), state);
      }
      // Both steps together pass the hold by 0.01 s: 7.5 gives 3.75 + 3.76 = 7.51. The result is
      // false although the state changes, since Update reports a raise by evidence and not a timed
      // fall.
      EXPECT_FALSE(world.manager->Update(world.info, rule.Hold * 0.5f + 0.01f));
      EXPECT_EQ(world.manager->GetState(), rule.Fallback);
      EXPECT_EQ(world.control.player.alertState, rule.Fallback);
    }
    AlertWorld world(entry.role);
    EXPECT_EQ(world.manager->GetRule(1).Hold, 100000.0f);
    EXPECT_FALSE(world.manager->Update(world.info, 1000.0f));
    EXPECT_EQ(world.manager->GetState(), 1);
  }
}

TEST(AlertManager, entering_states_one_two_seven_and_eight_posts_their_events_once) {
  AlertWorld world(Role::kSelfDefender);
  // The second 2 posts nothing, and 3 to 6 have no event. The others give 71 for 2, 74 for 7, 72
  // for 8 and 73 for the return to 1.
  for (int32_t state : {2, 2, 3, 4, 5, 6, 7, 8, 1}) world.manager->SetState(world.info, state);
  EXPECT_EQ(world.control.events, (std::vector<int32_t>{71, 74, 72, 73}));
  // Only a climb returns true: 1 to 4 does, while staying at 4 or going down to 3 does not.
  EXPECT_TRUE(world.manager->SetState(world.info, 4));
  EXPECT_FALSE(world.manager->SetState(world.info, 4));
  EXPECT_FALSE(world.manager->SetState(world.info, 3));
}

CAIKnownPlayer Known(int32_t side, float visibility, float age, float distance, int32_t observer = -1) {
  CAIKnownPlayer record;
  record.Id = 40;
  record.Side = side;
  record.Visibility = visibility;
  record.Age = age;
  record.ObserverId = observer;
  record.Position = CMatVector3(distance, 0.0f, 0.0f);
  return record;
}

TEST(AlertManager, known_characters_give_levels_by_sight_side_range_and_observer) {
  struct Case {
    const char* name;
    int32_t role;
    CAIKnownPlayer record;
    int32_t level;
  };
  CAIKnownPlayer dead = Known(2, 100, 0.5f, 10);
  dead.StateFlags = CAIKnownPlayer::kFlagDead;
  CAIKnownPlayer friendInContact = Known(1, 100, 0.5f, 10);
  friendInContact.AlertState = 8;
  CAIKnownPlayer mercenaryInContact = Known(0, 100, 0.5f, 151);
  mercenaryInContact.AlertState = 8;
  // Age 0.5 counts and 1.0 is too old. The range limit itself is outside: a hostile at 99 gives 8
  // or 6 depending on who saw it, at 100 it gives 7. Role 7 ignores the hostile but reacts to side
  // 0, at 149 and not at 151, unless that character is itself in state 8.
  const Case cases[] = {
      {"heard", 3, Known(2, 20, 0.5f, 10), 2},
      {"glimpsed", 3, Known(2, 50, 0.5f, 10), 3},
      {"old", 3, Known(2, 100, 1.0f, 10), 1},
      {"dead", 3, dead, 1},
      {"friend", 3, Known(1, 100, 0.5f, 10), 1},
      {"friend in contact", 3, friendInContact, 5},
      {"seen by itself in range", 3, Known(2, 100, 0.5f, 99, 5), 8},
      {"seen by another in range", 3, Known(2, 100, 0.5f, 99, 6), 6},
      {"seen out of range", 3, Known(2, 100, 0.5f, 100, 5), 7},
      {"child near a mercenary", 7, Known(0, 100, 0.5f, 149), 4},
      {"child far from a mercenary", 7, Known(0, 100, 0.5f, 151), 1},
      {"child, mercenary in contact", 7, mercenaryInContact, 5},
      {"child sees a hostile", 7, Known(2, 100, 0.5f, 10, 5), 1},
  };
  for (const Case& entry : cases) {
    SCOPED_TRACE(entry.name);
    AlertWorld world(entry.role);
    // Weapon best range 5: engagement range min(20 x 5, sight 300) = 100.
    EXPECT_EQ(world.manager->EvaluateKnownPlayer(world.info, entry.record), entry.level);
  }
}

TEST(AlertManager, evidence_items_and_range_set_the_evaluated_level) {
  AlertWorld world(Role::kSelfDefender);
  CFakeBrainControl& control = world.control;
  EXPECT_EQ(world.manager->Evaluate(world.info), 1);
  control.knowledge.kindAges[1] = 0.1f;
  EXPECT_EQ(world.manager->Evaluate(world.info), 1);
  control.knowledge.kindAges[21] = 1.4f;
  EXPECT_EQ(world.manager->Evaluate(world.info), 3);
  control.knowledge.kindAges[21] = 1.5f;
  EXPECT_EQ(world.manager->Evaluate(world.info), 1);

  struct ItemCase {
    int32_t kind;
    float age;
    float distance;
    int32_t side;
    int32_t level;
  };
  // Kind 6 counts even from the friendly side 1 and weighs more when near, 7 at 30 against 5 at
  // 50. Kind 7 counts from the hostile side 2 and not from side 1.
  const ItemCase items[] = {
      {6, 0.5f, 30.0f, 1, 7}, {6, 0.5f, 50.0f, 1, 5}, {6, 1.0f, 30.0f, 1, 1},
      {7, 0.5f, 30.0f, 2, 3}, {7, 0.5f, 30.0f, 1, 1}, {9, 0.5f, 30.0f, 2, 1},
  };
  for (const ItemCase& entry : items) {
    CAIKnownItem item;
    item.Kind = entry.kind;
    item.Age = entry.age;
    item.Side = entry.side;
    item.Position = CMatVector3(0.0f, 0.0f, entry.distance);
    EXPECT_EQ(world.manager->EvaluateKnownItem(world.info, item), entry.level) << entry.kind << " " << entry.distance;
  }

  EXPECT_FLOAT_EQ(world.manager->EngagementRange(world.info), 100.0f);
  control.sightRange = 80.0f;
  EXPECT_FLOAT_EQ(world.manager->EngagementRange(world.info), 80.0f);
  control.weapon.Class = 3;
  EXPECT_FLOAT_EQ(world.manager->EngagementRange(world.info), 250.0f);
  control.hasWeapon = false;
  EXPECT_FLOAT_EQ(world.manager->EngagementRange(world.info), 250.0f);
}

TEST(AlertManager, lower_evidence_never_lowers_the_state_and_eight_falls_to_three) {
  AlertWorld world(Role::kSelfDefender);
  CFakeBrainControl& control = world.control;
  control.knowledge.players = {Known(2, 100, 0.5f, 10, 5)};
  EXPECT_TRUE(world.manager->Update(world.info, 0.3f));
  EXPECT_EQ(world.manager->GetState(), 8);
  // Level 6 evidence while in 8: only the timer runs (4 s).
  control.knowledge.players = {Known(2, 100, 0.5f, 10, 6)};
  EXPECT_FALSE(world.manager->Update(world.info, 3.0f));
  EXPECT_EQ(world.manager->GetState(), 8);
  // 3.0 + 1.5 s passes the hold of 4 s. The fall takes up this whole update: the level 6 sighting
  // is still there, but only the next call compares it with the new state 3.
  EXPECT_FALSE(world.manager->Update(world.info, 1.5f));
  EXPECT_EQ(world.manager->GetState(), 3);
  // Now the level-6 evidence raises it again.
  EXPECT_TRUE(world.manager->Update(world.info, 0.3f));
  EXPECT_EQ(world.manager->GetState(), 6);
  // Equal evidence restarts the timer each time.
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(world.manager->Update(world.info, 8.0f));
  EXPECT_EQ(world.manager->GetState(), 6);
  // Only the entry into 8 posted an event; the fall to 3 and the climb to 6 are silent.
  EXPECT_EQ(control.events, (std::vector<int32_t>{72}));
}

}  // namespace
}  // namespace Logic::KS
