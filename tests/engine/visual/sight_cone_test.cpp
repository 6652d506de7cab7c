/*
 * Checks the sight cone and sight fan meshes, first in free space and then against walls in a
 * physics world. A description gives origin, directions, angle, range and ray filters; a mesh
 * built from it casts its rays while writing geometry, and the ray ends become its vertices.
 * Callers must size their buffers from the vertex and index counts before writing, and the cone's
 * ray ends are there to read only after a successful write. The last test writes on a worker
 * thread while the main thread steps the world.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "code_shared/math/transform.h"
#include "code_shared/physics/actor.h"
#include "code_shared/physics/actor_layout.h"
#include "code_shared/physics/main_nx.h"
#include "code_shared/physics/material.h"
#include "engine/visual/sight_cone.h"

namespace {

using Visual::CSightCone;
using Visual::CSightDescription;
using Visual::CSightFan;

// The origin is away from zero on each axis, so a result that forgets to add it cannot pass. A ray
// along x at full range ends at x = 1 + range.
CSightDescription LookAlongX(float halfAngle, float range) {
  CSightDescription d;
  d.origin = CMatVector3(1.0f, 2.0f, 3.0f);
  d.forward = CMatVector3(1.0f, 0.0f, 0.0f);
  d.up = CMatVector3(0.0f, 1.0f, 0.0f);
  d.halfAngle = halfAngle;
  d.range = range;
  return d;
}

struct Geometry {
  std::vector<CMatVector3> vertices;
  std::vector<uint16_t> indices;
};

// Works for both cone and fan, since they share the counting and writing calls. The return value
// of WriteGeometry is not looked at here; the test for refused cones checks it directly.
template <class Mesh>
Geometry Write(Mesh& mesh) {
  Geometry g;
  g.vertices.resize(mesh.GetVertexCount());
  g.indices.resize(mesh.GetIndexCount());
  mesh.WriteGeometry(g.vertices.data(), g.indices.data());
  return g;
}

TEST(SightConeTest, SmallestConeHas14VerticesAnd48IndicesInItsFixedLayout) {
  const CSightDescription d = LookAlongX(0.5f, 10.0f);
  // Zero segments and rings are raised to 4 and 1. The vertices are then an apex, a near ring of
  // 4, a far rim of 4, a cap rim of 4 and a centre: 1 + 4 + 4 + 4 + 1 = 14.
  CSightCone cone(d, 0, 0);
  EXPECT_EQ(cone.GetSegments(), 4);
  EXPECT_EQ(cone.GetRings(), 1);
  ASSERT_EQ(cone.GetVertexCount(), 14u);
  ASSERT_EQ(cone.GetIndexCount(), 48u);
  const Geometry g = Write(cone);
  const std::vector<uint16_t> expected = {0, 1,  2,  0,  2,  3,  0,  3,  4,  0,  4,  1,                    // apex fan
                                          1, 5,  2,  2,  5,  6,  2,  6,  3,  3,  6,  7, 3, 7, 4, 4, 7, 8,  // skirt
                                          4, 8,  1,  1,  8,  5,                                            //
                                          9, 13, 10, 10, 13, 11, 11, 13, 12, 12, 13, 9};                   // cap
  EXPECT_EQ(g.indices, expected);

  // No ray groups: every end lies at full range along its direction.
  const auto& ends = cone.GetRayEnds();
  ASSERT_EQ(ends.size(), 5u);
  for (const CMatVector3& end : ends) EXPECT_NEAR((end - d.origin).Length(), 10.0f, 1e-4f);
  // The first ray ends form the outer rim. Each is written twice, once for the skirt and once for
  // the cap, while the near ring sits 0.01 from the origin along the cone's side.
  for (size_t k = 0; k < 4; ++k) {
    EXPECT_NEAR(std::acos((ends[k] - d.origin).GetNormalized().Dot(d.forward)), 0.5f, 1e-4f);
    EXPECT_EQ(g.vertices[5 + k], ends[k]);
    EXPECT_EQ(g.vertices[9 + k], ends[k]);
    EXPECT_NEAR((g.vertices[1 + k] - d.origin).Length(), 0.01f, 1e-6f);
  }
  EXPECT_EQ(g.vertices[0], d.origin);
  EXPECT_EQ(g.vertices[13], ends[4]);
  EXPECT_EQ(ends[4], d.origin + d.forward * 10.0f);
}

TEST(SightConeTest, BandsJoinRingsFromTheOutsideIn) {
  CSightCone cone(LookAlongX(0.6f, 5.0f), 6, 3);
  const Geometry g = Write(cone);
  // In general there are segments * (rings + 2) + 2 vertices, here 32, and 6 * segments * (rings +
  // 1) indices, here 144.
  EXPECT_EQ(g.vertices.size(), 6u * 5u + 2u);
  EXPECT_EQ(g.indices.size(), 6u * 4u * 6u);
  for (uint16_t index : g.indices) EXPECT_LT(index, g.vertices.size());
  // First band triangle: ring 0 segment 0, ring 1 segment 0, ring 0 segment 1.
  const size_t band = (6 + 12) * 3;
  EXPECT_EQ(g.indices[band], 13);
  EXPECT_EQ(g.indices[band + 1], 19);
  EXPECT_EQ(g.indices[band + 2], 14);
  // Rings narrow inwards: the last holds half angle / rings.
  const CMatVector3 origin(1.0f, 2.0f, 3.0f);
  // Ray end 12 is segment 0 of ring 2, the innermost, at 0.6 / 3 = 0.2 from the axis.
  EXPECT_NEAR(std::acos((cone.GetRayEnds()[12] - origin).GetNormalized().x), 0.2f, 1e-4f);
}

TEST(SightConeTest, ConesThat16BitIndicesCannotAddressAreRefused) {
  CSightCone cone(LookAlongX(0.5f, 1.0f), 255, 255);
  // 255 * 257 + 2 is one more than the 65536 vertices a 16-bit index can reach. The refusal comes
  // before anything is written, so null buffers are accepted here, and no ray ends are stored.
  EXPECT_EQ(cone.GetVertexCount(), 65537u);
  EXPECT_FALSE(cone.WriteGeometry(nullptr, nullptr));
  EXPECT_TRUE(cone.GetRayEnds().empty());
}

TEST(SightConeTest, ContainsUndoesTheVerticalFactor) {
  CSightDescription d = LookAlongX(0.5f, 10.0f);
  const CSightCone round(d, 8, 2);
  EXPECT_TRUE(round.Contains(d.origin + CMatVector3(10.0f, 0.0f, 0.0f), 0.0f));
  EXPECT_FALSE(round.Contains(d.origin + CMatVector3(10.001f, 0.0f, 0.0f), 0.0f));
  const CMatVector3 offAxis = d.origin + CMatVector3(5.0f, 3.0f, 0.0f);  // about 0.54 up
  EXPECT_FALSE(round.Contains(offAxis, 0.0f));
  // The second argument widens the half angle: 0.5 + 0.1 takes in a point at about 0.54.
  EXPECT_TRUE(round.Contains(offAxis, 0.1f));

  d.verticalFactor = 0.5f;
  const CSightCone flat(d, 8, 2);
  // The height is divided by the factor before the angle is measured: 1.2 becomes 2.4, about 0.45
  // off axis and inside, while offAxis goes from 3 to 6 and falls outside. Sideways offsets are
  // left as they are.
  EXPECT_TRUE(flat.Contains(d.origin + CMatVector3(5.0f, 1.2f, 0.0f), 0.0f));
  EXPECT_FALSE(flat.Contains(offAxis, 0.0f));
  EXPECT_TRUE(flat.Contains(d.origin + CMatVector3(5.0f, 0.0f, 2.5f), 0.0f));

  // A factor of 0 leaves a flat cone: only points in its plane are inside.
  d.verticalFactor = 0.0f;
  const CSightCone plane(d, 8, 2);
  EXPECT_TRUE(plane.Contains(d.origin + CMatVector3(5.0f, 0.0f, 1.0f), 0.0f));
  EXPECT_FALSE(plane.Contains(d.origin + CMatVector3(5.0f, 0.1f, 0.0f), 0.0f));
}

TEST(SightFanTest, FanOfOnePointHasTwoEndsAtTheSweepLimits) {
  // One point is raised to two, since a triangle needs both edges. From there n points give n - 1
  // triangles around vertex 0.
  CSightFan fan(LookAlongX(0.3f, 4.0f), 1);
  EXPECT_EQ(fan.GetPoints(), 2);
  ASSERT_EQ(fan.GetVertexCount(), 3u);
  ASSERT_EQ(fan.GetIndexCount(), 3u);
  const Geometry g = Write(fan);
  EXPECT_EQ(g.indices, (std::vector<uint16_t>{0, 2, 1}));
  EXPECT_EQ(g.vertices[0], CMatVector3(1.0f, 2.0f, 3.0f));
  for (size_t i = 1; i < 3; ++i) {
    const CMatVector3 v = g.vertices[i] - g.vertices[0];
    EXPECT_NEAR(v.Length(), 4.0f, 1e-4f);
    // The fan sweeps sideways about the up vector, so its ends keep the origin's height.
    EXPECT_NEAR(v.y, 0.0f, 1e-5f);
    EXPECT_NEAR(std::acos(v.GetNormalized().x), 0.3f, 1e-4f);
  }
  EXPECT_NEAR(g.vertices[1].z + g.vertices[2].z, 6.0f, 1e-4f);  // symmetric about forward
  CSightFan wide(LookAlongX(0.3f, 4.0f), 5);
  const Geometry w = Write(wide);
  EXPECT_EQ(w.indices, (std::vector<uint16_t>{0, 2, 1, 0, 3, 2, 0, 4, 3, 0, 5, 4}));
}

// Gives each test a physics world, published through CPskMain::Instance because a sight
// description is not handed one. Actors are released before the world that made them.
class SightRayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_main = new CPskMainNX(CMatVector3(0.0f, -9.81f, 0.0f));
    CPskMain::Instance = m_main;
    m_material = m_main->GetMaterial("wall");
  }
  void TearDown() override {
    for (CPskActor* actor : m_actors) actor->Release();
    m_main->Release();
  }
  // A wall across the x axis whose near face stands at x = `face`.
  void Wall(float face, int32_t group) {
    CPskActorLayout* layout = m_main->CreateActorLayout("wall", true, false, group);
    layout->AddBox(m_material, CMatVector3(0.5f, 20.0f, 20.0f), kMatIdentityTransform);
    CMatTransform pose = kMatIdentityTransform;
    // The box reaches 0.5 to either side of its centre, so shifting the centre by 0.5 puts the
    // near face at `face`. It is centred on the ray's y and z.
    pose.position = CMatVector3(face + 0.5f, 2.0f, 3.0f);
    m_actors.push_back(m_main->CreateActor(layout, pose));
    layout->Release();
  }

  CPskMainNX* m_main = nullptr;
  CPskMaterial* m_material = nullptr;
  std::vector<CPskActor*> m_actors;
};

TEST_F(SightRayTest, RaysStopAtTheWallOffByTheSurfaceOffsetOfItsGroup) {
  CSightDescription d = LookAlongX(0.5f, 10.0f);
  d.surfaceOffsets[4] = 0.25f;
  // Materials whose flag 1 is set are seen through.
  d.filterMask = 1;
  d.filterValue = 1;
  struct Case {
    int32_t group;
    uint32_t mask;
    uint32_t wallFlags;
    float expectedX;
  };
  // The ray starts at x = 1 with range 10, so 11 means nothing stopped it and 6 is the bare wall
  // face.
  const Case cases[] = {
      {4, 1u << 4, 0, 6.0f - 0.25f},  // hit, moved back along the normal
      {4, 1u << 4, 1, 11.0f},         // the wall's material is seen through
      {4, 1u << 5, 0, 11.0f},         // the wall's group is not tested
      {4, 0u, 0, 11.0f},              // no ray groups: full range
      {12, 1u << 12, 0, 6.0f},        // a group beyond the table: no offset
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.group);
    TearDown();
    // TearDown releases the actors but leaves their pointers in the list. Without this clear, the
    // next TearDown would release them a second time.
    m_actors.clear();
    SetUp();
    m_material->m_filterFlags = c.wallFlags;
    Wall(6.0f, c.group);
    m_main->Simulate(1.0f / 60.0f);
    d.rayGroupMask = c.mask;
    const CMatVector3 end = d.CastRay(d.forward);
    EXPECT_NEAR(end.x, c.expectedX, 1e-3f);
    EXPECT_NEAR(end.y, 2.0f, 1e-3f);
  }
  // The cone's centre ray and its rim stop at the same wall.
  d.rayGroupMask = 1u << 12;
  CSightCone cone(d, 4, 1);
  const Geometry g = Write(cone);
  EXPECT_NEAR(g.vertices[13].x, 6.0f, 1e-3f);
  // The rim rays are 0.5 off axis and need 5 / cos(0.5), about 5.7, to reach the wall, well within
  // their range of 10.
  for (size_t k = 5; k < 9; ++k) EXPECT_NEAR(g.vertices[k].x, 6.0f, 1e-3f);
}

TEST_F(SightRayTest, ConeBuiltOnAWorkerWhileTheMainThreadSteps) {
  Wall(6.0f, 4);
  CSightDescription d = LookAlongX(0.5f, 10.0f);
  d.rayGroupMask = 1u << 4;
  d.filterMask = 1;
  d.filterValue = 1;
  // 24 segments by 12 rings plus the centre make 289 rays, so the write has a good chance of
  // overlapping several steps.
  CSightCone cone(d, 24, 12);
  Geometry g;
  std::atomic<bool> done{false};
  std::thread worker([&] {
    g = Write(cone);
    done = true;
  });
  while (!done) m_main->Simulate(1.0f / 60.0f);
  // The geometry is read only after the join, which makes the worker's writes visible here. The
  // last vertex is the end of the centre ray.
  worker.join();
  EXPECT_NEAR(g.vertices.back().x, 6.0f, 1e-3f);
}

}  // namespace
