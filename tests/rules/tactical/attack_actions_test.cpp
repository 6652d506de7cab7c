/*
 * Fires, jams, reloads and aims with two characters 30 apart, and checks shot timing, who is told
 * what, and that a seeded burst can be replayed. An attack first works off its pre-actions, such
 * as reloading and aiming, and then fires from a timer that may let several shots into one frame.
 * Two logs have to be kept apart: the shooter's listener is passed to each run, while a victim's
 * is attached to the victim. Aiming is also tested by itself, mostly through direct updates that
 * skip the turn towards the target.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "code_shared/base/random_source.h"
#include "rules/campaign/character_event_queue.h"
#include "rules/campaign/character_inventory.h"
#include "rules/campaign/character_statistics.h"
#include "rules/campaign/world_character.h"
#include "rules/tactical/attack_actions.h"
#include "rules/tactical/melee_actions.h"
#include "rules/tactical/knowledge.h"
#include "rules/tactical/fire_mode_action.h"
#include "tests/rules/tactical/recording_listener.h"
#include "tests/rules/tactical/shot_fixture.h"
#include "tests/rules/tactical/tactical_player_fixture.h"

namespace {

namespace ActionResult = Logic::KS::ActionResult;
namespace ActionType = Logic::KS::ActionType;
using Logic::KS::CPlayerActionAim;
using Logic::KS::CPlayerActionAttack;
using Logic::KS::CTacticalCharacter;
using Logic::KS::CWorldCharacterInventory;
using tactical_test::CShotWorld;
using tactical_test::EventKinds;
using tactical_test::kSteadyRifle;

class CFireListener : public tactical_test::CRecordingListener {
 public:
  // The number is what the attack reports, which can differ from the mode set: a burst cut down to
  // one round says 0.
  void OnFire(int32_t mode) override { log.push_back("fire " + std::to_string(mode)); }
  void OnWeaponJam() override { log.push_back("jam"); }
};

// Stands for the guard a character may be running while it aims.
class CWatch : public Logic::KS::CPlayerAction {
 public:
  // The watched time is given to the base as the action's time and then run out at once, so the
  // guard counts as having watched that long without a frame being played.
  CWatch(Logic::KS::CPlayer* player, float watched) : CPlayerAction(nullptr, player, ActionType::kGuard, watched) {
    RunOutTime();
  }
  // Never ends by itself, so it stays the current action until a test replaces it.
  int32_t Update(float, Logic::KS::CCharacterEventQueue*, const Logic::KS::PlayerListeners&) override {
    return ActionResult::kRunning;
  }
};

class AttackActions : public ::testing::Test {
 protected:
  // The victim stands straight along x from the shooter, so a heading of 0 faces it.
  AttackActions() : shooter(shots.Add(1, 0, CMatVector3())), victim(shots.Add(2, 2, CMatVector3(30.0f, 0.0f, 0.0f))) {
    shots.Arm(shooter, kSteadyRifle, tactical_fixtures::kAmmo9, 30);
    listeners.push_back(&shooterListener);
  }

  // Runs the attack's pre-actions out in small frames.
  void RunPreActions(Logic::KS::CPlayerAction& action) {
    // The list is filled by the first run, so that run has to come before the loop, which would
    // otherwise find it empty and stop. The helper returns void because the ASSERT macros return
    // from the function they stand in.
    ASSERT_EQ(action.Run(0.01f, &events, listeners), ActionResult::kRunning);
    for (int32_t i = 0; i < 2000 && !action.GetPreActions().empty(); ++i) {
      ASSERT_EQ(action.Run(0.01f, &events, listeners), ActionResult::kRunning);
    }
    ASSERT_TRUE(action.GetPreActions().empty());
  }

  // Comes first because both characters are references into it.
  CShotWorld shots;
  CTacticalCharacter& shooter;
  CTacticalCharacter& victim;
  CFireListener shooterListener;
  Logic::KS::PlayerListeners listeners;
  Logic::KS::CCharacterEventQueue events;
};

TEST_F(AttackActions, an_automatic_run_fires_three_shots_in_a_quarter_second_and_tells_the_victim_once) {
  shots.AddBodyWall(2, 1, 28.0f);
  shooter.GetWorldCharacter().SetFireMode(2);
  tactical_test::CRecordingListener victimListener;
  victim.AddListener(&victimListener);
  // Drops whatever was logged on joining, so that front() is the first thing the attack tells.
  victimListener.log.clear();
  CPlayerActionAttack attack(shots.world.combat.get(), &shooter, CMatVector3(30.0f, 12.0f, 0.0f), false);
  ASSERT_EQ(attack.GetShotCount(), 5u);
  RunPreActions(attack);

  // The timer goes from 0 to -0.25, and a shot adds 0.1: shots fall at -0.25, -0.15 and -0.05,
  // which leaves 0.05 and two of the five shots.
  EXPECT_EQ(attack.Run(0.25f, &events, listeners), ActionResult::kRunning);
  EXPECT_EQ(attack.GetShotsLeft(), 2u);
  EXPECT_NEAR(attack.GetShotTimer(), 0.05f, 1e-5f);
  // The whole run says fire once, not once a shot. The same log is expected again at the end.
  EXPECT_EQ(shooterListener.log, (std::vector<std::string>{"idle", "fire 2"}));
  // Still standing: nothing told before the last shot.
  for (const std::string& entry : victimListener.log) EXPECT_EQ(entry.rfind("damaged", 0), std::string::npos);

  // From 0.05 the timer drops to -0.20, time enough for the last two shots.
  EXPECT_EQ(attack.Run(0.25f, &events, listeners), ActionResult::kRunning);
  EXPECT_EQ(attack.GetShotsLeft(), 0u);
  int32_t told = 0;
  for (const std::string& entry : victimListener.log) told += entry.rfind("damaged", 0) == 0 ? 1 : 0;
  EXPECT_EQ(told, 1);
  // The damage of all five shots is told as one sum, cut to a whole number: a loss of 37.6 reads
  // "damaged 37". The space after the number keeps 3 from matching 37.
  const auto lost = static_cast<int32_t>(100.0f - victim.GetWorldCharacter().GetHealth());
  EXPECT_EQ(victimListener.log.front().rfind("damaged " + std::to_string(lost) + " ", 0), 0u)
      << victimListener.log.front();
  // Counter 7 goes up by one for each shot fired.
  EXPECT_EQ(shooter.GetWorldCharacter().GetStatistics().GetCounter(7), 5);
  // Done in the frame after the last shot.
  EXPECT_EQ(attack.Run(0.25f, &events, listeners), ActionResult::kRunning);
  // Run reports the end one call after the update that reached it.
  EXPECT_EQ(attack.Run(0.25f, &events, listeners), ActionResult::kDone);
  EXPECT_EQ(shooterListener.log, (std::vector<std::string>{"idle", "fire 2"}));
}

// Each frame in which an attack on a character shoots is told to the event
// tracker, and the one it strikes learns who shot (a sighting that belongs
// to nobody).
TEST_F(AttackActions, shots_at_a_character_are_noted_and_the_struck_one_knows_the_shooter) {
  shots.AddBodyWall(2, 1, 28.0f);
  shooter.GetWorldCharacter().SetFireMode(2);
  Logic::KS::CPlayerActionAttackPlayer attack(shots.world.combat.get(), &shooter, 2, 1);
  RunPreActions(attack);
  // Keeps entries from the pre-actions out of the count below.
  shots.world.log.clear();
  int32_t shootingFrames = 0;
  for (int32_t i = 0; i < 10 && attack.GetShotsLeft() > 0; ++i) {
    const uint32_t before = attack.GetShotsLeft();
    attack.Run(0.25f, &events, listeners);
    // A frame counts when the shots left have dropped: 5 to 2, then 2 to 0, so five shots make two
    // notes and not five.
    if (attack.GetShotsLeft() != before) ++shootingFrames;
  }
  EXPECT_EQ(shootingFrames, 2);
  EXPECT_EQ(std::count(shots.world.log.begin(), shots.world.log.end(), std::string("attack 1 on 2")), shootingFrames);
  const Logic::KS::CKnowledgePlayer* shooterKnown = victim.GetPerceptionKnowledge()->FindPlayer(1);
  ASSERT_NE(shooterKnown, nullptr);
  EXPECT_EQ(shooterKnown->observerId, -1);
  EXPECT_EQ(shooterKnown->visibility, 100.0f);
}

TEST_F(AttackActions, a_single_shot_says_fire_0_and_a_victim_brought_down_is_told_at_once) {
  shots.AddBodyWall(2, 1, 28.0f);
  // Little enough health that the one hit brings the victim down.
  victim.GetWorldCharacter().SetHealth(2.0f);
  tactical_test::CRecordingListener victimListener;
  victim.AddListener(&victimListener);
  victimListener.log.clear();
  shooter.GetWorldCharacter().SetFireMode(1);
  // Mode 1 would fire a burst, but a single round cuts it to one shot, which is then announced as
  // mode 0.
  shots.Arm(shooter, kSteadyRifle, tactical_fixtures::kAmmo9, 1);
  CPlayerActionAttack attack(shots.world.combat.get(), &shooter, CMatVector3(30.0f, 12.0f, 0.0f), false);
  ASSERT_EQ(attack.GetShotCount(), 1u);
  RunPreActions(attack);
  // The timer starts at 0, so the first shot falls even in a short frame.
  attack.Run(0.05f, &events, listeners);
  EXPECT_EQ(shooterListener.log, (std::vector<std::string>{"idle", "fire 0"}));
  ASSERT_FALSE(victimListener.log.empty());
  EXPECT_EQ(victimListener.log.front().rfind("damaged", 0), 0u);
}

TEST_F(AttackActions, an_empty_magazine_reloads_first_and_the_aim_comes_before_the_shots) {
  shots.Arm(shooter, kSteadyRifle, tactical_fixtures::kAmmo9, 0);
  CPlayerActionAttack attack(shots.world.combat.get(), &shooter, CMatVector3(30.0f, 12.0f, 0.0f), false);
  // Counted from the rounds in the magazine when the attack is made, hence none yet.
  EXPECT_EQ(attack.GetShotCount(), 0u);
  ASSERT_EQ(attack.Run(0.01f, &events, listeners), ActionResult::kRunning);
  ASSERT_EQ(attack.GetPreActions().size(), 2u);
  // The order matters: the aim has to be the last thing before the shots.
  EXPECT_EQ(attack.GetPreActions()[0]->GetTypeCode(), ActionType::kReload);
  EXPECT_EQ(attack.GetPreActions()[1]->GetTypeCode(), ActionType::kAim);
}

TEST_F(AttackActions, a_jam_clears_then_aims_again_and_a_ruined_weapon_then_fails) {
  Logic::KS::CWorldCharacterInventory& inventory = shooter.GetWorldCharacter().GetInventory();
  Logic::KS::CItemSlot weapon = inventory.GetSlot(CWorldCharacterInventory::kSlotWeapon, 0);
  weapon.condition = 0;  // always jams
  // The slot was copied out, so the changed condition counts only once it is put back.
  inventory.SetSlot(CWorldCharacterInventory::kSlotWeapon, -1, weapon);
  CPlayerActionAttack attack(shots.world.combat.get(), &shooter, CMatVector3(30.0f, 12.0f, 0.0f), false);
  RunPreActions(attack);
  // The first frame after the aim tries a shot and jams. The attack goes back to waiting for its
  // start, which is why it aims once more when the jam is cleared.
  ASSERT_EQ(attack.Run(0.01f, &events, listeners), ActionResult::kRunning);
  ASSERT_EQ(attack.GetPreActions().size(), 1u);
  EXPECT_EQ(attack.GetPreActions()[0]->GetTypeCode(), ActionType::kJamming);
  EXPECT_TRUE(attack.IsPendingStart());

  int32_t result = ActionResult::kRunning;
  for (int32_t i = 0; i < 2000 && result == ActionResult::kRunning; ++i) result = attack.Run(0.01f, &events, listeners);
  EXPECT_EQ(result, ActionResult::kFailed);
  // The jam's own event outranks the worn weapon's.
  EXPECT_EQ(EventKinds(events), std::vector<int32_t>{40});
  // A jammed shot is not counted as fired.
  EXPECT_EQ(shooter.GetWorldCharacter().GetStatistics().GetCounter(7), 0);
  // Each idle comes from an aim: one before the jam and one after it.
  EXPECT_EQ(shooterListener.log, (std::vector<std::string>{"idle", "jam", "idle"}));
}

// A burst of three from a fixed seed, at a body made of its four zones.
struct CBurstOutcome {
  float health;
  // Counters 6 to 13 in order, so index 1 is counter 7, the shots fired, and index 5 is counter
  // 11.
  std::vector<int32_t> counters;
  std::vector<std::string> effects;
  CMatVector3 push;
  // Compares every field exactly, floats included, so a replay must agree to the last bit.
  bool operator==(const CBurstOutcome&) const = default;
};

// Builds a world of its own on each call and fixes both sources of chance, the shared generator
// and the shots' own seed. With one of them left loose, two calls could differ.
CBurstOutcome SeededBurst(uint32_t shotSeed) {
  BaseSrand(11);
  CShotWorld shots(shotSeed);
  CTacticalCharacter& gunner = shots.Add(1, 0, CMatVector3());
  CTacticalCharacter& target = shots.Add(2, 2, CMatVector3(30.0f, 0.0f, 0.0f));
  shots.Arm(gunner, kSteadyRifle, tactical_fixtures::kShells, 3);
  gunner.GetWorldCharacter().SetFireMode(1);
  target.GetWorldCharacter().SetHealth(60.0f);
  const Logic::KS::CPlayerPose body = target.MakePose();
  // One sphere for each hit zone of the target's pose. The owner word holds the character's id in
  // the low bits and the zone in the top byte, so zone 3 of character 2 is 0x03000002.
  for (uint32_t zone = 0; zone < 4; ++zone) {
    shots.rays
        .AddSphere(body.GetHitZonePoint(static_cast<int32_t>(zone)), 1.2f,
                   tactical_fixtures::CRayWorld::kGroupCharacter)
        .ownerWord = 2u | (zone << 24);
  }
  CPlayerActionAttack attack(shots.world.combat.get(), &gunner, body.GetHitZonePoint(1), false);
  Logic::KS::CCharacterEventQueue events;
  int32_t result = ActionResult::kRunning;
  // At most 100 s of game time; a burst that never ends fails the check below.
  for (int32_t i = 0; i < 2000 && result == ActionResult::kRunning; ++i) result = attack.Run(0.05f, &events, {});
  EXPECT_EQ(result, ActionResult::kDone);
  CBurstOutcome outcome{target.GetWorldCharacter().GetHealth(), {}, shots.effects.log, target.GetStrongestImpact()};
  for (int32_t counter = 6; counter <= 13; ++counter)
    outcome.counters.push_back(gunner.GetWorldCharacter().GetStatistics().GetCounter(counter));
  // Leaves the shared generator at a fixed seed, whatever the burst has drawn from it.
  BaseSrand(1);
  return outcome;
}

TEST(AttackReplay, a_seeded_burst_resolves_into_the_same_hits_criticals_and_kills_twice) {
  // The checks on the first outcome make sure that something was hit and brought down; two bursts
  // that both missed would be equal as well.
  const CBurstOutcome first = SeededBurst(21);
  EXPECT_EQ(first.counters[1], 3);  // three shots of 8 pellets each
  EXPECT_GT(first.counters[2], 0);  // and some of them hit
  EXPECT_GT(first.counters[5], 0);  // and brought the target down
  EXPECT_LE(first.health, 0.0f);
  EXPECT_EQ(SeededBurst(21), first);
}

// The same fixture under a second name, so that the aim tests form their own group.
class AimAction : public AttackActions {};

TEST_F(AimAction, the_aim_time_halves_only_once_a_guard_has_watched_for_more_than_2_s) {
  CPlayerActionAim aim(shots.world.combat.get(), &shooter, 2, 1);
  // Measured with no guard running, as the yardstick for both cases below.
  const float base = aim.GetAimTime();
  EXPECT_GT(base, 0.0f);
  // Exactly 2 s is not yet enough.
  shooter.SetAction(std::make_unique<CWatch>(&shooter, 2.0f));
  EXPECT_FLOAT_EQ(aim.GetAimTime(), base);
  shooter.SetAction(std::make_unique<CWatch>(&shooter, 2.01f));
  EXPECT_FLOAT_EQ(aim.GetAimTime(), base * 0.5f);
  shooter.SetAction(nullptr);
}

TEST_F(AimAction, a_heading_off_by_more_than_2_degrees_fails_with_event_15) {
  struct Case {
    float heading;
    CMatVector3 point;
    int32_t result;
  };
  // The tolerance itself still passes, while 0.0524 is about 3 degrees. In the fourth case the
  // plain difference is a full turn, so it has to be wrapped to 0 before it is compared.
  const Case cases[] = {
      {0.0f, {30.0f, 12.0f, 0.0f}, ActionResult::kRunning},
      {CPlayerActionAim::kHeadingTolerance, {30.0f, 12.0f, 0.0f}, ActionResult::kRunning},
      {0.0524f, {30.0f, 12.0f, 0.0f}, ActionResult::kFailed},
      {-3.14159265f, {-30.0f, 12.0f, 0.0f}, ActionResult::kRunning},  // -pi against pi
      {0.0f, {0.0f, 50.0f, 0.0f}, ActionResult::kFailed},             // straight above
  };
  for (const Case& entry : cases) {
    SCOPED_TRACE(entry.heading);
    Logic::KS::CCharacterEventQueue queue;
    shooter.SetHeading(entry.heading);
    CPlayerActionAim aim(shots.world.combat.get(), &shooter, entry.point);
    // Updated directly, because a run would first turn the shooter and so remove the error under
    // test.
    EXPECT_EQ(aim.Update(0.01f, &queue, {}), entry.result);
    // A point straight above has no heading to drift from; that aim fails too, but without an
    // event.
    const bool drifted = entry.result == ActionResult::kFailed && entry.point.x != 0.0f;
    EXPECT_EQ(EventKinds(queue), drifted ? std::vector<int32_t>{15} : std::vector<int32_t>{});
  }
}

TEST_F(AimAction, a_hidden_target_restarts_the_aim_and_fails_after_two_seconds_of_grace) {
  CPlayerActionAim aim(shots.world.combat.get(), &shooter, 2, 1);
  ASSERT_EQ(aim.Start(&events), ActionResult::kRunning);
  const float full = aim.GetAimTime();
  EXPECT_EQ(aim.Update(0.1f, &events, listeners), ActionResult::kRunning);
  EXPECT_NEAR(aim.GetRemainingAimTime(), full - 0.1f, 1e-5f);

  // The wall stands halfway between the two. While it hides the target the aim time goes back to
  // full and the grace runs instead: 2.0 less 0.5 leaves 1.5.
  shots.rays.AddWall(15.0f, -20.0f, 15.0f, 20.0f, 40.0f);
  EXPECT_EQ(aim.Update(0.5f, &events, listeners), ActionResult::kRunning);
  EXPECT_FLOAT_EQ(aim.GetRemainingAimTime(), full);
  EXPECT_FLOAT_EQ(aim.GetGraceTimer(), 1.5f);
  EXPECT_EQ(aim.Update(1.0f, &events, listeners), ActionResult::kRunning);
  // In sight again: the grace is whole again and the aim time runs.
  shots.rays.GetShapes().pop_back();
  EXPECT_EQ(aim.Update(0.1f, &events, listeners), ActionResult::kRunning);
  EXPECT_FLOAT_EQ(aim.GetGraceTimer(), 2.0f);

  shots.rays.AddWall(15.0f, -20.0f, 15.0f, 20.0f, 40.0f);
  // The grace falls to 1.5, 1.0 and 0.5. Had it not been refilled, the 0.5 left from the first
  // wall would have run out in the first of these frames.
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(aim.Update(0.5f, &events, listeners), ActionResult::kRunning);
  EXPECT_TRUE(events.GetEvents().empty());
  // The fourth half second brings the grace to 0, and only now is the event sent.
  EXPECT_EQ(aim.Update(0.5f, &events, listeners), ActionResult::kFailed);
  EXPECT_EQ(EventKinds(events), std::vector<int32_t>{15});
  EXPECT_EQ(shooterListener.log, std::vector<std::string>{"idle"});
}

TEST_F(AimAction, a_visible_target_is_aimed_at_until_the_time_runs_out) {
  CPlayerActionAim aim(shots.world.combat.get(), &shooter, 2, 1);
  int32_t result = ActionResult::kRunning;
  // Counts the finishing run too: an aim time of 0.5 s gives 50 frames and 2 more, with some room
  // for rounding.
  int32_t frames = 0;
  for (; frames < 1000 && result == ActionResult::kRunning; ++frames) result = aim.Run(0.01f, &events, listeners);
  EXPECT_EQ(result, ActionResult::kDone);
  // The turn, then one frame per 0.01 s of aim time, then the finish.
  EXPECT_NEAR(static_cast<float>(frames), std::ceil(aim.GetAimTime() / 0.01f) + 2.0f, 1.5f);
}

TEST(SetFireMode, the_mode_is_set_in_the_frame_it_starts) {
  tactical_test::CProbeWorld probes;
  tactical_test::CProbePlayer& player = probes.Add(1, 0, CMatVector3());
  Logic::KS::CPlayerActionSetFireMode mode(nullptr, &player, 2);
  EXPECT_EQ(mode.GetTypeCode(), ActionType::kSetFireMode);
  // The mode is already set when this call returns, though it still says kRunning; IsFinished
  // shows the end first, and the next run reports it.
  EXPECT_EQ(mode.Run(0.01f, nullptr, {}), ActionResult::kRunning);
  EXPECT_EQ(player.GetWorldCharacter().GetFireMode(), 2);
  EXPECT_TRUE(mode.IsFinished());
  EXPECT_EQ(mode.Run(0.01f, nullptr, {}), ActionResult::kDone);
}

}  // namespace
