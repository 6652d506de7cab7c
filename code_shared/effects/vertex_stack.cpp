/*
 * Hands out consecutive runs of one dynamic vertex buffer by moving an offset forward. Allocate
 * works only between Begin and Flip, and the next Begin discards the contents, so a run must be
 * taken anew each frame.
 */
#include "code_shared/effects/vertex_stack.h"

CEftDynamicVertexStack::CEftDynamicVertexStack(uint32_t byteCount, bool doubleBuffered)
    : m_size(byteCount), m_doubleBuffered(doubleBuffered) {
  m_halves[0] = std::make_unique<CDspDynamicVertices>(byteCount);
  if (doubleBuffered) m_halves[1] = std::make_unique<CDspDynamicVertices>(byteCount);
}

int32_t CEftDynamicVertexStack::GetCurrentHandle() const {
  return m_halves[m_current] != nullptr ? m_halves[m_current]->GetBufferHandle() : -1;
}

void CEftDynamicVertexStack::Begin() {
  if (m_locked) return;
  m_used = 0;
  void* data = nullptr;
  CDspDynamicVertices* half = m_halves[m_current].get();
  // A buffer the device would not lock leaves the stack unlocked: nothing
  // can be allocated from it this frame.
  if (half == nullptr || !half->LockRange(data, 0, 0, true) || data == nullptr) return;
  m_write = static_cast<uint8_t*>(data);
  m_locked = true;
}

void CEftDynamicVertexStack::Flip() {
  // Begin may have failed to lock, so only a locked half is unlocked, and this must precede the
  // switch of m_current.
  if (m_locked) m_halves[m_current]->Unlock();
  if (m_doubleBuffered) m_current ^= 1u;
  m_locked = false;
  m_write = nullptr;
}

CDspVertexStackVertices::CDspVertexStackVertices(CEftDynamicVertexStack& stack, uint32_t stride, uint32_t format)
    : CDspVertices(0, stride, 0), m_stack(stack), m_format(format) {}

CDspVertexStackVertices::~CDspVertexStackVertices() {
  // The handle is borrowed from the stack, so it is dropped before the base destructor runs.
  m_buffer = -1;
  m_count = 0;
}

bool CDspVertexStackVertices::Allocate(uint32_t count, void*& write) {
  // The 64-bit product cannot wrap. With a 16-byte stride, 4 vertices take 64 bytes, so the next
  // run starts at offset 64.
  const uint64_t bytes = static_cast<uint64_t>(count) * m_stride;
  // A request that would fill the stack exactly fails too.
  if (!m_stack.m_locked || m_stack.m_used + bytes >= m_stack.m_size) return false;
  m_buffer = m_stack.GetCurrentHandle();
  m_streamOffset = m_stack.m_used;
  m_count = count;
  write = m_stack.m_write;
  m_stack.m_used += static_cast<uint32_t>(bytes);
  m_stack.m_write += bytes;
  return true;
}
