#pragma once
// What the renderer draws for a model, read from a resource's "meshfile"
// chunk: parts (a static mesh with a material and a group id), the bounds,
// and for models that cast stencil shadows a shadow mesh with its edge list
// and per-triangle face data, plus up to 50 part names.
//
// Every count, size and index is checked against the chunk and against the
// shadow mesh it refers to; a chunk that does not read whole leaves the mesh
// file without parts (IsValid false, GetError tells).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "code_shared/display/array.h"
#include "code_shared/display/pose_stack.h"
#include "code_shared/math/bounding_box.h"
#include "code_shared/math/vector3.h"

class CBaseMemoryStreamIn;
class CDspMaterial;
class CDspStaticMesh;

struct CDspMeshFilePart {
  CDspStaticMesh* mesh = nullptr;
  CDspMaterial* material = nullptr;
  CDspMaterial* currentMaterial = nullptr;
  uint32_t groupId = 0;
};

struct CDspMeshFilePartName {
  uint8_t code0 = 0;
  uint8_t code1 = 0;
  // Always zero-terminated, whatever the file held.
  char name[96] = {};
};

struct CDspMeshEdge {
  uint16_t vertex0;
  uint16_t vertex1;
  uint32_t triangle0;
  uint32_t triangle1;
};
static_assert(sizeof(CDspMeshEdge) == 12);

class CDspMeshEdgeList {
 public:
  // Vertex indices must name shadow-mesh vertices and the first triangle a
  // shadow-mesh triangle; a second triangle past the count marks an open edge.
  bool Read(CBaseMemoryStreamIn& stream, uint32_t vertexCount, uint32_t triangleCount);
  const CDspMeshEdge* GetEdges() const { return m_edges.GetData(); }
  uint32_t GetCount() const { return m_edges.GetCount(); }

 private:
  CDspArray<CDspMeshEdge, true> m_edges;
};

struct alignas(16) CDspFaceBlock {
  float v[4];
};

class CDspMeshFaceData {
 public:
  // The stored triangle count must be the shadow mesh's.
  bool Read(CBaseMemoryStreamIn& stream, uint32_t triangleCount);
  // Face data of a posed mesh: per triangle the unnormalised normal
  // (B - A) x (C - A) and the centre, four triangles to a group. Corners
  // past the vertex count count as the origin.
  bool Compute(const CDspFloat4* positions, uint32_t vertexCount, const uint16_t* indices, uint32_t indexCount);
  uint32_t GetTriangleCount() const { return m_triangles; }
  uint32_t GetBlockCount() const { return m_normals.GetCount(); }
  const CDspFaceBlock* GetNormals() const { return m_normals.GetData(); }
  const CDspFaceBlock* GetPoints() const { return m_points.GetData(); }

 private:
  uint32_t m_triangles = 0;
  CDspArray<CDspFaceBlock, true> m_normals;
  CDspArray<CDspFaceBlock, true> m_points;
};

class CDspMeshFile {
 public:
  static constexpr uint32_t kMaxNames = 50;

  explicit CDspMeshFile(CBaseMemoryStreamIn& stream);
  virtual ~CDspMeshFile();
  CDspMeshFile(const CDspMeshFile&) = delete;
  CDspMeshFile& operator=(const CDspMeshFile&) = delete;

  bool Read(CBaseMemoryStreamIn& stream);

  std::vector<CDspMeshFilePart>& GetParts() { return m_parts; }
  const std::vector<CDspMeshFilePart>& GetParts() const { return m_parts; }
  const CMatBoundingBox& GetBoundingBox() const { return m_box; }
  const CMatVector3& GetCenter() const { return m_center; }
  float GetRadius() const { return m_radius; }
  CDspStaticMesh* GetShadowMesh() const { return m_shadowMesh; }
  const CDspMeshEdgeList* GetEdgeList() const { return m_edgeList.get(); }
  const CDspMeshFaceData* GetFaceData() const { return m_faceData.get(); }
  const std::vector<CDspMeshFilePartName>& GetPartNames() const { return m_names; }
  uint32_t GetVersion() const { return m_version; }
  bool IsValid() const { return m_valid; }
  const std::string& GetError() const { return m_error; }

 private:
  bool Fail(const std::string& message);
  void Free();

  std::vector<CDspMeshFilePart> m_parts;
  CMatBoundingBox m_box;
  CMatVector3 m_center;
  float m_radius = 0.0f;
  CDspStaticMesh* m_shadowMesh = nullptr;
  std::unique_ptr<CDspMeshEdgeList> m_edgeList;
  std::unique_ptr<CDspMeshFaceData> m_faceData;
  std::vector<CDspMeshFilePartName> m_names;
  uint32_t m_version = 0;
  bool m_valid = false;
  std::string m_error;
};
