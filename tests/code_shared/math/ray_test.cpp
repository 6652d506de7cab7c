#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "code_shared/math/bounding_box.h"
#include "code_shared/math/classification.h"
#include "code_shared/math/matrix33.h"
#include "code_shared/math/oriented_box.h"
#include "code_shared/math/plane.h"
#include "code_shared/math/plane_octant.h"
#include "code_shared/math/ray.h"
#include "code_shared/math/transform.h"

namespace ray_test {

void ExpectVector(const CMatVector3& actual, const CMatVector3& expected, float tolerance = 1e-5f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

CMatBoundingBox Box(float x0, float y0, float z0, float x1, float y1, float z1) {
  return CMatBoundingBox(CMatVector3(x0, y0, z0), CMatVector3(x1, y1, z1));
}

TEST(MathRay, ray_against_plane_hits_only_at_or_ahead_of_the_origin) {
  const CMatPlane plane(CMatVector3(0, 0, 1), 0.0f);  // z = 0
  struct Case {
    CMatVector3 origin, direction;
    bool hit;
    float numerator, denominator;
  };
  const Case cases[] = {
      {{0, 0, -5}, {0, 0, 1}, true, 5, 1},                                             // ahead: t = 5
      {{0, 0, 5}, {0, 0, -2}, true, -5, -2},                                           // ahead: t = 2.5
      {{0, 0, 5}, {0, 0, 1}, false, -5, 1},                                            // behind the origin: t = -5
      {{0, 0, -5}, {0, 0, -1}, false, 5, -1},                                          // behind the origin
      {{3, 4, 0}, {0, 1, 1}, true, 0, 1},                                              // starts on the plane: t = 0
      {{3, 4, 0}, {0, 1, -1}, true, 0, -1},       {{1, 2, 0}, {1, 0, 0}, true, 0, 0},  // parallel, on the plane
      {{1, 2, 0.5f}, {1, 0, 0}, false, 0, 0},                                          // parallel, off the plane
      {{1, 2, 1e-8f}, {1, 0, 1e-8f}, true, 0, 0},                                      // parallel within 2^-23
  };
  for (const Case& c : cases) {
    const CMatRayPlaneHit hit(CMatRay(c.origin, c.direction), plane);
    EXPECT_EQ(hit.hit, c.hit) << c.origin.z << " " << c.direction.z;
    EXPECT_EQ(hit.numerator, c.numerator);
    EXPECT_EQ(hit.denominator, c.denominator);
  }
}

TEST(MathRay, ray_against_box_reports_near_and_far_faces) {
  const CMatBoundingBox box = Box(-1, -1, -1, 1, 1, 1);
  struct Case {
    CMatVector3 origin, direction;
    bool hit;
    float nearT, farT;
  };
  const Case cases[] = {
      {{0, 0, -5}, {0, 0, 1}, true, 4, 6},
      {{0, 0, -5}, {0, 0, 2}, true, 2, 3},  // t in units of the direction
      {{0, 0, 0}, {0, 0, 1}, true, 1, 1},   // from inside only the exit counts
      {{0, 0, -5}, {0, 0, -1}, false, 3.4028235e38f, -3.4028235e38f},
      {{0, 2, -5}, {0, 0, 1}, false, 3.4028235e38f, -3.4028235e38f},
      {{1, 1, -5}, {0, 0, 1}, true, 4, 6},  // along an edge: faces included
      {{-3, -3, 0}, {1, 1, 0}, true, 2, 4},
      {{-4, 0, 0.5f}, {1, 0, 0}, true, 3, 5},
  };
  for (const Case& c : cases) {
    float farT = 0;
    const CMatRayPlaneHit hit = IntersectRayBox(CMatRay(c.origin, c.direction), box, farT);
    EXPECT_EQ(hit.hit, c.hit);
    EXPECT_FLOAT_EQ(hit.numerator, c.nearT);
    EXPECT_EQ(hit.denominator, 1.0f);
    EXPECT_FLOAT_EQ(farT, c.farT);
  }
}

// Packs positions into vertices of `stride` bytes, position first and the
// rest filled with a marker that must never be read as a position.
std::vector<uint8_t> PackVertices(const std::vector<CMatVector3>& positions, uint32_t stride) {
  std::vector<uint8_t> data(positions.size() * stride, 0xEE);
  for (size_t i = 0; i < positions.size(); ++i) {
    const float xyz[3] = {positions[i].x, positions[i].y, positions[i].z};
    std::memcpy(data.data() + i * stride, xyz, sizeof(xyz));
  }
  return data;
}

// Vertices of the triangle fixtures, in triangles of three.
const std::vector<CMatVector3> kTriangleVertices = {
    {-1, -1, 2},  {1, -1, 2},  {0, 2, 2},   // 0: across the z axis at z = 2
    {-1, -1, 1},  {0, 2, 1},   {1, -1, 1},  // 1: across it at z = 1, other winding
    {5, -1, 2},   {6, -1, 2},  {5, 1, 2},   // 2: ahead of the origin but beside the axis
    {-1, -1, 1},  {1, -1, 3},  {0, 2, 2},   // 3: tilted (z = 2 + x), ahead, crossed at z = 2
    {-1, -1, -2}, {1, -1, -2}, {0, 2, -2},  // 4: behind the origin
    {0, 0, 2},    {4, 0, 2},   {0, 4, 2},   // 5: the axis passes through its corner
    {-1, -1, -1}, {1, -1, 3},  {0, 2, 1},   // 6: straddles the origin's side (some vertices behind)
};

TEST(MathRay, ray_against_triangles_finds_the_nearest_hit_on_the_segment) {
  const CMatRay ray(CMatVector3(0, 0, 0), CMatVector3(0, 0, 4));  // the segment z in [0, 4]
  const std::vector<uint8_t> vertices = PackVertices(kTriangleVertices, 12);
  struct Case {
    std::vector<uint16_t> triangles;  // fixture triangle numbers
    bool hit;
    float t;
  };
  const Case cases[] = {
      {{0}, true, 0.5f},
      {{1}, true, 0.25f},  // both faces count
      {{0, 1}, true, 0.25f},
      {{1, 0}, true, 0.25f},
      // All three vertices ahead of the origin, yet the ray passes beside it.
      {{2}, false, 0},
      // Ahead and hit: the parameter is where the ray crosses the face (z = 2),
      // not the farthest vertex (z = 3).
      {{3}, true, 0.5f},
      {{4}, false, 0},
      {{5}, true, 0.5f},  // through a corner: edges and corners belong to the triangle
      {{6}, true, 0.25f},
      {{2, 4, 0}, true, 0.5f},
  };
  for (const Case& c : cases) {
    std::vector<uint16_t> indices;
    for (const uint16_t triangle : c.triangles) {
      for (uint16_t k = 0; k < 3; ++k) indices.push_back(static_cast<uint16_t>(triangle * 3 + k));
    }
    const CMatRayPlaneHit hit =
        IntersectRayTriangles(ray, vertices.data(), indices.data(), static_cast<uint32_t>(c.triangles.size()), 0);
    EXPECT_EQ(hit.hit, c.hit) << "first triangle " << c.triangles[0];
    if (c.hit) {
      EXPECT_GT(hit.denominator, 0.0f);
      EXPECT_NEAR(hit.numerator / hit.denominator, c.t, 1e-6f) << "first triangle " << c.triangles[0];
    } else {
      EXPECT_EQ(hit.numerator, 1.0f);
      EXPECT_EQ(hit.denominator, 0.0f);
    }
  }
}

TEST(MathRay, ray_against_triangles_treats_the_ray_as_a_segment) {
  const std::vector<uint8_t> vertices = PackVertices(kTriangleVertices, 12);
  const uint16_t flat[3] = {0, 1, 2};
  const uint16_t tilted[3] = {9, 10, 11};
  // Stops short at z = 1: neither the flat nor the tilted triangle (all of
  // whose vertices lie ahead) is reached.
  const CMatRay shortRay(CMatVector3(0, 0, 0), CMatVector3(0, 0, 1));
  EXPECT_FALSE(IntersectRayTriangles(shortRay, vertices.data(), flat, 1, 12).hit);
  EXPECT_FALSE(IntersectRayTriangles(shortRay, vertices.data(), tilted, 1, 12).hit);
  // Ends exactly on the face: t = 1 counts.
  const CMatRay exact(CMatVector3(0, 0, 0), CMatVector3(0, 0, 2));
  const CMatRayPlaneHit hit = IntersectRayTriangles(exact, vertices.data(), flat, 1, 12);
  EXPECT_TRUE(hit.hit);
  EXPECT_FLOAT_EQ(hit.numerator / hit.denominator, 1.0f);
  // Starting on the face: t = 0 counts.
  const CMatRay onFace(CMatVector3(0, 0, 2), CMatVector3(0, 0, 1));
  EXPECT_TRUE(IntersectRayTriangles(onFace, vertices.data(), flat, 1, 12).hit);

  const CMatRayPlaneHit none = IntersectRayTriangles(exact, vertices.data(), flat, 0, 12);
  EXPECT_FALSE(none.hit);
  EXPECT_EQ(none.numerator, 1.0f);
  EXPECT_EQ(none.denominator, 0.0f);
}

TEST(MathRay, triangle_list_and_mesh_read_16_byte_vertices_and_other_strides_work) {
  const std::vector<uint8_t> vertices = PackVertices(kTriangleVertices, 16);
  const uint16_t indices[6] = {6, 7, 8, 3, 4, 5};  // beside the axis, then z = 1
  const CMatRay ray(CMatVector3(0, 0, 0), CMatVector3(0, 0, 4));

  const CMatRayPlaneHit list = IntersectRayTriangleList(ray, vertices.data(), indices, 2);
  ASSERT_TRUE(list.hit);
  EXPECT_FLOAT_EQ(list.numerator / list.denominator, 0.25f);
  const CMatRayPlaneHit reordered = RayIntersectTriangles(ray, vertices.data(), 16, indices, 2);
  EXPECT_EQ(reordered.numerator, list.numerator);
  EXPECT_EQ(reordered.denominator, list.denominator);

  const CMatRayMeshData mesh{vertices.data(), indices, 6};
  const CMatRayPlaneHit viaMesh = IntersectRayMesh(ray, mesh);
  EXPECT_TRUE(viaMesh.hit);
  EXPECT_EQ(viaMesh.numerator, list.numerator);
  EXPECT_EQ(viaMesh.denominator, list.denominator);

  const CMatRayMeshData partial{vertices.data(), indices, 5};  // one whole triangle only
  EXPECT_FALSE(IntersectRayMesh(ray, partial).hit);

  // Any other stride is honoured as well.
  const std::vector<uint8_t> wide = PackVertices(kTriangleVertices, 20);
  const CMatRayPlaneHit viaWide = IntersectRayTriangles(ray, wide.data(), indices, 2, 20);
  EXPECT_EQ(viaWide.numerator, list.numerator);
  EXPECT_EQ(viaWide.denominator, list.denominator);
}

TEST(MathOrientedBox, is_placed_by_a_transform_with_half_extent_axes) {
  CMatMatrix33 rotation;
  rotation.RotationCardinal(1, 1.5707964f);  // X to Z, Z to -X
  CMatTransform transform;
  transform.SetRotation(rotation);
  transform.position = CMatVector3(10, 0, 0);
  const CMatOrientedBox box(Box(0, 0, 0, 2, 4, 6), transform);
  ExpectVector(box.axis0, {0, 0, 1});
  ExpectVector(box.axis1, {0, 2, 0});
  ExpectVector(box.axis2, {-3, 0, 0});
  ExpectVector(box.centre, {7, 2, 1});
}

TEST(MathOrientedBox, planes_point_into_the_box) {
  CMatTransform identity;
  identity.SetIdentity();
  const CMatOrientedBox unit(Box(-1, -1, -1, 1, 1, 1), identity);
  std::vector<CMatPlaneOctant> planes(9);
  unit.GetPlanes(planes);
  ASSERT_EQ(planes.size(), 6u);
  const CMatVector3 normals[6] = {{0, 1, 0}, {0, -1, 0}, {1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, -1}};
  for (int i = 0; i < 6; ++i) {
    ExpectVector(planes[i].plane.normal, normals[i]);
    EXPECT_FLOAT_EQ(planes[i].plane.d, 1.0f);
    EXPECT_EQ(planes[i].octant, GetSignOctant(normals[i]));
  }

  struct Case {
    CMatBoundingBox box;
    int32_t code;
  };
  const Case cases[] = {
      {Box(-1, -1, -1, 1, 1, 1), kMatCrossing},  // its faces lie on the planes
      {Box(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f), kMatInside},
      {Box(0.5f, 0.5f, 0.5f, 3, 3, 3), kMatCrossing},
      {Box(2, 2, 2, 3, 3, 3), kMatOutside},
  };
  for (const Case& c : cases) EXPECT_EQ(ClassifyBoxInPlanes(c.box, planes), c.code);
  EXPECT_EQ(ClassifySphereInPlanes(CMatSphere({0, 0, 0}, 0.5f), planes), kMatInside);
  EXPECT_EQ(ClassifySphereInPlanes(CMatSphere({0, 0, 1.2f}, 0.5f), planes), kMatCrossing);
  EXPECT_EQ(ClassifySphereInPlanes(CMatSphere({0, 0, 1.6f}, 0.5f), planes), kMatOutside);

  // An empty list has nothing to be outside of.
  EXPECT_EQ(ClassifyBoxInPlanes(Box(5, 5, 5, 6, 6, 6), {}), kMatInside);
  EXPECT_EQ(ClassifySphereInPlanes(CMatSphere({9, 9, 9}, 1), {}), kMatInside);
}

TEST(MathOrientedBox, planes_of_a_rotated_box_classify_in_world_space) {
  CMatMatrix33 rotation;
  rotation.RotationEuler(CMatVector3(0.3f, 0.7f, -0.2f));
  CMatTransform transform;
  transform.SetRotation(rotation);
  transform.position = CMatVector3(-4, 2, 9);
  const CMatOrientedBox box(Box(-1, -2, -3, 1, 2, 3), transform);
  std::vector<CMatPlaneOctant> planes;
  box.GetPlanes(planes);
  // Each face lies at its half extent from the centre, on the inner side.
  const float halfExtents[6] = {2, 2, 1, 1, 3, 3};
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(planes[i].plane.DistanceTo(box.centre), halfExtents[i], 1e-4f) << i;
  // Points just inside and just outside the local +X face.
  const CMatVector3 inside = transform.TransformPoint(CMatVector3(0.9f, 1.9f, 2.9f));
  const CMatVector3 outside = transform.TransformPoint(CMatVector3(1.1f, 0, 0));
  EXPECT_EQ(ClassifySphereInPlanes(CMatSphere(inside, 0.01f), planes), kMatInside);
  EXPECT_EQ(ClassifySphereInPlanes(CMatSphere(outside, 0.01f), planes), kMatOutside);
}

}  // namespace ray_test
