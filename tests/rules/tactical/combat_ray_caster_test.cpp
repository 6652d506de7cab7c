/*
 * Exercises the combat's ray queries against a simple ray world, and the throw and spread
 * calculations, which need no world at all. A query kind selects which groups a ray can meet and
 * which materials it passes; an excluded id and owner kind let it skip a character's own body.
 * Clearance, arc, ground height and line of sight tests build on these casts. Shapes are added
 * before a query and cleared between cases.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "rules/tactical/combat_ray_caster.h"
#include "rules/tactical/line_of_fire.h"
#include "rules/tactical/player_pose.h"
#include "tests/rules/tactical_fixtures/ray_world.h"

namespace {

using Logic::KS::CCombatRayCaster;
using Logic::KS::CCombatRayHit;
using Logic::KS::CPlayerPose;
using tactical_fixtures::CRayWorld;

// Surfaces of the test level by their material flags.
enum : int32_t { kSurfaceSolid = 0, kSurfaceFoliage = 1, kSurfaceFence = 2, kSurfaceGlass = 3 };

class CombatRayCasterTest : public ::testing::Test {
 protected:
  // The table is indexed by surface: solid 0, foliage 10 (8 and 2 together), fence 8, glass 2. The
  // world is declared before the caster because members are built in that order and the caster is
  // constructed from it.
  CombatRayCasterTest() : caster(world, {0u, 10u, 8u, 2u}) {}

  CRayWorld world;
  CCombatRayCaster caster;
};

TEST(CombatQueryKindTest, kinds_carry_their_masks_and_pass_through_flags) {
  struct Row {
    int32_t kind;
    uint32_t mask;
    uint32_t pass;
  };
  // A mask has one bit per group. Bit 3, the characters' group, is set in 0x379 and 0x359 but not
  // in 0x351 or 0x371, so kinds 0, 1 and 6 do not meet characters. Kinds outside the table get
  // zeros and meet nothing.
  const Row rows[] = {{0, 0x351, 8}, {1, 0x371, 2}, {2, 0x379, 8}, {3, 0x379, 10}, {4, 0x359, 8},
                      {5, 0x359, 0}, {6, 0x371, 4}, {7, 0, 0},     {-1, 0, 0}};
  for (const Row& row : rows) {
    EXPECT_EQ(CCombatRayCaster::GetQueryKind(row.kind).groupMask, row.mask) << row.kind;
    EXPECT_EQ(CCombatRayCaster::GetQueryKind(row.kind).passFlags, row.pass) << row.kind;
  }
}

TEST_F(CombatRayCasterTest, segment_of_length_zero_hits_nothing_for_every_kind) {
  world.AddBox(CMatVector3(-10, -10, -10), CMatVector3(10, 10, 10), CRayWorld::kGroupStatic);
  for (int32_t kind = 0; kind < CCombatRayCaster::kKindCount; ++kind)
    EXPECT_FALSE(caster.CastCombatSegment(kind, -1, 11, CMatVector3(1, 1, 1), CMatVector3(1, 1, 1))) << kind;
  // The caster returns before it asks the world, even though the point lies inside a box.
  EXPECT_EQ(world.GetCastCount(), 0);
}

TEST_F(CombatRayCasterTest, a_kind_passes_materials_that_carry_all_its_flags) {
  // A wall of each surface across the x axis at x 10; group 8 is in every mask.
  struct Row {
    int32_t surface;
    int32_t kind;
    bool blocked;
  };
  // A kind passes a material when all its pass flags are among the material's. Kind 3 needs 10, so
  // foliage lets it through but a fence with 8 alone does not. Kind 5 has no flags, and that means
  // it passes nothing rather than everything.
  const Row rows[] = {
      {kSurfaceSolid, 3, true},  {kSurfaceFoliage, 3, false}, {kSurfaceFence, 3, true},
      {kSurfaceFence, 4, false}, {kSurfaceFoliage, 4, false}, {kSurfaceGlass, 1, false},
      {kSurfaceGlass, 4, true},  {kSurfaceFoliage, 5, true},  {kSurfaceFence, 0, false},
  };
  for (const Row& row : rows) {
    world.GetShapes().clear();
    world.AddWall(10, -20, 10, 20, 30).surface = row.surface;
    CMatVector3 point;
    EXPECT_EQ(caster.CastCombatSegmentPoint(row.kind, -1, 11, CMatVector3(0, 5, 0), CMatVector3(30, 5, 0), point),
              row.blocked)
        << "surface " << row.surface << " kind " << row.kind;
    if (row.blocked) {
      // Walls are one unit thick, so a wall along x 10 is met at its near face, 9.5.
      EXPECT_NEAR(point.x, 9.5f, 1e-4f);
    }
  }
}

TEST_F(CombatRayCasterTest, passing_through_finds_the_next_hit_at_its_true_distance) {
  world.AddWall(10, -20, 10, 20, 30).surface = kSurfaceFoliage;
  world.AddWall(20, -20, 20, 20, 30).surface = kSurfaceSolid;
  CCombatRayHit hit;
  ASSERT_TRUE(caster.CastCombatRay(hit, 3, -1, 11, CMatVector3(0, 5, 0), CMatVector3(1, 0, 0), 100.0f));
  // The distance counts from the ray's start, not from the foliage where the cast went on.
  EXPECT_NEAR(hit.distance, 19.5f, 1e-3f);
  EXPECT_NEAR(hit.point.x, 19.5f, 1e-3f);
}

// However many things a ray passes through, the wall behind them is hit.
TEST_F(CombatRayCasterTest, passing_through_many_shapes_still_meets_the_wall_behind) {
  // The thin foliage boxes start at x 1 and follow every half unit up to 50.5. A small limit on
  // the number of shapes passed would end the cast before the wall.
  for (int32_t i = 0; i < 100; ++i) {
    const float x = 1.0f + 0.5f * static_cast<float>(i);
    world.AddBox(CMatVector3(x, 0, -5), CMatVector3(x + 0.1f, 30, 5), CRayWorld::kGroupBuilding).surface =
        kSurfaceFoliage;
  }
  world.AddWall(60, -20, 60, 20, 30);
  CCombatRayHit hit;
  ASSERT_TRUE(caster.CastCombatRay(hit, 3, -1, 11, CMatVector3(0, 5, 0), CMatVector3(1, 0, 0), 100.0f));
  EXPECT_NEAR(hit.point.x, 59.5f, 1e-3f);
}

TEST_F(CombatRayCasterTest, exclusion_skips_only_the_owner_kind_and_id_given) {
  auto& body = world.AddSphere(CMatVector3(0, 5, 0), 2.0f, CRayWorld::kGroupCharacter);
  // The owner's kind is in the top byte and the id in the low bits.
  body.ownerWord = (1u << 24) | 7u;  // torso of character 7
  world.AddWall(10, -20, 10, 20, 30);
  const CMatVector3 from(0, 5, 0);
  const CMatVector3 to(30, 5, 0);
  int32_t hitId = 0;
  ASSERT_TRUE(caster.CastCombatSegmentId(4, -1, 11, from, to, hitId));
  EXPECT_EQ(hitId, 7);
  // Excluded kind 3 skips this torso although its own kind byte is 1, whereas kind 2 below leaves
  // it in the way. The id alone is not enough for an exclusion.
  ASSERT_TRUE(caster.CastCombatSegmentId(4, 7, 3, from, to, hitId));
  EXPECT_EQ(hitId, -1);  // the wall has no id
  ASSERT_TRUE(caster.CastCombatSegmentId(4, 7, 2, from, to, hitId));
  EXPECT_EQ(hitId, 7);
  ASSERT_TRUE(caster.CastCombatSegmentId(5, 7, 11, from, to, hitId));
  EXPECT_EQ(hitId, 7);
  // With the torso skipped, the ray ends at the wall, which is not character 7.
  EXPECT_FALSE(caster.IsLineClearToTarget(4, 7, 3, from, to, 7));
  // Takes away the wall, the shape added last. A ray that stops at the target's own body now
  // counts as clear, and so does one that meets nothing.
  world.GetShapes().pop_back();
  EXPECT_TRUE(caster.IsLineClearToTarget(4, -1, 11, from, to, 7));
  EXPECT_TRUE(caster.IsLineClearToTarget(4, 7, 3, from, to, 9));
}

TEST_F(CombatRayCasterTest, two_way_clearance_accepts_the_viewers_own_body_on_the_way_back) {
  world.AddSphere(CMatVector3(0, 10, 0), 3.0f, CRayWorld::kGroupCharacter).ownerWord = 4;
  const CMatVector3 inside(0, 10, 0);
  const CMatVector3 outside(6, 10, 0);
  // The first point lies inside the sphere of character 4. The line back runs into that sphere,
  // which is accepted for viewer 4 but blocks viewer 5.
  EXPECT_TRUE(caster.IsClearBothWays(3, 4, 3, inside, outside));
  EXPECT_FALSE(caster.IsClearBothWays(3, 5, 3, inside, outside));
  // A wall between the body point and its offset point: the point is inside
  // an obstacle.
  world.AddWall(4, -5, 4, 5, 30);
  EXPECT_FALSE(caster.IsClearBothWays(3, 4, 3, inside, outside));
}

TEST(CombatSpreadPointsTest, straight_up_or_down_gives_only_the_target) {
  std::vector<CMatVector3> points;
  // A vertical direction gives no sideways axis to build the cone from, so the list holds the
  // target alone.
  CCombatRayCaster::BuildSpreadPoints(CMatVector3(0, 0, 0), CMatVector3(0, 10, 0), 0.1f, 30.0f, points);
  EXPECT_EQ(points.size(), 1u);
  points.clear();
  CCombatRayCaster::BuildSpreadPoints(CMatVector3(0, 0, 0), CMatVector3(0, -10, 0), 0.1f, 30.0f, points);
  EXPECT_EQ(points.size(), 1u);
}

TEST(CombatSpreadPointsTest, four_rays_on_a_cone_of_the_half_angle) {
  std::vector<CMatVector3> points;
  const CMatVector3 from(1, 2, 3);
  const CMatVector3 to = from + CMatVector3(-1, 0, -1);
  CCombatRayCaster::BuildSpreadPoints(from, to, 0.2f, 30.0f, points);
  ASSERT_EQ(points.size(), 5u);
  const CMatVector3 axis = CMatVector3(-1, 0, -1).GetNormalized();
  // Index 0 is the target itself. The four rays around it end at the given range of 30, not at the
  // target's distance of about 1.4.
  for (size_t i = 1; i < points.size(); ++i) {
    const CMatVector3 ray = points[i] - from;
    EXPECT_NEAR(ray.Length(), 30.0f, 1e-3f);
    EXPECT_NEAR(std::acos(ray.GetNormalized().Dot(axis)), 0.2f, 1e-3f);
  }
  // Opposite rays point away from each other around the axis.
  EXPECT_NEAR(((points[1] - from) + (points[3] - from)).GetNormalized().Dot(axis), 1.0f, 1e-4f);
}

TEST(CombatThrowTest, velocity_lands_on_the_target) {
  const CMatVector3 from(0, 10, 0);
  const CMatVector3 to(60, 4, 80);
  const CMatVector3 v = CCombatRayCaster::ComputeThrowVelocity(from, to, 0.5f);
  const float horizontal = std::sqrt(v.x * v.x + v.z * v.z);
  // The target is 60 and 80 away on x and z, so 100 along the ground, and dividing by the level
  // speed gives the flight time.
  const float t = 100.0f / horizontal;
  EXPECT_NEAR(std::atan2(v.y, horizontal), 0.5f, 1e-5f);
  EXPECT_NEAR(from.x + v.x * t, to.x, 1e-3f);
  EXPECT_NEAR(from.z + v.z * t, to.z, 1e-3f);
  // The factor 46 is half of a gravity of 92 units per second squared.
  EXPECT_NEAR(from.y + v.y * t - 46.0f * t * t, to.y, 1e-2f);
}

TEST(CombatThrowTest, arc_keeps_or_raises_elevation_and_pulls_in_an_unreachable_target) {
  const CMatVector3 from(0, 0, 0);
  const CMatVector3 far(100, 0, 0);
  // The angles are 30 and 45 degrees. On level ground the speed needed is the root of 92 * 100 /
  // sin(2 * angle), about 103.1 and 95.9, so 45 degrees needs the least.
  const float speed30 = CCombatRayCaster::ComputeThrowVelocity(from, far, 0.5235988f).Length();
  const float speed45 = CCombatRayCaster::ComputeThrowVelocity(from, far, 0.7853982f).Length();
  ASSERT_LT(speed45, speed30);

  CMatVector3 target = far;
  float elevation = 0.5235988f;
  EXPECT_TRUE(CCombatRayCaster::ComputeThrowArc(speed30 + 1.0f, from, target, elevation));
  EXPECT_FLOAT_EQ(elevation, 0.5235988f);
  EXPECT_FLOAT_EQ(target.x, 100.0f);

  // About 96.4 is too slow for 30 degrees but enough for 45. The target is kept and the elevation
  // raised, and the result is false because the throw is not the one asked for.
  EXPECT_FALSE(CCombatRayCaster::ComputeThrowArc(speed45 + 0.5f, from, target, elevation));
  EXPECT_FLOAT_EQ(elevation, 0.7853982f);
  EXPECT_FLOAT_EQ(target.x, 100.0f);

  // Elevation is both input and output and was left at 45 degrees by the last call, so it has to
  // be set again.
  elevation = 0.5235988f;
  EXPECT_FALSE(CCombatRayCaster::ComputeThrowArc(speed45 * 0.5f, from, target, elevation));
  EXPECT_LT(target.x, 100.0f);
  EXPECT_GT(target.x, 0.0f);
  EXPECT_TRUE(std::isfinite(target.y));
}

TEST(CombatThrowTest, a_target_with_no_real_arc_fails_without_nan) {
  const CMatVector3 from(0, 0, 0);
  // At 45 degrees a throw rises at most 10 units over a distance of 10, so no speed reaches a
  // height of 50. The formula would take the root of a negative number; a zero velocity is
  // returned in its place.
  const CMatVector3 high(10, 50, 0);  // above the 45 degree line
  const CMatVector3 v = CCombatRayCaster::ComputeThrowVelocity(from, high, 0.7853982f);
  EXPECT_FLOAT_EQ(v.Length(), 0.0f);
  CMatVector3 target = high;
  float elevation = 0.3f;
  EXPECT_FALSE(CCombatRayCaster::ComputeThrowArc(1000.0f, from, target, elevation));
  EXPECT_FLOAT_EQ(target.y, 50.0f);
  // Starts with one point to show that a failed call empties the list instead of leaving old
  // points in it.
  std::vector<CMatVector3> points{CMatVector3(1, 1, 1)};
  EXPECT_FALSE(CCombatRayCaster::BuildThrowArc(points, from, high, 0.7853982f));
  EXPECT_TRUE(points.empty());
  // A target straight below has no horizontal distance, so it has no arc either.
  EXPECT_FALSE(CCombatRayCaster::BuildThrowArc(points, from, CMatVector3(0, -5, 0), 0.7853982f));
}

TEST_F(CombatRayCasterTest, arc_samples_every_fifth_of_a_second_and_ends_on_the_target) {
  std::vector<CMatVector3> points;
  const CMatVector3 to(100, 0, 0);
  ASSERT_TRUE(CCombatRayCaster::BuildThrowArc(points, CMatVector3(0, 0, 0), to, 0.7853982f));
  const CMatVector3 v = CCombatRayCaster::ComputeThrowVelocity(CMatVector3(0, 0, 0), to, 0.7853982f);
  const float total = 100.0f / v.x;
  // The level speed is about 67.8, so the flight lasts about 1.47 seconds. That is 7.4 intervals,
  // rounded up to 8, plus the starting point: 9 points, the last set on the target.
  EXPECT_EQ(points.size(), static_cast<size_t>(std::ceil(total / 0.2f)) + 1);
  EXPECT_NEAR(points[1].x, v.x * 0.2f, 1e-4f);
  EXPECT_FLOAT_EQ(points.back().x, 100.0f);
  EXPECT_TRUE(caster.IsArcClear(points));
  world.AddWall(50, -10, 50, 10, 200);
  EXPECT_FALSE(caster.IsArcClear(points));
}

TEST_F(CombatRayCasterTest, arc_landing_within_one_unit_is_clear_and_two_points_never_are) {
  world.AddBox(CMatVector3(-100, -10, -100), CMatVector3(100, 0, 100), CRayWorld::kGroupTerrain);
  // The last piece meets the ground at about x 20.15, roughly half a unit from the final point, so
  // it counts as the landing.
  const std::vector<CMatVector3> landing = {CMatVector3(0, 20, 0), CMatVector3(10, 10, 0), CMatVector3(20, 0.5f, 0),
                                            CMatVector3(20.3f, -0.5f, 0)};
  EXPECT_TRUE(caster.IsArcClear(landing));
  // This piece touches nothing, yet two points are refused as an arc.
  EXPECT_FALSE(caster.IsArcClear({CMatVector3(0, 20, 0), CMatVector3(10, 10, 0)}));
  // Here the ground is met near x 11.8, about 13 units short of the end at x 25.
  const std::vector<CMatVector3> shortfall = {CMatVector3(0, 20, 0), CMatVector3(10, 10, 0), CMatVector3(12, -1, 0),
                                              CMatVector3(25, -1, 0)};
  EXPECT_FALSE(caster.IsArcClear(shortfall));
}

TEST_F(CombatRayCasterTest, ground_height_probe_reaches_five_up_and_twenty_down) {
  world.AddBox(CMatVector3(-100, -10, -100), CMatVector3(100, 3, 100), CRayWorld::kGroupTerrain);
  EXPECT_FLOAT_EQ(caster.GroundHeightAt(CMatVector3(0, 0, 0)), 3.0f);
  EXPECT_FLOAT_EQ(caster.GroundHeightAt(CMatVector3(0, 20, 0)), 3.0f);
  // The probe runs from 35 down to 10 and misses the ground at 3, so the height passed in comes
  // back unchanged. From 20 it reaches down to 0 and still finds it.
  EXPECT_FLOAT_EQ(caster.GroundHeightAt(CMatVector3(0, 30, 0)), 30.0f);
}

TEST_F(CombatRayCasterTest, visible_fraction_counts_body_points_and_the_targets_own_body) {
  const CPlayerPose viewer(1, CMatVector3(0, 0, 0), 2, CMatVector3(1, 0, 0));
  const CPlayerPose target(2, CMatVector3(100, 0, 0), 2, CMatVector3(-1, 0, 0));
  float fraction = -1.0f;
  EXPECT_EQ(caster.TestPoseLineOfSight(3, viewer, target, fraction), 2);
  EXPECT_FLOAT_EQ(fraction, 1.0f);
  // The target's body stands in the lines to its points: kind 3 still sees it.
  world.AddSphere(CMatVector3(100, 8, 0), 12.0f, CRayWorld::kGroupCharacter).ownerWord = 2;
  EXPECT_EQ(caster.TestPoseLineOfSight(3, viewer, target, fraction), 2);
  EXPECT_FLOAT_EQ(fraction, 1.0f);
  // Kind 1 (the AI's sight) does not meet characters at all.
  EXPECT_EQ(caster.TestPoseLineOfSight(1, viewer, target, fraction), 2);
  EXPECT_FLOAT_EQ(fraction, 1.0f);
  // A low wall hides the legs only.
  world.GetShapes().clear();
  world.AddWall(50, -30, 50, 30, 8.5f);
  EXPECT_EQ(caster.VisibleFractionFromPose(3, viewer, target, 0, fraction), 2);
  EXPECT_FLOAT_EQ(fraction, 1.0f);
  // The result is 2 for a hidden part as well as for a visible one, so it says nothing about
  // visibility; read the fraction for that.
  EXPECT_EQ(caster.VisibleFractionFromPose(3, viewer, target, 2, fraction), 2);
  EXPECT_FLOAT_EQ(fraction, 0.0f);
  std::vector<CMatVector3> blocked;
  EXPECT_EQ(caster.FindObstructionPoints(3, viewer, target, 5, blocked), 2);
  EXPECT_FALSE(blocked.empty());
  // The points reported are where the lines strike the wall's near face, not the body points
  // behind it.
  for (const CMatVector3& point : blocked) EXPECT_NEAR(point.x, 49.5f, 1e-3f);
}

TEST_F(CombatRayCasterTest, line_of_fire_follows_chest_and_head_lines) {
  CPlayerPose shooter(1, CMatVector3(0, 0, 0), 2, CMatVector3(1, 0, 0));
  const CPlayerPose target(2, CMatVector3(100, 0, 0), 1, CMatVector3(-1, 0, 0));
  EXPECT_TRUE(Logic::KS::CanHitPose(caster, shooter, target));

  // A tall wall far from the target stops the chest line.
  world.AddWall(50, -40, 50, 40, 60);
  EXPECT_FALSE(Logic::KS::CanHitPose(caster, shooter, target));

  // Chest-high cover close to the target: a standing head still shows.
  world.GetShapes().clear();
  world.AddWall(92, -40, 92, 40, 10);
  EXPECT_TRUE(Logic::KS::CanHitPose(caster, shooter, target));

  // A narrow post in front of the target's head: the side lines pass.
  world.GetShapes().clear();
  // The post is 3 units wide and at least one side line gets past it. The box added below, 20 wide
  // and just as high, stops those lines too.
  world.AddBox(CMatVector3(91, 0, -1.5f), CMatVector3(93, 40, 1.5f), CRayWorld::kGroupBuilding);
  EXPECT_TRUE(Logic::KS::CanHitPose(caster, shooter, target));
  world.AddBox(CMatVector3(91, 0, -10), CMatVector3(93, 40, 10), CRayWorld::kGroupBuilding);
  EXPECT_FALSE(Logic::KS::CanHitPose(caster, shooter, target));
}

}  // namespace
