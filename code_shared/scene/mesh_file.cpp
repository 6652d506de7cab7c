#include "code_shared/scene/mesh_file.h"

#include <algorithm>
#include <cmath>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/display/material.h"
#include "code_shared/display/mesh.h"

bool CDspMeshEdgeList::Read(CBaseMemoryStreamIn& stream, uint32_t vertexCount, uint32_t triangleCount) {
  uint32_t reserved = 0;
  StreamReadU32(stream, reserved);
  uint32_t count = 0;
  if (stream.HasFailed() || !BaseStreamDetail::ReadStoredCount(stream, sizeof(CDspMeshEdge), count)) return false;
  if (!m_edges.Resize(count)) return false;
  for (CDspMeshEdge& edge : m_edges) {
    StreamReadU16(stream, edge.vertex0);
    StreamReadU16(stream, edge.vertex1);
    StreamReadU32(stream, edge.triangle0);
    StreamReadU32(stream, edge.triangle1);
    if (edge.vertex0 >= vertexCount || edge.vertex1 >= vertexCount || edge.triangle0 >= triangleCount) {
      m_edges.Clear();
      return false;
    }
  }
  return !stream.HasFailed();
}

bool CDspMeshFaceData::Read(CBaseMemoryStreamIn& stream, uint32_t triangleCount) {
  StreamReadU32(stream, m_triangles);
  if (stream.HasFailed() || m_triangles != triangleCount) return false;
  const uint64_t blocks = (static_cast<uint64_t>(m_triangles) + 3) / 4 * 3;
  if (blocks * 32 > stream.Remaining()) return false;
  const auto count = static_cast<uint32_t>(blocks);
  if (!m_normals.Resize(count) || !m_points.Resize(count)) return false;
  if (count == 0) return true;
  return stream.Read(m_normals.GetData(), count * 16u) && stream.Read(m_points.GetData(), count * 16u);
}

CDspMeshFile::CDspMeshFile(CBaseMemoryStreamIn& stream) { Read(stream); }

CDspMeshFile::~CDspMeshFile() { Free(); }

void CDspMeshFile::Free() {
  for (CDspMeshFilePart& part : m_parts) {
    delete part.mesh;
    delete part.material;
  }
  m_parts.clear();
  delete m_shadowMesh;
  m_shadowMesh = nullptr;
  m_edgeList.reset();
  m_faceData.reset();
  m_names.clear();
}

bool CDspMeshFile::Fail(const std::string& message) {
  Free();
  m_valid = false;
  m_error = message;
  return false;
}

bool CDspMeshFile::Read(CBaseMemoryStreamIn& stream) {
  Free();
  m_error.clear();
  uint32_t word = 0;
  StreamReadU32(stream, word);
  uint32_t parts = word;
  bool shadow = false;
  m_version = 0;
  if (word >= 0x10000u) {
    m_version = word & 0x7FFFu;
    shadow = (word & 0x8000u) != 0;
    StreamReadU32(stream, parts);
  } else {
    // Without a header word the version tests see the count's low bits.
    m_version = word & 0x7FFFu;
  }
  float box[6] = {};
  for (float& value : box) StreamReadF32(stream, value);
  if (stream.HasFailed()) return Fail("the header is cut short");
  // A part takes at least a mesh header and a material code.
  if (static_cast<uint64_t>(parts) * 11 > stream.Remaining()) return Fail("the part count exceeds the chunk");
  m_parts.reserve(parts);
  m_box = CMatBoundingBox(CMatVector3(box[0], box[1], box[2]), CMatVector3(box[3], box[4], box[5]));
  m_center = (m_box.min + m_box.max) * 0.5f;
  m_radius = std::max((m_center - m_box.min).Length(), (m_center - m_box.max).Length());
  for (uint32_t i = 0; i < parts; ++i) {
    CDspMeshFilePart part;
    part.mesh = new CDspStaticMesh(stream);
    if (!part.mesh->IsValid()) {
      const std::string why = part.mesh->GetError();
      delete part.mesh;
      return Fail("part " + std::to_string(i) + ": " + why);
    }
    const int32_t start = stream.Tell();
    part.material = ReadMaterial(stream);
    // An unknown kind is stepped over and the part draws nothing; a record
    // that could not be read at all leaves the rest of the chunk unreadable.
    if (part.material == nullptr && (stream.HasFailed() || stream.Tell() <= start + 2)) {
      delete part.mesh;
      return Fail("part " + std::to_string(i) + ": the material record does not read");
    }
    part.currentMaterial = part.material;
    part.groupId = i;
    if (m_version >= 4) StreamReadU32(stream, part.groupId);
    m_parts.push_back(part);
    if (stream.HasFailed()) return Fail("part " + std::to_string(i) + ": the group id is missing");
  }
  if (shadow) {
    m_shadowMesh = new CDspStaticMesh(stream);
    if (!m_shadowMesh->IsValid()) return Fail("shadow mesh: " + m_shadowMesh->GetError());
    if (m_version >= 5) {
      m_edgeList = std::make_unique<CDspMeshEdgeList>();
      if (!m_edgeList->Read(stream, m_shadowMesh->GetVertexCount(), m_shadowMesh->GetPrimitiveCount()))
        return Fail("the edge list does not fit the shadow mesh");
    }
    if (m_version >= 6) {
      m_faceData = std::make_unique<CDspMeshFaceData>();
      if (!m_faceData->Read(stream, m_shadowMesh->GetPrimitiveCount()))
        return Fail("the face data do not fit the shadow mesh");
    }
  }
  if (m_version >= 3) {
    for (uint32_t i = 0; i < kMaxNames; ++i) {
      CDspMeshFilePartName name;
      StreamReadU8(stream, name.code0);
      StreamReadU8(stream, name.code1);
      if (stream.HasFailed()) return Fail("the part names are cut short");
      if (name.code0 == 0xFF && name.code1 == 0xFF) break;
      if (!stream.Read(name.name, sizeof(name.name))) return Fail("a part name is cut short");
      name.name[sizeof(name.name) - 1] = '\0';
      m_names.push_back(name);
    }
  }
  m_valid = true;
  return true;
}
