#pragma once
// A fixed-format vertex group of the interface renderers: two arrays used by
// alternate frames (the one written in a frame is never the one the device
// may still read from the frame before), locked on the first item of a
// frame and written in place.

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "code_shared/display/main.h"
#include "code_shared/display/vertices.h"

struct CUIVertexGroup {
  // Dynamic, write-only arrays rewritten every frame.
  static constexpr uint32_t kUsage = 11;

  int32_t declaration = -1;
  std::array<std::unique_ptr<CDspVertices>, 2> arrays;
  uint8_t* write = nullptr;
  uint32_t count = 0;
  uint32_t capacity = 0;

  template <class Vertices>
  void Create(uint32_t vertexCapacity) {
    capacity = vertexCapacity;
    for (auto& array : arrays) array = std::make_unique<Vertices>(vertexCapacity, kUsage);
    if (CDspMain::Instance != nullptr) CDspMain::Instance->GetVertexDeclaration(arrays[0]->GetFormat(), declaration);
  }
  ~CUIVertexGroup();

  bool IsLocked(uint32_t buffer) const;
  // Locks the frame's array when it is not; the count then restarts at 0.
  // False when it is not (and cannot be) locked.
  bool EnsureLocked(uint32_t buffer);
  void Unlock(uint32_t buffer);
  // Appends one vertex; false (nothing written) when full or not locked.
  bool Append(uint32_t buffer, const void* vertex, uint32_t stride);
  // Binds the frame's array as vertex stream 0 from the given vertex on.
  void BindStream(uint32_t buffer, uint32_t firstVertex) const;
};

// How far a queue of batches over a vertex group had come at a mark: the
// part after it can be dropped again. The last batch may have grown after
// the mark, so its own count is kept too.
struct CUIQueueMark {
  size_t batches = 0;
  uint32_t vertices = 0;
  uint32_t lastBatchVertices = 0;

  template <class Batch>
  void Take(const std::vector<Batch>& queue, const CUIVertexGroup& group) {
    batches = queue.size();
    vertices = group.count;
    lastBatchVertices = queue.empty() ? 0 : queue.back().vertexCount;
  }
  template <class Batch>
  void Restore(std::vector<Batch>& queue, CUIVertexGroup& group) const {
    if (queue.size() > batches) queue.resize(batches);
    if (!queue.empty() && queue.size() == batches) queue.back().vertexCount = lastBatchVertices;
    group.count = std::min(group.count, vertices);
  }
};
