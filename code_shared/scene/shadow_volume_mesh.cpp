/*
 * Builds a caster's volume in CPU arrays and copies it to display buffers on demand. BuildVolume
 * marks triangles as lit or unlit through ComputeFacing, extrudes the edges where the mark
 * changes, then adds the two caps; each position passes through Away and Append. Building clears
 * the uploaded flag, and the first GetVertices or GetIndices after that runs Upload, so a caller
 * that reads only the CPU arrays never causes a buffer to be made.
 */
#include "code_shared/scene/shadow_volume_mesh.h"

#include <cstring>

#include "code_shared/display/indices.h"
#include "code_shared/display/light.h"
#include "code_shared/display/vertices.h"
#include "code_shared/scene/mesh_file.h"

namespace {

// Buffer creation flags of a volume rebuilt every frame and of one built once.
constexpr uint32_t kVolumeMeshDynamicUsage = 11;
constexpr uint32_t kVolumeMeshStaticUsage = 2;

CMatVector3 Point(const CDspFloat4& v) { return CMatVector3(v.x, v.y, v.z); }

// Appends one element, growing the array by doubling so that a volume
// rebuilt every frame stops allocating once it has reached its size.
template <class T, bool A>
bool Push(CDspArray<T, A>& array, const T& value) {
  const uint32_t count = array.GetCount();
  if (count == array.GetCapacity()) {
    // Resize sets the count as well as the capacity, so the array is grown first and then cut back
    // to count + 1. Full at 0 it goes to 16, full at 100 to 200.
    const uint32_t doubled = count < 8 ? 16 : count * 2;
    if (!array.Resize(doubled)) return false;
  }
  array.Resize(count + 1);
  array[count] = value;
  return true;
}

}  // namespace

float DspApproxRsqrt(float d) {
  uint32_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  // Shifting the bits halves the exponent, and the subtraction negates it. For 4 the estimate is
  // about 0.483, and the step below brings it to 0.499. Zero gives a large finite number, not
  // infinity, which Away relies on.
  bits = 0x5F3759DFu - (bits >> 1);
  float y;
  std::memcpy(&y, &bits, sizeof y);
  return y * (1.5f - 0.5f * d * y * y);
}

CDspShadowVolumeMesh::CDspShadowVolumeMesh(bool dynamic) : CDspMesh(0, 0, 1, 0), m_dynamic(dynamic) {
  m_transform.SetIdentity();
}

CDspShadowVolumeMesh::~CDspShadowVolumeMesh() {
  delete m_vertexBuffer;
  delete m_indexBuffer;
}

CMatVector3 CDspShadowVolumeMesh::Away(const CMatVector3& v, const CMatVector3& light, float scale) {
  const CMatVector3 delta = v - light;
  const float r = DspApproxRsqrt(delta.LengthSquared());
  // r brings delta to roughly unit length, so scale is a distance. At the light itself delta is
  // zero and v comes back unchanged.
  return v + delta * (r * scale);
}

uint16_t CDspShadowVolumeMesh::Append(const CMatVector3& p) {
  const auto index = static_cast<uint16_t>(m_positions.GetCount());
  Push(m_positions, CDspVolumePosition{p.x, p.y, p.z});
  return index;
}

void CDspShadowVolumeMesh::ComputeFacing(const CMatVector3& light, const CDspMeshFaceData& faces) {
  const uint32_t n = faces.GetTriangleCount();
  // Results come in fours, and n rounded up to a multiple of 4 is at most n + 3: 5 triangles fill
  // 8 entries.
  m_facing.Resize(n + 3);
  const uint32_t groups = (n + 3) / 4;
  const CDspFaceBlock* normals = faces.GetNormals();
  const CDspFaceBlock* points = faces.GetPoints();
  for (uint32_t g = 0; g < groups; ++g) {
    const CDspFaceBlock* nx = normals + 3 * g;
    const CDspFaceBlock* px = points + 3 * g;
    for (uint32_t k = 0; k < 4; ++k) {
      const uint32_t i = 4 * g + k;
      if (i >= n + 3) break;
      const float dot = (px[0].v[k] - light.x) * nx[0].v[k] + (px[1].v[k] - light.y) * nx[1].v[k] +
                        (px[2].v[k] - light.z) * nx[2].v[k];
      // Lit means that the light is on the normal's side or in the plane. With the light at (0, 5,
      // 0), a point at the origin and the normal (0, 1, 0), the dot is -5, so lit.
      m_facing[i] = dot <= 0.0f ? 0xFF : 0;
    }
  }
}

