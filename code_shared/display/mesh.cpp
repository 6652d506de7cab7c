/*
 * Draws indexed meshes with a material, and builds static meshes from ready arrays or from a
 * stored stream. Both render calls go through Draw, which lets the material prepare, uses the
 * format mask it returns to pick a declaration and the streams to bind, draws once, and repeats
 * for extra passes. The stream constructor checks the data as it reads and ends in Fail at the
 * first fault, which leaves an empty mesh and a failed stream. The two Extract methods copy skin
 * and position data out of the locked buffers.
 */
#include "code_shared/display/mesh.h"

#include <cstring>

#include "code_shared/base/stream_in.h"
#include "code_shared/display/indices.h"
#include "code_shared/display/material.h"
#include "code_shared/display/material_dynamic_data.h"
#include "code_shared/display/view.h"
#include "code_shared/display/vertices.h"

CDspMesh::CDspMesh(uint32_t vertexCount, uint32_t primitiveCount, uint32_t streamCount, int32_t primitiveType)
    : m_vertexCount(vertexCount), m_streamCount(streamCount), m_primitiveCount(primitiveCount),
      m_primitiveType(primitiveType) {}

// Splits the requested mask over the mesh's streams and returns the matching declaration, or -1.
// The result is remembered per mask, -1 included, so a mask that failed once is not tried again on
// this mesh.
int32_t CDspMesh::GetStreamDeclaration(uint32_t requested, uint32_t& streamCount) {
  for (const DeclarationEntry& entry : m_declarations) {
    if (entry.requested == requested) {
      streamCount = entry.streamCount;
      return entry.handle;
    }
  }
  uint32_t formats[kMaxStreams] = {};
  uint32_t subsets[kMaxStreams] = {};
  uint32_t left = requested;
  uint32_t count = m_streamCount < kMaxStreams ? m_streamCount : kMaxStreams;
  for (uint32_t i = 0; i < count; ++i) {
    CDspVertices* vertices = GetVertices(i);
    formats[i] = vertices != nullptr ? vertices->GetFormat() : 0;
    // Each stream supplies the requested bits it has, and later streams are asked only for the
    // rest. For 0x2080D with streams of format 0x20801 and 0xC, the first gives 0x20801, leaving
    // 0xC, and the second gives 0xC, so two streams are bound. Bits that no stream has are
    // dropped.
    subsets[i] = left & formats[i];
    left &= ~formats[i];
    if (left == 0) {
      count = i + 1;
      break;
    }
  }
  int32_t handle = -1;
  CDspVertices* first = GetVertices(0);
  if (first == nullptr || !first->GetDeclaration(subsets, formats, count, handle)) handle = -1;
  const uint32_t index = m_declarations.GetCount();
  // If the list cannot grow, the answer is still returned and is merely worked out again next
  // time.
  if (m_declarations.Resize(index + 1)) m_declarations[index] = DeclarationEntry{requested, handle, count};
  streamCount = count;
  return handle;
}

void CDspMesh::RenderTransformed(CDspView& view, const CMatTransform& world, CDspContext& context,
                                 CDspMaterial& material, CDspMaterialDynamicData* data) {
  Draw(view, &world, context, material, data);
}

void CDspMesh::Render(CDspView& view, CDspContext& context, CDspMaterial& material, CDspMaterialDynamicData* data) {
  Draw(view, nullptr, context, material, data);
}

