#pragma once
// A closed stencil shadow volume of one caster for one point-like light:
// the silhouette edges seen from the light extruded into quads, a near cap of
// the lit triangles pushed slightly away from the light and a far cap of the
// unlit ones pushed to the far distance. The result stays in CPU arrays (the
// shadow-volume generator merges them) and is uploaded into buffers only when
// the mesh itself is drawn. The arrays only grow, so a volume rebuilt every
// frame allocates only when it gets bigger. It lives beside the mesh file,
// whose edge list and face data it reads.

#include <cstdint>

#include "code_shared/display/array.h"
#include "code_shared/display/mesh.h"
#include "code_shared/display/pose_stack.h"
#include "code_shared/math/transform.h"
#include "code_shared/math/vector3.h"

class CDspMeshEdgeList;
class CDspMeshFaceData;
class CDspPointLight;
class CDspSimpleVertices;
class CDspStdIndices;

struct CDspVolumePosition {
  float x, y, z;
};

class CDspShadowVolumeMesh : public CDspMesh {
 public:
  explicit CDspShadowVolumeMesh(bool dynamic);
  ~CDspShadowVolumeMesh() override;

  // Only the light's position is used, in the space of the source positions.
  // Source positions are (x, y, z, w) with w unused; indices three per
  // triangle. Edges or indices naming a vertex past the count are passed
  // over. With toWorld the volume is moved into world space by the transform
  // and the bounding box set around it.
  void BuildVolume(const CDspPointLight& light, const CMatTransform& transform, const CDspFloat4* positions,
                   uint16_t vertexCount, const uint16_t* indices, uint32_t indexCount, const CDspMeshEdgeList* edges,
                   const CDspMeshFaceData* faces, float farDistance, float nearOffset, bool toWorld);
  void ComputeFacing(const CMatVector3& light, const CDspMeshFaceData& faces);

  CDspVertices* GetVertices(uint32_t stream) override;
  CDspIndices* GetIndices() override;

  const CDspVolumePosition* GetPositions() const { return m_positions.GetData(); }
  uint32_t GetPositionCount() const { return m_positions.GetCount(); }
  const uint16_t* GetVolumeIndices() const { return m_indices.GetData(); }
  uint32_t GetIndexCount() const { return m_indices.GetCount(); }
  const uint8_t* GetFacing() const { return m_facing.GetData(); }
  const CMatTransform& GetTransform() const { return m_transform; }
  bool IsUploaded() const { return m_uploaded; }

 private:
  void Upload();
  uint16_t Append(const CMatVector3& p);
  // v + scale * direction from the light, with the approximate reciprocal
  // square root that the volume's positions follow exactly.
  static CMatVector3 Away(const CMatVector3& v, const CMatVector3& light, float scale);

  CDspSimpleVertices* m_vertexBuffer = nullptr;
  CDspStdIndices* m_indexBuffer = nullptr;
  bool m_uploaded = false;
  bool m_dynamic;
  CDspArray<uint16_t, true> m_indices;
  CDspArray<CDspVolumePosition, true> m_positions;
  CDspArray<uint8_t, false> m_facing;
  CDspArray<uint8_t, false> m_emitted;
  CDspArray<uint16_t, false> m_remap;
  CMatTransform m_transform;
};

// Approximate 1 / sqrt(d): one Newton step from the integer estimate.
float DspApproxRsqrt(float d);