void CDspShadowVolumeMesh::BuildVolume(const CDspPointLight& light, const CMatTransform& transform,
                                       const CDspFloat4* positions, uint16_t vertexCount, const uint16_t* indices,
                                       uint32_t indexCount, const CDspMeshEdgeList* edges,
                                       const CDspMeshFaceData* faces, float farDistance, float nearOffset,
                                       bool toWorld) {
  m_transform = transform;
  m_uploaded = false;
  m_positions.Resize(0);
  m_indices.Resize(0);
  // Room for the usual volume up front; Push doubles from there.
  if (m_positions.GetCapacity() < 2u * vertexCount) {
    m_positions.Resize(2u * vertexCount);
    m_positions.Resize(0);
  }
  if (m_indices.GetCapacity() < 4u * indexCount) {
    m_indices.Resize(4u * indexCount);
    m_indices.Resize(0);
  }
  const CMatVector3 lightPosition = light.Position;
  m_facing.Resize(0);
  // Without face data the array stays empty, so every edge is skipped, every triangle counts as
  // unlit and just the far cap appears.
  if (faces != nullptr) ComputeFacing(lightPosition, *faces);
  const uint32_t facingCount = m_facing.GetCount();
  auto faces_light = [&](uint32_t triangle) { return triangle < facingCount && m_facing[triangle] != 0; };

  m_emitted.Resize(vertexCount);
  m_remap.Resize(vertexCount);
  auto clearEmitted = [&] {
    if (vertexCount != 0) std::memset(m_emitted.GetData(), 0, vertexCount);
  };

  // Silhouette: each edge between a lit and an unlit triangle becomes a quad
  // from its near positions to its far ones.
  clearEmitted();
  if (edges != nullptr) {
    const CDspMeshEdge* list = edges->GetEdges();
    for (uint32_t e = 0; e < edges->GetCount(); ++e) {
      const CDspMeshEdge& edge = list[e];
      if (edge.triangle0 >= facingCount || edge.triangle1 >= facingCount) continue;
      if (m_facing[edge.triangle0] == m_facing[edge.triangle1]) continue;
      if (edge.vertex0 >= vertexCount || edge.vertex1 >= vertexCount) continue;
      // The edge runs from vertex1 to vertex0 when triangle0 is lit and the other way otherwise,
      // so the quad's winding follows the lit side.
      const bool firstLit = m_facing[edge.triangle0] != 0;
      const uint16_t m = firstLit ? edge.vertex1 : edge.vertex0;
      const uint16_t t = firstLit ? edge.vertex0 : edge.vertex1;
      for (uint16_t vertex : {m, t}) {
        if (m_emitted[vertex] != 0) continue;
        const CMatVector3 v = Point(positions[vertex]);
        m_remap[vertex] = Append(Away(v, lightPosition, nearOffset));
        Append(Away(v, lightPosition, farDistance + nearOffset));
        m_emitted[vertex] = 1;
      }
      const uint16_t nearM = m_remap[m];
      const uint16_t nearT = m_remap[t];
      // The far position was appended right after the near one, hence + 1. With nearM 0 and nearT
      // 2 the triangles are 0, 1, 2 and 2, 1, 3.
      const uint16_t farM = static_cast<uint16_t>(nearM + 1);
      const uint16_t farT = static_cast<uint16_t>(nearT + 1);
      for (uint16_t index : {nearM, farM, nearT, nearT, farM, farT}) Push(m_indices, index);
    }
  }

  // The caps: unlit triangles at the far distance, lit ones just off the
  // surface.
  auto cap = [&](bool lit, float distance) {
    // Each cap appends positions of its own, so the marks of the pass before must go; a vertex on
    // the outline can end up stored four times.
    clearEmitted();
    for (uint32_t i = 0; i < indexCount; ++i) {
      if (faces_light(i / 3) != lit) continue;
      const uint16_t vertex = indices[i];
      if (vertex >= vertexCount) continue;
      if (m_emitted[vertex] == 0) {
        m_remap[vertex] = Append(Away(Point(positions[vertex]), lightPosition, distance));
        m_emitted[vertex] = 1;
      }
      Push(m_indices, m_remap[vertex]);
    }
  };
  // These are the silhouette's own distances, so cap and quad corners match exactly and the volume
  // closes. Both caps keep the source winding, as lit triangles already face the light and unlit
  // ones face away.
  cap(false, farDistance + nearOffset);
  cap(true, nearOffset);

  m_vertexCount = m_positions.GetCount();
  m_primitiveCount = m_indices.GetCount() / 3;

  if (toWorld && m_vertexCount != 0) {
    for (CDspVolumePosition& p : m_positions) {
      const CMatVector3 w = transform.axisX * p.x + transform.axisY * p.y + transform.axisZ * p.z + transform.position;
      p = {w.x, w.y, w.z};
      // The first position starts the box afresh, so nothing of an earlier build's box remains in
      // it.
      if (&p == m_positions.GetData()) m_box = CMatBoundingBox{w, w};
      else m_box.Extend(w);
    }
  }
}