void CDspMesh::Draw(CDspView& view, const CMatTransform* world, CDspContext& context, CDspMaterial& material,
                    CDspMaterialDynamicData* data) {
  // Both early returns come before Prepare, so EndPasses is called only for a material that was
  // prepared.
  if ((view.GetPassMask() & material.GetPassMask()) == 0) return;
  CDspIndices* indices = GetIndices();
  if (indices == nullptr) return;
  uint32_t primitives = m_primitiveCount;
  // The override replaces the mesh's primitive count without being limited to it, so whoever sets
  // it must stay within the index buffer.
  if (data != nullptr && data->DrawCountOverride > 0) primitives = data->DrawCountOverride;
  view.SetIndexBuffer(static_cast<uint32_t>(indices->GetBufferHandle()));
  const uint32_t requested = material.Prepare(view, context, data);
  // The flags are read after Prepare, so a change that Bind makes to them already counts for this
  // draw.
  if (world != nullptr && (material.GetRenderFlags() & 0x1) != 0) view.SetWorldTransform(*world);
  uint32_t streams = 0;
  const int32_t declaration = GetStreamDeclaration(requested, streams);
  view.SetVertexDeclaration(declaration);
  for (uint32_t i = 0; i < streams; ++i) {
    CDspVertices* vertices = GetVertices(i);
    if (vertices == nullptr) continue;
    view.SetVertexStream(i, static_cast<uint32_t>(vertices->GetBufferHandle()), vertices->GetStreamOffset(),
                         vertices->GetStride());
  }
  view.DrawIndexed(m_vertexCount, primitives, 0, 0, 0, m_primitiveType);
  // The draw above was pass 0. The index buffer, declaration and streams are bound once and serve
  // the extra passes too, so SetupPass must leave them usable, and it must return false in the end
  // or the loop does not stop.
  int32_t pass = 1;
  bool extra = false;
  while (material.SetupPass(view, context, pass)) {
    view.UploadFog(false);
    view.DrawIndexed(m_vertexCount, primitives, 0, 0, 0, m_primitiveType);
    extra = true;
    ++pass;
  }
  // Undoes the UploadFog(false) of the extra passes, so that later draws do not inherit it; a
  // single-pass material never touched it.
  if (extra) view.UploadFog(true);
  material.EndPasses(view.GetPassKind(), extra);
}

namespace {

// Division drops an incomplete last primitive: 37 indices make 12 triangles or 18 lines.
uint32_t PrimitiveCount(int32_t type, uint32_t indexCount) {
  switch (type) {
    case 0: return indexCount / 3;
    case 2: return indexCount / 2;
    case 3: return indexCount;
    default: return 0;
  }
}

}  // namespace

CDspStaticMesh::CDspStaticMesh(const float* box, CDspIndices* indices, CDspVertices* vertices0, CDspVertices* vertices1,
                               int32_t indexCount, int32_t vertexCount, bool ownsArrays, int32_t primitiveType)
    : m_ownsArrays(ownsArrays), m_indices(indices) {
  // A count of -1 means the array's own count, or 0 without an array. The box must hold six
  // floats, three for each corner.
  const uint32_t count =
      indexCount == -1 ? (indices != nullptr ? indices->GetCount() : 0) : static_cast<uint32_t>(indexCount);
  m_vertexCount =
      vertexCount == -1 ? (vertices0 != nullptr ? vertices0->GetCount() : 0) : static_cast<uint32_t>(vertexCount);
  m_primitiveType = primitiveType;
  m_primitiveCount = PrimitiveCount(primitiveType, count);
  m_streamCount = vertices1 != nullptr ? 2 : 1;
  m_vertices[0] = vertices0;
  m_vertices[1] = vertices1;
  m_box = CMatBoundingBox(CMatVector3(box[0], box[1], box[2]), CMatVector3(box[3], box[4], box[5]));
}

// Returns a new object that the caller owns, or null for an unknown format, in which case nothing
// has been read. A non-null result does not prove that the read succeeded; the caller has to check
// the stream and the buffer handle.
CDspVertices* DspReadStoredVertices(uint32_t format, CBaseStreamIn& stream, uint32_t count) {
  switch (format) {
    case 0x00000000u: return new CDspCustomVertices(stream, count, 0);
    case 0x00000001u: return new CDspSimpleVertices(stream, count, 0);
    case 0x00000008u: return new CDspRigidSkinnedVertices(stream, count, 0);
    case 0x0000000Cu: return new CDspSkinnedVertices(stream, count, 0);
    case 0x00003000u: return new CDspTangentVertices(stream, count, 0);
    case 0x00020001u: return new CDspUVVertices(stream, count, 0);
    case 0x00020801u: return new CDspStdVertices(stream, count, 0);
    case 0x00028001u: return new CDspStdColoredVertices(stream, count, 0);
    case 0x00040000u: return new CDsp2ndUVVertices(stream, count, 0);
    case 0x00080000u: return new CDsp3rdUVVertices(stream, count, 0);
    case 0x04000001u: return new CDspCompressed16ByteVertices(stream, count, 0);
    case 0x0C018021u: return new CDspCompressed32ByteVertices(stream, count, 0);
    default: return nullptr;
  }
}

