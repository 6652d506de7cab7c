/*
 * Places AI characters in the small squad world and checks what a control's behaviour world
 * reports about routes, neighbours, paths, events, body size and cover. A test adds characters,
 * hands some of them to the army with AddControl, and then fetches the control by character id.
 * Order matters: radius queries need a combat update first, and cover values need an update of the
 * control's knowledge.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "rules/ai/ai_army.h"
#include "rules/ai/player_control_ai.h"
#include "rules/campaign/world_character.h"
#include "rules/ai/grid.h"
#include "rules/tactical/npc_groups.h"
#include "tests/rules/ai/squad_fixture.h"

namespace player_control_ai_world_test {

using namespace Logic::KS;

class AIControlWorld : public ::testing::Test, public ai_test::CSquadWorld {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so no test touches a world that was
  // not built.
  void SetUp() override { ASSERT_TRUE(Init()); }
};

TEST_F(AIControlWorld, a_patrol_area_gives_its_route_points) {
  CTacticalCharacter& guard = Add(11, 1, {30, 0, 20});
  ASSERT_TRUE(army->AddControl(guard, *world->combat, ai_test::Orders(Role::kSelfDefender, 1), CBrainAssignment()));
  CBehaviourWorld* level = army->GetAIControl(11)->GetBehaviourWorld();
  ASSERT_NE(level, nullptr);
  CDefenceArea patrol;
  // An area without points gives an empty route, not a failure.
  EXPECT_TRUE(level->GetAreaRoute(patrol).empty());
  patrol.points = {{30, 0, 20}, {60, 0, 20}};
  EXPECT_EQ(level->GetAreaRoute(patrol), patrol.points);
}

TEST_F(AIControlWorld, answers_radius_queries_paths_and_events_from_the_level) {
  CTacticalCharacter& guard = Add(11, 1, {30, 0, 20});
  CTacticalCharacter& mate = Add(12, 1, {40, 0, 20});
  CTacticalCharacter& downed = Add(13, 1, {35, 0, 25});
  Add(14, 2, {30, 0, 30});
  downed.GetWorldCharacter().SetFlags(CWorldCharacter::kFlagDowned, true);
  ASSERT_TRUE(army->AddControl(guard, *world->combat, ai_test::Orders(Role::kSelfDefender, 1), CBrainAssignment()));
  CPlayerControlAI& control = *army->GetAIControl(11);
  CBehaviourWorld* level = control.GetBehaviourWorld();
  ASSERT_NE(level, nullptr);
  // The combat files its characters by place on its update.
  world->combat->Update(0.0f, true);

  std::vector<CAINearbyCharacter> near;
  // The mask names the states to leave out, so the downed character still counts here. The asker
  // itself is among the results, while 14, also 10 units away, is dropped for its side.
  level->QueryCharacters(guard.GetPosition(), 20.0f, 1, 0, CBehaviourWorld::kStateDead, near);
  std::vector<int32_t> ids;
  for (const CAINearbyCharacter& other : near) ids.push_back(other.Id);
  // Sorted because the test does not rely on the order of the results.
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<int32_t>{11, 12, 13}));
  near.clear();
  level->QueryCharacters(guard.GetPosition(), 20.0f, 1, 0, CBehaviourWorld::kStateDowned, near);
  // Leaving out the downed removes 13 and keeps 11 and 12.
  EXPECT_EQ(near.size(), 2u);
  near.clear();
  level->QueryCharacters(guard.GetPosition(), 5.0f, 1, 0, 0, near);
  ASSERT_EQ(near.size(), 1u);
  EXPECT_EQ(near[0].Id, 11);
  EXPECT_GT(near[0].PoolMaximum, 0);

  const float length = level->GetPathLengthTo(mate.GetPosition());
  // The two stand 10 units apart, so no path can be shorter; the 0.1 allows for rounding onto the
  // mesh.
  EXPECT_GE(length, 9.9f);
  EXPECT_LT(length, CBehaviourWorld::kUnreachable);

  level->PostEvent(75, 0.2f);
  bool posted = false;
  for (const auto& event : guard.GetWorldCharacter().GetEventQueue().GetEvents()) {
    // Other events may be queued too, so one match is enough. The delay is compared exactly
    // because it should pass through unchanged.
    posted |= event->kind == 75 && event->delay == 0.2f && event->value == -1;
  }
  EXPECT_TRUE(posted);
  level->SetPendingRemoval();
  EXPECT_TRUE(control.IsPendingRemoval());
}

// A child's body is small: the routines read it, and its agent is of the
// small size class.
TEST_F(AIControlWorld, a_childs_body_size_is_its_definitions) {
  CTacticalCharacter& child = Add(11, 1, {30, 0, 20});
  // back() is the definition of the character just added, so the gender has to be set before the
  // next Add.
  world->definitions.back()->gender = 2;
  CTacticalCharacter& grown = Add(12, 1, {40, 0, 20});
  world->definitions.back()->gender = 1;
  ASSERT_TRUE(army->AddControl(child, *world->combat, ai_test::Orders(Role::kChild, 1), CBrainAssignment()));
  ASSERT_TRUE(army->AddControl(grown, *world->combat, ai_test::Orders(Role::kCivilian, 1), CBrainAssignment()));
  EXPECT_EQ(army->GetAIControl(11)->GetBehaviourWorld()->GetBodySize(), 2);
  EXPECT_EQ(army->GetAIControl(11)->GetMoveEntityType(), 2);
  EXPECT_EQ(army->GetAIControl(12)->GetBehaviourWorld()->GetBodySize(), 1);
  EXPECT_EQ(army->GetAIControl(12)->GetMoveEntityType(), 1);
}

// A wall's cover against a known enemy grows with the angle by which the
// enemy stands inside the wall's sector and with its distance (sin of the
// margin times the distance, over 500), weighted by the enemies' recency.
TEST_F(AIControlWorld, cover_holds_by_the_margin_and_distance_of_each_known_enemy) {
  CTacticalCharacter& guard = Add(11, 1, {30, 0, 20});
  Add(14, 2, {130, 0, 20});
  // The enemy is 100 units away, beyond the default range of 60. The range must be raised before
  // the control is made, because the knowledge copies it when it is created.
  services.sightRange = 500.0f;
  ASSERT_TRUE(army->AddControl(guard, *world->combat, ai_test::Orders(Role::kSelfDefender, 1), CBrainAssignment()));
  CPlayerControlAI& control = *army->GetAIControl(11);
  // Fills the list of known enemies; without it there would be no one to take cover from.
  control.GetKnowledge().Update(0.0f, *world->combat);

  CGridPoint point(CMatVector3(30, 0, 20));
  point.AddSector(1, -0.5f, 0.5f);
  CBehaviourWorld& level = *control.GetBehaviourWorld();
  // The enemy lies along +x at angle 0, half a radian inside both edges: sin(0.5) * 100 / 500 is
  // about 0.096. With a single enemy the recency weight has no effect.
  EXPECT_NEAR(level.GetCoverValue(point, 1), std::sin(0.5f) * 100.0f / 500.0f, 1e-4f);
  // No sector has been added for 2 yet, so it gives no cover.
  EXPECT_EQ(level.GetCoverValue(point, 2), 0.0f);
  // The threat lies at about 0.464 radians and 671 units, which leaves a margin of 0.036 and a
  // value near 0.049. The result is capped at 1.
  EXPECT_NEAR(level.GetProtectionFrom(point, 1, CMatVector3(30 + 600, 0, 20 + 300)),
              std::min(1.0f, std::sin(0.5f - std::atan2(300.0f, 600.0f)) * std::hypot(600.0f, 300.0f) / 500.0f), 1e-4f);
  // Beyond 45 degrees of margin the whole distance counts.
  point.AddSector(2, -2.0f, 2.0f);
  // The margin is 2 radians, so the factor is 1 and the value 0.2; the plain sine would give about
  // 0.18.
  EXPECT_NEAR(level.GetCoverValue(point, 2), 100.0f / 500.0f, 1e-4f);
}

}  // namespace player_control_ai_world_test
