#include "code_shared/base/small_object_allocator.h"

#include <cstdlib>
#include <cstring>

void* BaseAlignedAlloc(size_t size, size_t alignment) {
  if (alignment <= alignof(std::max_align_t)) return std::malloc(size > 0 ? size : 1);
  const size_t rounded = (size + alignment - 1) / alignment * alignment;
  return std::aligned_alloc(alignment, rounded > 0 ? rounded : alignment);
}

void BaseAlignedFree(void* pointer) { std::free(pointer); }

CBaseFixedAllocator::~CBaseFixedAllocator() {
  for (uint32_t i = 0; i < m_chunkCount; ++i) BaseAlignedFree(m_chunks[i].m_data);
  std::free(m_chunks);
}

void CBaseFixedAllocator::Init(uint32_t blockSize, uint32_t chunkSize, uint8_t alignment) {
  m_blockSize = blockSize;
  uint32_t blocks = blockSize > 0 ? chunkSize / blockSize : 255;
  if (blocks < 8) blocks = 8;
  if (blocks > 255) blocks = 255;
  m_blocksPerChunk = static_cast<uint8_t>(blocks);
  m_alignment = alignment;
}

bool CBaseFixedAllocator::AddChunk() {
  if (m_chunkCount == m_chunkCapacity) {
    const uint32_t capacity = m_chunkCapacity == 0 ? 8 : m_chunkCapacity * 2;
    void* grown = std::realloc(m_chunks, capacity * sizeof(CBaseAllocatorChunk));
    if (grown == nullptr) return false;
    m_chunks = static_cast<CBaseAllocatorChunk*>(grown);
    m_chunkCapacity = capacity;
  }
  const size_t blockSize = m_blockSize;
  auto* data = static_cast<uint8_t*>(BaseAlignedAlloc(blockSize * m_blocksPerChunk, m_alignment));
  if (data == nullptr) return false;
  for (uint32_t i = 0; i < m_blocksPerChunk; ++i) data[i * blockSize] = static_cast<uint8_t>(i + 1);
  CBaseAllocatorChunk& chunk = m_chunks[m_chunkCount++];
  chunk.m_data = data;
  chunk.m_firstFree = 0;
  chunk.m_freeCount = m_blocksPerChunk;
  // Growing may have moved the array; the roles are set afresh and no chunk
  // is empty at this point.
  m_allocationChunk = &chunk;
  m_deallocationChunk = &chunk;
  return true;
}

void* CBaseFixedAllocator::Allocate() {
  if (m_allocationChunk == nullptr || m_allocationChunk->m_freeCount == 0) {
    if (m_emptyChunk != nullptr) {
      m_allocationChunk = m_emptyChunk;
      m_emptyChunk = nullptr;
    } else {
      CBaseAllocatorChunk* found = nullptr;
      for (uint32_t i = 0; i < m_chunkCount; ++i) {
        if (m_chunks[i].m_freeCount != 0) {
          found = &m_chunks[i];
          break;
        }
      }
      if (found != nullptr) {
        m_allocationChunk = found;
      } else if (!AddChunk()) {
        return nullptr;
      }
    }
  } else if (m_allocationChunk == m_emptyChunk) {
    m_emptyChunk = nullptr;
  }
  CBaseAllocatorChunk& chunk = *m_allocationChunk;
  uint8_t* block = chunk.m_data + static_cast<size_t>(chunk.m_firstFree) * m_blockSize;
  chunk.m_firstFree = *block;
  --chunk.m_freeCount;
  return block;
}

CBaseAllocatorChunk* CBaseFixedAllocator::FindOwner(const void* pointer) const {
  if (m_chunkCount == 0) return nullptr;
  const size_t chunkBytes = static_cast<size_t>(m_blocksPerChunk) * m_blockSize;
  CBaseAllocatorChunk* const first = m_chunks;
  CBaseAllocatorChunk* const end = m_chunks + m_chunkCount;
  // Search outwards from the chunk that took the last free: frees tend to
  // come in runs from the same neighbourhood.
  CBaseAllocatorChunk* low = m_deallocationChunk != nullptr ? m_deallocationChunk : first;
  CBaseAllocatorChunk* high = low + 1;
  if (high == end) high = nullptr;
  for (;;) {
    if (low != nullptr) {
      if (low->Owns(pointer, chunkBytes)) return low;
      if (low == first) {
        low = nullptr;
        if (high == nullptr) break;
      } else {
        --low;
      }
    }
    if (high != nullptr) {
      if (high->Owns(pointer, chunkBytes)) return high;
      if (++high == end) {
        high = nullptr;
        if (low == nullptr) break;
      }
    }
  }
  return nullptr;
}

