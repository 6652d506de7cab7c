/*
 * Checks triangle meshes from cooked bytes to ray hits, using a quad of two triangles as the
 * sample. Valid blocks are read back at three index widths, damaged ones must yield an empty but
 * usable mesh, and per-triangle materials must come through a cast. The last test covers the OBJ
 * text reader, which fills the same mesh structure without needing a scene.
 */
#include "platform/physx/cooked_mesh.h"
#include "tests/code_shared/physics/physics_fixture.h"

using PhysicsMesh = PhysicsTest;

namespace {

// A unit square in the plane y = 0, split along x + z = 1. Both triangles wind so that their
// normal points up, towards the downward rays used below.
nx::CookedMesh Quad(uint32_t indexBytes) {
  nx::CookedMesh mesh;
  mesh.vertices = {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {1, 0, 1}};
  mesh.indices = {0, 1, 2, 2, 1, 3};
  mesh.indexBytes = indexBytes;
  return mesh;
}

}  // namespace

TEST_F(PhysicsMesh, IndicesAndVerticesReadBackAtEveryWidth) {
  for (uint32_t width : {1u, 2u, 4u}) {
    CPskTriangleMesh* mesh = Mesh(Quad(width));
    EXPECT_EQ(mesh->GetTriangleCount(), 2u);
    EXPECT_EQ(mesh->GetVertexCount(), 4u);
    // The leading 99 must survive, which shows that GetIndices appends to the vector instead of
    // replacing its contents.
    std::vector<uint32_t> indices = {99};
    mesh->GetIndices(indices);
    EXPECT_EQ(indices, (std::vector<uint32_t>{99, 0, 1, 2, 2, 1, 3}));
    std::vector<CMatVector3> vertices;
    mesh->GetVertices(vertices);
    ASSERT_EQ(vertices.size(), 4u);
    EXPECT_EQ(vertices[3], CMatVector3(1, 0, 1));
    EXPECT_EQ(mesh->GetPageCount(), 1u);
    const CPskBounds page = mesh->GetPageBounds(0);
    EXPECT_EQ(page.m_max, CMatVector3(1, 0, 1));
    // Index 1 is past the single page. The answer is a fixed box from -1 to 1, not a read beyond
    // the end.
    const CPskBounds outside = mesh->GetPageBounds(1);
    EXPECT_EQ(outside.m_min, CMatVector3(-1, -1, -1));
    EXPECT_EQ(outside.m_max, CMatVector3(1, 1, 1));
    mesh->Release();
  }
}

TEST_F(PhysicsMesh, DamagedBlocksGiveAnEmptyMeshAndNoRead) {
  // Each damaged block starts from this valid one and differs in one respect, so a failure points
  // at a single check.
  std::vector<uint8_t> good = Kit::CookedMesh::Write(Quad(2));
  std::vector<std::vector<uint8_t>> bad;
  bad.emplace_back(good.begin(), good.begin() + 10);  // header cut
  bad.emplace_back(good.begin(), good.end() - 1);     // last index cut
  bad.push_back(good);
  bad.back()[0] = 'X';  // magic
  bad.push_back(good);
  bad.back()[4] = 2;  // version
  bad.push_back(good);
  bad.back()[12] = 0xFF;  // triangle count far beyond the block
  bad.push_back(good);
  // The block ends with 2-byte indices, so the byte at size - 2 is the low byte of the last one. 9
  // is out of range for four vertices.
  bad.back()[good.size() - 2] = 9;  // index beyond the vertices
  for (size_t i = 0; i < bad.size(); ++i) {
    SCOPED_TRACE(i);
    std::string why;
    nx::CookedMesh out;
    // The reader is tried directly first, since it reports a reason. The same bytes then go
    // through the kit, which shows the failure just as a mesh without triangles.
    EXPECT_FALSE(nx::ReadCookedMesh(bad[i].data(), bad[i].size(), out, &why));
    EXPECT_FALSE(why.empty());
    CPskTriangleMesh* mesh = m_main->CreateTriangleMesh(bad[i].data(), static_cast<uint32_t>(bad[i].size()));
    // Callers get an object even for bad data, so they must look at the counts rather than test
    // for null.
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetTriangleCount(), 0u);
    std::vector<uint32_t> indices;
    mesh->GetIndices(indices);
    EXPECT_TRUE(indices.empty());
    mesh->Release();  // nothing to release behind it
  }
  CPskTriangleMesh* none = m_main->CreateTriangleMesh(nullptr, 0);
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->GetVertexCount(), 0u);
  none->Release();
}

