/*
 * Copies a vertex and index buffer pair into a D3DX mesh and reduces that mesh to a requested
 * share of its vertices. The constructor builds the mesh, and m_mesh stays null when any step of
 * that fails, which Simplify answers with false. Simplify fills new buffers first and swaps the
 * mesh and both result buffers together only after the copies succeed, so a failed call leaves the
 * earlier result in place. A further call works on the mesh the last one left, so ratios multiply.
 */
#include "code_shared/display/dx9/mesh_tool_dx9.h"

#include <cstring>
#include <vector>

#include "code_shared/display/dx9/main_dx9.h"
#include "code_shared/display/indices.h"
#include "code_shared/display/vertices.h"

namespace {

// Copies `count` indices between buffers of either width; false when a value
// does not fit the destination.
bool CopyIndices(const void* from, bool from32, void* to, bool to32, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t value = DspIndexAt(from, from32, i);
    if (to32) {
      std::memcpy(static_cast<uint8_t*>(to) + 4u * i, &value, 4);
    } else {
      // A value such as 70000 ends the copy with the earlier entries already written, so on false
      // the destination has to be thrown away.
      if (value > 0xFFFFu) return false;
      const auto small = static_cast<uint16_t>(value);
      std::memcpy(static_cast<uint8_t*>(to) + 2u * i, &small, 2);
    }
  }
  return true;
}

}  // namespace

CDspMeshToolDX9::CDspMeshToolDX9(CDspIndices* indices, CDspVertices* vertices, IDirect3DDevice9* device)
    : CDspMeshTool(indices, vertices), m_device(device) {
  BuildMesh();
}

CDspMeshToolDX9::~CDspMeshToolDX9() {
  if (m_mesh != nullptr) m_mesh->Release();
}

void CDspMeshToolDX9::BuildMesh() {
  if (m_mesh != nullptr) m_mesh->Release();
  m_mesh = nullptr;
  const uint32_t format = m_sourceVertices->GetFormat();
  std::vector<D3DVERTEXELEMENT9> elements;
  // The same format is passed as selection and as layout, so the mesh takes the whole source
  // vertex in the source's own layout; the raw vertex copy below depends on that.
  if (!DspBuildFormatElements(&format, &format, 1, elements)) return;
  const uint32_t vertexCount = m_sourceVertices->GetCount();
  const uint32_t indexCount = m_sourceIndices->GetCount();
  // 32-bit mesh indices for big meshes and for every 32-bit source, so that
  // wide source indices are never squeezed into a 16-bit buffer.
  const bool wide = vertexCount > 65535 || m_sourceIndices->Is32Bit();
  uint32_t options = D3DXMESH_MANAGED | (wide ? D3DXMESH_32BIT : 0u);
  if (D3DFailed(D3DXCreateMesh(indexCount / 3, vertexCount, options, elements.data(), m_device, &m_mesh))) {
    m_mesh = nullptr;
    return;
  }
  void* source = nullptr;
  void* target = nullptr;
  bool ok = false;
  if (m_sourceIndices->Lock(source)) {
    if (D3DSucceeded(m_mesh->LockIndexBuffer(0, &target))) {
      // The mesh holds whole triangles only: 10 indices make 3 faces, so 9 are copied and the last
      // is dropped.
      ok = CopyIndices(source, m_sourceIndices->Is32Bit(), target, wide, indexCount / 3 * 3);
      m_mesh->UnlockIndexBuffer();
    }
    m_sourceIndices->Unlock();
  }
  if (ok && m_sourceVertices->Lock(source)) {
    // Cleared again so that a failed vertex lock counts as failure although the indices went in.
    ok = false;
    if (D3DSucceeded(m_mesh->LockVertexBuffer(0, &target))) {
      std::memcpy(target, source, static_cast<size_t>(m_sourceVertices->GetStride()) * vertexCount);
      m_mesh->UnlockVertexBuffer();
      ok = true;
    }
    m_sourceVertices->Unlock();
  }
  if (!ok) {
    m_mesh->Release();
    m_mesh = nullptr;
  }
}

bool CDspMeshToolDX9::Simplify(float ratio) {
  if (m_mesh == nullptr) return false;
  // D3DX writes three neighbour entries for each face.
  std::vector<uint32_t> adjacency(3u * m_mesh->GetNumFaces());
  if (D3DFailed(m_mesh->GenerateAdjacency(1.1920929e-07f, adjacency.data()))) return false;
  D3DXATTRIBUTEWEIGHTS weights;
  weights.Position = 1.0f;
  weights.Boundary = 1.0f;
  weights.Normal = 0.0f;
  weights.Texcoord[0] = 1.0f;
  // Truncated and taken from the current mesh: 1001 vertices at 0.5 ask for 500.
  m_lastTarget = static_cast<uint32_t>(static_cast<float>(m_mesh->GetNumVertices()) * ratio);
  ID3DXMesh* simplified = nullptr;
  if (D3DFailed(D3DXSimplifyMesh(m_mesh, adjacency.data(), &weights, nullptr, m_lastTarget, D3DXMESHSIMP_VERTEX,
                                 &simplified)))
    return false;
  const bool wide = (simplified->GetOptions() & D3DXMESH_32BIT) != 0;
  const uint32_t indexCount = simplified->GetNumFaces() * 3;
  // The result keeps the index width of the source buffer, whatever width D3DX chose for its mesh;
  // CopyIndices fails if a value does not fit.
  CDspIndices* indices = m_sourceIndices->Is32Bit() ? static_cast<CDspIndices*>(new CDspBigIndices(indexCount, 0))
                                                    : new CDspStdIndices(indexCount, 0);
  CDspVertices* vertices = NewVertices(m_sourceVertices->GetFormat(), simplified->GetNumVertices());
  bool ok = vertices != nullptr;
  void* from = nullptr;
  void* to = nullptr;
  // An empty result is not locked, and ok stays true.
  if (ok && indexCount != 0) {
    ok = false;
    if (D3DSucceeded(simplified->LockIndexBuffer(0, &from))) {
      if (indices->LockAll(to)) {
        ok = CopyIndices(from, wide, to, indices->Is32Bit(), indexCount);
        indices->Unlock();
      }
      simplified->UnlockIndexBuffer();
    }
  }
  if (ok && simplified->GetNumVertices() != 0) {
    ok = false;
    if (D3DSucceeded(simplified->LockVertexBuffer(0, &from))) {
      if (vertices->LockAll(to)) {
        std::memcpy(to, from, static_cast<size_t>(vertices->GetStride()) * simplified->GetNumVertices());
        vertices->Unlock();
        ok = true;
      }
      simplified->UnlockVertexBuffer();
    }
  }
  if (!ok) {
    delete indices;
    delete vertices;
    simplified->Release();
    return false;
  }
  m_mesh->Release();
  m_mesh = simplified;
  // The previous result buffers belong to the tool and end here, so pointers to them must not be
  // kept across a successful call.
  delete m_indices;
  delete m_vertices;
  m_indices = indices;
  m_vertices = vertices;
  return true;
}
