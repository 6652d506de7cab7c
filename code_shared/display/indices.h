#pragma once
// Index arrays: each owns one index buffer of CDspBuffer, 16-bit
// (CDspStdIndices) or 32-bit (CDspBigIndices). Stored index data has no
// header: count x 2 or count x 4 raw bytes, the count coming from the owner.
// One lock at a time.

#include <cstdint>

class CBaseStreamIn;

class CDspIndices {
public:
  virtual ~CDspIndices();
  CDspIndices& operator=(const CDspIndices&) = delete;

  // Whole buffer with its default lock mode.
  bool Lock(void*& data);
  bool LockRange(void*& data, uint32_t offset, uint32_t size, bool discard);
  bool LockAll(void*& data) { return LockRange(data, 0, 0, false); }
  void Unlock();
  // False (and nothing changed) when the new buffer cannot be made.
  bool Resize(uint32_t newCount, bool keep);

  uint32_t GetCount() const { return m_count; }
  int32_t GetBufferHandle() const { return m_buffer; }
  uint32_t GetUsage() const { return m_usage; }
  bool Is32Bit() const { return m_use32Bit != 0; }
  uint32_t GetIndexSize() const { return m_use32Bit != 0 ? 4 : 2; }
  bool IsLocked() const { return (m_state & 1) != 0; }

protected:
  CDspIndices(uint32_t count, uint32_t use32Bit, uint32_t usage);
  CDspIndices(const CDspIndices& source);
  // A count the stream cannot hold is refused: no buffer, stream failed.
  CDspIndices(CBaseStreamIn& stream, uint32_t count, uint32_t use32Bit, uint32_t usage);

private:
  bool Create(uint32_t count);
  void DropBuffer();

  uint32_t m_count = 0;
  int32_t m_buffer = -1;
  uint32_t m_usage = 0;
  uint32_t m_use32Bit = 0;
  uint32_t m_state = 0;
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
