/*
 * Follows the reload action from its first step to the filled magazine, with the ways it can be
 * interrupted or refused. An armed character starts with an empty magazine and its rounds in the
 * bag. The action is run in small steps, reports its start to the listeners and moves the rounds
 * near the end of its duration. Failures come back as the result, and running dry on the player's
 * side also leaves an event in the queue. The fixture owns the listener and event queue shared by
 * the steps of a test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rules/campaign/character_event_queue.h"
#include "rules/campaign/character_inventory.h"
#include "rules/campaign/item_slot.h"
#include "rules/campaign/world_character.h"
#include "rules/tactical/player_action.h"
#include "rules/tactical/player_command.h"
#include "rules/tactical/player_control_queue.h"
#include "rules/tactical/reload_action.h"
#include "tests/rules/tactical/recording_listener.h"
#include "tests/rules/tactical/tactical_player_fixture.h"
#include "tests/rules/tactical_fixtures/small_catalogue.h"

namespace {

using Logic::KS::CPlayerActionReload;
using Logic::KS::CWorldCharacterInventory;
namespace ActionResult = Logic::KS::ActionResult;

class CReloadListener : public tactical_test::CRecordingListener {
 public:
  // The base listener ignores this callback; recording it lets a test count how often the
  // animation starts.
  void OnReload() override { log.push_back("reload"); }
};

class ReloadAction : public ::testing::Test {
 protected:
  // Sets the weapon but leaves the ammunition slot empty, so a reload has work to do. The shared
  // listener is registered on each call, so arming two characters in one test would log each
  // callback twice.
  tactical_test::CProbePlayer& Armed(int32_t id, int32_t side, int16_t spareRounds) {
    tactical_test::CProbePlayer& player = probes.Add(id, side, CMatVector3(1, 0, 2));
    Logic::KS::CItemSlot rifle;
    rifle.SetFromCatalogue(probes.world.catalogue, tactical_fixtures::kRifle, 1);
    CWorldCharacterInventory& inventory = player.GetWorldCharacter().GetInventory();
    inventory.SetSlot(CWorldCharacterInventory::kSlotWeapon, -1, rifle);
    if (spareRounds > 0) inventory.AddToBag(tactical_fixtures::kAmmo9, spareRounds, 0, 0);
    listeners.push_back(&listener);
    return player;
  }

  // Stops after 2000 steps, 100 s of game time, and then returns the running result, so an action
  // that does not finish fails the expectation instead of hanging the test.
  int32_t RunOut(Logic::KS::CPlayerAction& action) {
    int32_t result = ActionResult::kRunning;
    for (int32_t i = 0; i < 2000 && result == ActionResult::kRunning; ++i)
      result = action.Run(0.05f, &events, listeners);
    return result;
  }

  static int32_t Loaded(tactical_test::CProbePlayer& player) {
    return player.GetWorldCharacter().GetInventory().GetSlot(CWorldCharacterInventory::kSlotAmmunition, 0).amount;
  }

  tactical_test::CProbeWorld probes;
  CReloadListener listener;
  Logic::KS::PlayerListeners listeners;
  Logic::KS::CCharacterEventQueue events;
};

TEST_F(ReloadAction, the_magazine_fills_only_at_the_end_of_the_animation) {
  tactical_test::CProbePlayer& player = Armed(1, 0, 45);
  CPlayerActionReload reload(nullptr, &player);
  EXPECT_EQ(reload.Run(0.05f, &events, listeners), ActionResult::kRunning);
  EXPECT_EQ(Loaded(player), 0);
  EXPECT_EQ(listener.log, (std::vector<std::string>{"reload"}));
  EXPECT_EQ(RunOut(reload), ActionResult::kDone);
  EXPECT_EQ(Loaded(player), 30);
  // The count includes the loaded magazine: 30 moved there and 15 still in the bag make the same
  // 45 as before.
  EXPECT_EQ(player.GetWorldCharacter().GetInventory().CountAmmunition(), 45);
}

// A hit just before the end flinches the reload and starts its animation
// over: the magazine stays as it was until a whole reload has run after the
// flinch, then fills.
TEST_F(ReloadAction, a_hit_mid_reload_restarts_it_and_it_still_fills_the_magazine) {
  tactical_test::CProbePlayer& player = Armed(1, 0, 45);
  const float speed =
      player.GetWorldCharacter().GetDerivedAttribute(Logic::KS::CWorldCharacter::kDerivedSpeedFactor, nullptr);
  constexpr float kStep = 0.05f;
  CPlayerActionReload reload(nullptr, &player);
  // Stops just short of the last 0.2 of the action, while the magazine is still empty. Any later
  // and the rounds could be in before the hit.
  while (reload.GetElapsed() < CPlayerActionReload::kDuration - 0.2f)
    ASSERT_EQ(reload.Run(kStep, &events, listeners), ActionResult::kRunning);
  reload.Stagger(&events);
  int32_t steps = 0;
  // The step that fills the magazine must still report running, so the action finishes a little
  // after the rounds are moved and has to be run out separately.
  for (; steps < 2000 && Loaded(player) == 0; ++steps)
    ASSERT_EQ(reload.Run(kStep, &events, listeners), ActionResult::kRunning);
  EXPECT_EQ(Loaded(player), 30);
  EXPECT_EQ(RunOut(reload), ActionResult::kDone);
  EXPECT_EQ(listener.log, (std::vector<std::string>{"reload", "stagger", "reload"}));
  // The flinch's half second and the whole reload, in the character's action
  // time, give or take the steps where one ends and the next begins.
  const float taken = static_cast<float>(steps) * kStep * speed;
  const float expected = Logic::KS::CPlayerActionStagger::kDuration + CPlayerActionReload::kDuration;
  EXPECT_GT(taken, expected - 0.01f);
  EXPECT_LT(taken, expected + 3.0f * kStep * speed + 0.01f);
}

TEST_F(ReloadAction, the_players_side_without_rounds_fails_and_says_so) {
  tactical_test::CProbePlayer& player = Armed(1, 0, 0);
  CPlayerActionReload reload(nullptr, &player);
  // Refused on the first step, before an animation would be worth playing.
  EXPECT_EQ(reload.Run(0.05f, &events, listeners), ActionResult::kFailed);
  ASSERT_EQ(events.GetEvents().size(), 1u);
  EXPECT_EQ(events.GetEvents()[0]->kind, 6);
  // The event carries the place of the character, which Armed puts at z = 2.
  EXPECT_FLOAT_EQ(events.GetEvents()[0]->position.z, 2.0f);
  EXPECT_FLOAT_EQ(events.GetEvents()[0]->delay, 0.2f);
}

TEST_F(ReloadAction, computer_sides_are_given_a_magazine_when_dry) {
  tactical_test::CProbePlayer& player = Armed(1, 2, 0);
  CPlayerActionReload reload(nullptr, &player);
  EXPECT_EQ(RunOut(reload), ActionResult::kDone);
  // Same empty bag as in the test before, but side 2: the rounds appear from nowhere and no event
  // is raised.
  EXPECT_EQ(Loaded(player), 30);
  EXPECT_TRUE(events.GetEvents().empty());
}

TEST_F(ReloadAction, no_weapon_or_a_weapon_gone_before_the_end_fails) {
  tactical_test::CProbePlayer& bare = probes.Add(1, 0, CMatVector3(0, 0, 0));
  CPlayerActionReload nothing(nullptr, &bare);
  EXPECT_EQ(nothing.Run(0.05f, &events, listeners), ActionResult::kFailed);

  tactical_test::CProbePlayer& player = Armed(2, 0, 30);
  CPlayerActionReload reload(nullptr, &player);
  EXPECT_EQ(reload.Run(0.05f, &events, listeners), ActionResult::kRunning);
  // Taken away after a successful start, so the weapon has to be looked up again later and not
  // just on the first step.
  player.GetWorldCharacter().GetInventory().SetSlot(CWorldCharacterInventory::kSlotWeapon, -1, Logic::KS::CItemSlot());
  EXPECT_EQ(RunOut(reload), ActionResult::kFailed);
}

TEST_F(ReloadAction, the_dispatcher_makes_a_reload) {
  tactical_test::CProbePlayer& player = Armed(1, 0, 30);
  Logic::KS::CPlayerControlQueue queue(&player, probes.world.combat.get(), false);
  queue.Dispatch(Logic::KS::CPlayerCommand::MakeReload());
  // The cast gives null both for another kind of action and for no action at all, so one check
  // covers both.
  EXPECT_NE(dynamic_cast<CPlayerActionReload*>(player.action.get()), nullptr);
}

}  // namespace
