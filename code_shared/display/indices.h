#pragma once
// Index arrays: each owns one index buffer of CDspBuffer, 16-bit
// (CDspStdIndices) or 32-bit (CDspBigIndices). Stored index data has no
// header: count x 2 or count x 4 raw bytes, the count coming from the owner.
// One lock at a time.

#include <cstdint>

#include "code_shared/display/buffer_owner.h"

class CBaseStreamIn;

// Index i of raw index data of either width.
inline uint32_t DspIndexAt(const void* data, bool wide, uint32_t i) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  if (wide)
    return static_cast<uint32_t>(bytes[4 * i]) | static_cast<uint32_t>(bytes[4 * i + 1]) << 8 |
           static_cast<uint32_t>(bytes[4 * i + 2]) << 16 | static_cast<uint32_t>(bytes[4 * i + 3]) << 24;
  return static_cast<uint32_t>(bytes[2 * i]) | static_cast<uint32_t>(bytes[2 * i + 1]) << 8;
}

class CDspIndices : public CDspBufferOwner {
 public:
  ~CDspIndices() override;
  CDspIndices& operator=(const CDspIndices&) = delete;

  // Lock (the whole buffer, with its default lock mode), LockRange, LockAll,
  // Unlock, Resize and the count, handle, usage and lock state come from
  // CDspBufferOwner.
  bool Is32Bit() const { return m_use32Bit != 0; }
  uint32_t GetIndexSize() const { return m_use32Bit != 0 ? 4 : 2; }

 protected:
  CDspIndices(uint32_t count, uint32_t use32Bit, uint32_t usage);
  CDspIndices(const CDspIndices& source);
  // A count the stream cannot hold is refused: no buffer, stream failed.
  CDspIndices(CBaseStreamIn& stream, uint32_t count, uint32_t use32Bit, uint32_t usage);

 private:
  uint32_t ItemSize() const override { return GetIndexSize(); }

  uint32_t m_use32Bit = 0;
};

class CDspStdIndices final : public CDspIndices {
 public:
  CDspStdIndices(uint32_t count, uint32_t usage) : CDspIndices(count, 0, usage) {}
  CDspStdIndices(const CDspStdIndices& source) : CDspIndices(source) {}
  CDspStdIndices(CBaseStreamIn& stream, uint32_t count, uint32_t usage) : CDspIndices(stream, count, 0, usage) {}
};

class CDspBigIndices final : public CDspIndices {
 public:
  CDspBigIndices(uint32_t count, uint32_t usage) : CDspIndices(count, 1, usage) {}
  CDspBigIndices(const CDspBigIndices& source) : CDspIndices(source) {}
  CDspBigIndices(CBaseStreamIn& stream, uint32_t count, uint32_t usage) : CDspIndices(stream, count, 1, usage) {}
};
