/*
 * Runs the turning action frame by frame against a probe character and checks both the heading it
 * asks for and the answer of every Run. The tests write the character's heading themselves, so a
 * turn ends when a test moves the heading close to the target. The last test reaches the same
 * action through the dispatcher of the command queue.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "rules/tactical/player_command.h"
#include "rules/tactical/player_control_queue.h"
#include "rules/tactical/rotate_action.h"
#include "tests/rules/tactical/tactical_player_fixture.h"

namespace {

using Logic::KS::CPlayerActionRotateTo;
namespace ActionResult = Logic::KS::ActionResult;

class RotateTo : public ::testing::Test {
 protected:
  RotateTo() : player(probes.Add(1, 0, CMatVector3(0, 0, 0))), other(probes.Add(2, 0, CMatVector3(0, 0, 10))) {}

  // Must stay ahead of player and other: members are built in declaration order, and both
  // references are taken from probes.
  tactical_test::CProbeWorld probes;
  tactical_test::CProbePlayer& player;
  tactical_test::CProbePlayer& other;
  Logic::KS::PlayerListeners listeners;
};

TEST_F(RotateTo, turns_toward_a_point_until_within_a_degree) {
  CPlayerActionRotateTo rotate(probes.world.combat.get(), &player, CMatVector3(0, 5, -10));
  EXPECT_FLOAT_EQ(rotate.GetDuration(), 10.0f);
  EXPECT_EQ(rotate.Run(0.1f, nullptr, listeners), ActionResult::kRunning);
  EXPECT_EQ(rotate.Run(0.1f, nullptr, listeners), ActionResult::kRunning);
  // A heading is atan2(z, x), so zero looks along +x. The point's height of 5 plays no part.
  EXPECT_FLOAT_EQ(player.targetHeading, std::atan2(-10.0f, 0.0f));
  // 0.017 radians is about 0.974 degrees, just inside the limit of one degree (0.01745). The first
  // frame after this still answers running and the next one done.
  player.heading = player.targetHeading + 0.017f;
  EXPECT_EQ(rotate.Run(0.1f, nullptr, listeners), ActionResult::kRunning);
  EXPECT_EQ(rotate.Run(0.1f, nullptr, listeners), ActionResult::kDone);
}

TEST_F(RotateTo, a_heading_already_within_a_degree_ends_at_the_start) {
  // 0.01 radians is about 0.57 degrees from the wanted heading of 0, so the very first frame
  // answers done.
  player.heading = 0.01f;
  CPlayerActionRotateTo rotate(probes.world.combat.get(), &player, CMatVector3(10, 0, 0));
  EXPECT_EQ(rotate.Run(0.1f, nullptr, listeners), ActionResult::kDone);
  EXPECT_FLOAT_EQ(player.targetHeading, 0.0f);
}

TEST_F(RotateTo, follows_a_character_and_fails_when_it_is_gone_or_straight_above) {
  CPlayerActionRotateTo rotate(probes.world.combat.get(), &player, 2);
  EXPECT_FLOAT_EQ(rotate.GetDuration(), 100.0f);
  EXPECT_EQ(rotate.Run(0.1f, nullptr, listeners), ActionResult::kRunning);
  other.position = CMatVector3(-10, 0, 0);
  EXPECT_EQ(rotate.Run(0.1f, nullptr, listeners), ActionResult::kRunning);
  // Straight along -x the angle is plus or minus pi, depending on the sign of a zero z, hence the
  // absolute value.
  EXPECT_NEAR(std::fabs(player.targetHeading), 3.14159265f, 1e-5f);

  CPlayerActionRotateTo self(probes.world.combat.get(), &player, 1);
  EXPECT_EQ(self.Run(0.1f, nullptr, listeners), ActionResult::kDone);
  CPlayerActionRotateTo nobody(probes.world.combat.get(), &player, 44);
  EXPECT_EQ(nobody.Run(0.1f, nullptr, listeners), ActionResult::kFailed);
  // A point straight overhead has no horizontal direction to turn to.
  CPlayerActionRotateTo above(probes.world.combat.get(), &player, CMatVector3(0, 30, 0));
  EXPECT_EQ(above.Run(0.1f, nullptr, listeners), ActionResult::kFailed);
}

TEST_F(RotateTo, the_dispatcher_turns_toward_the_commands_first_point) {
  Logic::KS::CPlayerControlQueue queue(&player, probes.world.combat.get(), false);
  queue.Dispatch(Logic::KS::CPlayerCommand::MakeRotateTo({4.0f, 0.0f, 5.0f}, {9.0f, 0.0f, 9.0f}));
  auto* rotate = dynamic_cast<CPlayerActionRotateTo*>(player.action.get());
  ASSERT_NE(rotate, nullptr);
  EXPECT_FLOAT_EQ(rotate->GetLookPoint().x, 4.0f);
  // With a point to look at, the action names no character, which is -1.
  EXPECT_EQ(rotate->GetTargetId(), -1);
}

}  // namespace
