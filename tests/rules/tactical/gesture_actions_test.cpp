/*
 * Runs the short actions that play a gesture and checks how long they last, what they show and
 * what they post. Each action is driven frame by frame through Run, and the fixture's listener
 * turns announcements into words in a log, so a gesture shown twice or not at all changes the log.
 * Time passes at the character's speed factor, which the frame counts have to allow for. The last
 * test comes from the other end and lets the control queue build the actions from commands.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "rules/campaign/character_event_queue.h"
#include "rules/campaign/world_character.h"
#include "rules/tactical/gesture_actions.h"
#include "rules/tactical/player_command.h"
#include "rules/tactical/player_control_queue.h"
#include "tests/rules/tactical/recording_listener.h"
#include "tests/rules/tactical/tactical_player_fixture.h"

namespace {

namespace ActionResult = Logic::KS::ActionResult;

class CGestureListener : public tactical_test::CRecordingListener {
 public:
  void OnBeg() override { log.push_back("beg"); }
  void OnFallDead() override { log.push_back("fall"); }
  void OnWeaponJam() override { log.push_back("jam"); }
  // The parameter is a reference to an array of exactly eight, so the loop can run over it and the
  // line has eight numbers even when nothing is worn.
  void OnEquipmentChanged(const int32_t (&ids)[8]) override {
    std::string line = "outfit";
    for (int32_t id : ids) line += " " + std::to_string(id);
    log.push_back(line);
  }
};

class GestureActions : public ::testing::Test {
 protected:
  // `player` refers into `probes`, which is therefore declared first. The listener is handed over
  // by address and belongs to the same fixture as the list.
  GestureActions() : player(probes.Add(1, 0, CMatVector3(0, 0, 0))) {
    listeners.push_back(&listener);
    speed = player.GetWorldCharacter().GetDerivedAttribute(Logic::KS::CWorldCharacter::kDerivedSpeedFactor, nullptr);
  }

  // Frames of dt until the action is done.
  int32_t FramesToDone(Logic::KS::CPlayerAction& action, float dt) {
    // Returns the frame, counted from 1, in which Run first answers kDone, or -1 after 9999
    // frames. The expectations below all reject -1, so an action that fails or hangs fails its
    // test.
    for (int32_t frame = 1; frame < 10000; ++frame) {
      if (action.Run(dt, &events, listeners) == ActionResult::kDone) return frame;
    }
    return -1;
  }

  tactical_test::CProbeWorld probes;
  tactical_test::CProbePlayer& player;
  CGestureListener listener;
  Logic::KS::PlayerListeners listeners;
  Logic::KS::CCharacterEventQueue events;
  float speed = 1.0f;
};

TEST_F(GestureActions, a_wait_of_nothing_is_done_on_its_second_frame) {
  Logic::KS::CPlayerActionWait wait(nullptr, &player, 0.0f);
  // The first frame shows the idle pose and uses up the empty duration; the end is reported one
  // frame later.
  EXPECT_EQ(FramesToDone(wait, 0.01f), 2);
  EXPECT_EQ(listener.log, (std::vector<std::string>{"idle"}));
}

TEST_F(GestureActions, a_gesture_lasts_its_scaled_duration_and_shows_once) {
  ASSERT_GT(speed, 0.0f);
  Logic::KS::CPlayerActionBeg beg(nullptr, &player, 1.0f);
  // Finished in the frame whose scaled time passes 1.0, done in the next.
  const int32_t frames = FramesToDone(beg, 0.1f);
  // At a speed of 1 this gives 1 / 0.1 = 10, plus 2, so 12: time passes 1.0 in frame 11 and frame
  // 12 reports it. Summed floats may pass it a frame early, hence the tolerance of 1.
  const auto expected = static_cast<int32_t>(1.0f / (0.1f * speed)) + 2;
  EXPECT_NEAR(frames, expected, 1);
  EXPECT_EQ(listener.log, (std::vector<std::string>{"beg"}));
}

TEST_F(GestureActions, a_hit_during_a_wait_restarts_it_after_the_stagger) {
  Logic::KS::CPlayerActionWait wait(nullptr, &player, 1.0f);
  const float dt = 0.05f / speed;  // 0.05 s of scaled time a frame
  for (int32_t i = 0; i < 12; ++i) ASSERT_EQ(wait.Run(dt, &events, listeners), ActionResult::kRunning);
  // By now 12 x 0.05 = 0.6 of the second has passed, and the stagger throws it away.
  wait.Stagger(&events);
  EXPECT_FLOAT_EQ(wait.GetElapsed(), 0.0f);
  const int32_t frames = FramesToDone(wait, dt);
  // 0.5 s of stagger, then the full second again.
  EXPECT_GE(frames, 30);
  EXPECT_LE(frames, 33);
  EXPECT_NE(std::find(listener.log.begin(), listener.log.end(), "stagger"), listener.log.end());
}

TEST_F(GestureActions, a_falling_character_is_prone_from_the_first_frame) {
  // Starting from stance 2 makes the change to 0 visible, after 0.01 of the 1.17 seconds.
  player.stance = 2;
  Logic::KS::CPlayerActionDyingFallForward fall(nullptr, &player);
  EXPECT_FLOAT_EQ(fall.GetDuration(), 1.17f);
  EXPECT_EQ(fall.Run(0.01f, &events, listeners), ActionResult::kRunning);
  EXPECT_EQ(player.stance, 0);
  EXPECT_EQ(listener.log, (std::vector<std::string>{"fall"}));
}

TEST_F(GestureActions, clearing_a_jam_announces_it) {
  Logic::KS::CPlayerActionJamming jam(nullptr, &player);
  EXPECT_FLOAT_EQ(jam.GetDuration(), 3.5f);
  EXPECT_EQ(jam.Run(0.01f, &events, listeners), ActionResult::kRunning);
  ASSERT_EQ(events.GetEvents().size(), 1u);
  EXPECT_EQ(events.GetEvents()[0]->kind, 40);
  EXPECT_EQ(events.GetEvents()[0]->value, -1);
  EXPECT_FLOAT_EQ(events.GetEvents()[0]->delay, 0.2f);
  EXPECT_EQ(listener.log, (std::vector<std::string>{"jam"}));
}

TEST_F(GestureActions, an_outfit_change_shows_empty_positions_as_none) {
  Logic::KS::CPlayerActionChangeOutfit outfit(nullptr, &player);
  EXPECT_EQ(outfit.Run(0.01f, &events, listeners), ActionResult::kRunning);
  EXPECT_EQ(listener.log, (std::vector<std::string>{"outfit -1 -1 -1 -1 -1 -1 -1 -1"}));
}

TEST_F(GestureActions, the_dispatcher_makes_waits_begs_and_outfit_changes) {
  Logic::KS::CPlayerControlQueue queue(&player, probes.world.combat.get(), false);
  queue.Dispatch(Logic::KS::CPlayerCommand::MakeWait(2.5f));
  // Asserted and not just expected, because the next line uses the action. Each dispatch replaces
  // the action made by the one before.
  ASSERT_NE(dynamic_cast<Logic::KS::CPlayerActionWait*>(player.action.get()), nullptr);
  EXPECT_FLOAT_EQ(player.action->GetDuration(), 2.5f);
  queue.Dispatch(Logic::KS::CPlayerCommand::MakeBeg(1.5f));
  ASSERT_NE(dynamic_cast<Logic::KS::CPlayerActionBeg*>(player.action.get()), nullptr);
  EXPECT_FLOAT_EQ(player.action->GetDuration(), 1.5f);
  queue.Dispatch(Logic::KS::CPlayerCommand::MakeChangeOutfit());
  EXPECT_NE(dynamic_cast<Logic::KS::CPlayerActionChangeOutfit*>(player.action.get()), nullptr);
}

}  // namespace
