#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "code_shared/navigation/mesh_recast.h"
#include "code_shared/navigation/move_entity.h"
#include "rules/campaign/character_definition.h"
#include "rules/campaign/world_character.h"
#include "rules/tactical/goto_action.h"
#include "rules/tactical/tactical_character.h"
#include "tests/rules/tactical/crowd_world.h"
#include "tests/rules/tactical_fixtures/ray_world.h"
#include "tests/rules/tactical_fixtures/tactical_world.h"
#include "tools/navmesh/navmesh_fixture.h"

namespace {

namespace ActionResult = Logic::KS::ActionResult;
using Logic::KS::CPlayerActionGoto;
using Logic::KS::CPlayerActionIntercept;
using Logic::KS::CTacticalCharacter;
using Logic::KS::CWorldCharacter;
using tactical_test::CCrowdAgent;

constexpr float kStep = 1.0f / 30.0f;

class GotoAction : public ::testing::Test, public tactical_test::CCrowdWorld {
 protected:
  void SetUp() override { ASSERT_NE(mesh, nullptr); }
};

TEST_F(GotoAction, arrives_once_it_can_brake_there_and_then_halts) {
  CTacticalCharacter& walker = Add(1, {10.0f, 0.0f, 10.0f});
  CCrowdAgent& agent = *agents.back();
  ASSERT_FLOAT_EQ(walker.GetMoveRate(), 100.0f);
  CPlayerActionGoto walk(world.combat.get(), &walker, {70.0f, 0.0f, 10.0f}, 0, 1.5f);
  ASSERT_EQ(walk.Start(nullptr), ActionResult::kRunning);
  EXPECT_NEAR(walk.GetTargetPoint().y, 0.0f, 0.5f);

  int32_t result = ActionResult::kRunning;
  float speed = 0.0f;
  float reach = 0.0f;
  for (int32_t frame = 0; frame < 300 && result == ActionResult::kRunning; ++frame) {
    crowd->Update(kStep);
    speed = agent.GetVelocity().Length();
    reach = speed * speed / 200.0f + 1.5f;
    result = walk.Update(kStep, nullptr, {});
    if (result == ActionResult::kRunning) {
      EXPECT_LT(reach, agent.GetDistanceToGoal());
    }
  }
  ASSERT_EQ(result, ActionResult::kDone);
  // Done while still at speed, as soon as the braking reach covers the rest.
  EXPECT_NEAR(speed, 40.0f, 0.5f);
  EXPECT_GE(reach, agent.GetDistanceToGoal());
  EXPECT_LE((agent.GetPosition() - walk.GetTargetPoint()).Length(), reach + 1.0f);

  walker.SetFacingTarget(2);
  walk.Cancel(nullptr);
  EXPECT_EQ(walker.GetFacingTarget(), -1);
  for (int32_t frame = 0; frame < 60; ++frame) crowd->Update(kStep);
  EXPECT_LT(agent.GetVelocity().Length(), 0.5f);
  // Braking from full speed brings it to rest within the arrival radius.
  EXPECT_LT((agent.GetPosition() - walk.GetTargetPoint()).Length(), 1.5f);
}

TEST_F(GotoAction, ends_at_once_inside_the_radius_and_fails_where_no_path_leads) {
  CTacticalCharacter& walker = Add(1, {10.0f, 0.0f, 10.0f});
  CPlayerActionGoto near(world.combat.get(), &walker, {11.0f, 0.0f, 10.0f}, 1, 1.5f);
  EXPECT_EQ(near.Run(kStep, nullptr, {}), ActionResult::kDone);
  // The plateau in the north-east is reached by no path.
  CPlayerActionGoto island(world.combat.get(), &walker, {172.0f, 25.0f, 172.0f}, 1, 1.5f);
  EXPECT_EQ(island.Start(nullptr), ActionResult::kFailed);
}

TEST_F(GotoAction, intercept_replans_only_when_the_target_moves_beyond_one_unit) {
  CTacticalCharacter& hunter = Add(1, {10.0f, 0.0f, 10.0f});
  CCrowdAgent& hunterAgent = *agents.back();
  CTacticalCharacter& prey = Add(2, {60.0f, 0.0f, 30.0f}, 0.0f);
  CCrowdAgent& preyAgent = *agents.back();
  CPlayerActionIntercept chase(world.combat.get(), &hunter, 2, 0, 1.5f);
  ASSERT_EQ(chase.Start(nullptr), ActionResult::kRunning);
  crowd->Update(kStep);
  const CMatVector3 start = preyAgent.GetPosition();
  const CMatVector3 goal = hunterAgent.GetMoveTarget();
  EXPECT_NEAR(goal.x, 60.0f, 0.01f);
  EXPECT_NEAR(goal.z, 30.0f, 0.01f);

  ASSERT_TRUE(preyAgent.Entity().SetPosition(start + CMatVector3(0.9f, 0.0f, 0.0f)));
  prey.Update(0.0f, *world.combat);
  EXPECT_EQ(chase.Update(kStep, nullptr, {}), ActionResult::kRunning);
  crowd->Update(kStep);
  EXPECT_EQ(hunterAgent.GetMoveTarget(), goal);

  ASSERT_TRUE(preyAgent.Entity().SetPosition(start + CMatVector3(1.1f, 0.0f, 0.0f)));
  prey.Update(0.0f, *world.combat);
  EXPECT_EQ(chase.Update(kStep, nullptr, {}), ActionResult::kRunning);
  crowd->Update(kStep);
  EXPECT_NEAR(hunterAgent.GetMoveTarget().x, 61.1f, 0.01f);

  CPlayerActionIntercept nobody(world.combat.get(), &hunter, 9, 0, 1.5f);
  EXPECT_EQ(nobody.Start(nullptr), ActionResult::kFailed);
  CPlayerActionIntercept negative(world.combat.get(), &hunter, -1, 0, 1.5f);
  EXPECT_EQ(negative.Start(nullptr), ActionResult::kFailed);
}

TEST_F(GotoAction, fails_once_blocked_for_more_than_one_and_a_half_seconds) {
  CTacticalCharacter& walker = Add(1, {10.0f, 0.0f, 10.0f});
  CPlayerActionGoto walk(world.combat.get(), &walker, {70.0f, 0.0f, 10.0f}, 0, 1.5f);
  ASSERT_EQ(walk.Start(nullptr), ActionResult::kRunning);
  walker.GetMakeWay().AddBlockTime(2, 1.5f);
  crowd->Update(kStep);
  EXPECT_EQ(walk.Update(kStep, nullptr, {}), ActionResult::kRunning);
  walker.GetMakeWay().AddBlockTime(2, 0.01f);
  EXPECT_EQ(walk.Update(kStep, nullptr, {}), ActionResult::kFailed);
}

TEST_F(GotoAction, without_an_agent_it_fails_and_cancels_safely) {
  world.definitions.push_back(std::make_unique<Logic::KS::CCharacterDefinition>("ghost", 0));
  characters.push_back(
      std::make_unique<CWorldCharacter>(1, *world.definitions.back(), world.catalogue, nullptr, world.random, nullptr));
  CTacticalCharacter ghost({}, 0.0f, *world.combat, nullptr, *characters.back(), nullptr, nullptr);
  CPlayerActionGoto walk(world.combat.get(), &ghost, {70.0f, 0.0f, 10.0f}, 0, 1.5f);
  EXPECT_EQ(walk.Start(nullptr), ActionResult::kFailed);
  EXPECT_EQ(walk.Update(kStep, nullptr, {}), ActionResult::kFailed);
  walk.Cancel(nullptr);
}

}  // namespace
