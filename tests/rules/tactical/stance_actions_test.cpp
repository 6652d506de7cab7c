/*
 * Tests single stance steps and the longer change that is built out of them, using a probe player
 * and a listener that logs each announcement. Stances run from 0, prone, to 3, aiming, and up
 * raises the number. The longer change queues its steps as pre-actions on its first frame and then
 * works through them, which RunOut drives to the end. The last test makes both actions through the
 * dispatcher.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "rules/tactical/player_command.h"
#include "rules/tactical/player_control_queue.h"
#include "rules/tactical/stance_actions.h"
#include "tests/rules/tactical/recording_listener.h"
#include "tests/rules/tactical/tactical_player_fixture.h"

namespace {

using Logic::KS::CPlayerActionChangeStance;
using Logic::KS::CPlayerActionTakeStance;
namespace ActionResult = Logic::KS::ActionResult;

class StanceActions : public ::testing::Test {
 protected:
  StanceActions() : player(probes.Add(1, 0, CMatVector3(0, 0, 0))) { listeners.push_back(&listener); }

  // Runs the action to its end; the answer of the last frame.
  int32_t RunOut(Logic::KS::CPlayerAction& action, int32_t frames = 400) {
    // The frame limit keeps an action that never ends from hanging the test: 400 frames of 0.05
    // are 20 seconds, after which the answer is still running and the caller's expectation fails.
    int32_t result = ActionResult::kRunning;
    for (int32_t i = 0; i < frames && result == ActionResult::kRunning; ++i)
      result = action.Run(0.05f, nullptr, listeners);
    return result;
  }

  tactical_test::CProbeWorld probes;
  tactical_test::CProbePlayer& player;
  tactical_test::CRecordingListener listener;
  Logic::KS::PlayerListeners listeners;
};

TEST(StanceStepTest, step_durations_by_stance_and_direction) {
  struct Row {
    int32_t stance;
    float down;
    float up;
  };
  // The outermost stances have no step outwards, so their duration there is 0, as it is for the
  // invalid stances 4 and -1 in both directions.
  const Row rows[] = {{0, 0.0f, 0.63f}, {1, 0.6f, 0.6f}, {2, 0.42f, 0.3f},
                      {3, 0.3f, 0.0f},  {4, 0.0f, 0.0f}, {-1, 0, 0}};
  for (const Row& row : rows) {
    EXPECT_FLOAT_EQ(CPlayerActionChangeStance::GetStepDuration(row.stance, false), row.down) << row.stance;
    EXPECT_FLOAT_EQ(CPlayerActionChangeStance::GetStepDuration(row.stance, true), row.up) << row.stance;
  }
}

TEST_F(StanceActions, a_step_changes_the_stance_at_once_and_tells_the_listener) {
  player.stance = 1;
  CPlayerActionChangeStance up(nullptr, &player, true);
  // The duration is known before the first frame, taken from stance 1 going up.
  EXPECT_FLOAT_EQ(up.GetDuration(), 0.6f);
  EXPECT_EQ(up.Run(0.01f, nullptr, listeners), ActionResult::kRunning);
  // The stance changes on the first frame; the rest of the 0.6 seconds only passes.
  EXPECT_EQ(player.stance, 2);
  EXPECT_EQ(listener.log, (std::vector<std::string>{"stance 2"}));
  EXPECT_EQ(RunOut(up), ActionResult::kDone);
  // Finishing the step announces nothing further.
  EXPECT_EQ(listener.log.size(), 1u);
}

TEST_F(StanceActions, a_step_beyond_prone_or_aiming_fails) {
  player.stance = 3;
  CPlayerActionChangeStance up(nullptr, &player, true);
  // The step can be built at the limit of the range; it is Run that refuses it.
  EXPECT_EQ(up.Run(0.01f, nullptr, listeners), ActionResult::kFailed);
  player.stance = 0;
  CPlayerActionChangeStance down(nullptr, &player, false);
  EXPECT_EQ(down.Run(0.01f, nullptr, listeners), ActionResult::kFailed);
  EXPECT_EQ(player.stance, 0);
}

TEST_F(StanceActions, take_stance_times_every_step_from_the_starting_stance) {
  player.stance = 0;
  CPlayerActionTakeStance take(nullptr, &player, 3);
  EXPECT_EQ(take.Run(0.01f, nullptr, listeners), ActionResult::kRunning);
  ASSERT_EQ(take.GetPreActions().size(), 3u);
  // All the steps are made while the player is still in stance 0, so each takes the 0.63 seconds
  // of that stance, not 0.6 and 0.3 for the later ones. The whole change lasts about 1.89 seconds.
  for (const auto& step : take.GetPreActions()) EXPECT_FLOAT_EQ(step->GetDuration(), 0.63f);
  EXPECT_EQ(RunOut(take), ActionResult::kDone);
  EXPECT_EQ(player.stance, 3);
  EXPECT_EQ(listener.log, (std::vector<std::string>{"stance 1", "stance 2", "stance 3"}));
}

TEST_F(StanceActions, take_stance_to_the_current_stance_is_done_on_the_next_frame) {
  player.stance = 2;
  CPlayerActionTakeStance take(nullptr, &player, 2);
  // The first frame only plans the steps. Even with none to plan it answers running, and the end
  // comes one frame later.
  EXPECT_EQ(take.Run(0.01f, nullptr, listeners), ActionResult::kRunning);
  EXPECT_TRUE(take.GetPreActions().empty());
  EXPECT_EQ(take.Run(0.01f, nullptr, listeners), ActionResult::kDone);
}

TEST_F(StanceActions, a_launcher_is_carried_only_ducked_or_aiming) {
  // Armament 0 is the launcher.
  player.armament = 0;
  struct Row {
    int32_t from;
    int32_t wanted;
    int32_t reached;
  };
  // A wanted stance of 2 becomes 3 and a wanted 0 becomes 1, while 1 is kept as it is. From 3 to 2
  // the player therefore stays at 3, and the action still ends as done, not failed.
  const Row rows[] = {{3, 2, 3}, {3, 0, 1}, {1, 2, 3}, {2, 1, 1}};
  for (const Row& row : rows) {
    player.stance = row.from;
    CPlayerActionTakeStance take(nullptr, &player, row.wanted);
    EXPECT_EQ(RunOut(take), ActionResult::kDone);
    EXPECT_EQ(player.stance, row.reached) << row.from << " to " << row.wanted;
  }
}

TEST_F(StanceActions, a_stance_outside_the_four_fails_without_queuing_steps) {
  player.stance = 2;
  // An extreme value on purpose: the difference to stance 2 is 2147483649, more than an int32_t
  // holds, so the range has to be checked before steps are counted.
  CPlayerActionTakeStance take(nullptr, &player, -2147483647);
  EXPECT_EQ(take.Run(0.01f, nullptr, listeners), ActionResult::kFailed);
  EXPECT_TRUE(take.GetPreActions().empty());
  EXPECT_EQ(player.stance, 2);
}

TEST_F(StanceActions, the_dispatcher_makes_the_stance_actions) {
  Logic::KS::CPlayerControlQueue queue(&player, probes.world.combat.get(), false);
  player.stance = 2;
  queue.Dispatch(Logic::KS::CPlayerCommand::MakeTakeStance(0));
  ASSERT_NE(dynamic_cast<CPlayerActionTakeStance*>(player.action.get()), nullptr);
  EXPECT_EQ(static_cast<CPlayerActionTakeStance*>(player.action.get())->GetWantedStance(), 0);
  queue.Dispatch(Logic::KS::CPlayerCommand::MakeStanceUp());
  auto* step = dynamic_cast<CPlayerActionChangeStance*>(player.action.get());
  ASSERT_NE(step, nullptr);
  EXPECT_TRUE(step->IsUp());
  queue.Dispatch(Logic::KS::CPlayerCommand::MakeStanceDown());
  // Has to be fetched again after each Dispatch, because the player then holds a new action and
  // the earlier pointer refers to the old one.
  step = dynamic_cast<CPlayerActionChangeStance*>(player.action.get());
  ASSERT_NE(step, nullptr);
  EXPECT_FALSE(step->IsUp());
}

}  // namespace