CDspStaticMesh::CDspStaticMesh(CBaseStreamIn& stream) : m_ownsArrays(true) {
  uint32_t vertices = 0;
  uint32_t triangles = 0;
  StreamReadU32(stream, vertices);
  StreamReadU32(stream, triangles);
  if (stream.HasFailed()) {
    Fail(stream, "the mesh header is cut short");
    return;
  }
  // The index width is not stored but follows from the vertex count, so this threshold is part of
  // the data format: 65535 vertices mean two-byte indices, 65536 mean four-byte ones.
  const bool big = vertices >= 65536;
  const uint64_t indexCount = static_cast<uint64_t>(triangles) * 3;
  const uint64_t remaining = stream.Remaining();
  // The first test keeps the size in bytes within 32 bits even at four bytes an index; 400000000
  // triangles need 1200000000 indices and are refused. When the stream cannot tell what remains,
  // the second test is skipped and a short read shows up only after the array is built.
  if (indexCount > UINT32_MAX / 4 ||
      (remaining != CBaseStreamIn::kUnknownRemaining && indexCount * (big ? 4 : 2) > remaining)) {
    Fail(stream, "the triangle count exceeds the data");
    return;
  }
  if (big) m_indices = new CDspBigIndices(stream, static_cast<uint32_t>(indexCount), 0);
  else m_indices = new CDspStdIndices(stream, static_cast<uint32_t>(indexCount), 0);
  // An empty index list may have no buffer, so a negative handle counts as a failure only when
  // there are indices; the vertex blocks below follow the same rule.
  if (stream.HasFailed() || (indexCount != 0 && m_indices->GetBufferHandle() < 0)) {
    Fail(stream, "the index data is cut short");
    return;
  }
  // Every index must name a stored vertex: the processor-side copies and
  // the shadow builders follow them without further checks.
  if (indexCount != 0) {
    void* data = nullptr;
    if (!m_indices->Lock(data)) {
      Fail(stream, "the index data cannot be read");
      return;
    }
    bool inside = true;
    for (uint32_t i = 0; i < indexCount && inside; ++i) inside = DspIndexAt(data, big, i) < vertices;
    // Unlocking comes before the verdict because Fail deletes the index array.
    m_indices->Unlock();
    if (!inside) {
      Fail(stream, "an index names a vertex the mesh does not have");
      return;
    }
  }
  uint8_t streams = 0;
  StreamReadU8(stream, streams);
  if (stream.HasFailed()) {
    Fail(stream, "the stream count is missing");
    return;
  }
  // Checked before the loop, which writes one slot of m_vertices for each stream.
  if (streams > kMaxStreams) {
    Fail(stream, "more than four vertex streams");
    return;
  }
  for (uint32_t i = 0; i < streams; ++i) {
    uint32_t format = 0;
    StreamReadU32(stream, format);
    if (stream.HasFailed()) {
      Fail(stream, "a stream's format is missing");
      return;
    }
    // An unknown class has a layout nobody can skip: the rest of the data
    // cannot be found, so the mesh is refused rather than misread.
    m_vertices[i] = DspReadStoredVertices(format, stream, vertices);
    // The new array already sits in its member slot, so Fail also frees the streams read before
    // the faulty one.
    if (m_vertices[i] == nullptr) {
      Fail(stream, "a stream has an unknown vertex format");
      return;
    }
    if (stream.HasFailed() || (vertices != 0 && m_vertices[i]->GetBufferHandle() < 0)) {
      Fail(stream, "a vertex block is cut short or malformed");
      return;
    }
  }
  float box[6] = {};
  for (float& value : box) StreamReadF32(stream, value);
  if (stream.HasFailed()) {
    Fail(stream, "the bounding box is missing");
    return;
  }
  // The counts are taken over only now, when every part has been read.
  m_vertexCount = vertices;
  m_primitiveCount = triangles;
  m_streamCount = streams;
  m_primitiveType = 0;
  m_box = CMatBoundingBox(CMatVector3(box[0], box[1], box[2]), CMatVector3(box[3], box[4], box[5]));
}

