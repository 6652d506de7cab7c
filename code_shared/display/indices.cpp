/*
 * Creates index buffers empty, as a copy or from a stream, through the shared buffer base.
 */
#include "code_shared/display/indices.h"

CDspIndices::CDspIndices(uint32_t count, uint32_t use32Bit, uint32_t usage)
    : CDspBufferOwner(Kind::Index, count, usage), m_use32Bit(use32Bit) {
  uint32_t handle = 0;
  // Creation waits for the body, where ItemSize already resolves to this class and m_use32Bit is
  // set.
  if (CreateBuffer(count, handle)) m_buffer = static_cast<int32_t>(handle);
}

CDspIndices::CDspIndices(const CDspIndices& source)
    : CDspBufferOwner(Kind::Index, source.m_count, source.m_usage), m_use32Bit(source.m_use32Bit) {
  CopyBuffer(source);
}

CDspIndices::CDspIndices(CBaseStreamIn& stream, uint32_t count, uint32_t use32Bit, uint32_t usage)
    : CDspBufferOwner(Kind::Index, count, usage), m_use32Bit(use32Bit) {
  // A failed read leaves no indices to count.
  if (!ReadBuffer(stream)) m_count = 0;
}

CDspIndices::~CDspIndices() = default;
