/*
 * Owns one vertex or index buffer through a handle of the buffer manager, and creates, fills,
 * locks, resizes and releases it. The kind picks the manager call in a few small helpers, so the
 * other methods serve both kinds. A negative m_buffer means no buffer, and bit 0 of m_state
 * records a lock taken through Lock or LockRange, which must be given back with Unlock before the
 * next lock or a Resize.
 */
#include "code_shared/display/buffer_owner.h"

#include <algorithm>
#include <cstring>

#include "code_shared/base/stream_in.h"
#include "code_shared/display/buffer.h"

namespace dsp_buffer_owner {

// Reads past `bytes` bytes in bounded steps, so that a stream of unknown size
// costs no more memory than a step whatever the stored count says.
bool SkipBytes(CBaseStreamIn& stream, uint64_t bytes) {
  uint8_t scratch[4096];
  while (bytes > 0) {
    // For example, 10000 bytes are read as 4096, 4096 and 1808.
    const auto step = static_cast<uint32_t>(bytes < sizeof scratch ? bytes : sizeof scratch);
    if (!stream.Read(scratch, step)) return false;
    bytes -= step;
  }
  return true;
}

}  // namespace dsp_buffer_owner

CDspBufferOwner::~CDspBufferOwner() { DropBuffer(); }

// A stream that cannot tell its remaining size passes, so callers must still check the read
// itself.
bool CDspBufferOwner::StreamHolds(CBaseStreamIn& stream, uint64_t bytes) {
  const uint64_t remaining = stream.Remaining();
  return remaining == CBaseStreamIn::kUnknownRemaining || bytes <= remaining;
}

bool CDspBufferOwner::LockWhole(CDspBuffer& buffers, uint32_t handle, void*& data) const {
  return m_kind == Kind::Vertex ? buffers.LockVertexBufferForRead(handle, data) : buffers.LockIndexBuffer(handle, data);
}

bool CDspBufferOwner::LockPart(CDspBuffer& buffers, uint32_t handle, void*& data, uint32_t offset, uint32_t size,
                               bool discard) const {
  return m_kind == Kind::Vertex ? buffers.LockVertexBufferRange(handle, data, offset, size, discard)
                                : buffers.LockIndexBufferRange(handle, data, offset, size, discard);
}

void CDspBufferOwner::UnlockHandle(CDspBuffer& buffers, uint32_t handle) const {
  if (m_kind == Kind::Vertex) buffers.UnlockVertexBuffer(handle);
  else buffers.UnlockIndexBuffer(handle);
}

bool CDspBufferOwner::CreateBuffer(uint32_t count, uint32_t& handle) const {
  CDspBuffer* buffers = CDspBuffer::GetInstance();
  const uint32_t itemSize = ItemSize();
  // Multiplied in 64 bits so that a count too large for the manager's 32-bit size is refused
  // instead of wrapping: 0x40000000 items of 4 bytes would otherwise become 0.
  const uint64_t bytes = static_cast<uint64_t>(count) * itemSize;
  if (buffers == nullptr || bytes > UINT32_MAX) return false;
  return m_kind == Kind::Vertex ? buffers->CreateVertexBuffer(static_cast<uint32_t>(bytes), m_usage, itemSize, handle)
                                : buffers->CreateIndexBuffer(count, itemSize == 4, m_usage, handle);
}

// Expects m_count to be set already and no buffer to be held, since m_buffer is overwritten
// without a release. The source is locked for the copy, which changes its lock state; hence the
// const_cast.
void CDspBufferOwner::CopyBuffer(const CDspBufferOwner& source) {
  uint32_t handle = 0;
  if (!CreateBuffer(m_count, handle)) return;
  m_buffer = static_cast<int32_t>(handle);
  auto& from = const_cast<CDspBufferOwner&>(source);
  void* in = nullptr;
  void* out = nullptr;
  if (from.Lock(in)) {
    if (LockAll(out)) {
      std::memcpy(out, in, static_cast<size_t>(m_count) * ItemSize());
      Unlock();
    }
    from.Unlock();
  }
}