// Marking the stream failed tells the enclosing reader, which has no return value to go by, that
// the mesh was refused.
void CDspStaticMesh::Fail(CBaseStreamIn& stream, const char* message) {
  stream.SetFailed();
  DeleteArrays();
  m_vertexCount = m_primitiveCount = m_streamCount = 0;
  m_valid = false;
  m_error = message;
}

void CDspStaticMesh::DeleteArrays() {
  // The loop variable is a reference, so the slots themselves become null. That makes a second
  // call harmless, as when the destructor runs after Fail.
  for (CDspVertices*& vertices : m_vertices) {
    delete vertices;
    vertices = nullptr;
  }
  delete m_indices;
  m_indices = nullptr;
}

CDspStaticMesh::~CDspStaticMesh() {
  if (m_ownsArrays) DeleteArrays();
}

// Fills one record per vertex from a skinned stream and returns whether one was found. If several
// streams qualify, the last one that can be locked overwrites the others.
bool CDspStaticMesh::ExtractBlendData(CDspArray<CDspSkinRecord, true>& out) {
  bool found = false;
  out.Clear();
  for (CDspVertices* vertices : m_vertices) {
    if (vertices == nullptr) continue;
    const uint32_t format = vertices->GetFormat();
    if (format != 0x0000000Cu && format != 0x00000008u) continue;
    const uint32_t count = vertices->GetCount() < m_vertexCount ? vertices->GetCount() : m_vertexCount;
    void* data = nullptr;
    if (!vertices->LockAll(data)) continue;
    if (!out.Resize(count)) {
      vertices->Unlock();
      return false;
    }
    const auto* bytes = static_cast<const uint8_t*>(data);
    const uint32_t stride = vertices->GetStride();
    for (uint32_t v = 0; v < count; ++v) {
      const uint8_t* vertex = bytes + static_cast<size_t>(v) * stride;
      CDspSkinRecord& record = out[v];
      if (format == 0x0000000Cu) {
        for (int k = 0; k < 4; ++k) {
          // Format 0xC starts with four weight bytes followed by four bone bytes; a weight byte of
          // 255 becomes 1.0 and 51 becomes 0.2.
          record.weights[k] = vertex[k] * (1.0f / 255.0f);
          record.bones[k] = vertex[4 + k];
        }
      } else {
        // Format 0x8 stores no weights here: its four bytes are taken as bone numbers and the
        // first bone gets the full weight.
        record = CDspSkinRecord{{1.0f, 0.0f, 0.0f, 0.0f}, {vertex[0], vertex[1], vertex[2], vertex[3]}};
      }
    }
    vertices->Unlock();
    found = true;
  }
  return found;
}

bool CDspStaticMesh::ExtractGeometry(CDspMeshGeometry& out) {
  out.indices.Clear();
  out.points.Clear();
  // The output holds two bytes per index, so a mesh with 32-bit indices is refused.
  if (m_indices == nullptr || m_indices->Is32Bit()) return false;
  const uint32_t indexCount =
      m_primitiveCount * 3 < m_indices->GetCount() ? m_primitiveCount * 3 : m_indices->GetCount();
  if (!out.indices.Resize(indexCount)) return false;
  if (indexCount != 0) {
    void* data = nullptr;
    if (!m_indices->Lock(data)) {
      out.indices.Clear();
      return false;
    }
    std::memcpy(out.indices.GetData(), data, indexCount * 2u);
    m_indices->Unlock();
  }
  for (CDspVertices* vertices : m_vertices) {
    if (vertices == nullptr) continue;
    const uint32_t format = vertices->GetFormat();
    // In both of these formats the position is read as three floats at the start of the vertex.
    // Without such a stream the method still returns true with no points, so callers must check
    // the point count.
    if (format != 0x00000001u && format != 0x00020801u) continue;
    const uint32_t count = vertices->GetCount() < m_vertexCount ? vertices->GetCount() : m_vertexCount;
    void* data = nullptr;
    if (!vertices->LockAll(data)) continue;
    if (!out.points.Resize(count)) {
      vertices->Unlock();
      return false;
    }
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (uint32_t v = 0; v < count; ++v) {
      float xyz[3];
      std::memcpy(xyz, bytes + static_cast<size_t>(v) * vertices->GetStride(), 12);
      out.points[v] = CDspFloat4{xyz[0], xyz[1], xyz[2], 1.0f};
    }
    vertices->Unlock();
  }
  return true;
}
