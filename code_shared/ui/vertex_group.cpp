/*
 * Writes vertices straight into one of two locked arrays, picked by the low bit of the buffer
 * number. EnsureLocked must come first and restarts the count when it takes a new lock; Append
 * then fills upward, and Unlock ends the writing but keeps the count.
 */
#include "code_shared/ui/vertex_group.h"

#include <cstring>

#include "code_shared/display/buffer.h"

CUIVertexGroup::~CUIVertexGroup() {
  for (auto& array : arrays)
    if (array != nullptr && array->IsLocked()) array->Unlock();
}

bool CUIVertexGroup::IsLocked(uint32_t buffer) const {
  const auto& array = arrays[buffer & 1];
  return array != nullptr && array->IsLocked() && write != nullptr;
}

bool CUIVertexGroup::EnsureLocked(uint32_t buffer) {
  if (IsLocked(buffer)) return true;
  count = 0;
  write = nullptr;
  auto& array = arrays[buffer & 1];
  if (array == nullptr || capacity == 0) return false;
  void* data = nullptr;
  if (!array->LockAll(data) || data == nullptr) return false;
  write = static_cast<uint8_t*>(data);
  return true;
}

void CUIVertexGroup::Unlock(uint32_t buffer) {
  auto& array = arrays[buffer & 1];
  if (array != nullptr && array->IsLocked()) array->Unlock();
  write = nullptr;
}

bool CUIVertexGroup::Append(uint32_t buffer, const void* vertex, uint32_t stride) {
  if (!IsLocked(buffer) || count >= capacity) return false;
  std::memcpy(write + static_cast<size_t>(stride) * count, vertex, stride);
  ++count;
  return true;
}

// The offset is in bytes: with a stride of 24, firstVertex 10 starts at byte 240. Without a valid
// buffer handle nothing is bound.
void CUIVertexGroup::BindStream(uint32_t buffer, uint32_t firstVertex) const {
  const auto& array = arrays[buffer & 1];
  if (array == nullptr || array->GetBufferHandle() < 0 || CDspBuffer::Instance == nullptr) return;
  CDspBuffer::Instance->SetVertexStream(static_cast<uint32_t>(array->GetBufferHandle()), 0,
                                        array->GetStride() * firstVertex, array->GetStride());
}