TEST_F(PhysicsMesh, PerTriangleMaterialsReachRayHits) {
  CPskMaterial* a = m_main->GetMaterial("a");
  CPskMaterial* b = m_main->GetMaterial("b");
  a->m_userValue = 1;
  b->m_userValue = 2;
  nx::CookedMesh quad = Quad(4);
  // One entry per triangle, holding the engine's material index rather than a pointer.
  quad.materials = {static_cast<CPskMaterialNX*>(a)->GetEngineIndex(),
                    static_cast<CPskMaterialNX*>(b)->GetEngineIndex()};
  CPskTriangleMesh* mesh = Mesh(quad);
  CPskActorLayout* layout = m_main->CreateActorLayout("floor", true, false, 10);
  layout->AddTriangleMesh(mesh);
  mesh->Release();  // the layout keeps the mesh it uses
  CPskActor* floor = m_main->CreateActor(layout, At(0, 1, 0));
  layout->Release();
  ASSERT_NE(floor, nullptr);
  // At x and z 0.2 the sum is 0.4, below the split at 1, so this ray meets the first triangle. At
  // 0.8 the sum is 1.6, which is the second. The floor is raised to y 1, hence the distance 5 - 1
  // = 4.
  const CPskRayHit first = m_main->Raycast(CMatVector3(0.2f, 5, 0.2f), Down(), 0xFFFFFFFFu, 10.0f, false);
  const CPskRayHit second = m_main->Raycast(CMatVector3(0.8f, 5, 0.8f), Down(), 0xFFFFFFFFu, 10.0f, false);
  ASSERT_TRUE(first.m_hit);
  ASSERT_TRUE(second.m_hit);
  EXPECT_EQ(first.m_materialValue, 1);
  EXPECT_EQ(second.m_materialValue, 2);
  EXPECT_NEAR(first.m_distance, 4.0f, 1e-4f);
  // The filtered path has to find the material of the triangle that was hit as well, not one for
  // the whole shape.
  const CPskRayHit filtered =
      m_main->RaycastFiltered(CMatVector3(0.8f, 5, 0.8f), Down(), 0xFFFFFFFFu, 10.0f, false, 0, 0, true, nullptr);
  EXPECT_EQ(filtered.m_materialValue, 2);
  floor->Release();
  a->Release();
  b->Release();
}

TEST(PhysicsObj, ObjTextBecomesTrianglesWithMaterials) {
  nx::CookedMesh mesh;
  std::string error;
  // The part before a slash is the vertex index, counted from 1, and negative values count back
  // from the last vertex: -2 of four is the third. The four corners 0, 1, 2, 3 fan out into 0,1,2
  // and 0,2,3, and both triangles inherit material 3.
  ASSERT_TRUE(
      Kit::CookedMesh::ParseObj("# quad\nv 0 0 0\nv 1 0 0\nv 1 0 1\nv 0 0 1\nusemtl 3\nf 1/1 2/2 -2 4\n", mesh, &error))
      << error;
  EXPECT_EQ(mesh.indices, (std::vector<uint32_t>{0, 1, 2, 0, 2, 3}));
  EXPECT_EQ(mesh.materials, (std::vector<uint16_t>{3, 3}));
  // In turn: a vertex with two coordinates, an index past the last vertex, a face with two
  // corners, no geometry, and a material name that is not a number.
  for (const char* bad : {"v 0 0\n", "v 0 0 0\nf 1 2 3\n", "v 0 0 0\nf 1 1\n", "", "usemtl stone\n"})
    EXPECT_FALSE(Kit::CookedMesh::ParseObj(bad, mesh, &error)) << bad;
}
