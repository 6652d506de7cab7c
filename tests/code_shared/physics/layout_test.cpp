/*
 * Checks actor layouts, the descriptions of body and shapes from which actors are created. The
 * tests look at a layout in three ways: through its engine descriptions, through a visitor that is
 * handed the shapes one by one, and by casting rays at an actor made from it. The height field
 * tests need the last two together, since the visitor shows how the samples are stored and the
 * rays show where the surface and its materials end up in the world.
 */
#include "tests/code_shared/physics/physics_fixture.h"

using PhysicsLayout = PhysicsTest;

namespace {

// Writes down what VisitShapes reports, one letter in kinds for each shape in visiting order. Only
// boxes, spheres and capsules add to poses and only boxes to halves, so an index into these is not
// in general an index into kinds. Height field and mesh data are overwritten by the next shape of
// the same kind.
struct Recorder final : CPskShapeVisitor {
  void VisitBox(uint16_t, const CMatTransform& pose, const CMatVector3& half) override {
    kinds.push_back('b');
    poses.push_back(pose);
    halves.push_back(half);
  }
  void VisitSphere(uint16_t, const CMatTransform& pose, float) override {
    kinds.push_back('s');
    poses.push_back(pose);
  }
  void VisitCapsule(uint16_t, const CMatTransform& pose, float, float) override {
    kinds.push_back('c');
    poses.push_back(pose);
  }
  void VisitHeightField(const std::vector<uint16_t>& materials, const CMatTransform&, const CMatVector3& e, uint32_t r,
                        uint32_t c, const std::vector<float>& h) override {
    kinds.push_back('h');
    holeMaterials = materials;
    extents = e;
    rows = r;
    columns = c;
    heights = h;
  }
  void VisitTriangleMesh(uint16_t, const CMatTransform&, const std::vector<CMatVector3>& v,
                         const std::vector<uint32_t>& i) override {
    kinds.push_back('m');
    vertices = v;
    indices = i;
  }
  std::string kinds;
  std::vector<CMatTransform> poses;
  std::vector<CMatVector3> halves;
  std::vector<uint16_t> holeMaterials;
  CMatVector3 extents;
  uint32_t rows = 0, columns = 0;
  std::vector<float> heights;
  std::vector<CMatVector3> vertices;
  std::vector<uint32_t> indices;
};

}  // namespace

TEST_F(PhysicsLayout, GroupKindAndBodyDefaults) {
  struct Case {
    bool isStatic, kinematic;
    int32_t group;
    uint16_t expected;
  };
  // Group 10 is replaced by a default that depends on the kind: 0 for static layouts, 1 for
  // dynamic and kinematic ones. Other groups pass through unchanged, as 5 and 3 do here.
  for (const Case c : {Case{true, false, 10, 0}, Case{false, false, 10, 1}, Case{false, true, 10, 1},
                       Case{true, false, 5, 5}, Case{false, false, 3, 3}}) {
    auto* layout = static_cast<CPskActorLayoutNX*>(m_main->CreateActorLayout("x", c.isStatic, c.kinematic, c.group));
    EXPECT_EQ(layout->GetActorDesc().group, c.expected);
    // Only a static layout has no body description, so the mass can be read for kinematic ones.
    // They start with a mass of 10 without any SetMass.
    EXPECT_EQ(layout->GetBodyDesc() == nullptr, c.isStatic);
    EXPECT_EQ(layout->IsKinematic(), c.kinematic);
    if (c.kinematic) {
      EXPECT_EQ(layout->GetBodyDesc()->mass, 10.0f);
    }
    layout->Release();
  }
  auto* kinematic = static_cast<CPskActorLayoutNX*>(m_main->CreateActorLayout("k", false, true, 10));
  kinematic->SetMass(3.0f);
  EXPECT_EQ(kinematic->GetBodyDesc()->mass, 3.0f);
  const uint32_t flags = kinematic->GetBodyDesc()->flags;
  // The argument is an axis index, where 1 is Y. 3 is past the last axis and must leave the flags
  // as they were.
  kinematic->FreezeRotation(3);
  EXPECT_EQ(kinematic->GetBodyDesc()->flags, flags);
  kinematic->FreezeRotation(1);
  EXPECT_EQ(kinematic->GetBodyDesc()->flags, flags | nx::kBodyFrozenRotY);
  EXPECT_EQ(kinematic->GetBodyDesc()->solverIterationCount, 5u);
  kinematic->Release();
}

