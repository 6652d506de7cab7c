/*
 * Follows a grenade throw from wind-up through release to the end of the action. Most tests place
 * a thrower at a fixed spot and either give it the action and step the whole world, or run the
 * action by hand to look at its timers. Between them they cover the release time, what leaves the
 * hand, failures that keep the grenade, and a hit before or after the release. The last test goes
 * through the command queue, which starts the real throw once the combat has been given its
 * ordnance services.
 */
#include <gtest/gtest.h>

#include <memory>
#include <numbers>
#include <string>

#include "rules/campaign/character_inventory.h"
#include "rules/campaign/item_slot.h"
#include "rules/campaign/world_character.h"
#include "rules/tactical/combat_item_grenade.h"
#include "rules/tactical/combat_services.h"
#include "rules/tactical/player_command.h"
#include "rules/tactical/player_control_queue.h"
#include "rules/tactical/throw_grenade_action.h"
#include "tests/rules/tactical/ordnance_fixture.h"

namespace {

using Logic::KS::CCombatItemGrenade;
using Logic::KS::CPlayerActionThrowGrenade;
using Logic::KS::CTacticalCharacter;
using Logic::KS::CWorldCharacterInventory;

constexpr float kDt = 1.0f / 60.0f;
// The 45-degree throw angle used by all the tests; at this angle the launch has equal forward and
// upward parts.
const float kQuarter = std::numbers::pi_v<float> / 4.0f;

class ThrowGrenade : public tactical_test::OrdnanceTest {
 protected:
  // A thrower on its feet at (50, 0, 50), facing +x, with grenades in hand.
  CTacticalCharacter& Thrower(int16_t grenades) {
    // With no grenades the item id is -1, which leaves the hand empty.
    return AddStanding(1, 0, kAt, grenades > 0 ? tactical_test::kFrag : -1, grenades);
  }

  // Frames until the thrower's action ends, or until a grenade flies.
  int32_t RunUntil(CTacticalCharacter& thrower, bool untilThrown) {
    // Checks after each step, so the result is the number of steps taken, from 1 to 599. At 60
    // frames a second that is about 10 s; -1 means the awaited event never came, which is why
    // callers test for a result above 0.
    for (int32_t frame = 1; frame < 600; ++frame) {
      Step(kDt);
      if (untilThrown ? !ItemsOf<CCombatItemGrenade>().empty() : !thrower.HasAction()) return frame;
    }
    return -1;
  }

