/*
 * Checks the arithmetic and the rays behind a shot. The first tests take the spread angle, the
 * turn of a direction and the random shot direction on their own, and the fixture tests then fire
 * whole volleys at a wall in a ray world. Randomness comes from a seeded generator passed in by
 * the caller, so equal seeds must replay equal shots. The remaining tests cover the attack time
 * factor and the estimated hit chance, which depends on what kind of object a ray strikes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "code_shared/base/random.h"
#include "rules/campaign/item_record.h"
#include "rules/tactical/combat_ray_caster.h"
#include "rules/tactical/player_pose.h"
#include "rules/tactical/shot_hits.h"
#include "rules/tactical/weapon_fire.h"
#include "tests/rules/tactical/shot_fixture.h"
#include "tests/rules/tactical_fixtures/ray_world.h"

namespace {

using Logic::KS::CCombatRayCaster;
using Logic::KS::CCombatRayHit;
using Logic::KS::CItemWeaponData;
using Logic::KS::CPlayerPose;
using tactical_fixtures::CRayWorld;
namespace WeaponFire = Logic::KS::WeaponFire;
namespace ShotHits = Logic::KS::ShotHits;

TEST(WeaponSpreadTest, spread_grows_with_the_shot_number_up_to_sixty_degrees) {
  const float one = WeaponFire::SpreadAngle(5.0f, 2.0f, 0, true, 1.0f, false, 1);
  // 0.35 / 5 is 0.07, whose arctangent is about 0.0699 rad; halved by the second argument it gives
  // about 0.035 rad, or 2 degrees. The second shot doubles that.
  EXPECT_NEAR(one, std::atan(0.35f / 5.0f) / 2.0f, 1e-6f);
  EXPECT_NEAR(WeaponFire::SpreadAngle(5.0f, 2.0f, 0, true, 1.0f, false, 2), 2.0f * one, 1e-6f);
  // Uncapped, this would be atan(35) / 0.1 * 50, several hundred radians; the result stops at pi /
  // 3, which is 60 degrees.
  EXPECT_FLOAT_EQ(WeaponFire::SpreadAngle(0.01f, 0.1f, 0, true, 1.0f, false, 50), 1.04719758f);
  // The steady-standing trait widens the divisor; an attachment narrows the cone.
  EXPECT_NEAR(WeaponFire::SpreadAngle(5.0f, 2.0f, 0, true, 1.0f, true, 1), one / 1.5f, 1e-6f);
  // The third argument works as a percentage taken off the cone: 40 leaves 0.6 of it, 100 leaves
  // nothing, and 150 stays at 0 instead of going negative.
  EXPECT_NEAR(WeaponFire::SpreadAngle(5.0f, 2.0f, 40, true, 1.0f, false, 1), one * 0.6f, 1e-6f);
  EXPECT_FLOAT_EQ(WeaponFire::SpreadAngle(5.0f, 2.0f, 100, true, 1.0f, false, 1), 0.0f);
  EXPECT_FLOAT_EQ(WeaponFire::SpreadAngle(5.0f, 2.0f, 150, true, 1.0f, false, 1), 0.0f);
}

TEST(WeaponSpreadTest, no_weapon_or_no_weapon_range_cannot_shoot) {
  // -1 means no shot is possible and must be kept apart from 0, which is a valid, perfectly
  // straight shot.
  EXPECT_FLOAT_EQ(WeaponFire::SpreadAngle(0.0f, 2.0f, 0, true, 1.0f, false, 1), -1.0f);
  EXPECT_FLOAT_EQ(WeaponFire::SpreadAngle(5.0f, 2.0f, 0, false, 1.0f, false, 1), -1.0f);
  // A zero divisor is not treated as a missing weapon: it gives the widest cone, 60 degrees.
  EXPECT_FLOAT_EQ(WeaponFire::SpreadAngle(5.0f, 0.0f, 0, true, 1.0f, false, 1), 1.04719758f);
}

TEST(WeaponShotTest, the_turn_carries_the_x_axis_onto_the_direction) {
  // The -x entry is the awkward one: it is exactly opposite the x axis, so the cross product of
  // the two is zero and names no axis to turn about.
  const CMatVector3 directions[] = {CMatVector3(1, 0, 0), CMatVector3(-1, 0, 0), CMatVector3(0, 1, 0),
                                    CMatVector3(0.3f, -0.4f, 0.866f).GetNormalized(), CMatVector3(0, 0, -1)};
  for (const CMatVector3& d : directions) {
    const CMatVector3 turned = WeaponFire::TurnFromXAxis(d, CMatVector3(1, 0, 0));
    EXPECT_NEAR((turned - d).Length(), 0.0f, 1e-5f);
    // Offsets across the x axis end up across the direction.
    EXPECT_NEAR(WeaponFire::TurnFromXAxis(d, CMatVector3(0, 0.3f, 0.4f)).Dot(d), 0.0f, 1e-5f);
  }
}

TEST(WeaponShotTest, shot_direction_stays_in_its_cone_and_replays_from_the_seed) {
  const CPlayerPose pose(1, CMatVector3(0, 0, 0), 2, CMatVector3(1, 0, 0));
  const CMatVector3 target(200, 10, 50);
  // Measured from the pose's target point 4, where the shot starts, and not from the character's
  // position.
  const CMatVector3 straight = (target - pose.GetTargetPoint(4, true)).GetNormalized();
  CBaseRandom first(77);
  CBaseRandom second(77);
  for (int i = 0; i < 50; ++i) {
    const CMatVector3 a = WeaponFire::GetShotDirection(pose, target, 0.1f, first);
    const CMatVector3 b = WeaponFire::GetShotDirection(pose, target, 0.1f, second);
    EXPECT_FLOAT_EQ(a.x, b.x);
    EXPECT_FLOAT_EQ(a.z, b.z);
    EXPECT_NEAR(a.Length(), 1.0f, 1e-5f);
    // Rounding can lift the dot product of two unit vectors just above 1, where acos gives NaN, so
    // it is clamped first.
    EXPECT_LE(std::acos(std::min(1.0f, a.Dot(straight))), 0.1f + 1e-4f);
  }
  CBaseRandom any(5);
  const CMatVector3 exact = WeaponFire::GetShotDirection(pose, target, 0.0f, any);
  EXPECT_NEAR((exact - straight).Length(), 0.0f, 1e-5f);
}

class WeaponRaysTest : public ::testing::Test {
 protected:
  WeaponRaysTest() : caster(world, {}) {
    // Stands across the x axis, in the way of the shots fired along it. A best range of 50 reaches
    // 1000 units, at 20 units to one of range, far past the wall.
    world.AddWall(100, -200, 100, 200, 200);
    weapon.bestRange = 50.0f;
  }

  // Must stay declared before caster, which is built from it.
  CRayWorld world;
  CCombatRayCaster caster;
  CItemWeaponData weapon;
  CPlayerPose pose{1, CMatVector3(0, 0, 0), 2, CMatVector3(1, 0, 0)};
};

TEST_F(WeaponRaysTest, a_weapon_without_spread_gives_n_identical_hits_and_draws_nothing) {
  CBaseRandom random(3);
  std::vector<CCombatRayHit> hits;
  // The direction has length 2 on purpose; the hits still land on the wall's near face, at x =
  // 99.5.
  WeaponFire::FireRays(caster, pose, CMatVector3(2, 0, 0), weapon, 8, random, hits);
  ASSERT_EQ(hits.size(), 8u);
  for (const CCombatRayHit& hit : hits) {
    EXPECT_TRUE(hit.hit);
    EXPECT_FLOAT_EQ(hit.point.z, hits[0].point.z);
    EXPECT_NEAR(hit.point.x, 99.5f, 1e-3f);
  }
  CBaseRandom fresh(3);
  // A new generator with the same seed gives the same next number only if the volley drew none
  // from the first.
  EXPECT_EQ(random.Next(), fresh.Next());
}

TEST_F(WeaponRaysTest, pellets_spread_inside_the_weapons_cone_and_replay_from_the_seed) {
  weapon.spread = 10.0f;
  CBaseRandom first(9);
  CBaseRandom second(9);
  std::vector<CCombatRayHit> a;
  std::vector<CCombatRayHit> b;
  WeaponFire::FireRays(caster, pose, CMatVector3(1, 0, 0), weapon, 8, first, a);
  WeaponFire::FireRays(caster, pose, CMatVector3(1, 0, 0), weapon, 8, second, b);
  ASSERT_EQ(a.size(), 8u);
  const CMatVector3 muzzle = pose.GetTargetPoint(4, true);
  bool spreadOut = false;
  for (size_t i = 0; i < a.size(); ++i) {
    ASSERT_TRUE(a[i].hit);
    EXPECT_FLOAT_EQ(a[i].point.z, b[i].point.z);
    const CMatVector3 ray = (a[i].point - muzzle).GetNormalized();
    // The spread of 10 is the full cone in degrees, so a pellet may stray 5 degrees from the axis.
    // The volley is aimed along x, which makes ray.x the cosine of that angle.
    EXPECT_LE(std::acos(std::min(1.0f, ray.x)), 5.0f * 0.0174532925f + 1e-4f);
    // Without this check, eight identical pellets down the middle would pass the cone test as
    // well.
    spreadOut = spreadOut || std::fabs(a[i].point.z - a[0].point.z) > 0.01f;
  }
  EXPECT_TRUE(spreadOut);
}

TEST_F(WeaponRaysTest, a_weapon_point_inside_an_obstacle_fires_nothing_and_range_limits_the_ray) {
  CBaseRandom random(1);
  std::vector<CCombatRayHit> hits;
  weapon.bestRange = 4.0f;  // 80 units: short of the wall
  WeaponFire::FireRays(caster, pose, CMatVector3(1, 0, 0), weapon, 1, random, hits);
  weapon.bestRange = 50.0f;
  // Encloses the point the shot starts from, so this time the range is long enough and the
  // obstacle alone stops the shot.
  world.AddBox(CMatVector3(-20, 0, -20), CMatVector3(20, 40, 20), CRayWorld::kGroupBuilding);
  WeaponFire::FireRays(caster, pose, CMatVector3(1, 0, 0), weapon, 1, random, hits);
  // A ray that strikes nothing still adds an entry, and the second call appends to the list
  // without clearing it, so index 0 is the short shot and index 1 the blocked one.
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_FALSE(hits[0].hit);
  EXPECT_FALSE(hits[1].hit);
}

TEST(WeaponAttackTimeTest, stance_rate_of_fire_and_aimed_distance_set_the_time) {
  CItemWeaponData weapon;
  weapon.rpm = 600;
  weapon.bestRange = 10.0f;
  // 600 rounds a minute are 10 a second, and 2 / sqrt(10) is about 0.63. Stance 0 leaves this
  // unchanged; the other stances multiply it.
  const float c600 = 2.0f / std::sqrt(10.0f);
  EXPECT_NEAR(WeaponFire::AttackTimeFactor(&weapon, 0, 0, false, 0.0f), c600, 1e-6f);
  EXPECT_NEAR(WeaponFire::AttackTimeFactor(&weapon, 0, 2, false, 0.0f), 0.5f * c600, 1e-6f);
  // Aimed at 100: |10 - 5| / 10 + 1; a scope doubles the best distance.
  EXPECT_NEAR(WeaponFire::AttackTimeFactor(&weapon, 0, 3, true, 100.0f), 1.5f * 1.5f * c600, 1e-5f);
  EXPECT_NEAR(WeaponFire::AttackTimeFactor(&weapon, 20, 3, true, 100.0f), 1.5f * c600, 1e-5f);
  weapon.rpm = 30;
  EXPECT_FLOAT_EQ(WeaponFire::AttackTimeFactor(&weapon, 0, 1, false, 0.0f), 1.25f * 2.0f / std::sqrt(0.5f));
  weapon.rpm = 6000;
  // 100 rounds a second would give 2 / sqrt(100) = 0.2, but the rate part is held at 0.5; stance 4
  // doubles it to 1.
  EXPECT_FLOAT_EQ(WeaponFire::AttackTimeFactor(&weapon, 0, 4, false, 0.0f), 2.0f * 0.5f);
  weapon.rpm = 0;
  // A rate of 0 would divide by zero in the formula, so it gets a fixed 3 instead.
  EXPECT_FLOAT_EQ(WeaponFire::AttackTimeFactor(&weapon, 0, 0, false, 0.0f), 3.0f);
  // Without a weapon just the stance counts: the aimed distance is ignored and stance 3 gives its
  // plain 1.5.
  EXPECT_FLOAT_EQ(WeaponFire::AttackTimeFactor(nullptr, 0, 3, true, 100.0f), 1.5f);
}

}  // namespace

namespace {

// The hit chance shown for a target behind a wall: a level solid whose index
// equals the target's id is still a wall, and only the target's own kind
// counts: a body for a character, the hull for a vehicle.
TEST(WeaponHitChanceTest, only_rays_that_strike_the_targets_body_or_hull_count) {
  // group is the kind of object the rays strike, targetGroup the kind the caller asks about; the
  // chance is 1 only where the two agree.
  struct CCase {
    const char* what;
    int16_t group;
    int16_t targetGroup;
    float chance;
  };
  const CCase cases[] = {
      {"the target's body", tactical_fixtures::CRayWorld::kGroupCharacter, ShotHits::kGroupCharacter, 1.0f},
      {"a wall numbered as the target", tactical_fixtures::CRayWorld::kGroupBuilding, ShotHits::kGroupCharacter, 0.0f},
      {"the target vehicle's hull", ShotHits::kGroupVehicle, ShotHits::kGroupVehicle, 1.0f},
      {"a vehicle numbered as the target character", ShotHits::kGroupVehicle, ShotHits::kGroupCharacter, 0.0f},
      {"a body numbered as the target vehicle", tactical_fixtures::CRayWorld::kGroupCharacter, ShotHits::kGroupVehicle,
       0.0f},
  };
  for (const CCase& test : cases) {
    SCOPED_TRACE(test.what);
    tactical_test::CShotWorld shots;
    Logic::KS::CTacticalCharacter& shooter = shots.Add(1, 0, CMatVector3(0.0f, 0.0f, 0.0f));
    shots.Add(2, 2, CMatVector3(30.0f, 0.0f, 0.0f));
    shots.Arm(shooter, tactical_test::kSteadyRifle, tactical_fixtures::kAmmo9, 10);
    // The slab at x = 20 to 22 covers the line to the target at x = 30, so the rays meet it first
    // and the chance comes out as all or nothing.
    tactical_fixtures::CRayWorld::CShape& wall =
        shots.rays.AddBox(CMatVector3(20.0f, -100.0f, -100.0f), CMatVector3(22.0f, 100.0f, 100.0f), test.group);
    // Carries the target's id in all the cases, so the number alone cannot tell a hit from a miss.
    wall.ownerWord = 2;
    wall.isStatic = test.group == tactical_fixtures::CRayWorld::kGroupBuilding;
    std::map<int32_t, float> chances;
    WeaponFire::EstimateHitChances(shots.caster, shooter.MakePose(), chances, shooter.GetWorldCharacter(), 0,
                                   CMatVector3(30.0f, 12.0f, 0.0f), 2, test.targetGroup);
    // Indexing the map yields 0 for an id without an entry, so the cases expecting 0 also accept a
    // target that was left out of the result.
    EXPECT_NEAR(chances[2], test.chance, 1e-4f);
  }
}

}  // namespace