TEST_F(PhysicsLayout, ShapesAreListedConvexFirstAndVisitedWithTransposedPoses) {
  CPskMaterial* material = m_main->GetMaterial("stone");
  CPskTriangleMesh* mesh = Mesh(Kit::CookedMesh::Box(nx::Vec3{0, 0, 0}, nx::Vec3{1, 1, 1}));
  CPskActorLayout* layout = m_main->CreateActorLayout("order", true, false, 10);
  CMatTransform turned = kMatIdentityTransform;
  turned.axisX = CMatVector3(0, 1, 0);
  turned.axisY = CMatVector3(-1, 0, 0);
  // The signs are dropped on the way in: the visitor sees half extents 1, 2, 3.
  layout->AddBox(material, CMatVector3(-1, 2, -3), turned);
  layout->AddTriangleMesh(mesh);
  layout->AddSphere(material, -0.5f, kMatIdentityTransform);
  layout->AddTriangleMesh(mesh);
  // The mesh was added twice and one entry goes, so a single m remains. It comes after the sphere
  // although the first mesh was added before it: convex shapes are visited first.
  layout->RemoveTriangleMesh(mesh);  // only the first of the two
  Recorder seen;
  layout->VisitShapes(seen);
  EXPECT_EQ(seen.kinds, "bsm");
  EXPECT_EQ(seen.halves[0], CMatVector3(1, 2, 3));
  // Transposing turns columns into rows: the new axisX collects the x parts of the old axes, (0,
  // -1, 0), and the new axisY their y parts, (1, 0, 0).
  EXPECT_EQ(seen.poses[0].axisX, CMatVector3(0, -1, 0));
  EXPECT_EQ(seen.poses[0].axisY, CMatVector3(1, 0, 0));
  // A box has 8 corners and 6 faces of 2 triangles, which makes 12 * 3 = 36 indices.
  EXPECT_EQ(seen.vertices.size(), 8u);
  EXPECT_EQ(seen.indices.size(), 36u);
  EXPECT_TRUE(layout->IsValid());
  layout->Release();
  mesh->Release();
  material->Release();
}

TEST_F(PhysicsLayout, ValidityFollowsKindMassAndShapes) {
  CPskActorLayout* empty = m_main->CreateActorLayout("e", true, false, 10);
  EXPECT_FALSE(empty->IsValid());
  // CreateActor returns null for an invalid layout, so callers have to check its result.
  EXPECT_EQ(m_main->CreateActor(empty, kMatIdentityTransform), nullptr);
  empty->Release();
  CPskActorLayout* massless = m_main->CreateActorLayout("m", false, false, 10);
  massless->AddSphere(nullptr, 1.0f, kMatIdentityTransform);
  // A dynamic layout needs a mass or a density besides its shape; the sphere alone is not enough.
  EXPECT_FALSE(massless->IsValid());
  massless->SetDensity(1.0f);
  EXPECT_TRUE(massless->IsValid());
  CPskActor* actor = m_main->CreateActor(massless, kMatIdentityTransform);
  ASSERT_NE(actor, nullptr);
  // With density 1 the mass is the volume of the unit sphere, 4/3 pi, about 4.18879.
  EXPECT_NEAR(actor->GetMass(), 4.18879f, 1e-4f);
  actor->Release();
  massless->Release();
}

