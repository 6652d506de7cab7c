/*
 * Changes a character's armament frame by frame, with no combat world or event queue behind it,
 * and checks when the weapon is hidden, when the new one is in hand and when the action ends. The
 * old weapon is hidden in the first frame, the switch follows after half a second, and the rest of
 * the time runs scaled by the character's speed. What happens on a reset depends on which side of
 * the switch it falls. Listener calls go into one log, so their order is checked too.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rules/campaign/character_inventory.h"
#include "rules/campaign/item_slot.h"
#include "rules/campaign/world_character.h"
#include "rules/tactical/armament_action.h"
#include "tests/rules/tactical/recording_listener.h"
#include "tests/rules/tactical/tactical_player_fixture.h"
#include "tests/rules/tactical_fixtures/small_catalogue.h"

namespace {

using Logic::KS::CPlayerActionChangeArmament;
namespace ActionResult = Logic::KS::ActionResult;

class CArmamentListener : public tactical_test::CRecordingListener {
 public:
  // Shares the log with the base class's entries, so a test can see that hiding comes before the
  // switch.
  void OnHideWeapon() override { log.push_back("hide"); }
};

class ChangeArmament : public ::testing::Test {
 protected:
  ChangeArmament() : player(probes.Add(1, 0, CMatVector3(0, 0, 0))) {
    listeners.push_back(&listener);
    Logic::KS::CItemSlot rifle;
    rifle.SetFromCatalogue(probes.world.catalogue, tactical_fixtures::kRifle, 1);
    player.GetWorldCharacter().GetInventory().SetSlot(Logic::KS::CWorldCharacterInventory::kSlotWeapon, -1, rifle);
    const float speed =
        player.GetWorldCharacter().GetDerivedAttribute(Logic::KS::CWorldCharacter::kDerivedSpeedFactor, nullptr);
    // Dividing by the factor cancels it: at 1.25 a frame lasts 0.08 s, which counts as 0.1 s
    // again.
    scaledDt = 0.1f / speed;  // 0.1 s of scaled time a frame
  }

  // Has to stay above player, which refers into it: members are initialised in the order they are
  // declared.
  tactical_test::CProbeWorld probes;
  tactical_test::CProbePlayer& player;
  CArmamentListener listener;
  Logic::KS::PlayerListeners listeners;
  float scaledDt = 0.1f;
};

TEST_F(ChangeArmament, putting_away_with_free_hands_ends_at_once_silently) {
  player.armament = 4;
  // Asks for the armament already held, so there is nothing to hide and no time to wait.
  CPlayerActionChangeArmament action(nullptr, &player, 4);
  EXPECT_EQ(action.Run(0.1f, nullptr, listeners), ActionResult::kDone);
  EXPECT_TRUE(listener.log.empty());
}

TEST_F(ChangeArmament, hides_switches_after_half_a_second_and_ends_after_the_scaled_second) {
  player.armament = 4;
  player.GetWorldCharacter().SetFireMode(2);
  CPlayerActionChangeArmament action(nullptr, &player, 1);
  EXPECT_EQ(action.Run(0.3f, nullptr, listeners), ActionResult::kRunning);
  EXPECT_EQ(listener.log, (std::vector<std::string>{"hide"}));
  EXPECT_EQ(player.armament, 4);
  // The fire mode stays until the switch and goes back to 0 together with it.
  EXPECT_EQ(player.GetWorldCharacter().GetFireMode(), 2);
  EXPECT_EQ(action.Run(0.3f, nullptr, listeners), ActionResult::kRunning);
  EXPECT_EQ(player.armament, 1);
  EXPECT_EQ(player.GetWorldCharacter().GetFireMode(), 0);
  EXPECT_EQ(listener.log, (std::vector<std::string>{"hide", "armament 1 1 -1"}));
  int32_t result = ActionResult::kRunning;
  for (int32_t i = 0; i < 100 && result == ActionResult::kRunning; ++i)
    result = action.Run(scaledDt, nullptr, listeners);
  EXPECT_EQ(result, ActionResult::kDone);
  // Ending the action adds no entry of its own.
  EXPECT_EQ(listener.log.size(), 2u);
}

TEST_F(ChangeArmament, a_hit_before_the_switch_starts_over_and_after_it_ends_the_action) {
  player.armament = 1;
  CPlayerActionChangeArmament early(nullptr, &player, 4);
  EXPECT_EQ(early.Run(0.3f, nullptr, listeners), ActionResult::kRunning);
  early.Reset(nullptr);
  // Without the reset the two frames would add up to 0.6 s and pass the switch. The time starts
  // again from zero, and so the weapon is hidden a second time.
  EXPECT_EQ(early.Run(0.3f, nullptr, listeners), ActionResult::kRunning);
  EXPECT_EQ(player.armament, 1);
  EXPECT_EQ(listener.log, (std::vector<std::string>{"hide", "hide"}));

  CPlayerActionChangeArmament late(nullptr, &player, 4);
  late.Run(0.6f, nullptr, listeners);
  EXPECT_EQ(player.armament, 4);
  // The new armament is already in hand, so the reset does not undo it and the action just
  // finishes.
  late.Reset(nullptr);
  EXPECT_EQ(late.Run(0.01f, nullptr, listeners), ActionResult::kRunning);  // finishes this frame
  EXPECT_EQ(late.Run(0.01f, nullptr, listeners), ActionResult::kDone);
}

TEST_F(ChangeArmament, a_launcher_is_taken_ducked_or_aiming) {
  // The stance before the action, and how many pre-actions it needs to reach one that suits the
  // launcher.
  struct Row {
    int32_t stance;
    size_t steps;
  };
  const Row rows[] = {{2, 1}, {0, 1}, {1, 0}, {3, 0}};
  for (const Row& row : rows) {
    // The rows share one player. From the second on, armament 0 is already held, and the action is
    // still expected to run its course.
    player.stance = row.stance;
    CPlayerActionChangeArmament action(nullptr, &player, 0);
    EXPECT_EQ(action.Run(0.01f, nullptr, listeners), ActionResult::kRunning);
    EXPECT_EQ(action.GetPreActions().size(), row.steps) << row.stance;
    int32_t result = ActionResult::kRunning;
    for (int32_t i = 0; i < 400 && result == ActionResult::kRunning; ++i)
      result = action.Run(scaledDt, nullptr, listeners);
    EXPECT_EQ(result, ActionResult::kDone);
    // Stance 2 becomes 3 and 0 becomes 1, by one pre-action each; 1 and 3 are kept.
    EXPECT_EQ(player.stance, row.stance == 2 ? 3 : (row.stance == 0 ? 1 : row.stance)) << row.stance;
    EXPECT_EQ(player.armament, 0);
  }
}

}  // namespace
