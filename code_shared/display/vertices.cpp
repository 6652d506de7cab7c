#include "code_shared/display/vertices.h"

#include <algorithm>
#include <cstring>

#include "code_shared/base/stream_in.h"
#include "code_shared/base/stream_out.h"
#include "code_shared/display/buffer.h"
#include "code_shared/display/main.h"

namespace dsp_vertices {

// Whether `bytes` more bytes may follow in the stream.
bool StreamHolds(CBaseStreamIn& stream, uint64_t bytes) {
  const uint64_t remaining = stream.Remaining();
  return remaining == CBaseStreamIn::kUnknownRemaining || bytes <= remaining;
}

// Reads past `bytes` bytes in bounded steps, so that a stream of unknown size
// costs no more memory than a step whatever the stored count says.
bool SkipBytes(CBaseStreamIn& stream, uint64_t bytes) {
  uint8_t scratch[4096];
  while (bytes > 0) {
    const auto step = static_cast<uint32_t>(bytes < sizeof scratch ? bytes : sizeof scratch);
    if (!stream.Read(scratch, step)) return false;
    bytes -= step;
  }
  return true;
}

}  // namespace dsp_vertices

CDspVertices::CDspVertices(uint32_t count, uint32_t stride, uint32_t usage)
    : m_count(count), m_usage(usage), m_stride(stride) {
  CDspBuffer* buffers = CDspBuffer::GetInstance();
  const uint64_t bytes = static_cast<uint64_t>(count) * stride;
  uint32_t handle = 0;
  if (count != 0 && buffers != nullptr && bytes <= UINT32_MAX &&
      buffers->CreateVertexBuffer(static_cast<uint32_t>(bytes), usage, stride, handle))
    m_buffer = static_cast<int32_t>(handle);
}

CDspVertices::CDspVertices(const CDspVertices& source)
    : m_count(source.m_count), m_usage(source.m_usage), m_stride(source.m_stride) {
  CDspBuffer* buffers = CDspBuffer::GetInstance();
  uint32_t handle = 0;
  if (buffers == nullptr || !buffers->CreateVertexBuffer(m_count * m_stride, m_usage, m_stride, handle)) return;
  m_buffer = static_cast<int32_t>(handle);
  // The source is only read: its lock flag is restored afterwards.
  auto& from = const_cast<CDspVertices&>(source);
  void* in = nullptr;
  void* out = nullptr;
  if (from.Lock(in)) {
    if (LockAll(out)) {
      std::memcpy(out, in, static_cast<size_t>(m_count) * m_stride);
      Unlock();
    }
    from.Unlock();
  }
}

CDspVertices::CDspVertices(CBaseStreamIn& stream, uint32_t count, uint32_t usage, uint32_t minimumStride)
    : m_count(count), m_usage(usage) {
  uint32_t stride = 0;
  StreamReadU32(stream, stride);
  if (stream.HasFailed() || stride < minimumStride || stride == 0) {
    stream.SetFailed();
    m_count = 0;
    return;
  }
  m_stride = stride;
  if (!ReadData(stream)) m_count = 0;
}

bool CDspVertices::ReadData(CBaseStreamIn& stream) {
  const uint64_t bytes = static_cast<uint64_t>(m_count) * m_stride;
  CDspBuffer* buffers = CDspBuffer::GetInstance();
  uint32_t handle = 0;
  if (bytes > UINT32_MAX || !dsp_vertices::StreamHolds(stream, bytes)) {
    stream.SetFailed();
    return false;
  }
  if (m_count == 0) return true;
  if (buffers == nullptr || !buffers->CreateVertexBuffer(static_cast<uint32_t>(bytes), m_usage, m_stride, handle)) {
    // Keep the stream in step with the block even without a buffer.
    if (!dsp_vertices::SkipBytes(stream, bytes)) stream.SetFailed();
    return false;
  }
  m_buffer = static_cast<int32_t>(handle);
  void* data = nullptr;
  bool ok = false;
  if (LockAll(data)) {
    ok = stream.Read(data, static_cast<uint32_t>(bytes));
    Unlock();
  }
  if (!ok) {
    stream.SetFailed();
    DropBuffer();
  }
  return ok;
}

void CDspVertices::DropBuffer() {
  if (m_buffer < 0) return;
  CDspBuffer* buffers = CDspBuffer::GetInstance();
  if (buffers != nullptr) {
    if (IsLocked()) buffers->UnlockVertexBuffer(static_cast<uint32_t>(m_buffer));
    buffers->ReleaseVertexBuffer(static_cast<uint32_t>(m_buffer));
  }
  m_state &= ~1u;
  m_buffer = -1;
}

CDspVertices::~CDspVertices() { DropBuffer(); }

bool CDspVertices::WriteToStream(CBaseStreamOut& stream) {
  const uint32_t format = GetFormat();
  bool ok = stream.WriteValue(&format, 4) && stream.WriteValue(&m_stride, 4);
  const uint32_t bytes = m_count * m_stride;
  if (!ok || bytes == 0) return ok;
  void* data = nullptr;
  if (!Lock(data)) return false;
  ok = stream.Write(data, bytes);
  Unlock();
  return ok;
}

