#include "code_shared/display/indices.h"

#include <algorithm>
#include <cstring>

#include "code_shared/base/stream_in.h"
#include "code_shared/display/buffer.h"

namespace dsp_indices {

// Reads past `bytes` bytes in bounded steps (see the vertex arrays).
bool SkipBytes(CBaseStreamIn& stream, uint64_t bytes) {
  uint8_t scratch[4096];
  while (bytes > 0) {
    const auto step = static_cast<uint32_t>(bytes < sizeof scratch ? bytes : sizeof scratch);
    if (!stream.Read(scratch, step)) return false;
    bytes -= step;
  }
  return true;
}

}  // namespace dsp_indices

CDspIndices::CDspIndices(uint32_t count, uint32_t use32Bit, uint32_t usage)
    : m_count(count), m_usage(usage), m_use32Bit(use32Bit) {
  Create(count);
}

CDspIndices::CDspIndices(const CDspIndices& source)
    : m_count(source.m_count), m_usage(source.m_usage), m_use32Bit(source.m_use32Bit) {
  if (!Create(m_count)) return;
  auto& from = const_cast<CDspIndices&>(source);
  void* in = nullptr;
  void* out = nullptr;
  if (from.Lock(in)) {
    if (LockAll(out)) {
      std::memcpy(out, in, static_cast<size_t>(m_count) * GetIndexSize());
      Unlock();
    }
    from.Unlock();
  }
}

CDspIndices::CDspIndices(CBaseStreamIn& stream, uint32_t count, uint32_t use32Bit, uint32_t usage)
    : m_count(count), m_usage(usage), m_use32Bit(use32Bit) {
  const uint64_t bytes = static_cast<uint64_t>(count) * GetIndexSize();
  const uint64_t remaining = stream.Remaining();
  if (bytes > UINT32_MAX || (remaining != CBaseStreamIn::kUnknownRemaining && bytes > remaining)) {
    stream.SetFailed();
    m_count = 0;
    return;
  }
  if (!Create(count)) {
    if (!dsp_indices::SkipBytes(stream, bytes)) stream.SetFailed();
    m_count = 0;
    return;
  }
  void* data = nullptr;
  bool ok = false;
  if (LockAll(data)) {
    ok = bytes == 0 || stream.Read(data, static_cast<uint32_t>(bytes));
    Unlock();
  }
  if (!ok) {
    stream.SetFailed();
    DropBuffer();
    m_count = 0;
  }
}

bool CDspIndices::Create(uint32_t count) {
  CDspBuffer* buffers = CDspBuffer::GetInstance();
  uint32_t handle = 0;
  if (buffers == nullptr || static_cast<uint64_t>(count) * GetIndexSize() > UINT32_MAX ||
      !buffers->CreateIndexBuffer(count, m_use32Bit != 0, m_usage, handle))
    return false;
  m_buffer = static_cast<int32_t>(handle);
  return true;
}

void CDspIndices::DropBuffer() {
  if (m_buffer < 0) return;
  CDspBuffer* buffers = CDspBuffer::GetInstance();
  if (buffers != nullptr) {
    if (IsLocked()) buffers->UnlockIndexBuffer(static_cast<uint32_t>(m_buffer));
    buffers->ReleaseIndexBuffer(static_cast<uint32_t>(m_buffer));
  }
  m_state &= ~1u;
  m_buffer = -1;
}

CDspIndices::~CDspIndices() { DropBuffer(); }

bool CDspIndices::Lock(void*& data) {
  data = nullptr;
  CDspBuffer* buffers = CDspBuffer::GetInstance();
  if (IsLocked() || m_buffer < 0 || buffers == nullptr) return false;
  if (!buffers->LockIndexBuffer(static_cast<uint32_t>(m_buffer), data)) {
    data = nullptr;
    return false;
  }
  m_state |= 1;
  return true;
}

bool CDspIndices::LockRange(void*& data, uint32_t offset, uint32_t size, bool discard) {
  data = nullptr;
  CDspBuffer* buffers = CDspBuffer::GetInstance();
  if (IsLocked() || m_buffer < 0 || buffers == nullptr) return false;
  // Size 0 runs to the end (see the vertex arrays).
  const uint32_t total = m_count * GetIndexSize();
  if (size == 0 && offset != 0) {
    if (offset >= total) return false;
    size = total - offset;
  }
  if (!buffers->LockIndexBufferRange(static_cast<uint32_t>(m_buffer), data, offset, size, discard)) {
    data = nullptr;
    return false;
  }
  m_state |= 1;
  return true;
}

void CDspIndices::Unlock() {
  if (!IsLocked()) return;
  CDspBuffer* buffers = CDspBuffer::GetInstance();
  if (buffers != nullptr && m_buffer >= 0) buffers->UnlockIndexBuffer(static_cast<uint32_t>(m_buffer));
  m_state &= ~1u;
}

bool CDspIndices::Resize(uint32_t newCount, bool keep) {
  CDspBuffer* buffers = CDspBuffer::GetInstance();
  uint32_t handle = 0;
  if (buffers == nullptr || IsLocked() || static_cast<uint64_t>(newCount) * GetIndexSize() > UINT32_MAX ||
      !buffers->CreateIndexBuffer(newCount, m_use32Bit != 0, m_usage, handle))
    return false;
  if (keep && m_buffer >= 0) {
    void* from = nullptr;
    void* to = nullptr;
    if (buffers->LockIndexBuffer(static_cast<uint32_t>(m_buffer), from)) {
      if (buffers->LockIndexBufferRange(handle, to, 0, 0, false)) {
        std::memcpy(to, from, static_cast<size_t>(std::min(m_count, newCount)) * GetIndexSize());
        buffers->UnlockIndexBuffer(handle);
      }
      buffers->UnlockIndexBuffer(static_cast<uint32_t>(m_buffer));
    }
  }
  DropBuffer();
  m_buffer = static_cast<int32_t>(handle);
  m_count = newCount;
  return true;
}
