/*
 * Checks how characters take turns on a ladder, climb it, fall from it and are ordered onto it.
 * The fixture places one ladder on a navigation link, and the tests reach it either directly,
 * through its list of climbers, or through a climb action that runs while the world is stepped.
 * Updating the ladder carries character positions into the list, so a test that moves a character
 * by hand updates the ladder before it asks for admission. The last test works one level higher,
 * where a command becomes a walk plus a queued follow-up.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "engine/logic/object.h"
#include "rules/campaign/world_character.h"
#include "rules/tactical/climb_actions.h"
#include "rules/tactical/combat_item_ladder.h"
#include "rules/tactical/goto_action.h"
#include "rules/tactical/player_command.h"
#include "rules/tactical/player_control_queue.h"
#include "rules/tactical/player_pose.h"
#include "tests/rules/tactical/crowd_world.h"

namespace climb_actions_test {

namespace ActionResult = Logic::KS::ActionResult;
namespace ActionType = Logic::KS::ActionType;
using Logic::KS::CCombatItemLadder;
using Logic::KS::CPlayerActionClimb;
using Logic::KS::CTacticalCharacter;
using Logic::KS::CWorldCharacter;

constexpr float kStep = 1.0f / 60.0f;

// The tower's ladder: link 41 from (30, 0, 145) up to (30, 30, 155).
class Ladder : public ::testing::Test, public tactical_test::CCrowdWorld {
 protected:
  // The base fixture supplies the navigation mesh, and without it the link ends could not be
  // looked up, hence the fatal check first. The object has to be built before the ladder, which is
  // handed its address. The ray box is a floor whose upper face lies at y = 0, level with the
  // ladder's foot.
  void SetUp() override {
    ASSERT_NE(mesh, nullptr);
    ladderObject = tactical_test::MakeLevelBox({29, 0, 145}, {1, 15, 5}, kNavTacticalLadderId);
    ladder = &CCombatItemLadder::CreateLadder(*world.combat, ladderObject.position, &ladderObject);
    rays.AddBox({0, -1, 0}, {200, 0, 200});
  }

  CTacticalCharacter& Climber(int32_t id, const CMatVector3& at) {
    CTacticalCharacter& character = Add(id, at);
    // Agility 100 runs action time at the frame's pace.
    character.GetWorldCharacter().SetAttribute(CWorldCharacter::kAgility, 100);
    return character;
  }

  // Kept as a member so that the address given to the ladder stays good for the whole test.
  Logic::CObject ladderObject;
  CCombatItemLadder* ladder = nullptr;
};

TEST_F(Ladder, takes_its_ends_height_and_heading_from_the_link_and_object) {
  EXPECT_EQ(ladder->GetLinkId(), static_cast<int32_t>(kNavTacticalLadderId));
  EXPECT_NEAR(ladder->GetFootPoint().y, 0.0f, 0.5f);
  EXPECT_NEAR(ladder->GetFootPoint().z, 145.0f, 0.5f);
  EXPECT_NEAR(ladder->GetTopPoint().y, 30.0f, 0.5f);
  EXPECT_NEAR(ladder->GetTopPoint().z, 155.0f, 0.5f);
  // The box reaches 15 to either side of its middle, so the ladder is 2 × 15 = 30 high and starts
  // at 0.
  EXPECT_FLOAT_EQ(ladder->GetHeight(), 30.0f);
  EXPECT_FLOAT_EQ(ladder->GetBaseHeight(), 0.0f);
  // A quarter turn is the +z direction, which is the way the link runs from its foot at z = 145 to
  // its top at z = 155.
  EXPECT_FLOAT_EQ(ladder->GetHeading(), std::numbers::pi_v<float> * 0.5f);
  std::vector<CMatRay> points;
  ladder->GetAccessPoints(points);
  ASSERT_EQ(points.size(), 2u);
  // The order is fixed: the top comes first, the foot second.
  EXPECT_EQ(points[0].origin, ladder->GetTopPoint());
  EXPECT_EQ(points[1].origin, ladder->GetFootPoint());
}

TEST_F(Ladder, admits_climbers_one_after_the_other) {
  CTacticalCharacter& first = Climber(1, {30, 0, 140});
  Climber(2, {32, 0, 140});
  CTacticalCharacter& third = Climber(3, {34, 0, 140});
  // Nobody has id 9, so the ladder refuses even though it is empty.
  EXPECT_FALSE(ladder->TryEnterLadder(9, true));
  ASSERT_TRUE(ladder->TryEnterLadder(1, true));
  struct Case {
    float progress;
    bool admitted;
  };
  // Going up, the climber ahead must have got more than 12 above the foot: at 12.0 the second is
  // still refused, at 12.5 it is let on. The refused try leaves no entry behind, so the same id
  // can ask again.
  for (const Case& c : {Case{12.0f, false}, Case{12.5f, true}}) {
    first.SetPosition({30, c.progress, 145});
    // A step of no time is enough to bring the recorded progress in line with the position just
    // set.
    ladder->Update(0.0f);
    EXPECT_FLOAT_EQ(ladder->GetClimbers().front().progress, c.progress);
    EXPECT_EQ(ladder->TryEnterLadder(2, true), c.admitted) << c.progress;
  }
  // Only the earliest entrant counts for those going up; nobody comes down
  // against them.
  third.SetPosition({34, 0, 140});
  // Climber 2 has only just entered and still stands at height 0, yet 3 is admitted, because 1 is
  // at 12.5.
  EXPECT_TRUE(ladder->TryEnterLadder(3, true));
  EXPECT_FALSE(ladder->TryEnterLadder(4, false));
  ladder->LeaveLadder(1);
  ladder->LeaveLadder(2);
  ladder->LeaveLadder(3);
  // Leaving twice must do no harm: the second call finds no entry for 3.
  ladder->LeaveLadder(3);
  ASSERT_TRUE(ladder->GetClimbers().empty());

  // Going down, the latest entrant must be more than 1 below the top.
  ASSERT_TRUE(ladder->TryEnterLadder(1, false));
  first.SetPosition({30, 29.0f, 150});
  ladder->Update(0.0f);
  EXPECT_FALSE(ladder->TryEnterLadder(2, false));
  // With the top at 30, a height of 29.0 is exactly 1 below and not enough, while 28.9 is 1.1
  // below and frees the way.
  first.SetPosition({30, 28.9f, 150});
  ladder->Update(0.0f);
  EXPECT_TRUE(ladder->TryEnterLadder(2, false));

  // A climber who is struck down leaves the list at the next update.
  first.GetWorldCharacter().SetFlags(CWorldCharacter::kFlagDowned, true);
  ladder->Update(0.0f);
  ASSERT_EQ(ladder->GetClimbers().size(), 1u);
  EXPECT_EQ(ladder->GetClimbers().front().playerId, 2);
}

TEST_F(Ladder, a_climb_up_takes_three_seconds_on_the_ladder_between_its_transitions) {
  CTacticalCharacter& climber = Climber(1, {30, 0, 144});
  // The direction is settled in the constructor, so it can be read before the action is started or
  // handed to the character.
  auto climb = std::make_unique<CPlayerActionClimb>(world.combat.get(), &climber, ladder->GetId());
  ASSERT_EQ(climb->GetDirection(), CPlayerActionClimb::kUp);
  climber.SetAction(std::move(climb));
  int32_t climbing = 0;
  int32_t onto = 0;
  int32_t off = 0;
  float highest = 0.0f;
  // The frame limit of 20 seconds only keeps a climb that never ends from hanging the test.
  for (int32_t frame = 0; frame < 1200 && climber.HasAction(); ++frame) {
    Step(kStep);
    const int32_t leaf = climber.GetActionTypeCode();
    if (leaf == ActionType::kClimb) ++climbing;
    if (leaf == ActionType::kAccessLadder) {
      // The type code checked just above is what makes this cast valid.
      const auto& access =
          static_cast<Logic::KS::CPlayerActionAccessLadder&>(climber.GetCurrentAction()->GetActiveLeaf());
      // Whatever is not the step onto the foot counts as stepping off, which is enough for a climb
      // that only goes up.
      ++(access.GetTransition() == Logic::KS::CPlayerActionAccessLadder::kOntoFoot ? onto : off);
    }
    // The peak has to be gathered on the way, since the final height of 30 no longer shows the
    // arc.
    highest = std::max(highest, climber.GetPosition().y);
  }
  EXPECT_FALSE(climber.HasAction());
  // 30 units in 3 seconds is a climbing speed of 10 per second. The margins of a few frames allow
  // for the frames in which one phase hands over to the next.
  EXPECT_NEAR(climbing * kStep, 3.0f, 2.5f * kStep);
  EXPECT_NEAR(onto * kStep, 0.5f, 3.0f * kStep);
  EXPECT_NEAR(off * kStep, 1.67f, 3.0f * kStep);
  EXPECT_NEAR(climber.GetPosition().y, 30.0f, 0.5f);
  EXPECT_NEAR(climber.GetPosition().z, 155.0f, 0.5f);
  // The step off the top arcs above it.
  EXPECT_GT(highest, 32.0f);
  EXPECT_TRUE(ladder->GetClimbers().empty());
}

TEST_F(Ladder, a_character_nearer_the_top_climbs_down_and_no_way_to_either_end_fails) {
  CTacticalCharacter& above = Climber(1, {30, 30, 160});
  CPlayerActionClimb down(world.combat.get(), &above, ladder->GetId());
  EXPECT_EQ(down.GetDirection(), CPlayerActionClimb::kDown);
  // From this spot the mesh offers no path to the foot or the top, so the direction stays
  // undecided and starting fails.
  CTacticalCharacter& stranded = Climber(2, {172, 25, 172});
  CPlayerActionClimb nowhere(world.combat.get(), &stranded, ladder->GetId());
  EXPECT_EQ(nowhere.GetDirection(), CPlayerActionClimb::kUndecided);
  EXPECT_EQ(nowhere.Start(nullptr), ActionResult::kFailed);
  // No ladder has id 99, and that too shows up as a failed start.
  CPlayerActionClimb noLadder(world.combat.get(), &above, 99);
  EXPECT_EQ(noLadder.Start(nullptr), ActionResult::kFailed);
}

TEST_F(Ladder, a_climber_struck_down_falls_backwards_lands_and_lies) {
  CTacticalCharacter& climber = Climber(1, {30, 0, 144});
  climber.SetAction(std::make_unique<CPlayerActionClimb>(world.combat.get(), &climber, ladder->GetId()));
  // Stops about halfway up, so that the fall has a height to come down from.
  for (int32_t frame = 0; frame < 600 && climber.GetPosition().y < 15.0f; ++frame) Step(kStep);
  ASSERT_EQ(climber.GetActionTypeCode(), ActionType::kClimb);
  climber.GetWorldCharacter().SetFlags(CWorldCharacter::kFlagDowned, true);
  Step(kStep);
  ASSERT_EQ(climber.GetActionTypeCode(), ActionType::kDyingFallLadder);
  EXPECT_TRUE(ladder->GetClimbers().empty());
  // This reference points into the climber's current action and may be used only while that action
  // lives. That is why the second loop below asks the climber and no longer the fall.
  const auto& fall = static_cast<const Logic::KS::CPlayerActionDyingFallLadder&>(*climber.GetCurrentAction());
  // Pushed away from the ladder it faced (heading +z) at 20, less one
  // frame's drag.
  EXPECT_NEAR(fall.GetVelocity().z, -20.0f * std::pow(0.12f, kStep), 0.01f);
  EXPECT_NEAR(fall.GetVelocity().x, 0.0f, 0.01f);
  int32_t falling = 0;
  // Phase 0 is the drop itself, and leaving it means the ground was reached.
  while (fall.GetPhase() == 0 && falling < 600) {
    Step(kStep);
    ++falling;
  }
  EXPECT_NEAR(climber.GetPosition().y, 0.0f, 0.5f);
  EXPECT_LT(climber.GetPosition().z, 145.0f);
  int32_t lying = 0;
  while (climber.HasAction() && lying < 600) {
    Step(kStep);
    ++lying;
  }
  EXPECT_FALSE(climber.HasAction());
  // Together 3.3 seconds, or 198 frames, from landing until the action ends.
  EXPECT_NEAR(lying * kStep, 0.9f + 2.4f, 3.0f * kStep);
}

TEST_F(Ladder, use_ladder_walks_to_the_nearer_end_and_queues_the_other) {
  CTacticalCharacter& walker = Climber(1, {30, 0, 120});
  Logic::KS::CPlayerControlQueue control(&walker, world.combat.get(), false);
  // Read before the dispatch, to have a starting value for the number that the follow-up command
  // receives.
  const int32_t sequence = control.GetSequenceCounter();
  control.Dispatch(Logic::KS::CPlayerCommand::MakeUseLadder(ladder->GetId()));
  const auto* walk = dynamic_cast<const Logic::KS::CPlayerActionGoto*>(walker.GetCurrentAction());
  ASSERT_NE(walk, nullptr);
  // The walk aims 2 short of the foot (145 − 2), and the queued command 2 past the top (155 + 2),
  // so the two targets lie on opposite sides of the ladder.
  EXPECT_NEAR(walk->GetTargetPoint().z, 143.0f, 0.5f);
  EXPECT_FLOAT_EQ(walk->GetRadius(), 1.5f);
  ASSERT_EQ(control.GetQueue().size(), 1u);
  const Logic::KS::CPlayerCommand& onward = control.GetQueue().front();
  EXPECT_EQ(onward.GetKind(), Logic::KS::CommandKind::kGoto);
  EXPECT_EQ(onward.GetSequence(), sequence + 1);
  EXPECT_NEAR(onward.GetPointParam(0).z, 157.0f, 0.5f);
  EXPECT_NEAR(onward.GetPointParam(0).y, 30.0f, 0.5f);
  EXPECT_FLOAT_EQ(onward.GetFloatParam(0), 2.0f);

  // The queue predicts the climb to end at the farther reachable end.
  Logic::KS::CPlayerPose pose = walker.MakePose();
  // The prediction writes its result into the pose it is given and reports by its return value
  // whether it could be made; for a ladder that does not exist it returns false.
  EXPECT_TRUE(Logic::KS::CPlayerCommand::MakeUseLadder(ladder->GetId()).PredictPose(pose, *world.combat));
  EXPECT_EQ(pose.GetPosition(), ladder->GetTopPoint());
  Logic::KS::CPlayerPose unmoved = walker.MakePose();
  EXPECT_FALSE(Logic::KS::CPlayerCommand::MakeUseLadder(99).PredictPose(unmoved, *world.combat));

  // A missing ladder changes only the current command.
  control.Dispatch(Logic::KS::CPlayerCommand::MakeUseLadder(99));
  EXPECT_EQ(walker.GetCurrentAction(), walk);
  EXPECT_EQ(control.GetQueue().size(), 1u);
  EXPECT_EQ(control.GetCurrentCommand().GetIntParam(0), 99);
}

}  // namespace climb_actions_test
