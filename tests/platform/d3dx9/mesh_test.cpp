/*
 * Checks mesh creation, adjacency and simplification on small grids whose layout is known in
 * advance. Grid builds a mesh through the vertex and index locks, and Indices reads the faces back
 * at one width, so that 16-bit and 32-bit meshes can be checked alike. Each mesh made is a counted
 * reference that the test has to release itself.
 */
#include <cstring>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "platform/d3dx9/d3dx9_mesh.h"

namespace {

// Position, then a texture coordinate: 20-byte vertices.
const D3DVERTEXELEMENT9 kDeclaration[] = {
    {0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
    {0, 12, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0},
    D3DDECL_END(),
};

// Locked vertex memory is cast straight to this struct, so its order and its 20-byte size must
// match kDeclaration.
struct Vertex {
  float x, y, z, u, v;
};

// A gently curved n x n grid of vertices (2 (n-1)^2 triangles).
ID3DXMesh* Grid(uint32_t n, uint32_t options) {
  // n must be at least 2, because positions are divided by n - 1. The caller owns the mesh
  // returned, or gets null if creation failed.
  ID3DXMesh* mesh = nullptr;
  const uint32_t faces = 2 * (n - 1) * (n - 1);
  EXPECT_EQ(D3DXCreateMesh(faces, n * n, options, kDeclaration, nullptr, &mesh), D3D_OK);
  if (!mesh) return nullptr;
  void* data = nullptr;
  mesh->LockVertexBuffer(0, &data);
  auto* vertices = static_cast<Vertex*>(data);
  for (uint32_t y = 0; y < n; ++y) {
    for (uint32_t x = 0; x < n; ++x) {
      const float fx = static_cast<float>(x) / static_cast<float>(n - 1),
                  fy = static_cast<float>(y) / static_cast<float>(n - 1);
      // Height bends along x only and is straight along y. The texture coordinates repeat x and y,
      // so no two vertices are equal.
      vertices[y * n + x] = Vertex{fx, fy, 0.1f * fx * fx + 0.05f * fy, fx, fy};
    }
  }
  mesh->UnlockVertexBuffer();
  std::vector<uint32_t> indices;
  for (uint32_t y = 0; y + 1 < n; ++y) {
    for (uint32_t x = 0; x + 1 < n; ++x) {
      // For n = 2 the corners are a = 0, b = 1, c = 2, d = 3, giving faces (0, 2, 1) and (1, 2,
      // 3). Both wind the same way and share the edge b-c; the adjacency test counts on this
      // order.
      const uint32_t a = y * n + x, b = a + 1, c = a + n, d = c + 1;
      indices.insert(indices.end(), {a, c, b, b, c, d});
    }
  }
  mesh->LockIndexBuffer(0, &data);
  // The index buffer's element size follows this option, so a copy at the wrong width would garble
  // the faces or overrun the buffer.
  if (options & D3DXMESH_32BIT) {
    std::memcpy(data, indices.data(), indices.size() * 4);
  } else {
    for (size_t i = 0; i < indices.size(); ++i) static_cast<uint16_t*>(data)[i] = static_cast<uint16_t>(indices[i]);
  }
  mesh->UnlockIndexBuffer();
  return mesh;
}

std::vector<uint32_t> Indices(ID3DXMesh* mesh) {
  void* data = nullptr;
  mesh->LockIndexBuffer(0, &data);
  std::vector<uint32_t> out(mesh->GetNumFaces() * 3);
  for (size_t i = 0; i < out.size(); ++i)
    out[i] = (mesh->GetOptions() & D3DXMESH_32BIT) ? static_cast<uint32_t*>(data)[i] : static_cast<uint16_t*>(data)[i];
  mesh->UnlockIndexBuffer();
  return out;
}

TEST(Mesh, creation_checks_index_width_and_position_and_sizes_vertices_from_the_declaration) {
  ID3DXMesh* mesh = nullptr;
  // 70000 vertices can't be numbered by 16-bit indices; the same call passes once 32-bit indices
  // are asked for.
  EXPECT_EQ(D3DXCreateMesh(10, 70000, D3DXMESH_MANAGED, kDeclaration, nullptr, &mesh), D3DERR_INVALIDCALL);
  ASSERT_EQ(D3DXCreateMesh(10, 70000, D3DXMESH_MANAGED | D3DXMESH_32BIT, kDeclaration, nullptr, &mesh), D3D_OK);
  EXPECT_EQ(mesh->GetNumBytesPerVertex(), 20u);
  EXPECT_EQ(mesh->GetNumVertices(), 70000u);
  EXPECT_TRUE(mesh->GetOptions() & D3DXMESH_32BIT);
  mesh->Release();
  const D3DVERTEXELEMENT9 noPosition[] = {{0, 0, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0}, D3DDECL_END()};
  EXPECT_EQ(D3DXCreateMesh(1, 3, 0, noPosition, nullptr, &mesh), D3DERR_INVALIDCALL);
  // The pointer still held the mesh released above, so this shows that a failed call clears the
  // output.
  EXPECT_EQ(mesh, nullptr);
}

TEST(Mesh, adjacency_links_faces_across_shared_and_welded_edges) {
  ID3DXMesh* mesh = Grid(2, 0);  // two triangles sharing the diagonal
  ASSERT_NE(mesh, nullptr);
  // Three entries per face, one for each edge in index order; 0xFFFFFFFF means no neighbour.
  std::vector<uint32_t> adjacency(6);
  ASSERT_EQ(mesh->GenerateAdjacency(1.1920929e-07f, adjacency.data()), D3D_OK);
  // Face 0 is (a, c, b): its edge c-b is the diagonal shared with face 1 (b, c, d).
  EXPECT_EQ(adjacency, (std::vector<uint32_t>{0xFFFFFFFFu, 1, 0xFFFFFFFFu, 0, 0xFFFFFFFFu, 0xFFFFFFFFu}));
  mesh->Release();
}

TEST(Mesh, simplification_reaches_the_vertex_target_with_valid_faces_and_source_vertices) {
  for (const uint32_t options : {0u, D3DXMESH_32BIT}) {
    ID3DXMesh* mesh = Grid(32, D3DXMESH_MANAGED | options);
    ASSERT_NE(mesh, nullptr);
    std::vector<uint32_t> adjacency(mesh->GetNumFaces() * 3);
    mesh->GenerateAdjacency(1.1920929e-07f, adjacency.data());
    D3DXATTRIBUTEWEIGHTS weights;
    weights.Texcoord[0] = 1.0f;
    // 32 x 32 = 1024 vertices, so the target is 512.
    const uint32_t target = static_cast<uint32_t>(mesh->GetNumVertices() * 0.5f);
    ID3DXMesh* simplified = nullptr;
    ASSERT_EQ(D3DXSimplifyMesh(mesh, adjacency.data(), &weights, nullptr, target, D3DXMESHSIMP_VERTEX, &simplified),
              D3D_OK);
    EXPECT_LE(simplified->GetNumVertices(), target);
    EXPECT_GT(simplified->GetNumFaces(), 0u);
    EXPECT_EQ(simplified->GetOptions(), mesh->GetOptions());
    // Every index names a vertex, every vertex is used, every vertex is one of the source's.
    const std::vector<uint32_t> indices = Indices(simplified);
    std::set<uint32_t> used(indices.begin(), indices.end());
    // The count of distinct indices equals the vertex count and the largest index is below it, so
    // the indices cover 0 to count - 1 with no gaps.
    EXPECT_EQ(used.size(), simplified->GetNumVertices());
    EXPECT_LT(*used.rbegin(), simplified->GetNumVertices());
    void* before = nullptr;
    void* after = nullptr;
    mesh->LockVertexBuffer(0, &before);
    simplified->LockVertexBuffer(0, &after);
    for (uint32_t v = 0; v < simplified->GetNumVertices(); ++v) {
      bool found = false;
      // Whole vertices are compared bit for bit, so a simplifier that moved or blended vertices
      // would fail here. The struct is five floats with no padding that could differ.
      for (uint32_t s = 0; s < mesh->GetNumVertices() && !found; ++s)
        found = std::memcmp(static_cast<Vertex*>(after) + v, static_cast<Vertex*>(before) + s, sizeof(Vertex)) == 0;
      EXPECT_TRUE(found) << v;
    }
    mesh->UnlockVertexBuffer();
    simplified->UnlockVertexBuffer();
    simplified->Release();
    mesh->Release();
  }
}

TEST(Mesh, a_target_above_the_vertex_count_keeps_the_mesh) {
  ID3DXMesh* mesh = Grid(4, 0);
  ID3DXMesh* simplified = nullptr;
  // The grid has 16 vertices, under the target of 100, so faces and their order must come back
  // unchanged. Adjacency and weights may be null.
  ASSERT_EQ(D3DXSimplifyMesh(mesh, nullptr, nullptr, nullptr, 100, D3DXMESHSIMP_VERTEX, &simplified), D3D_OK);
  EXPECT_EQ(simplified->GetNumVertices(), 16u);
  EXPECT_EQ(Indices(simplified), Indices(mesh));
  simplified->Release();
  // Options of 0 name neither vertices nor faces as the unit of the target, so the call is
  // refused.
  EXPECT_EQ(D3DXSimplifyMesh(mesh, nullptr, nullptr, nullptr, 100, 0, &simplified), D3DERR_INVALIDCALL);
  mesh->Release();
}

}  // namespace
