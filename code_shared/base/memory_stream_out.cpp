/*
 * Holds written bytes in one heap block that grows on demand. Both write calls pass through
 * Reserve, which settles the capacity before a byte is copied, so a refused write leaves position
 * and contents as they were. Skip and Seek move the position alone; the block catches up at the
 * next write.
 */
#include "code_shared/base/memory_stream_out.h"

#include <algorithm>
#include <cstring>
#include <new>

CBaseMemoryStreamOut::CBaseMemoryStreamOut(uint32_t capacity) {
  if (capacity == 0) return;
  m_buffer = new (std::nothrow) uint8_t[capacity]();
  if (m_buffer != nullptr) m_capacity = capacity;
}

CBaseMemoryStreamOut::~CBaseMemoryStreamOut() { delete[] m_buffer; }

bool CBaseMemoryStreamOut::Reserve(uint64_t needed) {
  if (needed <= m_capacity) return true;
  if (needed > UINT32_MAX) return false;
  // Doubling keeps many small writes from copying the block each time: at capacity 100, a need of
  // 101 gives 200 and a need of 500 gives 500. The cap keeps the later cast to 32 bits exact.
  const uint64_t grown = std::min<uint64_t>(std::max<uint64_t>(needed, 2ull * m_capacity), UINT32_MAX);
  // Value-initialised, so that bytes skipped over and never written are 0
  // rather than whatever the heap held.
  uint8_t* buffer = new (std::nothrow) uint8_t[grown]();
  if (buffer == nullptr) return false;
  // Copies the whole old block, not just the bytes before m_position, because a Seek backwards can
  // leave written data beyond it.
  if (m_capacity != 0) std::memcpy(buffer, m_buffer, m_capacity);
  delete[] m_buffer;
  m_buffer = buffer;
  m_capacity = static_cast<uint32_t>(grown);
  return true;
}

bool CBaseMemoryStreamOut::Write(const void* source, uint32_t count) {
  if (!Reserve(static_cast<uint64_t>(m_position) + count)) return false;
  if (count != 0) std::memcpy(m_buffer + m_position, source, count);
  m_position += count;
  return true;
}

bool CBaseMemoryStreamOut::WriteValue(const void* source, uint32_t count) {
  if (!m_swap || count > 8) return Write(source, count);
  uint8_t scratch[8];
  std::memcpy(scratch, source, count);
  if (count == 2 || count == 4 || count == 8) std::reverse(scratch, scratch + count);
  return Write(scratch, count);
}

void CBaseMemoryStreamOut::Skip(uint32_t count) {
  // Kept within 32 bits so that the position never wraps round to the start.
  m_position = static_cast<uint32_t>(std::min<uint64_t>(static_cast<uint64_t>(m_position) + count, UINT32_MAX));
}

void CBaseMemoryStreamOut::Seek(uint32_t position) { m_position = position; }
