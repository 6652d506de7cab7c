/*
 * Drives CPlayerAction frame by frame through Run, with probe actions whose answers each case
 * sets. All probes of a case write to one log, so the order of starts, updates and cancels can be
 * compared across an action and its sub-actions. The cases follow an action from its start through
 * scaled time and nested sub-actions to its end, by completion, cancel or stagger.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "rules/campaign/world_character.h"
#include "rules/tactical/player_action.h"
#include "tests/rules/tactical/tactical_player_fixture.h"

namespace {

using Logic::KS::CPlayerAction;
using Logic::KS::PlayerListeners;
namespace Result = Logic::KS::ActionResult;

// An action whose answers the test sets; it writes its calls to a shared log.
class CProbeAction : public CPlayerAction {
 public:
  CProbeAction(tactical_test::CProbePlayer& player, int32_t typeCode, float duration, std::vector<std::string>* log,
               std::string name)
      : CPlayerAction(nullptr, &player, typeCode, duration), m_log(log), m_name(std::move(name)) {}

  int32_t Start(Logic::KS::CCharacterEventQueue*) override {
    m_log->push_back(m_name + " start");
    return startResult;
  }
  int32_t Update(float, Logic::KS::CCharacterEventQueue*, const PlayerListeners&) override {
    m_log->push_back(m_name + " update");
    return updateResult;
  }
  // The entry is written before the base class runs, since the base cancels the sub-actions; that
  // puts the parent ahead of its children in the log. Without the base call the sub-actions would
  // stay and the time would not run out.
  void Cancel(Logic::KS::CCharacterEventQueue* events) override {
    m_log->push_back(m_name + " cancel");
    CPlayerAction::Cancel(events);
  }

  // With both answers at kRunning, an untouched probe goes on until its time is up.
  int32_t startResult = Result::kRunning;
  int32_t updateResult = Result::kRunning;

 private:
  // Borrowed from the fixture, so the log has to outlive the action.
  std::vector<std::string>* m_log;
  std::string m_name;
};

class PlayerAction : public ::testing::Test {
 protected:
  PlayerAction() : player(probes.Add(1, 0, {})) {
    // Elapsed time advances by the frame time multiplied by this factor, so cases that check times
    // build their durations from it.
    speed = player.GetWorldCharacter().GetDerivedAttribute(Logic::KS::CWorldCharacter::kDerivedSpeedFactor, nullptr);
  }

  std::unique_ptr<CProbeAction> Make(int32_t typeCode, float duration, const std::string& name) {
    return std::make_unique<CProbeAction>(player, typeCode, duration, &log, name);
  }

  int32_t Run(CPlayerAction& action, float dt = 0.1f) { return action.Run(dt, nullptr, listeners); }

  // Has to stay declared before player: members are initialized in declaration order, and player
  // refers to what probes.Add returns.
  tactical_test::CProbeWorld probes;
  tactical_test::CProbePlayer& player;
  std::vector<std::string> log;
  PlayerListeners listeners;
  float speed = 0.0f;
};

TEST_F(PlayerAction, start_that_ends_at_once_cancels_and_answers_that) {
  for (int32_t answer : {Result::kFailed, Result::kDone}) {
    log.clear();
    auto action = Make(8, 1.0f, "a");
    action->startResult = answer;
    EXPECT_EQ(Run(*action), answer);
    // Either answer ends the action in its first frame without an update, and Cancel runs even
    // when the start reported kDone.
    EXPECT_EQ(log, (std::vector<std::string>{"a start", "a cancel"}));
  }
}

TEST_F(PlayerAction, movements_update_from_the_frame_after_their_start) {
  auto move = Make(Logic::KS::ActionType::kMove, 1.0f, "move");
  auto reload = Make(Logic::KS::ActionType::kReload, 1.0f, "reload");
  EXPECT_EQ(Run(*move), Result::kRunning);
  EXPECT_EQ(Run(*reload), Result::kRunning);
  // The reload gets its first update in the frame of its start; the move has to wait for its
  // second Run.
  EXPECT_EQ(log, (std::vector<std::string>{"move start", "reload start", "reload update"}));
}

TEST_F(PlayerAction, time_runs_scaled_and_finishes_only_past_the_duration) {
  // With a factor of zero the duration would be zero too and the elapsed time could never pass it.
  ASSERT_GT(speed, 0.0f);
  // One frame brings the elapsed time exactly to the duration.
  auto action = Make(8, 0.5f * speed, "a");
  EXPECT_EQ(Run(*action, 0.5f), Result::kRunning);
  EXPECT_FLOAT_EQ(action->GetElapsed(), 0.5f * speed);
  // Elapsed and duration are equal here, so being finished takes strictly more than the duration.
  EXPECT_FALSE(action->IsFinished());
  // This frame passes the duration but still answers kRunning; the next Run reports the end.
  EXPECT_EQ(Run(*action, 0.01f), Result::kRunning);
  EXPECT_TRUE(action->IsFinished());
  // Finished by time: no more updates, and done once no post-action remains.
  log.clear();
  EXPECT_EQ(Run(*action), Result::kDone);
  EXPECT_TRUE(log.empty());
}

TEST_F(PlayerAction, sub_actions_run_before_and_after_the_own_work) {
  auto action = Make(8, 10.0f, "main");
  auto pre = Make(8, 10.0f, "pre");
  pre->updateResult = Result::kDone;
  auto post = Make(8, 10.0f, "post");
  post->updateResult = Result::kDone;
  // The action takes over ownership below, so this pointer serves for comparison and must not be
  // used once the post-action is removed.
  CProbeAction* postSeen = post.get();
  action->AddPreAction(std::move(pre));
  action->AddPostAction(std::move(post));
  action->updateResult = Result::kDone;

  EXPECT_EQ(Run(*action), Result::kRunning);  // start only: a pre-action waits
  EXPECT_EQ(&action->GetActiveLeaf(), action->GetPreActions().front().get());
  EXPECT_EQ(Run(*action), Result::kRunning);  // pre starts, updates, reports done
  EXPECT_EQ(Run(*action), Result::kRunning);  // pre is removed after its done
  EXPECT_EQ(&action->GetActiveLeaf(), action.get());
  EXPECT_EQ(Run(*action), Result::kRunning);  // own update done
  EXPECT_EQ(&action->GetActiveLeaf(), postSeen);
  EXPECT_EQ(Run(*action), Result::kRunning);  // post starts, updates, reports done
  EXPECT_EQ(Run(*action), Result::kRunning);  // post is removed
  EXPECT_EQ(Run(*action), Result::kDone);
  // Seven runs leave six entries. The main action updates once, between its sub-actions, and
  // finished sub-actions are removed without a cancel.
  EXPECT_EQ(log, (std::vector<std::string>{"main start", "pre start", "pre update", "main update", "post start",
                                           "post update"}));
}

TEST_F(PlayerAction, cancel_cancels_sub_actions_front_first_and_runs_the_time_out) {
  auto action = Make(8, 2.0f, "main");
  action->AddPreAction(Make(8, 1.0f, "first"));
  action->AddPreAction(Make(8, 1.0f, "second"));
  action->AddPostAction(Make(8, 1.0f, "after"));
  action->Cancel(nullptr);
  EXPECT_EQ(log, (std::vector<std::string>{"main cancel", "first cancel", "second cancel", "after cancel"}));
  EXPECT_TRUE(action->GetPreActions().empty());
  EXPECT_TRUE(action->GetPostActions().empty());
  // The time is set to 0.01 past the duration of 2.0, which makes the cancelled action count as
  // finished.
  EXPECT_FLOAT_EQ(action->GetElapsed(), 2.01f);
}

TEST_F(PlayerAction, stagger_restarts_staggerable_actions_behind_a_flinch) {
  auto reload = Make(Logic::KS::ActionType::kReload, 2.0f, "reload");
  // One frame gives the reload some elapsed time, so that the reset to zero below shows.
  Run(*reload);
  ASSERT_GT(reload->GetElapsed(), 0.0f);
  reload->Stagger(nullptr);
  EXPECT_FLOAT_EQ(reload->GetElapsed(), 0.0f);
  // The flinch is put in as a pre-action, so it becomes the active leaf and the reload waits
  // behind it with its full time ahead.
  ASSERT_EQ(reload->GetPreActions().size(), 1u);
  EXPECT_EQ(reload->GetActiveLeaf().GetTypeCode(), Logic::KS::ActionType::kStagger);
  EXPECT_EQ(reload->GetActiveLeaf().GetPriority(), 2);

  // Actions of these types carry on through a stagger: no flinch is put before them.
  for (int32_t typeCode : {1, 2, 3, 6, 10, 11, 12, 18, 22, 24, 25, 29}) {
    auto kept = Make(typeCode, 2.0f, "kept");
    Run(*kept);
    kept->Stagger(nullptr);
    EXPECT_TRUE(kept->GetPreActions().empty()) << typeCode;
  }
}

}  // namespace