  const CMatVector3 kAt{50.0f, 0.0f, 50.0f};
};

TEST_F(ThrowGrenade, a_far_throw_starts_at_a_hundred_units) {
  auto& thrower = Thrower(1);
  // The limit itself belongs to the far throw: 100.0 is far, 99.9 is not. In both cases the
  // duration is longer than the release countdown, 1.83 against 1.4 and 1.23 against 1.2.
  const struct {
    float distance;
    bool far;
    float duration;
  } cases[] = {{100.0f, true, 1.83f}, {99.9f, false, 1.23f}};
  for (const auto& c : cases) {
    CPlayerActionThrowGrenade action(services, &thrower, kAt, kAt + CMatVector3(c.distance, 0.0f, 0.0f), kQuarter);
    EXPECT_EQ(action.IsFarThrow(), c.far);
    EXPECT_FLOAT_EQ(action.GetDuration(), c.duration);
    EXPECT_FLOAT_EQ(action.GetReleaseCountdown(), c.far ? 1.4f : 1.2f);  // standing
  }
}

TEST_F(ThrowGrenade, releases_the_last_grenade_of_the_hand_along_the_arc_after_its_wind_up) {
  auto& thrower = Thrower(1);
  const CMatVector3 target = kAt + CMatVector3(60.0f, 0.0f, 0.0f);
  thrower.SetAction(std::make_unique<CPlayerActionThrowGrenade>(services, &thrower, kAt, target, kQuarter));
  const int32_t released = RunUntil(thrower, true);
  // 1.2 s of frame time once the walk and the turn (already done) are over.
  EXPECT_GT(static_cast<float>(released) * kDt, 1.2f);
  EXPECT_LE(static_cast<float>(released) * kDt, 1.2f + 5.0f * kDt);
  const auto grenades = ItemsOf<CCombatItemGrenade>();
  ASSERT_EQ(grenades.size(), 1u);
  EXPECT_EQ(grenades.front()->GetGrenadeKind(), CCombatItemGrenade::kGrenadeFragmentation);
  EXPECT_EQ(grenades.front()->GetOwnerId(), 1);
  EXPECT_EQ(grenades.front()->GetSide(), 0);
  EXPECT_EQ(grenades.front()->GetParam(), tactical_test::kFrag);
  // The only grenade was used, so the slot itself becomes empty rather than staying with no uses
  // left.
  EXPECT_FALSE(thrower.GetWorldCharacter().GetInventory().GetSlot(CWorldCharacterInventory::kSlotHand, 0).IsOccupied());
  EXPECT_EQ(thrower.GetWorldCharacter().GetStatistics().GetCounter(1), 1);
  EXPECT_EQ(thrower.GetWorldCharacter().GetStatistics().GetCounter(3), 1);
  Step(kDt);  // the body takes the launch: 600 × the arc's velocity
  ASSERT_FALSE(physics.bodies.empty());
  const CMatVector3 force = physics.bodies.back()->force;
  EXPECT_GT(force.x, 0.0f);
  EXPECT_NEAR(force.x, force.y, 1e-2f * force.x);  // the 45-degree arc
  // The release does not end the action; it still has to run out within the frame limit.
  EXPECT_GT(RunUntil(thrower, false), 0);
}

TEST_F(ThrowGrenade, fails_and_keeps_the_grenade_without_one_in_hand_or_without_a_real_arc) {
  auto& empty = Thrower(0);
  CPlayerActionThrowGrenade nothing(services, &empty, kAt, kAt + CMatVector3(60.0f, 0.0f, 0.0f), kQuarter);
  Logic::KS::PlayerListeners listeners;
  // Run by hand, without the world stepping it, so that the failure result itself can be read.
  EXPECT_EQ(nothing.Run(kDt, nullptr, listeners), Logic::KS::ActionResult::kFailed);
  // Thrower creates id 1 again below, so the first one has to leave the combat beforehand.
  world.combat->RemovePlayer(1);

  // A target high above the 45-degree line: no speed reaches it.
  auto& thrower = Thrower(2);
  // At 20 units across, the 45-degree line has climbed only 20 units, and gravity pulls the arc
  // below it, so a point 300 up is out of reach at any speed.
  thrower.SetAction(std::make_unique<CPlayerActionThrowGrenade>(services, &thrower, kAt,
                                                                kAt + CMatVector3(20.0f, 300.0f, 0.0f), kQuarter));
  EXPECT_GT(RunUntil(thrower, false), 0);
  EXPECT_TRUE(ItemsOf<CCombatItemGrenade>().empty());
  // The hand still holds both grenades: a throw that fails does not use one up.
  EXPECT_EQ(thrower.GetWorldCharacter().GetInventory().GetSlot(CWorldCharacterInventory::kSlotHand, 0).usesLeft, 2);
}

TEST_F(ThrowGrenade, a_hit_before_the_release_winds_up_again_and_one_after_it_ends_the_throw) {
  auto& thrower = Thrower(2);
  CPlayerActionThrowGrenade action(services, &thrower, kAt, kAt + CMatVector3(60.0f, 0.0f, 0.0f), kQuarter);
  Logic::KS::PlayerListeners listeners;
  // 30 frames are 0.5 s, which takes the countdown from 1.2 to about 0.7, well short of the
  // release.
  for (int32_t i = 0; i < 30; ++i) action.Run(kDt, nullptr, listeners);
  EXPECT_LT(action.GetReleaseCountdown(), 1.0f);
  // Reset plays the part of the hit. Before the release it restores the full countdown and the
  // throw goes on.
  action.Reset(nullptr);
  EXPECT_FLOAT_EQ(action.GetReleaseCountdown(), 1.2f);
  EXPECT_FALSE(action.IsThrown());
  // 80 frames are about 1.33 s, enough for a whole new wind-up of 1.2 s, and the loop stops at the
  // release.
  for (int32_t i = 0; i < 80 && !action.IsThrown(); ++i) action.Run(kDt, nullptr, listeners);
  ASSERT_TRUE(action.IsThrown());
  // After the release the same call jumps the elapsed time to the full duration, so the action
  // counts as finished and no second grenade is wound up.
  action.Reset(nullptr);
  EXPECT_EQ(action.GetElapsed(), action.GetDuration());
}

TEST_F(ThrowGrenade, the_throw_command_starts_the_throw_when_the_combat_has_its_ordnance) {
  auto& thrower = Thrower(1);
  Logic::KS::CPlayerControlQueue queue(&thrower, world.combat.get(), false);
  queue.QueueThrowGrenade(kAt, kAt + CMatVector3(60.0f, 0.0f, 0.0f), kQuarter);
  queue.Update(kDt, *world.combat);
  EXPECT_EQ(dynamic_cast<CPlayerActionThrowGrenade*>(thrower.GetCurrentAction()), nullptr);  // a stand-in

  Logic::KS::CCombatServices installed;
  installed.ordnance = &services;
  Logic::KS::SetCombatServices(*world.combat, &installed);
  queue.QueueThrowGrenade(kAt, kAt + CMatVector3(60.0f, 0.0f, 0.0f), kQuarter);
  // Clears whatever the first command left behind, so the action found below comes from the second
  // update.
  thrower.SetAction(nullptr);
  queue.Update(kDt, *world.combat);
  EXPECT_NE(dynamic_cast<CPlayerActionThrowGrenade*>(thrower.GetCurrentAction()), nullptr);
  // The combat was given a pointer to the local installed, so it has to let go of it before that
  // object leaves scope.
  Logic::KS::SetCombatServices(*world.combat, nullptr);
}

}  // namespace
