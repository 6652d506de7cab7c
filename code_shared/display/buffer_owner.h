#pragma once
// What vertex and index arrays have in common: each owns one buffer of
// CDspBuffer behind its handle, locked one at a time, and locks, copies,
// re-sizes, reads and drops it in the same steps. The kind only picks the
// CDspBuffer calls; a whole-buffer lock is read-only on a vertex buffer and
// in the buffer's default mode on an index buffer.

#include <cstdint>

class CBaseStreamIn;
class CDspBuffer;

class CDspBufferOwner {
 public:
  virtual ~CDspBufferOwner();
  CDspBufferOwner(const CDspBufferOwner&) = delete;
  CDspBufferOwner& operator=(const CDspBufferOwner&) = delete;

  // The whole buffer: read-only for vertices, the default lock mode for
  // indices.
  bool Lock(void*& data);
  // Size 0 means to the end; discard overrides the buffer's default lock mode.
  bool LockRange(void*& data, uint32_t offset, uint32_t size, bool discard);
  bool LockAll(void*& data) { return LockRange(data, 0, 0, false); }
  void Unlock();
  // A new buffer of newCount items; with keep, the first
  // min(count, newCount) items are copied. False (and nothing changed)
  // when the new buffer cannot be made.
  bool Resize(uint32_t newCount, bool keep);

  uint32_t GetCount() const { return m_count; }
  int32_t GetBufferHandle() const { return m_buffer; }
  uint32_t GetUsage() const { return m_usage; }
  bool IsLocked() const { return (m_state & 1) != 0; }

 protected:
  enum class Kind : uint8_t { Vertex, Index };

  CDspBufferOwner(Kind kind, uint32_t count, uint32_t usage) : m_count(count), m_usage(usage), m_kind(kind) {}

  // A new buffer of `count` items; false when it cannot be made or its size
  // does not fit 32 bits.
  bool CreateBuffer(uint32_t count, uint32_t& handle) const;
  // A new buffer holding a copy of the source's items; the source must be
  // unlocked and is only read (its lock flag is restored afterwards).
  void CopyBuffer(const CDspBufferOwner& source);
  // Reads count x item-size raw bytes into a new buffer. A size the stream
  // cannot hold is refused (stream failed); without a buffer the bytes are
  // skipped so that the stream stays in step. False leaves no buffer.
  bool ReadBuffer(CBaseStreamIn& stream);
  void DropBuffer();
  // Whether `bytes` more bytes may follow in the stream.
  static bool StreamHolds(CBaseStreamIn& stream, uint64_t bytes);

  uint32_t m_count = 0;
  int32_t m_buffer = -1;
  uint32_t m_usage = 0;
  uint32_t m_state = 0;

 private:
  // Bytes per item: the vertex stride or the index size.
  virtual uint32_t ItemSize() const = 0;

  bool LockWhole(CDspBuffer& buffers, uint32_t handle, void*& data) const;
  bool LockPart(CDspBuffer& buffers, uint32_t handle, void*& data, uint32_t offset, uint32_t size, bool discard) const;
  void UnlockHandle(CDspBuffer& buffers, uint32_t handle) const;

  Kind m_kind;
};
