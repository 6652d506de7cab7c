/*
 * Checks boxes, spheres, planes and frustums against small hand-worked cases. Many tests run a
 * table of shapes through one or two operations, with separate rows for shapes that only touch,
 * since overlap and classification treat contact differently. Two conventions link the tests: a
 * plane holds the points where normal dot p plus d is zero, with its front on the normal's side,
 * and a sign octant names the box corner to look at. The frustum tests build on both, because a
 * frustum stores six planes and an octant for each.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "code_shared/math/bounding_box.h"
#include "code_shared/math/classification.h"
#include "code_shared/math/frustum.h"
#include "code_shared/math/matrix33.h"
#include "code_shared/math/matrix44.h"
#include "code_shared/math/plane.h"
#include "code_shared/math/sphere.h"
#include "code_shared/math/transform.h"

namespace volume_test {

// The tolerance is absolute and applies per component. Values near 100 need a wider one than the
// default, as neighbouring floats there are already about 7.6e-6 apart.
void ExpectVector(const CMatVector3& actual, const CMatVector3& expected, float tolerance = 1e-5f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// The signs of normal and d both count, so the same plane facing the other way fails. Normal (0,
// 0, 1) with d = -1 means z = 1.
void ExpectPlane(const CMatPlane& actual, const CMatVector3& normal, float d) {
  ExpectVector(actual.normal, normal);
  EXPECT_NEAR(actual.d, d, 1e-5f);
}

CMatBoundingBox Box(float x0, float y0, float z0, float x1, float y1, float z1) {
  return CMatBoundingBox(CMatVector3(x0, y0, z0), CMatVector3(x1, y1, z1));
}

TEST(MathBox, gives_corners_in_fixed_order_and_contains_its_faces) {
  const CMatBoundingBox box = Box(1, 2, 3, 4, 5, 6);
  CMatVector3 corners[8];
  box.GetCorners(corners);
  // Each z face is walked round its edge, not counted in binary. Adding 4 to an index gives the
  // same corner on the high z face, and the frustum corners use this order too.
  const CMatVector3 expected[8] = {{1, 2, 3}, {1, 5, 3}, {4, 5, 3}, {4, 2, 3},
                                   {1, 2, 6}, {1, 5, 6}, {4, 5, 6}, {4, 2, 6}};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(corners[i], expected[i]) << i;
  EXPECT_EQ(box.GetCenter(), CMatVector3(2.5f, 3.5f, 4.5f));
  EXPECT_TRUE(box.Contains({1, 5, 4}));  // faces included
  EXPECT_FALSE(box.Contains({0.999f, 3, 4}));
}

TEST(MathBox, extend_clamp_and_distance_measure_against_the_faces) {
  CMatBoundingBox box = Box(0, 0, 0, 1, 1, 1);
  box.Extend({2, -1, 0.5f});
  EXPECT_EQ(box.min, CMatVector3(0, -1, 0));
  EXPECT_EQ(box.max, CMatVector3(2, 1, 1));
  EXPECT_EQ(box.GetSize(), CMatVector3(2, 2, 1));

  struct Case {
    CMatVector3 p;
    CMatVector3 closest;
    float distance;
  };
  // The closest point is the query clamped per axis to the extended box, so a point within it or
  // on a face is its own answer at distance 0.
  const Case cases[] = {
      {{1, 0, 0.5f}, {1, 0, 0.5f}, 0},
      {{3, 0, 0.5f}, {2, 0, 0.5f}, 1},
      {{-3, -5, 0.5f}, {0, -1, 0.5f}, 5},  // 3-4-5 past a corner edge
      {{1, 0, -2}, {1, 0, 0}, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(box.ClosestPoint(c.p), c.closest);
    EXPECT_FLOAT_EQ(box.DistanceToPoint(c.p), c.distance);
  }
  // A flat box keeps the whole offset on its flat axis.
  EXPECT_FLOAT_EQ(Box(0, 0, 0, 1, 0, 1).DistanceToPoint({0.5f, 3, 0.5f}), 3.0f);
}

TEST(MathBox, boxes_around_transformed_and_projected_corners) {
  CMatMatrix33 turn;
  turn.RotationCardinal(1, 1.5707964f);  // X to Z, Z to -X
  const CMatTransform transform({turn.m00, turn.m01, turn.m02}, {turn.m10, turn.m11, turn.m12},
                                {turn.m20, turn.m21, turn.m22}, {10, 0, 0});
  const CMatBoundingBox box = Box(0, 0, 0, 1, 2, 3);
  // The turn maps a point to x = -z and z = x. Old z from 0 to 3 becomes x from -3 to 0, then 7 to
  // 10 after the shift, so low and high ends change places and must be sorted again.
  const CMatBoundingBox moved = box.Transformed(transform);
  ExpectVector(moved.min, {7, 0, 0});
  ExpectVector(moved.max, {10, 2, 1});
  const CMatBoundingBox turned = box.TransformedByMatrix(turn);
  ExpectVector(turned.min, {-3, 0, 0});
  ExpectVector(turned.max, {0, 2, 1});

  CMatMatrix44 ortho;
  ortho.SetOrthographic(4, 2, 1, 5);
  // The view is 4 wide and 2 high, so x is halved and y kept. Top receives the smaller y, which
  // means the rectangle is not flipped.
  const CMatRectFloat rect = Box(-1, -0.5f, 2, 1, 0.25f, 3).ProjectToRect(ortho);
  EXPECT_FLOAT_EQ(rect.left, -0.5f);
  EXPECT_FLOAT_EQ(rect.top, -0.5f);
  EXPECT_FLOAT_EQ(rect.right, 0.5f);
  EXPECT_FLOAT_EQ(rect.bottom, 0.25f);
}

TEST(MathBox, intersect_plane_finds_where_the_edges_cross) {
  const CMatBoundingBox box = Box(-1, -1, -1, 1, 1, 1);
  CMatVector3 points[6];
  // A slice across z: the four vertical edges.
  ASSERT_EQ(box.IntersectPlane(CMatPlane(CMatVector3(0, 0, 1), -0.5f), points), 4);
  // The plane is z = 0.5. The count is asserted before the loop so that no unfilled slot is read.
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(points[i].z, 0.5f, 1e-6f);
  // The diagonal plane through the centre cuts a hexagon.
  const CMatVector3 n = CMatVector3(1, 1, 1).GetNormalized();
  ASSERT_EQ(box.IntersectPlane(CMatPlane(n, 0.0f), points), 6);
  for (const CMatVector3& p : points) EXPECT_NEAR(n.Dot(p), 0.0f, 1e-5f);
  // On a face: the edges lying in it are parallel, the four across it meet it
  // at their far ends.
  ASSERT_EQ(box.IntersectPlane(CMatPlane(CMatVector3(1, 0, 0), -1.0f), points), 4);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(points[i].x, 1.0f, 1e-6f);
  // Through a corner only: the three edges meeting there give one point.
  const CMatVector3 m = CMatVector3(1, 1, 1).GetNormalized();
  // Without merging equal points the count here would be 3, one for each edge.
  ASSERT_EQ(box.IntersectPlane(CMatPlane(m, CMatVector3(-1, -1, -1)), points), 1);
  ExpectVector(points[0], {-1, -1, -1});
  EXPECT_EQ(box.IntersectPlane(CMatPlane(CMatVector3(0, 1, 0), -5.0f), points), 0);
}

TEST(MathBox, box_against_box_needs_strict_containment_for_inside) {
  const CMatBoundingBox b = Box(0, 0, 0, 2, 2, 2);
  struct Case {
    CMatBoundingBox a;
    bool overlaps;
    int32_t code;
  };
  // Overlap includes contact, while inside needs a gap at every face: a box starting at x = 2
  // overlaps b, which ends there, and one starting at 2.1 does not.
  const Case cases[] = {
      {Box(0.5f, 0.5f, 0.5f, 1.5f, 1.5f, 1.5f), true, kMatInside},
      {Box(0, 0, 0, 2, 2, 2), true, kMatCrossing},              // itself: not strictly inside
      {Box(0.5f, 0.5f, 0, 1.5f, 1.5f, 1), true, kMatCrossing},  // touches one face from inside
      {Box(2, 0, 0, 3, 2, 2), true, kMatCrossing},              // shares a face
      {Box(1, 1, 1, 3, 3, 3), true, kMatCrossing},
      {Box(2.1f, 0, 0, 3, 2, 2), false, kMatOutside},
      {Box(0, 0, -3, 2, 2, -0.5f), false, kMatOutside},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BoundingBoxesOverlap(c.a, b), c.overlaps);
    EXPECT_EQ(BoundingBoxesOverlap(b, c.a), c.overlaps);
    EXPECT_EQ(ClassifyBoxInBox(c.a, b), c.code);
  }
}

TEST(MathSphere, sphere_against_box_is_a_per_axis_test_and_never_crossing) {
  const CMatBoundingBox box = Box(0, 0, 0, 1, 1, 1);
  struct Case {
    CMatSphere sphere;
    bool overlaps;
  };
  // Each axis compares the centre with the box range widened by the radius. For the last sphere
  // 1.4 - 0.5 = 0.9 is below 1 on all axes, although the corner is about 0.69 away.
  const Case cases[] = {
      {{{0.5f, 0.5f, 0.5f}, 0.1f}, true},  {{{1.5f, 0.5f, 0.5f}, 0.5f}, true},  // touches the face
      {{{1.6f, 0.5f, 0.5f}, 0.5f}, false}, {{{-0.7f, 0.5f, 0.5f}, 0.5f}, false},
      {{{1.4f, 1.4f, 1.4f}, 0.5f}, true},  // near the corner: counted though not touching
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SphereOverlapsBox(c.sphere, box), c.overlaps);
    // Overlap is reported as inside even when part of the sphere sticks out, so inside does not
    // mean enclosed here.
    EXPECT_EQ(ClassifySphereInBox(c.sphere, box), c.overlaps ? kMatInside : kMatOutside);
  }
  const CMatVector4 packed = CMatSphere({1, 2, 3}, 4).ToVector4();
  EXPECT_EQ(packed.w, 4.0f);
}

TEST(MathSphere, from_box_and_merge_enclose_their_inputs) {
  CMatSphere sphere;
  sphere.FromBox({0, 0, 0}, {2, 4, 4});
  ExpectVector(sphere.centre, {1, 2, 2});
  EXPECT_FLOAT_EQ(sphere.radius, 3.0f);

  struct Case {
    CMatSphere a, b;
    CMatVector3 centre;
    float radius;
  };
  // The centre lies halfway between the two centres and the radius is half their distance plus the
  // larger radius: 4 / 2 + 1 = 3 and 1 / 2 + 5 = 5.5. The result need not be the smallest
  // enclosing sphere.
  const Case cases[] = {
      {{{0, 0, 0}, 1}, {{4, 0, 0}, 1}, {2, 0, 0}, 3},        // apart: grown to hold both
      {{{0, 0, 0}, 5}, {{1, 0, 0}, 1}, {0.5f, 0, 0}, 5.5f},  // one inside the other: still centred midway
      {{{0, 0, 0}, 2}, {{0, 0, 0}, 1}, {0, 0, 0}, 2},
  };
  for (const Case& c : cases) {
    CMatSphere merged = c.a;
    merged.Merge(c.b);
    ExpectVector(merged.centre, c.centre);
    EXPECT_FLOAT_EQ(merged.radius, c.radius);
  }
}

TEST(MathPlane, sides_octants_and_planes_from_points) {
  // d is minus the dot product of normal and point, -(1 * 2) = -2. Distances are signed, so y = -1
  // gives -3.
  const CMatPlane plane(CMatVector3(0, 1, 0), CMatVector3(5, 2, 5));  // y = 2
  EXPECT_EQ(plane.d, -2.0f);
  EXPECT_EQ(plane.GetSide({0, 2, 0}), kMatOnPlane);
  EXPECT_EQ(plane.GetSide({0, 3, 0}), kMatInFront);
  EXPECT_EQ(plane.GetSide({0, 1, 0}), kMatBehind);
  EXPECT_EQ(plane.DistanceTo({9, -1, 9}), -3.0f);

  struct OctantCase {
    CMatVector3 v;
    int32_t octant;
  };
  // A component that is not negative adds 4 for x, 2 for y and 1 for z, so (1, -1, 1) gives 5.
  // Negative zero counts as zero, which matters for axis-aligned normals.
  const OctantCase octants[] = {
      {{1, 1, 1}, 7}, {{-1, -1, -1}, 0}, {{-0.0f, 0, 0}, 7}, {{1, -1, 1}, 5}, {{-1, 1, -1}, 2}, {{-1, -1, 1}, 1},
  };
  for (const OctantCase& c : octants) EXPECT_EQ(GetSignOctant(c.v), c.octant);

  CMatPlane p;
  // The normal is (b - a) x (c - a), so swapping the last two points flips it. Here d = -(-1 * 3)
  // = 3.
  p.FromPoints({0, 0, 3}, {0, 5, 3}, {7, 0, 3});  // (0,1,0) x (1,0,0) = (0,0,-1)
  ExpectPlane(p, {0, 0, -1}, 3);
  // Edges are normalised first, so a small triangle still gives a unit normal.
  p.FromPoints({0, 0, 3}, {0, 1e-4f, 3}, {1e-4f, 0, 3});
  ExpectPlane(p, {0, 0, -1}, 3);
  // Below 2^-23 nothing is scaled: the normal stays as tiny as the cross product.
  p.FromPoints({0, 0, 0}, {0, 1e-8f, 0}, {1e-8f, 0, 0});
  EXPECT_FLOAT_EQ(p.normal.z, -1e-16f);
  // Collinear points: zero normal, d = 0.
  p.FromPoints({1, 1, 1}, {2, 2, 2}, {4, 4, 4});
  ExpectPlane(p, {0, 0, 0}, 0);
}

TEST(MathPlane, box_against_plane_by_octant_and_by_all_corners) {
  const CMatPlane plane(CMatVector3(0, 0, 1), CMatVector3(0, 0, 1));  // z = 1, front is z > 1
  // The octant must come from the normal of the plane it is passed with. Here it is 7, as zeros
  // count as positive, and 7 selects the max corner.
  const int32_t octant = GetSignOctant(plane.normal);
  struct Case {
    CMatBoundingBox box;
    int32_t code;
  };
  // Two opposite corners decide: the furthest one behind means outside, the nearest one in front
  // means inside, and the rest is crossing. With z from 1 to 3 the nearest corner is at distance
  // 0, so the box is not inside.
  const Case cases[] = {
      {Box(0, 0, 2, 1, 1, 3), kMatInside},
      {Box(0, 0, 1, 1, 1, 3), kMatCrossing},  // the far-outside corner lies on the plane
      {Box(0, 0, 0, 1, 1, 3), kMatCrossing},
      {Box(0, 0, 0, 1, 1, 1), kMatCrossing},  // inner corner on the plane: not outside
      {Box(0, 0, -2, 1, 1, 0.5f), kMatOutside},
  };
  for (const Case& c : cases) EXPECT_EQ(ClassifyBoxAgainstPlane(plane, octant, c.box), c.code);

  // The all-corner test counts corners on the plane as in front.
  struct CornerCase {
    CMatBoundingBox box;
    int32_t code;
  };
  // The box with z from 1 to 3 is inside here but crossing in the table above, so the two tests
  // are not interchangeable for boxes resting on a plane.
  const CornerCase corners[] = {
      {Box(0, 0, 1, 1, 1, 1), kMatInside},  // lying wholly on the plane
      {Box(0, 0, 1, 1, 1, 3), kMatInside},
      {Box(0, 0, 0, 1, 1, 3), kMatCrossing},
      {Box(0, 0, -2, 1, 1, 0.5f), kMatOutside},
  };
  for (const CornerCase& c : corners) EXPECT_EQ(ClassifyBoxCornersAgainstPlane(plane, c.box), c.code);

  const CMatBoundingBox any = Box(0, 0, 2, 1, 1, 3);
  // Valid octants are 0 to 7. With 8 the box test answers crossing, although the same box is
  // inside with octant 7.
  EXPECT_EQ(ClassifyBoxCornerByOctant(plane, 8, any), kMatBehind);
  EXPECT_EQ(ClassifyBoxAgainstPlane(plane, 8, any), kMatCrossing);
  EXPECT_EQ(ClassifyBoxCornerByOctant(plane, octant, Box(0, 0, 0, 1, 1, 1)), kMatOnPlane);
}

TEST(MathFrustum, default_frustum_is_the_clip_box) {
  // Without a matrix, x and y run from -1 to 1 and z from 0 to 1. The normals point inwards, so an
  // inside point is in front of all six planes.
  const CMatFrustum frustum;
  const CMatVector3 expected[8] = {{-1, -1, 0}, {-1, 1, 0}, {1, 1, 0}, {1, -1, 0},
                                   {-1, -1, 1}, {-1, 1, 1}, {1, 1, 1}, {1, -1, 1}};
  for (int i = 0; i < 8; ++i) ExpectVector(frustum.corners[i], expected[i]);
  ExpectPlane(frustum.planes[CMatFrustum::kNear], {0, 0, 1}, 0);
  ExpectPlane(frustum.planes[CMatFrustum::kFar], {0, 0, -1}, 1);
  ExpectPlane(frustum.planes[CMatFrustum::kRight], {-1, 0, 0}, 1);
  ExpectPlane(frustum.planes[CMatFrustum::kLeft], {1, 0, 0}, 1);
  ExpectPlane(frustum.planes[CMatFrustum::kTop], {0, -1, 0}, 1);
  ExpectPlane(frustum.planes[CMatFrustum::kBottom], {0, 1, 0}, 1);
  // These must stay in step with the normals: far (0, 0, -1) gives 6, right (-1, 0, 0) gives 3 and
  // top (0, -1, 0) gives 5.
  const int32_t octants[6] = {7, 6, 3, 7, 5, 7};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(frustum.octants[i], octants[i]) << i;
  // Orthographic: the origin is midway, each distance half the depth.
  ExpectVector(frustum.origin, {0, 0, 0.5f});
  EXPECT_FLOAT_EQ(frustum.nearDistance, 0.5f);
  EXPECT_FLOAT_EQ(frustum.farDistance, 0.5f);
  ExpectVector(frustum.forward, {0, 0, 1});
  ExpectVector(frustum.up, {0, 1, 0});
  ExpectVector(frustum.right, {1, 0, 0});
}

TEST(MathFrustum, classifies_boxes_and_spheres) {
  const CMatFrustum frustum;
  struct BoxCase {
    CMatBoundingBox box;
    int32_t code;
  };
  const BoxCase boxes[] = {
      {Box(-0.5f, -0.5f, 0.2f, 0.5f, 0.5f, 0.8f), kMatInside},
      {Box(0.5f, 0.5f, 0.5f, 2, 2, 2), kMatCrossing},
      {Box(2, 2, 2, 3, 3, 3), kMatOutside},
      {Box(1, 0, 0.2f, 2, 0.5f, 0.5f), kMatCrossing},           // its inner corner touches the right plane
      {Box(0, 0, 0, 0.5f, 0.5f, 0.5f), kMatCrossing},           // its outer corner lies on the near plane
      {Box(-0.5f, -0.5f, -2, 0.5f, 0.5f, -0.1f), kMatOutside},  // behind the near plane
  };
  for (const BoxCase& c : boxes) {
    EXPECT_EQ(frustum.ClassifyBoxInFrustum(c.box), c.code);
    EXPECT_EQ(frustum.BoxVisibleInFrustum(c.box), c.code != kMatOutside);
  }

  struct SphereCase {
    CMatSphere sphere;
    int32_t code;
  };
  // The signed plane distance is compared with the radius, and equality counts as crossing at both
  // ends: 0.5 against 0.5 is not inside, -1 against 1.0 is not outside.
  const SphereCase spheres[] = {
      {{{0, 0, 0.5f}, 0.25f}, kMatInside},
      {{{0, 0, 0.5f}, 0.5f}, kMatCrossing},  // touches the near and far planes from inside
      {{{0, 0, -1}, 0.5f}, kMatOutside},
      {{{0, 0, -1}, 1.0f}, kMatCrossing},
  };
  for (const SphereCase& c : spheres) EXPECT_EQ(frustum.ClassifySphereInFrustum(c.sphere), c.code);
}

TEST(MathFrustum, perspective_frustum_finds_the_eye_and_its_planes) {
  // A camera at (10, 0, 0) looking along +Z; 90 degrees each way, depth 1 to 101.
  CMatTransform camera;
  camera.SetLookAt(CMatVector3(10, 0, 0), CMatVector3(10, 0, 1), CMatVector3(0, 1, 0));
  CMatMatrix44 projection;
  // An angle argument of pi yields the 90 degree view, as the corners confirm: at depth 1 the
  // half-width is 1, which is 45 degrees to either side.
  projection.SetPerspectiveFov(3.1415927f, 1.0f, 1.0f, 101.0f);
  CMatMatrix44 view;
  // The camera transform leads from camera to world, hence the inverse. Multiplying view before
  // projection makes the frustum come out in world space.
  TransformToMatrix44(camera).Inverse(view);
  const CMatFrustum frustum(MultiplyMatrix44(view, projection));

  ExpectVector(frustum.origin, {10, 0, 0}, 1e-4f);
  EXPECT_NEAR(frustum.nearDistance, 1.0f, 1e-4f);
  EXPECT_NEAR(frustum.farDistance, 101.0f, 1e-2f);
  ExpectVector(frustum.forward, {0, 0, 1});
  ExpectVector(frustum.up, {0, 1, 0});
  ExpectVector(frustum.right, {1, 0, 0});
  ExpectVector(frustum.corners[0], {9, -1, 1}, 1e-4f);
  ExpectVector(frustum.corners[6], {111, 101, 101}, 1e-2f);

  // The side planes lean 45 degrees, so both normal components are equal. The left plane passes
  // through the eye at x = 10, which gives d = -10 * h.
  const float h = std::sqrt(0.5f);
  ExpectPlane(frustum.planes[CMatFrustum::kNear], {0, 0, 1}, -1);
  ExpectPlane(frustum.planes[CMatFrustum::kLeft], {h, 0, h}, -10 * h);
  ExpectPlane(frustum.planes[CMatFrustum::kTop], {0, -h, h}, 0);

  EXPECT_EQ(frustum.ClassifyBoxInFrustum(Box(9, -1, 10, 11, 1, 12)), kMatInside);
  EXPECT_EQ(frustum.ClassifyBoxInFrustum(Box(9, -1, 0, 11, 1, 2)), kMatCrossing);  // through the near plane
  EXPECT_EQ(frustum.ClassifyBoxInFrustum(Box(-5, -1, 5, -4, 1, 6)), kMatOutside);  // left of the view
  EXPECT_EQ(frustum.ClassifySphereInFrustum(CMatSphere({10, 0, 50}, 5)), kMatInside);
  EXPECT_EQ(frustum.ClassifySphereInFrustum(CMatSphere({10, 0, 200}, 5)), kMatOutside);
}

TEST(MathFrustum, orthographic_frustum_puts_the_origin_midway) {
  CMatMatrix44 ortho;
  ortho.SetOrthographic(4, 2, 1, 5);
  const CMatFrustum frustum(ortho);
  // Parallel sides meet in no eye point, so the middle of the depth range is used: (1 + 5) / 2 =
  // 3, with near and far 2 away.
  ExpectVector(frustum.origin, {0, 0, 3});
  EXPECT_FLOAT_EQ(frustum.nearDistance, 2.0f);
  EXPECT_FLOAT_EQ(frustum.farDistance, 2.0f);
  ExpectVector(frustum.corners[0], {-2, -1, 1});
  ExpectVector(frustum.corners[6], {2, 1, 5});
  EXPECT_EQ(frustum.ClassifyBoxInFrustum(Box(-1, -0.5f, 2, 1, 0.5f, 4)), kMatInside);
  EXPECT_EQ(frustum.ClassifyBoxInFrustum(Box(1.5f, 0, 2, 2.5f, 0.5f, 4)), kMatCrossing);
}

}  // namespace volume_test