void CBaseFixedAllocator::Deallocate(void* pointer) {
  if (pointer == nullptr) return;
  CBaseAllocatorChunk* owner = FindOwner(pointer);
  if (owner == nullptr) return;
  m_deallocationChunk = owner;

  auto* block = static_cast<uint8_t*>(pointer);
  *block = owner->m_firstFree;
  owner->m_firstFree = static_cast<uint8_t>(static_cast<size_t>(block - owner->m_data) / m_blockSize);
  ++owner->m_freeCount;
  if (owner->m_freeCount != m_blocksPerChunk) return;

  if (m_emptyChunk != nullptr) {
    // Two wholly free chunks: give the final chunk of the array back, after
    // moving a free one into its place if it is not free itself.
    CBaseAllocatorChunk* last = m_chunks + (m_chunkCount - 1);
    if (last == m_deallocationChunk) {
      m_deallocationChunk = m_emptyChunk;
    } else if (last != m_emptyChunk) {
      const CBaseAllocatorChunk swapped = *m_emptyChunk;
      *m_emptyChunk = *last;
      *last = swapped;
    }
    BaseAlignedFree(last->m_data);
    --m_chunkCount;
    if (m_allocationChunk == last || m_allocationChunk->m_freeCount == 0) m_allocationChunk = m_deallocationChunk;
  }
  m_emptyChunk = m_deallocationChunk;
}

CBaseSmallObjectAllocator::~CBaseSmallObjectAllocator() {
  for (uint32_t i = m_poolCount; i > 0; --i) m_pools[i - 1].~CBaseFixedAllocator();
  std::free(m_pools);
}

bool CBaseSmallObjectAllocator::Init(uint32_t chunkSize, uint32_t maxObjectSize, uint32_t alignment) {
  if (m_pools != nullptr || alignment == 0 || alignment > 255) return false;
  const uint32_t count = (maxObjectSize + alignment - 1) / alignment;
  if (count > 0) {
    m_pools = static_cast<CBaseFixedAllocator*>(std::malloc(count * sizeof(CBaseFixedAllocator)));
    if (m_pools == nullptr) return false;
  }
  for (uint32_t i = 0; i < count; ++i) {
    new (&m_pools[i]) CBaseFixedAllocator();
    m_pools[i].Init(alignment * (i + 1), chunkSize, static_cast<uint8_t>(alignment));
  }
  m_poolCount = count;
  m_maxObjectSize = maxObjectSize;
  m_alignment = alignment;
  return true;
}

CBaseSmallObjectAllocator* CBaseSmallObjectAllocator::Create() {
  auto* allocator = new (std::nothrow) CBaseSmallObjectAllocator();
  if (allocator == nullptr) return nullptr;
  if (!allocator->Init(kChunkSize, kMaxSmallObjectSize, kAlignment)) {
    delete allocator;
    return nullptr;
  }
  return allocator;
}

CBaseSmallObjectAllocator* CBaseSmallObjectAllocator::Instance() {
  return CBaseSingletonHolder<CBaseSmallObjectAllocator, CBaseDefaultLifetime, CBaseClassLevelLockable>::Instance();
}

void* CBaseSmallObjectAllocator::Allocate(size_t size) {
  if (size > m_maxObjectSize || m_poolCount == 0) return BaseAlignedAlloc(size, m_alignment);
  return m_pools[GetPoolIndex(size)].Allocate();
}

void CBaseSmallObjectAllocator::Deallocate(void* pointer, size_t size) {
  if (pointer == nullptr) return;
  if (size > m_maxObjectSize || m_poolCount == 0) {
    BaseAlignedFree(pointer);
    return;
  }
  m_pools[GetPoolIndex(size)].Deallocate(pointer);
}
