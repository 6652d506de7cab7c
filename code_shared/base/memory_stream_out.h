#pragma once

#include <cstdint>

#include "code_shared/base/stream_out.h"

// A growing output stream in memory. The data written are the first
// GetPosition() bytes of GetBuffer() (after sequential writing).
class CBaseMemoryStreamOut : public CBaseStreamOutSeekable {
 public:
  // `capacity` bytes are allocated at once; 0 waits for the first write.
  explicit CBaseMemoryStreamOut(uint32_t capacity = 0);
  ~CBaseMemoryStreamOut() override;

  // Grows to the larger of the needed size and twice the capacity. False, and
  // nothing written, when the size would pass 4 GiB or memory runs out.
  bool Write(const void* source, uint32_t count) override;
  // Reverses values of 2, 4 or 8 bytes when the swap flag is set.
  bool WriteValue(const void* source, uint32_t count) override;

  // Moves without writing; bytes skipped that were never written read as 0.
  void Skip(uint32_t count) override;
  void Seek(uint32_t position) override;
  uint32_t Tell() override { return m_position; }

  // Back to position 0; the buffer stays.
  void Reset() { m_position = 0; }

  const uint8_t* GetBuffer() const { return m_buffer; }
  uint8_t* GetBuffer() { return m_buffer; }
  uint32_t GetPosition() const { return m_position; }
  uint32_t GetCapacity() const { return m_capacity; }

  bool GetSwap() const { return m_swap; }
  void SetSwap(bool swap) { m_swap = swap; }

 private:
  bool Reserve(uint64_t needed);

  uint32_t m_position = 0;
  uint32_t m_capacity = 0;
  uint8_t* m_buffer = nullptr;
  bool m_swap = false;
};