void CDspShadowVolumeMesh::Upload() {
  const uint32_t positions = m_positions.GetCount();
  const uint32_t indices = m_indices.GetCount();
  // Set even for an empty volume, so the getters return null without trying again until the next
  // build.
  m_uploaded = true;
  if (positions == 0 || indices == 0) {
    delete m_vertexBuffer;
    delete m_indexBuffer;
    m_vertexBuffer = nullptr;
    m_indexBuffer = nullptr;
    return;
  }
  const uint32_t usage = m_dynamic ? kVolumeMeshDynamicUsage : kVolumeMeshStaticUsage;
  // A count that differs either way resizes the buffer; if that fails, the buffer is dropped and a
  // new one made below.
  if (m_vertexBuffer != nullptr && m_vertexBuffer->GetCount() != positions &&
      !m_vertexBuffer->Resize(positions, false)) {
    delete m_vertexBuffer;
    m_vertexBuffer = nullptr;
  }
  if (m_indexBuffer != nullptr && m_indexBuffer->GetCount() != indices && !m_indexBuffer->Resize(indices, false)) {
    delete m_indexBuffer;
    m_indexBuffer = nullptr;
  }
  if (m_vertexBuffer == nullptr) m_vertexBuffer = new CDspSimpleVertices(positions, usage);
  if (m_indexBuffer == nullptr) m_indexBuffer = new CDspStdIndices(indices, usage);
  void* data = nullptr;
  if (m_vertexBuffer->LockRange(data, 0, 0, true)) {
    std::memcpy(data, m_positions.GetData(), positions * sizeof(CDspVolumePosition));
    m_vertexBuffer->Unlock();
  }
  if (m_indexBuffer->LockRange(data, 0, 0, true)) {
    std::memcpy(data, m_indices.GetData(), indices * sizeof(uint16_t));
    m_indexBuffer->Unlock();
  }
}

CDspVertices* CDspShadowVolumeMesh::GetVertices(uint32_t stream) {
  if (!m_uploaded) Upload();
  return stream == 0 ? m_vertexBuffer : nullptr;
}

CDspIndices* CDspShadowVolumeMesh::GetIndices() {
  if (!m_uploaded) Upload();
  return m_indexBuffer;
}
