/*
 * Reads a model's mesh chunk front to back into parts, bounds, shadow data and names, and can also
 * compute face data for a posed mesh. The order of the reads is the chunk's layout, with the
 * version deciding which optional pieces are present. The shadow mesh has to be read before its
 * edge list and face data, since both are checked against its counts. Any failure goes through
 * Fail, which frees all that was read so far, so no half-read model remains.
 */
#include "code_shared/scene/mesh_file.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/display/material.h"
#include "code_shared/display/mesh.h"

bool CDspMeshEdgeList::Read(CBaseMemoryStreamIn& stream, uint32_t vertexCount, uint32_t triangleCount) {
  uint32_t reserved = 0;
  // The first word is read only to step over it.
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
  // Each group of four triangles takes three blocks, one each for x, y and z, and a partial group
  // takes a full three. Five triangles make two groups, so 6 blocks. The sum is done in 64 bits so
  // that a huge stored count cannot wrap.
  const uint64_t blocks = (static_cast<uint64_t>(m_triangles) + 3) / 4 * 3;
  // A block costs 16 bytes of normals and 16 of points, so 6 blocks need 192 bytes. This is
  // checked before anything is allocated.
  if (blocks * 32 > stream.Remaining()) return false;
  const auto count = static_cast<uint32_t>(blocks);
  if (!m_normals.Resize(count) || !m_points.Resize(count)) return false;
  if (count == 0) return true;
  // All normals are stored first, then all points.
  return stream.Read(m_normals.GetData(), count * 16u) && stream.Read(m_points.GetData(), count * 16u);
}

bool CDspMeshFaceData::Compute(const CDspFloat4* positions, uint32_t vertexCount, const uint16_t* indices,
                               uint32_t indexCount) {
  m_triangles = indexCount / 3;
  const uint32_t blocks = (m_triangles + 3) / 4 * 3;
  if (!m_normals.Resize(blocks) || !m_points.Resize(blocks)) {
    // A failed allocation leaves the object empty, so the triangle count never promises blocks
    // that are not there.
    m_triangles = 0;
    m_normals.Resize(0);
    m_points.Resize(0);
    return false;
  }
  if (blocks != 0) {
    // Clearing gives the unused lanes of the last group zeros: with five triangles, lanes 1 to 3
    // of the second group are never written below.
    std::memset(static_cast<void*>(m_normals.GetData()), 0, blocks * sizeof(CDspFaceBlock));
    std::memset(static_cast<void*>(m_points.GetData()), 0, blocks * sizeof(CDspFaceBlock));
  }
  auto corner = [&](uint32_t i) {
    const uint16_t v = indices[i];
    return v < vertexCount ? CMatVector3(positions[v].x, positions[v].y, positions[v].z) : CMatVector3();
  };
  for (uint32_t t = 0; t < m_triangles; ++t) {
    const CMatVector3 a = corner(3 * t);
    const CMatVector3 b = corner(3 * t + 1);
    const CMatVector3 c = corner(3 * t + 2);
    const CMatVector3 normal = (b - a).CrossProduct3(c - a);
    const CMatVector3 point = (a + b + c) * 0.33333334f;
    // Triangle 5 belongs to the second group, so its x, y and z go to blocks 3, 4 and 5, each in
    // lane 1.
    const uint32_t group = t / 4 * 3;
    const uint32_t lane = t % 4;
    m_normals[group].v[lane] = normal.x;
    m_normals[group + 1].v[lane] = normal.y;
    m_normals[group + 2].v[lane] = normal.z;
    m_points[group].v[lane] = point.x;
    m_points[group + 1].v[lane] = point.y;
    m_points[group + 2].v[lane] = point.z;
  }
  return true;
}

// The result of Read is not passed on here; the creator has to ask IsValid.
CDspMeshFile::CDspMeshFile(CBaseMemoryStreamIn& stream) { Read(stream); }

CDspMeshFile::~CDspMeshFile() { Free(); }

// Each part owns its mesh and its material. currentMaterial is not deleted: it starts out as the
// same pointer, and a replacement belongs to someone else.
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

// Callers build the message as a string of its own, so it outlives the mesh it may quote, which
// Free deletes first.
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
  // A first word of 0x10000 or more is a header: 0x18006 means version 6 with a shadow mesh, and
  // the part count follows. A smaller word is the count itself, so 4 parts without a header also
  // read as version 4 and carry group ids.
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
  // The radius is half the box diagonal: a box from (0, 0, 0) to (2, 4, 4) has centre (1, 2, 2)
  // and radius 3. Taking the larger of the two distances covers rounding.
  m_radius = std::max((m_center - m_box.min).Length(), (m_center - m_box.max).Length());
  for (uint32_t i = 0; i < parts; ++i) {
    CDspMeshFilePart part;
    part.mesh = new CDspStaticMesh(stream);
    if (!part.mesh->IsValid()) {
      // The text is copied because the mesh holding it is deleted next. The part is not in m_parts
      // yet, so Free would not reach that mesh.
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
    // Before version 4 no group id is stored, and the part's index serves as one.
    part.groupId = i;
    if (m_version >= 4) StreamReadU32(stream, part.groupId);
    // The part is added before the stream is tested, so that Fail frees it with the others.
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
      // Two 0xFF bytes end the list early; a full list of 50 names ends without looking for them.
      if (name.code0 == 0xFF && name.code1 == 0xFF) break;
      if (!stream.Read(name.name, sizeof(name.name))) return Fail("a part name is cut short");
      name.name[sizeof(name.name) - 1] = '\0';
      m_names.push_back(name);
    }
  }
  m_valid = true;
  return true;
}