// Reads m_count items into a new buffer. The size is checked against the stream before anything is
// created, so a count the stream is known not to hold costs no buffer.
bool CDspBufferOwner::ReadBuffer(CBaseStreamIn& stream) {
  const uint64_t bytes = static_cast<uint64_t>(m_count) * ItemSize();
  if (bytes > UINT32_MAX || !StreamHolds(stream, bytes)) {
    stream.SetFailed();
    return false;
  }
  uint32_t handle = 0;
  if (!CreateBuffer(m_count, handle)) {
    // Without a buffer the data is still read past, so the stream stands behind it and whatever
    // follows can be read. Only a failed skip marks the stream as failed.
    if (!dsp_buffer_owner::SkipBytes(stream, bytes)) stream.SetFailed();
    return false;
  }
  m_buffer = static_cast<int32_t>(handle);
  void* data = nullptr;
  bool ok = false;
  if (LockAll(data)) {
    ok = bytes == 0 || stream.Read(data, static_cast<uint32_t>(bytes));
    Unlock();
  }
  if (!ok) {
    stream.SetFailed();
    DropBuffer();
  }
  return ok;
}

// Unlocks before releasing and may be called repeatedly, as a dropped buffer leaves -1 behind. If
// the manager is already gone, the handle is simply forgotten. m_count stays as it was.
void CDspBufferOwner::DropBuffer() {
  if (m_buffer < 0) return;
  CDspBuffer* buffers = CDspBuffer::GetInstance();
  if (buffers != nullptr) {
    const auto handle = static_cast<uint32_t>(m_buffer);
    if (IsLocked()) UnlockHandle(*buffers, handle);
    if (m_kind == Kind::Vertex) buffers->ReleaseVertexBuffer(handle);
    else buffers->ReleaseIndexBuffer(handle);
  }
  m_state &= ~1u;
  m_buffer = -1;
}

bool CDspBufferOwner::Lock(void*& data) {
  data = nullptr;
  CDspBuffer* buffers = CDspBuffer::GetInstance();
  if (IsLocked() || m_buffer < 0 || buffers == nullptr) return false;
  if (!LockWhole(*buffers, static_cast<uint32_t>(m_buffer), data)) {
    data = nullptr;
    return false;
  }
  m_state |= 1;
  return true;
}

bool CDspBufferOwner::LockRange(void*& data, uint32_t offset, uint32_t size, bool discard) {
  data = nullptr;
  CDspBuffer* buffers = CDspBuffer::GetInstance();
  if (IsLocked() || m_buffer < 0 || buffers == nullptr) return false;
  // Size 0 runs to the end; the device reads offset 0 and size 0 as the
  // whole buffer but a bare size 0 elsewhere as nothing.
  const uint32_t total = m_count * ItemSize();
  if (size == 0 && offset != 0) {
    if (offset >= total) return false;
    // With 10 items of 12 bytes, offset 40 gives size 80.
    size = total - offset;
  }
  if (!LockPart(*buffers, static_cast<uint32_t>(m_buffer), data, offset, size, discard)) {
    data = nullptr;
    return false;
  }
  m_state |= 1;
  return true;
}

void CDspBufferOwner::Unlock() {
  if (!IsLocked()) return;
  CDspBuffer* buffers = CDspBuffer::GetInstance();
  if (buffers != nullptr && m_buffer >= 0) UnlockHandle(*buffers, static_cast<uint32_t>(m_buffer));
  m_state &= ~1u;
}

// The new buffer is created before the old one is dropped, so a failed creation leaves the old
// buffer and count untouched.
bool CDspBufferOwner::Resize(uint32_t newCount, bool keep) {
  CDspBuffer* buffers = CDspBuffer::GetInstance();
  uint32_t handle = 0;
  if (buffers == nullptr || IsLocked() || !CreateBuffer(newCount, handle)) return false;
  if (keep && m_buffer >= 0) {
    const auto old = static_cast<uint32_t>(m_buffer);
    void* from = nullptr;
    void* to = nullptr;
    // Locks by handle, not through Lock, because two buffers are open at once and m_state can
    // record only the owner's own lock.
    if (LockWhole(*buffers, old, from)) {
      if (LockPart(*buffers, handle, to, 0, 0, false)) {
        // Going from 100 items to 60 copies 60; going from 60 to 100 also copies 60 and leaves the
        // last 40 unwritten here.
        std::memcpy(to, from, static_cast<size_t>(std::min(m_count, newCount)) * ItemSize());
        UnlockHandle(*buffers, handle);
      }
      UnlockHandle(*buffers, old);
    }
  }
  // Must come before the new handle is stored, because it releases whatever m_buffer names.
  DropBuffer();
  m_buffer = static_cast<int32_t>(handle);
  m_count = newCount;
  return true;
}