TEST_F(PhysicsLayout, HeightFieldSamplesMaterialsAndRays) {
  CPskMaterial* grass = m_main->GetMaterial("grass");
  CPskMaterial* rock = m_main->GetMaterial("rock");
  grass->m_userValue = 11;
  rock->m_userValue = 22;
  // count1 = 3 lines of count2 = 4 records: height = 10 r + c, slot r % 2,
  // and one slot past the list.
  const uint32_t count1 = 3, count2 = 4;
  std::vector<uint8_t> records(count1 * count2 * 6, 0);
  for (uint32_t r = 0; r < count1; ++r) {
    for (uint32_t c = 0; c < count2; ++c) {
      uint8_t* rec = &records[(r * count2 + c) * 6];
      const int16_t h = static_cast<int16_t>(10 * r + c);
      rec[0] = static_cast<uint8_t>(h);
      rec[1] = static_cast<uint8_t>(h >> 8);
      rec[2] = (r == 2 && c == 3) ? 9 : static_cast<uint8_t>(r % 2);
    }
  }
  const float scales[3] = {2.0f, 0.5f, 3.0f};
  CPskActorLayout* layout = m_main->CreateActorLayout("ground", true, false, 10);
  layout->AddHeightField({grass, rock}, count1, count2, records.data(), scales, 1.0f);
  Recorder seen;
  layout->VisitShapes(seen);
  ASSERT_EQ(seen.kinds, "h");
  // Rows and columns are exchanged against the input: the 4 records of a line become rows, the 3
  // lines columns.
  EXPECT_EQ(seen.rows, count2);
  EXPECT_EQ(seen.columns, count1);
  // The extents span the gaps between samples, not the samples: 4 records at scale 2 cover 6 along
  // X, and 3 lines at scale 3 cover 6 along Z. The middle value is the height scale itself.
  EXPECT_EQ(seen.extents, CMatVector3(2.0f * 3, 0.5f, 3.0f * 2));
  // The visitor gets the single value 8 here, not one entry for each material passed in.
  EXPECT_EQ(seen.holeMaterials, std::vector<uint16_t>{8});
  // Engine row = input position c, column = input line r.
  for (uint32_t r = 0; r < count1; ++r)
    for (uint32_t c = 0; c < count2; ++c) EXPECT_EQ(seen.heights[r * count2 + c], static_cast<float>(10 * r + c));

  CPskActor* ground = m_main->CreateActor(layout, At(100.0f, 0.0f, 50.0f));
  ASSERT_NE(ground, nullptr);
  // Rays straight down onto sample points: row c along X (scale 2), column
  // r along Z (scale 3), height 0.5 per unit.
  for (uint32_t r = 0; r < count1; ++r) {
    for (uint32_t c = 0; c < count2; ++c) {
      SCOPED_TRACE(testing::Message() << r << "," << c);
      // Each ray is moved 0.01 off its sample, inwards at the last one, so that it does not run
      // along the border of the field. For r = 2, c = 3 it falls at x = 105.99, z = 55.99 and
      // should hit near y = 11.5.
      const float x = 100.0f + 2.0f * static_cast<float>(c) + (c == count2 - 1 ? -0.01f : 0.01f);
      const float z = 50.0f + 3.0f * static_cast<float>(r) + (r == count1 - 1 ? -0.01f : 0.01f);
      const CPskRayHit hit = m_main->Raycast(CMatVector3(x, 100.0f, z), Down(), 0xFFFFFFFFu, 200.0f, false);
      ASSERT_TRUE(hit.m_hit);
      EXPECT_NEAR(hit.m_point.y, 0.5f * static_cast<float>(10 * r + c), 0.1f);
    }
  }
  const CPskRayHit onRock = m_main->Raycast(CMatVector3(100.5f, 100.0f, 53.5f), Down(), 0xFFFFFFFFu, 200.0f, false);
  ASSERT_TRUE(onRock.m_hit);
  EXPECT_EQ(onRock.m_materialValue, 22);
  const CPskRayHit onGrass = m_main->Raycast(CMatVector3(100.5f, 100.0f, 50.5f), Down(), 0xFFFFFFFFu, 200.0f, false);
  EXPECT_EQ(onGrass.m_materialValue, 11);
  ground->Release();
  layout->Release();
  grass->Release();
  rock->Release();
}

TEST_F(PhysicsLayout, HeightFieldMaterialsPastSevenBitsAndIndexEightStayThemselves) {
  std::vector<CPskMaterial*> many;
  // Each new name takes the next engine index, starting at 1, so the material at position i gets i
  // + 1. 140 of them are needed to go past 127, the largest value seven bits can hold.
  for (int i = 0; i < 140; ++i) many.push_back(m_main->GetMaterial("m" + std::to_string(i)));
  CPskMaterial* high = many.back();  // engine index 140: 12 in seven bits
  CPskMaterial* eight = many[7];     // engine index 8, once the hole material
  ASSERT_EQ(static_cast<CPskMaterialNX*>(high)->GetEngineIndex(), 140);
  ASSERT_EQ(static_cast<CPskMaterialNX*>(eight)->GetEngineIndex(), 8);
  high->m_userValue = 140;
  eight->m_userValue = 8;
  // 3 lines of 3 records: lines 0 and 2 on material slot 0, line 1 on slot 1.
  std::vector<uint8_t> records(3 * 3 * 6, 0);
  for (int c = 0; c < 3; ++c) records[(3 + c) * 6 + 2] = 1;
  const float scales[3] = {1.0f, 1.0f, 1.0f};
  CPskActorLayout* layout = m_main->CreateActorLayout("g", true, false, 10);
  layout->AddHeightField({high, eight}, 3, 3, records.data(), scales, 1.0f);
  CPskActor* ground = m_main->CreateActor(layout, kMatIdentityTransform);
  const CPskRayHit onHigh = m_main->Raycast(CMatVector3(0.5f, 5, 0.5f), Down(), 0xFFFFFFFFu, 10.0f, false);
  ASSERT_TRUE(onHigh.m_hit);
  EXPECT_EQ(onHigh.m_materialValue, 140);
  const CPskRayHit onEight = m_main->Raycast(CMatVector3(0.5f, 5, 1.5f), Down(), 0xFFFFFFFFu, 10.0f, false);
  ASSERT_TRUE(onEight.m_hit);  // no hole
  EXPECT_EQ(onEight.m_materialValue, 8);
  ground->Release();
  layout->Release();
  for (CPskMaterial* m : many) m->Release();
}
