#pragma once

#include <cstdint>
#include <memory>

#include "code_shared/base/stream_in.h"

// An input stream over a block in memory; the reader of every binary format.
//
// Ownership: a stream built with copy = true owns a copy of the data. All
// streams over one owned block (the owner and its sub-streams, and theirs)
// form one sharing list; the block lives until the last of them is
// destroyed, whatever the order. A stream built with copy = false reads the
// caller's block in place: the caller keeps it alive as long as the stream
// and its sub-streams exist.
//
// Reads past the end deliver nothing and leave the position; skips, seeks and
// sub-streams are checked against this stream's length, and a skip or seek
// past it also marks the stream failed.
class CBaseMemoryStreamIn : public CBaseStreamInSeekable {
 public:
  CBaseMemoryStreamIn(const void* data, uint32_t size, bool copy, bool swap);
  ~CBaseMemoryStreamIn() override;

  bool Read(void* destination, uint32_t count) override;
  bool IsEnd() override;
  uint64_t Remaining() override;

  std::unique_ptr<CBaseStreamInSeekable> CreateSubStream(uint32_t offset, uint32_t size) override;
  bool Skip(uint32_t count) override;
  bool Seek(uint32_t position) override;
  int32_t Tell() override;

  // The bytes this stream shows (its first byte) and their number.
  const uint8_t* GetData() const { return m_data + m_start; }
  uint32_t GetLength() const { return m_length; }
  bool OwnsBlock() const { return m_ownsBlock; }

 private:
  // Sub-stream constructor: shares `parent`'s block.
  CBaseMemoryStreamIn(const CBaseMemoryStreamIn& parent, uint32_t start, uint32_t size);

  bool m_ownsBlock = false;
  CBaseMemoryStreamIn* m_next = nullptr;
  CBaseMemoryStreamIn* m_previous = nullptr;
  uint32_t m_start = 0;     // first byte of this stream within the block
  uint32_t m_position = 0;  // next byte to read within the block
  uint32_t m_length = 0;    // bytes shown, counted from m_start
  uint32_t m_blockSize = 0;
  const uint8_t* m_data = nullptr;
};
