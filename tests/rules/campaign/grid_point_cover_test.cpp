/*
 * Tests how grid points judge cover, from a single ray up to a weighted score over several
 * threats. Rays against a small box world tell whether a heading is covered, covered headings are
 * stored as angular sectors per stance, and a `CGridPointPose` scores threats by how deep inside a
 * sector they lie. One test runs this whole path on points laid over a navigation mesh. The others
 * check the polygon helpers that place such points, reading point lists from a stream, and the
 * army controller with its position grid.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <vector>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/math/angle.h"
#include "rules/campaign/ai_army_controller.h"
#include "rules/campaign/grid_point_cover.h"
#include "tests/rules/tactical_fixtures/ray_world.h"
#include "tests/rules/tactical_fixtures/tactical_nav.h"
#include "tests/rules/tactical_fixtures/tactical_world.h"

namespace grid_point_cover_test {

using namespace Logic::KS;
using tactical_fixtures::CRayWorld;

constexpr float kPi = std::numbers::pi_v<float>;

TEST(GridPointCover, CoverRayCountsHitsFromTwoAndAHalfToFifteenUnits) {
  struct CCase {
    // Also the distance the ray travels, since the point stands at x 100 and looks along +x. Hits
    // at exactly 2.5 and 15 still count.
    float wallX;  // the near face of a wall across the +x direction; 0 for none
    int16_t group;
    bool cover;
  };
  const std::vector<CCase> cases = {
      {2.0f, CRayWorld::kGroupStatic, false},   {2.5f, CRayWorld::kGroupStatic, true},
      {8.0f, CRayWorld::kGroupStatic, true},    {8.0f, CRayWorld::kGroupTerrain, true},
      {8.0f, CRayWorld::kGroupBuilding, false},  // not in the mask
      {15.0f, CRayWorld::kGroupStatic, true},   {15.5f, CRayWorld::kGroupStatic, false},
      {0.0f, CRayWorld::kGroupStatic, false},
  };
  for (const CCase& test : cases) {
    CRayWorld world;
    if (test.wallX > 0.0f) {
      // One unit thick, 20 high and centred on the point's z of 100, so the ray meets the near
      // face squarely.
      world.AddBox(CMatVector3(100 + test.wallX, 0, 80), CMatVector3(101 + test.wallX, 20, 120), test.group);
    }
    CGridPoint point(CMatVector3(100, 0, 100));
    EXPECT_EQ(point.HasCoverInDirection(2, 0.0f, world), test.cover) << test.wallX << " group " << test.group;
  }
}

// The wall is 5 high, so it stops the ray of stance 0 while those of stances 1 and 2 pass over it.
// Turning by pi looks away from it, and a turn of 0.05 shifts the hit by only about 0.4 sideways.
TEST(GridPointCover, TheRayStartsAtTheEyeLineOfTheStance) {
  CRayWorld world;
  world.AddBox(CMatVector3(108, 0, 80), CMatVector3(110, 5, 120));  // a low wall
  CGridPoint point(CMatVector3(100, 0, 100));
  EXPECT_TRUE(point.HasCoverInDirection(0, 0.0f, world));
  EXPECT_FALSE(point.HasCoverInDirection(1, 0.0f, world));
  EXPECT_FALSE(point.HasCoverInDirection(2, 0.0f, world));
  EXPECT_FALSE(point.HasCoverInDirection(0, kPi, world));
  EXPECT_TRUE(point.HasCoverInDirection(0, 0.05f, world));
}

TEST(GridPointCover, ThreatsAreScoredByTheirMarginInsideTheFacingSector) {
  CGridPoint point(CMatVector3(0, 0, 0));
  point.value = 42.0f;
  // The sectors belong to stance 1. The third runs from 3.0 through pi to -3.0, so its start is
  // greater than its end.
  point.sectors[1] = {{-0.5f, 0.5f}, {0.8f, 2.5f}, {3.0f, -3.0f}};
  CGridPointPose pose;
  pose.Init(point, 1);
  EXPECT_EQ(pose.GetValue(), 42.0f);
  // True because only stance 1 was given sectors.
  EXPECT_TRUE(pose.HasNoStance2Sectors());

  const auto at = [](float angle, float distance) {
    return CMatVector3(std::cos(angle) * distance, 0.0f, std::sin(angle) * distance);
  };
  // The margin is the distance to the nearer edge of the sector: 0.5 - 0.4 = 0.1. An angle of 0.6
  // falls in the gap between 0.5 and 0.8 and gets 0.
  EXPECT_NEAR(pose.AngularMargin(at(0.4f, 10)), 0.1f, 1e-5f);
  EXPECT_NEAR(pose.AngularMargin(at(kPi, 10)), kPi - 3.0f, 1e-5f);  // the wrapping sector
  EXPECT_EQ(pose.AngularMargin(at(0.6f, 10)), 0.0f);
  EXPECT_NEAR(pose.AngularMargin(CMatVector3(0, 9, 0)), 0.5f, 1e-6f);  // straight above: angle 0
  // Only a threat at the very position of the point has no direction and gets 0; one straight
  // above counts as angle 0.
  EXPECT_EQ(pose.AngularMargin(CMatVector3()), 0.0f);

  const std::vector<CKnownThreat> threats = {{at(0.4f, 1000), 1.0f}, {at(1.8f, 1000), 2.0f}, {at(0.6f, 50), 1.0f}};
  // The score is the sine of the margin times the distance over 500, about 0.2 here. The next
  // threat has a margin of 0.7 and would reach about 1.29, but scores are capped at 1.
  EXPECT_NEAR(pose.ThreatScore(threats[0]), std::sin(0.1f) * 1000.0f / 500.0f, 1e-4f);
  EXPECT_EQ(pose.ThreatScore(threats[1]), 1.0f);
  EXPECT_EQ(pose.ThreatScore(threats[2]), 0.0f);
  std::vector<float> scores{7.0f};
  // Scores are appended, so the 7 stays in front and the three threats have indices 1 to 3.
  pose.ScoreThreats(threats, scores);
  ASSERT_EQ(scores.size(), 4u);
  EXPECT_EQ(scores[2], 1.0f);
  // An average by weight: (0.2 * 1 + 1 * 2 + 0 * 1) / 4, about 0.55.
  EXPECT_NEAR(pose.CoverScore(threats), (scores[1] * 1.0f + 2.0f) / 4.0f, 1e-6f);
  EXPECT_EQ(pose.CoverScore({}), 0.0f);
  // With a total weight of 0 the answer is 0, not a division by zero.
  const std::vector<CKnownThreat> weightless = {{at(0.4f, 1000), 0.0f}};
  EXPECT_EQ(pose.CoverScore(weightless), 0.0f);
}

TEST(GridPointPolygons, PointInConvexPolygonByWinding) {
  // Counter-clockwise seen from above with x right and z down the page.
  const std::vector<CMatVector3> square = {CMatVector3(0, 0, 0), CMatVector3(10, 0, 0), CMatVector3(10, 0, 10),
                                           CMatVector3(0, 0, 10)};
  const std::vector<CMatVector3> reversed(square.rbegin(), square.rend());
  // The height is ignored: the point is 3 above the square and still inside.
  EXPECT_TRUE(IsPointInConvexPolygon(CMatVector3(5, 3, 5), square, false));
  // The flag has to match the winding. With the wrong one even the centre of the square is
  // refused.
  EXPECT_FALSE(IsPointInConvexPolygon(CMatVector3(5, 0, 5), square, true));
  EXPECT_TRUE(IsPointInConvexPolygon(CMatVector3(5, 0, 5), reversed, true));
  EXPECT_FALSE(IsPointInConvexPolygon(CMatVector3(15, 0, 5), square, false));
  EXPECT_FALSE(IsPointInConvexPolygon(CMatVector3(15, 0, 5), reversed, true));
  for (bool clockwise : {false, true}) {
    EXPECT_TRUE(IsPointInConvexPolygon(CMatVector3(10, 0, 10), square, clockwise));
    // An empty polygon has no edge that could exclude a point, so every point counts as inside.
    EXPECT_TRUE(IsPointInConvexPolygon(CMatVector3(50, 0, 50), {}, clockwise));
  }
  // The angle turns from the first vector to the second, with its sign giving the direction.
  // Lengths don't matter, and opposite vectors give +pi.
  EXPECT_NEAR(SignedAngle2D(1, 0, 0, 2), kPi / 2, 1e-6f);
  EXPECT_NEAR(SignedAngle2D(1, 0, 0, -2), -kPi / 2, 1e-6f);
  EXPECT_NEAR(SignedAngle2D(1, 0, -1, 0), kPi, 1e-6f);

  CMatVector2 minimum;
  CMatVector2 maximum;
  const std::vector<CMatVector3> triangle = {CMatVector3(3, 1, -2), CMatVector3(-4, 9, 6), CMatVector3(1, 0, 8)};
  // The bounds are flat, so `y` of the results holds z: -2 to 8. The height 9 must not appear in
  // them.
  PolygonBoundsXZ(triangle, minimum, maximum);
  EXPECT_EQ(minimum.x, -4.0f);
  EXPECT_EQ(minimum.y, -2.0f);
  EXPECT_EQ(maximum.x, 3.0f);
  EXPECT_EQ(maximum.y, 8.0f);
}

// Fills each ground polygon of the fixture mesh with points on the 5-unit
// lattice, as the AI's grid does.
class CLatticeFiller : public CNavMeshVisitor {
 public:
  void VisitPolygon(NavPolyRef, const CMatVector3&, const std::vector<CMatVector3>& vertices, const uint8_t*,
                    const uint8_t* type, const uint16_t*) override {
    // A polygon without a type is treated as ground; any type other than 0 is skipped.
    if (type != nullptr && *type != 0) return;
    CMatVector2 minimum;
    CMatVector2 maximum;
    PolygonBoundsXZ(vertices, minimum, maximum);
    // Starts at the first multiple of 5 inside the bounds, such as -5 for a minimum of -7. The
    // lattice therefore hangs on the world origin and lines up across polygons.
    for (float x = std::ceil(minimum.x / 5.0f) * 5.0f; x <= maximum.x; x += 5.0f) {
      for (float z = std::ceil(minimum.y / 5.0f) * 5.0f; z <= maximum.y; z += 5.0f) {
        const CMatVector3 candidate(x, vertices[0].y, z);
        if (IsPointInConvexPolygon(candidate, vertices, true)) points.push_back(candidate);
      }
    }
  }
  std::vector<CMatVector3> points;
};

TEST(GridPointCover, PointsOnTheFixtureGridFindCoverBehindTheBlock) {
  std::unique_ptr<CNavMesh> mesh = tactical_fixtures::LoadTacticalNavMesh();
  ASSERT_NE(mesh, nullptr);
  CLatticeFiller filler;
  mesh->Visit(filler);
  ASSERT_FALSE(filler.points.empty());

  // The block the mesh walks around (x 40-60, z 20-80) stands in the ray world.
  CRayWorld world;
  world.AddBox(CMatVector3(40, 0, 20), CMatVector3(60, 20, 80));
  world.AddBox(CMatVector3(-50, -1, -50), CMatVector3(250, 0, 250), CRayWorld::kGroupTerrain);
  const auto nearest = [&](const CMatVector3& target) {
    // Stays null if there are no points, so the check for an empty filler above has to come first.
    const CMatVector3* best = nullptr;
    for (const CMatVector3& point : filler.points) {
      if (best == nullptr || (point - target).Length() < (*best - target).Length()) best = &point;
    }
    return *best;
  };
  CGridPoint point(nearest(CMatVector3(33, 0, 50)));
  // The point must stand on the low x side of the block and near enough for the ray along heading
  // 0 to reach it.
  ASSERT_LT(point.position.x, 40.0f);
  ASSERT_GT(point.position.x, 40.0f - CGridPoint::kCoverRayLength + 1.0f);

  // Sweep 36 headings and file runs of at least 5 covered ones as sectors.
  std::vector<int> covered;
  for (int step = 0; step < 36; ++step) {
    // Steps of 10 degrees. Headings above pi are wrapped, so step 35 is -10 degrees and not 350.
    covered.push_back(point.HasCoverInDirection(2, WrapAngle(step * 2.0f * kPi / 36.0f), world) ? 1 : 0);
  }
  EXPECT_EQ(covered[0], 1);
  EXPECT_EQ(covered[18], 0);
  int run = 0;
  for (int step = 0; step < 36; ++step) run = covered[static_cast<size_t>(step)] ? run + 1 : run;
  ASSERT_GE(run, 5);
  float from = 0.0f;
  float to = 0.0f;
  // The covered run lies on both sides of heading 0, so it is followed upwards from step 0 for its
  // end and downwards from step 35 for its start. `from` ends up negative and `to` positive.
  for (int step = 0; step < 18 && covered[static_cast<size_t>(step)]; ++step) to = step * 2.0f * kPi / 36.0f;
  for (int step = 35; step > 18 && covered[static_cast<size_t>(step)]; --step) {
    from = WrapAngle(step * 2.0f * kPi / 36.0f);
  }
  point.sectors[2].push_back({from, to});

  CGridPointPose pose;
  pose.Init(point, 2);
  EXPECT_FALSE(pose.HasNoStance2Sectors());
  // Lies beyond the block at heading 0, while the other threat faces the uncovered side at heading
  // pi.
  const CKnownThreat behindBlock{CMatVector3(120, 0, 50), 1.0f};
  const CKnownThreat inTheOpen{CMatVector3(-80, 0, 50), 1.0f};
  EXPECT_GT(pose.ThreatScore(behindBlock), 0.0f);
  EXPECT_EQ(pose.ThreatScore(inTheOpen), 0.0f);
  const std::vector<CKnownThreat> both = {behindBlock, inTheOpen};
  // Both weights are 1 and the open threat scores 0, so the average is half the score of the
  // covered one.
  EXPECT_NEAR(pose.CoverScore(both), pose.ThreatScore(behindBlock) / 2.0f, 1e-6f);
}

TEST(GridPointList, ReadsCheckedCountsOfPointRecords) {
  const auto reader = [](CBaseStreamIn& stream) -> std::unique_ptr<CGridPoint> {
    auto point = std::make_unique<CGridPoint>();
    StreamReadF32(stream, point->position.x);
    StreamReadF32(stream, point->position.y);
    StreamReadF32(stream, point->position.z);
    // A null point tells `Load` that the record was cut short.
    return stream.HasFailed() ? nullptr : std::move(point);
  };
  const std::vector<float> values = {1, 2, 3, 4, 5, 6};
  // A count of 4 bytes and two records of three floats, 28 bytes in all.
  std::vector<uint8_t> bytes(4 + values.size() * 4);
  const uint32_t count = 2;
  std::memcpy(bytes.data(), &count, 4);
  std::memcpy(bytes.data() + 4, values.data(), values.size() * 4);

  CGridPointList list(7);
  // Loading adds to the points already there, which makes 1 + 2 = 3.
  list.Add(std::make_unique<CGridPoint>());
  CBaseMemoryStreamIn good(bytes.data(), static_cast<uint32_t>(bytes.size()), false, false);
  ASSERT_TRUE(list.Load(good, reader));
  ASSERT_EQ(list.GetPoints().size(), 3u);
  EXPECT_EQ(list.GetPoints()[2]->position, CMatVector3(4, 5, 6));
  EXPECT_EQ(list.GetPoints()[2]->value, CGridPoint::kInitialValue);

  // Without its last byte the second record fails. The first one was readable but must not be
  // kept, so the list still has 3 points at the end.
  CBaseMemoryStreamIn cut(bytes.data(), static_cast<uint32_t>(bytes.size() - 1), false, false);
  EXPECT_FALSE(list.Load(cut, reader));
  // Far more records than the 24 bytes left could hold.
  const uint32_t huge = 0x40000000;
  std::memcpy(bytes.data(), &huge, 4);
  CBaseMemoryStreamIn big(bytes.data(), static_cast<uint32_t>(bytes.size()), false, false);
  EXPECT_FALSE(list.Load(big, reader));
  EXPECT_EQ(list.GetPoints().size(), 3u);
  EXPECT_EQ(list.GetNumber(), 7);
  EXPECT_NEAR(kOneDegree, kPi / 180.0f, 1e-9f);
}

TEST(AIArmyController, KeepsControlsAndAPositionGridPerLevel) {
  tactical_fixtures::CLevelBounds level;
  CAIArmyController controller;
  // Before a level is set up there is no grid, and every position is free.
  EXPECT_TRUE(controller.IsPositionFree(CMatVector3(5, 0, 5), 3.0f));
  controller.SetUpLevel(level);
  EXPECT_EQ(controller.GetPositionGrid()->GetCellSize(), 10.0f);
  EXPECT_TRUE(controller.IsPositionFree(CMatVector3(5, 0, 5), 0.0f));
  controller.GetPositionGrid()->Insert(3, CMatVector3(50, 0, 50));
  // The entry at x 50 is 2 units away, inside the radius of 3. From x 54 it is 4 away and no
  // longer in the way.
  EXPECT_FALSE(controller.IsPositionFree(CMatVector3(52, 0, 50), 3.0f));
  EXPECT_TRUE(controller.IsPositionFree(CMatVector3(54, 0, 50), 3.0f));

  controller.AddControl(4, std::make_unique<CAIControl>());
  EXPECT_NE(controller.GetControl(4), nullptr);
  EXPECT_EQ(controller.GetControl(5), nullptr);
  EXPECT_EQ(controller.RemoveControl(5), nullptr);
  EXPECT_NE(controller.RemoveControl(4), nullptr);
  EXPECT_EQ(controller.GetControl(4), nullptr);
  controller.SetCounter(9);
  // Drops the grid along with the counter, so a level has to be set up again before the grid is
  // used.
  controller.Reset();
  EXPECT_EQ(controller.GetCounter(), 0u);
  EXPECT_EQ(controller.GetPositionGrid(), nullptr);

  const CPlacement placement(CMatVector3(1, 2, 3), 0.5f);
  EXPECT_EQ(placement.heading, 0.5f);
  EXPECT_EQ(MapPointTo3D(4, 5), CMatVector3(4, 5, 0));
}

TEST(AIArmyController, CountLongEntriesCountsFullSetsOfSix) {
  const std::vector<int32_t> low(20, 13);
  EXPECT_EQ(CountLongEntries(low), 0);
  // Eleven entries of 14 fill one set of six. The 3 is too low to count, although it brings the
  // list to twelve; the 20 is the twelfth that counts and completes the second set.
  std::vector<int32_t> mixed(11, 14);
  mixed.push_back(3);
  EXPECT_EQ(CountLongEntries(mixed), 1);
  mixed.push_back(20);
  EXPECT_EQ(CountLongEntries(mixed), 2);
  EXPECT_EQ(CountLongEntries({}), 0);
}

}  // namespace grid_point_cover_test
