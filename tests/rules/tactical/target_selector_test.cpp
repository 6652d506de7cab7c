/*
 * Checks how a shooter rates and picks enemies from a list of known-target records. The fixture
 * arms one shooter at the origin, and the tests build records by hand, place walls in a ray world
 * and pass both to the selector. A single evaluation gives a score, the visible zones and whether
 * the target can be fired at; the choice over a list then compares records using that score and
 * their proximity. The last test leaves the selector aside and probes the spread cone for friends
 * directly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "rules/campaign/character_inventory.h"
#include "rules/campaign/world_character.h"
#include "rules/tactical/target_selector.h"
#include "tests/rules/tactical/shot_fixture.h"

namespace {

using Logic::KS::CKnownTarget;
using Logic::KS::CPlayerPose;
using Logic::KS::CTacticalCharacter;
using Logic::KS::CTargetEvaluation;
using Logic::KS::CTargetSelector;
using tactical_test::CShotWorld;
using tactical_test::kSteadyRifle;

class TargetChoice : public ::testing::Test {
 protected:
  TargetChoice() : shooter(shots.Add(1, 0, CMatVector3())) {
    shots.Arm(shooter, kSteadyRifle, tactical_fixtures::kAmmo9, 30);
  }

  // Builds a fresh record with full proximity, posed along -x, which points back at the shooter
  // for targets on the +x side. Tests that need a downed or distant target change flags or
  // proximityScore afterwards.
  static CKnownTarget Known(int32_t id, int32_t side, const CMatVector3& at, float age = 0.0f, int32_t stance = 2) {
    CKnownTarget record;
    record.pose = CPlayerPose(id, at, stance, CMatVector3(-1.0f, 0.0f, 0.0f));
    record.side = side;
    record.age = age;
    record.proximityScore = 1.0f;
    return record;
  }

  // Must stay declared before shooter: members are initialised in declaration order, and shooter
  // is bound to the result of shots.Add.
  CShotWorld shots;
  CTacticalCharacter& shooter;
};

TEST_F(TargetChoice, engagement_range_is_the_smaller_of_sight_and_weapon_reach) {
  const float sight = shooter.GetSightCone(false).range;
  EXPECT_FLOAT_EQ(Logic::KS::GetEngagementRange(shooter), std::min(sight, 1000.0f));
  // With the weapon slot emptied the weapon reach is 0, so the smaller of the two is 0 however far
  // the shooter sees.
  shooter.GetWorldCharacter().GetInventory().TakeOut(Logic::KS::CWorldCharacterInventory::kSlotWeapon, 0);
  EXPECT_FLOAT_EQ(Logic::KS::GetEngagementRange(shooter), 0.0f);
}

TEST_F(TargetChoice, records_are_scored_by_age_and_distance_up_to_their_edges) {
  CTargetSelector selector(shooter);
  const float range = selector.GetEngagementRange();
  ASSERT_GT(range, 40.0f);
  struct Case {
    float distance;
    float age;
    float score;
  };
  // Distances are fractions of the measured range, so the cases hold for whatever sight the
  // shooter has. Half the range scores 0.5 and the full range 0, while passing either limit, age
  // or distance, gives -1.
  const Case cases[] = {
      {range * 0.5f, 2.0f, 0.5f},  // seen exactly 2 s ago still counts
      {range * 0.5f, 2.01f, -1.0f},
      {range, 0.0f, 0.0f},  // at the very edge: visible, but scores nothing
      {range * 1.01f, 0.0f, -1.0f},
  };
  for (const Case& entry : cases) {
    SCOPED_TRACE(entry.distance);
    SCOPED_TRACE(entry.age);
    const CKnownTarget record = Known(5, 2, CMatVector3(entry.distance, 0.0f, 0.0f), entry.age);
    const CTargetEvaluation evaluation = selector.EvaluateTarget(shots.caster, record, *shots.world.combat, false);
    // The evaluation points at the caller's own record, even for a rejected one, so the record has
    // to outlive it.
    EXPECT_EQ(evaluation.record, &record);
    EXPECT_NEAR(evaluation.score, entry.score, 1e-5f);
    // A score of 0 still counts as seen: the case at the very edge expects all four zones visible,
    // while -1 expects none.
    const bool seen = entry.score >= 0.0f;
    EXPECT_EQ(evaluation.zoneVisible, (std::array<bool, 4>{seen, seen, seen, seen}));
  }
}

TEST_F(TargetChoice, the_best_living_hostile_wins_and_the_first_one_when_none_is_seen) {
  CTargetSelector selector(shooter);
  EXPECT_EQ(selector.ChooseBestTarget(shots.caster, {}, *shots.world.combat, false).record, nullptr);
  // Side 0 is the shooter's own side, so this list holds no candidate and gives the same null
  // record as the empty list.
  const std::vector<CKnownTarget> friends = {Known(5, 0, CMatVector3(30.0f, 0.0f, 0.0f))};
  const CTargetEvaluation none = selector.ChooseBestTarget(shots.caster, friends, *shots.world.combat, false);
  EXPECT_EQ(none.record, nullptr);
  EXPECT_FLOAT_EQ(none.score, -1.0f);

  // Everything beyond x = 50 lies behind a wall.
  shots.rays.AddWall(50.0f, -300.0f, 50.0f, 300.0f, 200.0f);
  std::vector<CKnownTarget> records = {
      Known(5, 0, CMatVector3(30.0f, 0.0f, 5.0f)),   // a friend
      Known(6, 2, CMatVector3(80.0f, 0.0f, 0.0f)),   // hidden
      Known(7, 2, CMatVector3(90.0f, 0.0f, 10.0f)),  // hidden too
  };
  CTargetEvaluation best = selector.ChooseBestTarget(shots.caster, records, *shots.world.combat, false);
  // Index 0 is a friend and is passed over; of the two hidden enemies the first is kept. Its score
  // is 0, not the -1 returned when there is no hostile at all.
  ASSERT_EQ(best.record, &records[1]);
  EXPECT_FLOAT_EQ(best.score, 0.0f);
  EXPECT_FLOAT_EQ(CTargetSelector::GetTargetValue(best), 0.0f);

  // Growing the vector may move its records, which would leave the old best.record dangling; best
  // is assigned anew before it is read again.
  records.push_back(Known(8, 2, CMatVector3(40.0f, 0.0f, -10.0f)));
  // Nearer than the next record and in front of the wall, yet out of the running because it is
  // downed.
  records.back().flags = Logic::KS::CWorldCharacter::kFlagDowned;
  records.push_back(Known(9, 2, CMatVector3(45.0f, 0.0f, 10.0f)));
  records.back().proximityScore = 0.5f;
  best = selector.ChooseBestTarget(shots.caster, records, *shots.world.combat, false);
  ASSERT_EQ(best.record, &records[4]);
  EXPECT_GT(best.score, 0.0f);
  // The value is the score weighted by proximity, here 0.5, so the winner is worth half its score.
  EXPECT_FLOAT_EQ(CTargetSelector::GetTargetValue(best), best.score * 0.5f);
}

// A known enemy whose proximity cannot beat the best so far costs no rays:
// the choice is the same, the far ones are never tested.
TEST_F(TargetChoice, records_that_cannot_win_are_not_tested) {
  CTargetSelector selector(shooter);
  std::vector<CKnownTarget> records = {Known(6, 2, CMatVector3(40.0f, 0.0f, 0.0f))};
  // The ray world keeps a running total, so the cost of one choice is the difference between two
  // readings.
  const int32_t before = shots.rays.GetCastCount();
  const CTargetEvaluation alone = selector.ChooseBestTarget(shots.caster, records, *shots.world.combat, true);
  const int32_t one = shots.rays.GetCastCount() - before;
  // The pointer is compared before the list grows, because the push_backs below may move the
  // records.
  ASSERT_EQ(alone.record, &records[0]);
  ASSERT_GT(alone.score, 0.0f);
  // Stale or far ones (proximity 0) after it.
  for (int32_t i = 0; i < 10; ++i) {
    records.push_back(Known(7 + i, 2, CMatVector3(60.0f, 0.0f, 5.0f * static_cast<float>(i))));
    records.back().proximityScore = 0.0f;
  }
  const int32_t start = shots.rays.GetCastCount();
  const CTargetEvaluation best = selector.ChooseBestTarget(shots.caster, records, *shots.world.combat, true);
  EXPECT_EQ(best.record, &records[0]);
  EXPECT_FLOAT_EQ(best.score, alone.score);
  // Eleven records cost exactly as many rays as one did, so the ten with proximity 0 added none.
  EXPECT_EQ(shots.rays.GetCastCount() - start, one);
}

TEST_F(TargetChoice, a_body_behind_a_low_wall_is_not_seen_but_can_be_fired_at_with_the_fallback) {
  shots.rays.AddWall(35.0f, -20.0f, 35.0f, 20.0f, 4.0f);
  // Stance 0 puts the body low, 5 units beyond a wall that is 4 high.
  const CKnownTarget prone = Known(5, 2, CMatVector3(40.0f, 0.0f, 0.0f), 0.0f, 0);
  CTargetSelector selector(shooter);
  CTargetEvaluation evaluation = selector.EvaluateTarget(shots.caster, prone, *shots.world.combat, false);
  EXPECT_FLOAT_EQ(evaluation.score, 0.0f);
  EXPECT_FALSE(evaluation.fireable);
  evaluation = selector.EvaluateTarget(shots.caster, prone, *shots.world.combat, true);
  EXPECT_TRUE(evaluation.fireable);
  // The fallback gives a small value of 0.01 instead of 0, so a target that can be fired at ranks
  // above one that cannot.
  EXPECT_FLOAT_EQ(CTargetSelector::GetTargetValue(evaluation), 0.01f);
}

TEST_F(TargetChoice, only_a_friend_in_the_spread_cone_spoils_it) {
  shots.Add(2, 0, CMatVector3(60.0f, 0.0f, 0.0f));  // a friend
  shots.Add(3, 2, CMatVector3(60.0f, 0.0f, 9.0f));  // an enemy
  struct Case {
    int32_t bodyId;
    float fraction;
  };
  // Id 99 belongs to nobody in the combat and is expected to count like the enemy: the cone is not
  // spoiled.
  const Case cases[] = {{2, 0.0f}, {3, 1.0f}, {99, 1.0f}};
  const CPlayerPose pose = shooter.MakePose();
  const CMatVector3 target(40.0f, 12.0f, 0.0f);
  for (const Case& entry : cases) {
    SCOPED_TRACE(entry.bodyId);
    // Removes the previous case's body, so that exactly one stands in the cone each time.
    shots.rays.GetShapes().clear();
    shots.AddBodyWall(entry.bodyId, 1, 20.0f);
    // Starts at a value no case expects, so a call that leaves the output unwritten fails the
    // check.
    float fraction = -1.0f;
    EXPECT_EQ(Logic::KS::TestSpreadCone(shots.caster, pose, target, *shots.world.combat, fraction), 2);
    EXPECT_FLOAT_EQ(fraction, entry.fraction);
  }
  // An unknown shooter sees nothing through its cone.
  float fraction = -1.0f;
  const CPlayerPose stranger(42, CMatVector3(), 2, CMatVector3(1.0f, 0.0f, 0.0f));
  EXPECT_EQ(Logic::KS::TestSpreadCone(shots.caster, stranger, target, *shots.world.combat, fraction), 0);
  EXPECT_FLOAT_EQ(fraction, 0.0f);
}

}  // namespace
