/*
 * Checks how a path made of points is measured, sampled by distance, rounded at corners and
 * simplified against the mesh. PathOf builds most of the paths, and its optional flags mark the
 * first point, which makes the first leg an off-mesh link. Positions and lengths are worked out by
 * hand from short legs, so most expected values are exact; the mesh is needed only for Simplify.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "code_shared/navigation/path.h"
#include "tests/code_shared/navigation/nav_fixture.h"

namespace {

CNavPath PathOf(std::initializer_list<CMatVector3> points, int32_t firstFlags = 0) {
  CNavPath path;
  int32_t i = 0;
  for (const CMatVector3& p : points) {
    // Only the first point receives firstFlags; the later ones get 0.
    path.AddPoint(p, i++ == 0 ? firstFlags : 0);
  }
  return path;
}

}  // namespace

TEST(NavPath, LengthAndPointAtDistanceWalkTheSegments) {
  EXPECT_EQ(CNavPath(CMatVector3(1, 2, 3), CMatVector3(1, 2, 3)).GetLength(), 0.0f);
  EXPECT_EQ(CNavPath().GetLength(), 0.0f);
  const CNavPath path = PathOf({CMatVector3(0, 0, 0), CMatVector3(10, 0, 0), CMatVector3(10, 0, 5)});
  EXPECT_EQ(path.GetLength(), 15.0f);
  struct Case {
    float distance;
    bool reached;
    CMatVector3 point;
  };
  // The legs are 10 and 5 long. A distance of 12 uses up the first and goes 2 into the second,
  // giving (10, 0, 2). Past the end, 20 returns false but still yields the last point, while -2
  // extends the first leg backwards and counts as reached.
  const Case cases[] = {
      {4.0f, true, CMatVector3(4, 0, 0)},   {10.0f, true, CMatVector3(10, 0, 0)},  {12.0f, true, CMatVector3(10, 0, 2)},
      {15.0f, true, CMatVector3(10, 0, 5)}, {20.0f, false, CMatVector3(10, 0, 5)}, {-2.0f, true, CMatVector3(-2, 0, 0)},
  };
  for (const Case& c : cases) {
    // The odd starting value shows that the point is written even when the call returns false.
    CMatVector3 point(99, 99, 99);
    EXPECT_EQ(path.GetPointAtDistance(c.distance, point), c.reached) << c.distance;
    EXPECT_EQ(point, c.point) << c.distance;
  }
  CMatVector3 single(7, 7, 7);
  EXPECT_FALSE(PathOf({CMatVector3(1, 1, 1)}).GetPointAtDistance(0.0f, single));
  EXPECT_EQ(single, CMatVector3(1, 1, 1));
}

TEST(NavPath, SamplingPastTheEndGivesTheLastPointAndHorizontalDirection) {
  CNavPath path = PathOf({CMatVector3(0, 0, 0), CMatVector3(3, 4, 4)});
  path.AddPoint(CMatVector3(6, 8, 8), 2);
  CNavPathSample sample;
  // Unlike GetPointAtDistance, Sample succeeds past the end. The last leg is (3, 4, 4); without y
  // it is (3, 4) with length 5, hence the direction (0.6, 0, 0.8).
  EXPECT_TRUE(path.Sample(100.0f, sample));
  EXPECT_EQ(sample.position, CMatVector3(6, 8, 8));
  EXPECT_NEAR(sample.direction.x, 0.6f, 1e-6f);
  EXPECT_EQ(sample.direction.y, 0.0f);
  EXPECT_NEAR(sample.direction.z, 0.8f, 1e-6f);
  EXPECT_EQ(sample.flags, 2);
  CNavPathSample one;
  PathOf({CMatVector3(1, 2, 3)}).Sample(1.0f, one);
  EXPECT_EQ(one.position, CMatVector3(1, 2, 3));
  EXPECT_EQ(one.direction, CMatVector3());
}

TEST(NavPath, SamplingNearAnInnerCornerFollowsTheTangentArc) {
  // Two 20-unit legs turning 90 degrees at (20, 0, 0).
  const CNavPath path = PathOf({CMatVector3(0, 0, 0), CMatVector3(20, 0, 0), CMatVector3(20, 0, 20)});
  CNavPathSample sample;
  // At 17 the sample is 3 units before the corner, inside the last 7.5 where the arc replaces the
  // leg.
  ASSERT_TRUE(path.Sample(17.0f, sample));
  // The arc touches both legs 7.5 from the corner: centre (12.5, 0, 7.5), radius 7.5.
  const CMatVector3 centre(12.5f, 0.0f, 7.5f);
  const CMatVector3 offset = sample.position - centre;
  EXPECT_NEAR(offset.Length(), 7.5f, 1e-4f);
  // A zero dot product with the radius means that the direction is tangent to the arc.
  EXPECT_NEAR(sample.direction.x * offset.x + sample.direction.z * offset.z, 0.0f, 1e-4f);
  EXPECT_GT(sample.direction.x, 0.0f);  // still heading on, bending towards +z
  EXPECT_GT(sample.direction.z, 0.0f);
  // Far from the corner the path is followed straight.
  ASSERT_TRUE(path.Sample(5.0f, sample));
  EXPECT_EQ(sample.position, CMatVector3(5, 0, 0));
  // On a straight stretch the direction is the whole leg, here 20 long, so callers cannot count on
  // unit length.
  EXPECT_EQ(sample.direction, CMatVector3(20, 0, 0));
  // A straight-through corner keeps the line.
  const CNavPath straight = PathOf({CMatVector3(0, 0, 0), CMatVector3(10, 0, 0), CMatVector3(20, 0, 0)});
  ASSERT_TRUE(straight.Sample(8.0f, sample));
  EXPECT_EQ(sample.position, CMatVector3(8, 0, 0));
}

TEST(NavPath, SamplingALadderLinkClimbsVertically) {
  const CNavPath up = PathOf({CMatVector3(0, 0, 0), CMatVector3(0.5f, 10, 0), CMatVector3(5, 10, 0)}, kNavPathOffMesh);
  CNavPathSample sample;
  ASSERT_TRUE(up.Sample(4.0f, sample));
  // The distance is spent on height alone, and x stays at the lower end's value. Going up, 4 gives
  // y = 4 at x = 0; going down from 10, it gives y = 6 at x = 0.5.
  EXPECT_EQ(sample.position, CMatVector3(0, 4, 0));
  EXPECT_EQ(sample.flags, kNavPathOffMesh);
  const CNavPath down = PathOf({CMatVector3(0, 10, 0), CMatVector3(0.5f, 0, 0)}, kNavPathOffMesh);
  ASSERT_TRUE(down.Sample(4.0f, sample));
  EXPECT_EQ(sample.position, CMatVector3(0.5f, 6, 0));
}

TEST(NavPath, ForEachPointHandsXAndZInOrder) {
  std::vector<float> seen;
  PathOf({CMatVector3(1, 2, 3), CMatVector3(4, 5, 6)}).ForEachPoint([&](float x, float z) {
    seen.push_back(x);
    seen.push_back(z);
  });
  EXPECT_EQ(seen, (std::vector<float>{1, 3, 4, 6}));
}

TEST(NavPath, SimplifyKeepsOnlyThePointsThatWallsMakeNecessary) {
  auto mesh = LoadNavFixture();
  ASSERT_NE(mesh, nullptr);
  CNavPath open =
      PathOf({CMatVector3(10, 0, 10), CMatVector3(20, 0, 12), CMatVector3(30, 0, 8), CMatVector3(90, 0, 10)});
  open.Simplify(*mesh, 7);
  ASSERT_EQ(open.GetPoints().size(), 2u);
  EXPECT_EQ(open.GetPoints()[1].Position(), CMatVector3(90, 0, 10));

  CNavPath around =
      PathOf({CMatVector3(30, 0, 50), CMatVector3(30, 0, 90), CMatVector3(70, 0, 90), CMatVector3(70, 0, 50)});
  around.Simplify(*mesh, 7);
  // No point can go: skipping a corner would cut through the block between the legs.
  EXPECT_EQ(around.GetPoints().size(), 4u);

  CNavPath detour = PathOf({CMatVector3(30, 0, 50), CMatVector3(30, 0, 70), CMatVector3(30, 0, 90),
                            CMatVector3(70, 0, 90), CMatVector3(70, 0, 50)});
  detour.Simplify(*mesh, 7);
  // The point at z = 70 lies on the straight line between its neighbours, so only that one is
  // dropped.
  EXPECT_EQ(detour.GetPoints().size(), 4u);
}
