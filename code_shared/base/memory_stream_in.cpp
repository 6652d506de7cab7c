#include "code_shared/base/memory_stream_in.h"

#include <cstring>
#include <new>

CBaseMemoryStreamIn::CBaseMemoryStreamIn(const void* data, uint32_t size, bool copy, bool swap)
    : CBaseStreamInSeekable(swap), m_length(size), m_blockSize(size) {
  if (data == nullptr) {
    // Nothing to show; reads report the missing bytes.
    m_length = 0;
    m_blockSize = 0;
    size = 0;
  }
  if (copy) {
    uint8_t* block = new (std::nothrow) uint8_t[size == 0 ? 1 : size];
    if (block == nullptr) {
      // Show an empty stream rather than fail the constructor: every read
      // then reports the missing bytes.
      m_length = 0;
      m_blockSize = 0;
      return;
    }
    if (size != 0) std::memcpy(block, data, size);
    m_data = block;
    m_ownsBlock = true;
  } else {
    m_data = static_cast<const uint8_t*>(data);
  }
}

CBaseMemoryStreamIn::CBaseMemoryStreamIn(const CBaseMemoryStreamIn& parent, uint32_t start, uint32_t size)
    : CBaseStreamInSeekable(parent.m_swap), m_start(start), m_position(start), m_length(size), m_blockSize(size),
      m_data(parent.m_data) {
  if (parent.m_ownsBlock || parent.m_next != nullptr || parent.m_previous != nullptr) {
    CBaseMemoryStreamIn* tail = const_cast<CBaseMemoryStreamIn*>(&parent);
    while (tail->m_next != nullptr) tail = tail->m_next;
    tail->m_next = this;
    m_previous = tail;
  }
}

CBaseMemoryStreamIn::~CBaseMemoryStreamIn() {
  if (m_previous != nullptr) m_previous->m_next = m_next;
  if (m_next != nullptr) m_next->m_previous = m_previous;
  if (!m_ownsBlock) return;
  // Hand the block to another member of the sharing list, or free it when
  // this stream was the last. Ownership normally sits with the list's head,
  // so the next stream is the one to take it; a previous one exists only if
  // ownership was handed down to a stream in the middle.
  CBaseMemoryStreamIn* heir = m_next != nullptr ? m_next : m_previous;
  if (heir != nullptr) {
    heir->m_ownsBlock = true;
  } else {
    delete[] m_data;
  }
}

bool CBaseMemoryStreamIn::Read(void* destination, uint32_t count) {
  const uint64_t told = static_cast<uint64_t>(m_position) - m_start;
  if (told + count > m_length) return false;
  if (count != 0) std::memcpy(destination, m_data + m_position, count);
  m_position += count;
  return true;
}

bool CBaseMemoryStreamIn::IsEnd() { return static_cast<uint64_t>(m_position) - m_start >= m_length; }

uint64_t CBaseMemoryStreamIn::Remaining() {
  const uint64_t told = static_cast<uint64_t>(m_position) - m_start;
  return told >= m_length ? 0 : m_length - told;
}

std::unique_ptr<CBaseStreamInSeekable> CBaseMemoryStreamIn::CreateSubStream(uint32_t offset, uint32_t size) {
  if (static_cast<uint64_t>(offset) + size > m_length) return nullptr;
  return std::unique_ptr<CBaseStreamInSeekable>(new (std::nothrow) CBaseMemoryStreamIn(*this, m_start + offset, size));
}

bool CBaseMemoryStreamIn::Skip(uint32_t count) {
  if (count > Remaining()) {
    SetFailed();
    return false;
  }
  m_position += count;
  return true;
}

bool CBaseMemoryStreamIn::Seek(uint32_t position) {
  if (position > m_length) {
    SetFailed();
    return false;
  }
  m_position = m_start + position;
  return true;
}

int32_t CBaseMemoryStreamIn::Tell() { return static_cast<int32_t>(m_position - m_start); }
