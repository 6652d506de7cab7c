/*
 * Builds vertex arrays from a count, a copy or a stored block, and writes them back in the order
 * the stream constructors read. The stride and the raw bytes are handled in the base class; the
 * custom class adds its element list after them. Failure in a stream constructor is reported
 * through the stream's failed flag and a count of 0, so the caller must test the stream after
 * construction.
 */
#include "code_shared/display/vertices.h"

#include "code_shared/base/stream_in.h"
#include "code_shared/base/stream_out.h"
#include "code_shared/display/main.h"

CDspVertices::CDspVertices(uint32_t count, uint32_t stride, uint32_t usage)
    : CDspBufferOwner(Kind::Vertex, count, usage), m_stride(stride) {
  uint32_t handle = 0;
  // A count of 0 creates no buffer and leaves m_buffer as the base class set it.
  if (count != 0 && CreateBuffer(count, handle)) m_buffer = static_cast<int32_t>(handle);
}

CDspVertices::CDspVertices(const CDspVertices& source)
    : CDspBufferOwner(Kind::Vertex, source.m_count, source.m_usage), m_stride(source.m_stride) {
  CopyBuffer(source);
}

CDspVertices::CDspVertices(CBaseStreamIn& stream, uint32_t count, uint32_t usage, uint32_t minimumStride)
    : CDspBufferOwner(Kind::Vertex, count, usage) {
  uint32_t stride = 0;
  StreamReadU32(stream, stride);
  if (stream.HasFailed() || stride < minimumStride || stride == 0) {
    stream.SetFailed();
    m_count = 0;
    return;
  }
  // ItemSize returns m_stride, so the stride is stored before the vertex bytes are read.
  m_stride = stride;
  if (!ReadData(stream)) m_count = 0;
}

// An empty array keeps no buffer (nothing to read, so the stream holds it).
bool CDspVertices::ReadData(CBaseStreamIn& stream) { return m_count == 0 || ReadBuffer(stream); }

CDspVertices::~CDspVertices() = default;

bool CDspVertices::WriteToStream(CBaseStreamOut& stream) {
  const uint32_t format = GetFormat();
  bool ok = stream.WriteValue(&format, 4) && stream.WriteValue(&m_stride, 4);
  const uint32_t bytes = m_count * m_stride;
  // An empty array ends here with 8 bytes written, the mask and the stride.
  if (!ok || bytes == 0) return ok;
  void* data = nullptr;
  if (!Lock(data)) return false;
  ok = stream.Write(data, bytes);
  // Unlocks before the write result is returned, so a refused write does not leave the buffer
  // locked.
  Unlock();
  return ok;
}

bool CDspVertices::GetDeclaration(const uint32_t* requested, const uint32_t* formats, uint32_t streamCount,
                                  int32_t& handle) {
  return CDspMain::Instance != nullptr &&
         CDspMain::Instance->GetStreamsDeclaration(requested, formats, streamCount, handle);
}

CDsp3rdUVVertices::CDsp3rdUVVertices(CBaseStreamIn& stream, uint32_t count, uint32_t usage)
    : CDspVertices(stream, count, usage, 8) {}

CDspCustomVertices::CDspCustomVertices(uint32_t count, uint32_t stride, uint32_t elementCount,
                                       const CDspVertexElement* elements, uint32_t usage, uint32_t format)
    : CDspVertices(count, stride, usage), m_format(format) {
  // The records are copied, so the caller's array need not outlive the call. A null list gives no
  // elements whatever elementCount says.
  if (elements != nullptr) m_elements.assign(elements, elements + elementCount);
}

CDspCustomVertices::CDspCustomVertices(CBaseStreamIn& stream, uint32_t count, uint32_t usage)
    : CDspVertices(stream, count, usage, 1) {
  // The base constructor cannot stop this one from running, so its failure is seen through the
  // stream.
  if (stream.HasFailed()) {
    DropBuffer();
    m_count = 0;
    return;
  }
  uint32_t elementCount = 0;
  StreamReadU32(stream, elementCount);
  // The product is taken in 64 bits: 178956971 elements need 4294967304 bytes, which would wrap to
  // 8 in 32 bits and pass the size check. After the limit of 29 it is at most 696, so the later
  // narrowing loses nothing.
  const uint64_t bytes = static_cast<uint64_t>(elementCount) * sizeof(CDspVertexElement);
  bool ok = !stream.HasFailed() && elementCount <= kMaxElements && StreamHolds(stream, bytes);
  if (ok) {
    m_elements.resize(elementCount);
    ok = stream.Read(m_elements.data(), static_cast<uint32_t>(bytes));
  }
  // Every element must lie inside the vertex, or drawing reads past the buffer.
  for (size_t i = 0; ok && i < m_elements.size(); ++i) {
    const CDspVertexElement& e = m_elements[i];
    // With a stride of 16, a FLOAT3 at offset 4 ends at 16 and fits; at offset 8 it ends at 20 and
    // is refused. The sign of the offset is tested before the cast to unsigned.
    ok = e.stream >= 0 && e.stream < 4 && e.offset >= 0 &&
         static_cast<uint64_t>(e.offset) + DspElementTypeSize(e.type) <= m_stride;
  }
  if (!ok) {
    stream.SetFailed();
    m_elements.clear();
    DropBuffer();
    m_count = 0;
  }
}

bool CDspCustomVertices::WriteToStream(CBaseStreamOut& stream) {
  if (!CDspVertices::WriteToStream(stream)) return false;
  const auto count = static_cast<uint32_t>(m_elements.size());
  return stream.WriteValue(&count, 4) &&
         (count == 0 || stream.Write(m_elements.data(), count * static_cast<uint32_t>(sizeof(CDspVertexElement))));
}

bool CDspCustomVertices::GetDeclaration(const uint32_t* /*requested*/, const uint32_t* /*formats*/,
                                        uint32_t /*streamCount*/, int32_t& handle) {
  return CDspMain::Instance != nullptr && CDspMain::Instance->GetElementsDeclaration(
                                              m_elements.data(), static_cast<uint32_t>(m_elements.size()), handle);
}

CDspDynamicVertices::CDspDynamicVertices(uint32_t byteCount) : CDspVertices(byteCount, 1, 27) {}