bool CDspVertices::GetDeclaration(const uint32_t* requested, const uint32_t* formats, uint32_t streamCount,
                                  int32_t& handle) {
  return CDspMain::Instance != nullptr &&
         CDspMain::Instance->GetStreamsDeclaration(requested, formats, streamCount, handle);
}

bool CDspVertices::Lock(void*& data) {
  data = nullptr;
  CDspBuffer* buffers = CDspBuffer::GetInstance();
  if (IsLocked() || m_buffer < 0 || buffers == nullptr) return false;
  if (!buffers->LockVertexBufferForRead(static_cast<uint32_t>(m_buffer), data)) {
    data = nullptr;
    return false;
  }
  m_state |= 1;
  return true;
}

bool CDspVertices::LockRange(void*& data, uint32_t offset, uint32_t size, bool discard) {
  data = nullptr;
  CDspBuffer* buffers = CDspBuffer::GetInstance();
  if (IsLocked() || m_buffer < 0 || buffers == nullptr) return false;
  // Size 0 runs to the end; the device reads offset 0 and size 0 as the
  // whole buffer but a bare size 0 elsewhere as nothing.
  const uint32_t total = m_count * m_stride;
  if (size == 0 && offset != 0) {
    if (offset >= total) return false;
    size = total - offset;
  }
  if (!buffers->LockVertexBufferRange(static_cast<uint32_t>(m_buffer), data, offset, size, discard)) {
    data = nullptr;
    return false;
  }
  m_state |= 1;
  return true;
}

void CDspVertices::Unlock() {
  if (!IsLocked()) return;
  CDspBuffer* buffers = CDspBuffer::GetInstance();
  if (buffers != nullptr && m_buffer >= 0) buffers->UnlockVertexBuffer(static_cast<uint32_t>(m_buffer));
  m_state &= ~1u;
}

bool CDspVertices::Resize(uint32_t newCount, bool keep) {
  CDspBuffer* buffers = CDspBuffer::GetInstance();
  const uint64_t bytes = static_cast<uint64_t>(newCount) * m_stride;
  uint32_t handle = 0;
  if (buffers == nullptr || IsLocked() || bytes > UINT32_MAX ||
      !buffers->CreateVertexBuffer(static_cast<uint32_t>(bytes), m_usage, m_stride, handle))
    return false;
  if (keep && m_buffer >= 0) {
    void* from = nullptr;
    void* to = nullptr;
    if (buffers->LockVertexBufferForRead(static_cast<uint32_t>(m_buffer), from)) {
      if (buffers->LockVertexBufferRange(handle, to, 0, 0, false)) {
        std::memcpy(to, from, static_cast<size_t>(std::min(m_count, newCount)) * m_stride);
        buffers->UnlockVertexBuffer(handle);
      }
      buffers->UnlockVertexBuffer(static_cast<uint32_t>(m_buffer));
    }
  }
  DropBuffer();
  m_buffer = static_cast<int32_t>(handle);
  m_count = newCount;
  return true;
}

CDsp3rdUVVertices::CDsp3rdUVVertices(CBaseStreamIn& stream, uint32_t count, uint32_t usage)
    : CDspVertices(stream, count, usage, 8) {}

CDspCustomVertices::CDspCustomVertices(uint32_t count, uint32_t stride, uint32_t elementCount,
                                       const CDspVertexElement* elements, uint32_t usage, uint32_t format)
    : CDspVertices(count, stride, usage), m_format(format) {
  if (elements != nullptr) m_elements.assign(elements, elements + elementCount);
}

CDspCustomVertices::CDspCustomVertices(CBaseStreamIn& stream, uint32_t count, uint32_t usage)
    : CDspVertices(stream, count, usage, 1) {
  if (stream.HasFailed()) {
    DropBuffer();
    m_count = 0;
    return;
  }
  uint32_t elementCount = 0;
  StreamReadU32(stream, elementCount);
  const uint64_t bytes = static_cast<uint64_t>(elementCount) * sizeof(CDspVertexElement);
  bool ok = !stream.HasFailed() && elementCount <= kMaxElements && dsp_vertices::StreamHolds(stream, bytes);
  if (ok) {
    m_elements.resize(elementCount);
    ok = stream.Read(m_elements.data(), static_cast<uint32_t>(bytes));
  }
  // Every element must lie inside the vertex, or drawing reads past the buffer.
  for (size_t i = 0; ok && i < m_elements.size(); ++i) {
    const CDspVertexElement& e = m_elements[i];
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
  return CDspMain::Instance != nullptr &&
         CDspMain::Instance->GetElementsDeclaration(m_elements.data(), static_cast<uint32_t>(m_elements.size()),
                                                    handle);
}

CDspDynamicVertices::CDspDynamicVertices(uint32_t byteCount) : CDspVertices(byteCount, 1, 27) {}
