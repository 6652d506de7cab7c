/*
 * Checks the plain arithmetic of an attack without any world: how many shots a mode gives, when a
 * weapon jams and how shots fall into frames. The frame rule is driven by small callbacks in place
 * of real shots. Timer and shots left are shared between rule and callback, so the callback has to
 * keep both up to date.
 */
#include <gtest/gtest.h>

#include <vector>

#include "code_shared/base/random.h"
#include "rules/campaign/item_record.h"
#include "rules/tactical/attack_rules.h"
#include "rules/tactical/player_action.h"

namespace {

using Logic::KS::CItemWeaponData;
namespace AttackRules = Logic::KS::AttackRules;
namespace ActionResult = Logic::KS::ActionResult;

TEST(AttackRulesTest, shot_count_follows_fire_mode_and_rounds) {
  CItemWeaponData weapon;
  weapon.burst = 3;
  weapon.automatic = 0;
  struct Row {
    int32_t rounds;
    int32_t mode;
    uint32_t shots;
  };
  // Mode 1 gives the burst of 3 or the rounds left, if fewer. Mode 2 gives a single shot while
  // automatic is 0, and so does the unknown mode 7. Rounds below zero count as none.
  const Row rows[] = {{0, 0, 0}, {0, 1, 0}, {30, 0, 1}, {2, 1, 2}, {30, 1, 3}, {30, 2, 1}, {-4, 1, 0}, {5, 7, 1}};
  for (const Row& row : rows)
    EXPECT_EQ(AttackRules::CountShots(row.rounds, row.mode, weapon), row.shots) << row.rounds << " " << row.mode;
  weapon.automatic = 10;
  EXPECT_EQ(AttackRules::CountShots(30, 2, weapon), 10u);
  EXPECT_EQ(AttackRules::CountShots(4, 2, weapon), 4u);
}

TEST(AttackRulesTest, jam_threshold_of_quality_100_is_89) {
  CBaseRandom random(1);
  CBaseRandom mirror(1);
  // At or above the threshold nothing is drawn.
  EXPECT_FALSE(AttackRules::CheckJam(100, 89, random));
  EXPECT_FALSE(AttackRules::CheckJam(100, 100, random));
  // Both generators began with the same seed, so equal next numbers prove that the checks drew
  // nothing.
  EXPECT_EQ(random.Next(), mirror.Next());
  // Condition 88: one chance in 7921, decided by the draw.
  for (uint32_t seed = 0; seed < 200; ++seed) {
    CBaseRandom draw(seed);
    CBaseRandom peek(seed);
    // 7921 is 89 times 89, and condition 88 falls short of the threshold by 1. A second generator
    // with the same seed foretells the draw.
    EXPECT_EQ(AttackRules::CheckJam(100, 88, draw), peek.NextBelow(7921) < 1) << seed;
  }
  for (uint32_t seed = 0; seed < 20; ++seed) {
    CBaseRandom draw(seed);
    EXPECT_TRUE(AttackRules::CheckJam(100, 0, draw)) << seed;
  }
}

TEST(AttackRulesTest, three_shots_fall_into_one_quarter_second_frame_at_600_rpm) {
  float timer = 0.0f;
  uint32_t left = 5;
  std::vector<float> timerAtShot;
  // A shot counts itself off and adds the interval, as the attack's does.
  const auto fire = [&] {
    // Noted before the interval is added, so it shows how far into the frame the shot falls.
    timerAtShot.push_back(timer);
    --left;
    // 600 shots a minute are 0.1 s apart.
    timer += AttackRules::ShotInterval(600);
    return true;
  };
  EXPECT_EQ(AttackRules::FireFrame(0.25f, timer, left, fire), ActionResult::kRunning);
  ASSERT_EQ(timerAtShot.size(), 3u);
  EXPECT_NEAR(timerAtShot[0], -0.25f, 1e-6f);
  EXPECT_NEAR(timerAtShot[1], -0.15f, 1e-6f);
  EXPECT_NEAR(timerAtShot[2], -0.05f, 1e-6f);
  EXPECT_NEAR(timer, 0.05f, 1e-6f);
  EXPECT_EQ(left, 2u);
  // The next short frame only runs the timer down.
  EXPECT_EQ(AttackRules::FireFrame(0.04f, timer, left, fire), ActionResult::kRunning);
  EXPECT_EQ(timerAtShot.size(), 3u);
  // Shots fall at -0.24 and -0.14. The timer is then still below zero, but no shots are left.
  EXPECT_EQ(AttackRules::FireFrame(0.25f, timer, left, fire), ActionResult::kRunning);
  EXPECT_EQ(left, 0u);
  // Done in the frame after the last shot.
  EXPECT_EQ(AttackRules::FireFrame(0.25f, timer, left, fire), ActionResult::kDone);
  EXPECT_EQ(timerAtShot.size(), 5u);
}

TEST(AttackRulesTest, a_shot_that_cannot_be_fired_fails_the_frame) {
  float timer = 0.0f;
  uint32_t left = 3;
  int shots = 0;
  // Leaves the timer alone, so all three shots are due in this frame. The second one fails: the
  // first stays counted off and the third is not tried.
  const auto fire = [&] {
    if (++shots == 2) return false;
    --left;
    return true;
  };
  EXPECT_EQ(AttackRules::FireFrame(0.25f, timer, left, fire), ActionResult::kFailed);
  EXPECT_EQ(shots, 2);
  EXPECT_EQ(left, 2u);
}

}  // namespace
