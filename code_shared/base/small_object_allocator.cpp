#include "code_shared/base/small_object_allocator.h"

#include <sanitizer/asan_interface.h>

#include <cstdlib>
#include <cstring>

namespace base_allocator_detail {

// A thread that has ended (or whose stock went back at exit) allocates
// through the lock from then on.
CBaseThreadBlockCache g_retiredCache;

// The one allocator whose chunks are mapped and whose locked calls use
// thread stocks; guarded by the class-level lock.
CBaseSmallObjectAllocator* g_cachedAllocator = nullptr;
uint64_t g_cachedAllocatorId = 0;
uint64_t g_nextCacheId = 1;

void RetireThreadCache();

struct ThreadCacheExit {
  bool armed = false;
  ~ThreadCacheExit() {
    if (armed) RetireThreadCache();
  }
};
thread_local ThreadCacheExit t_cacheExit;

void RetireThreadCache() {
  CBaseThreadBlockCache* cache = t_cache;
  if (cache == &g_noCache || cache == &g_retiredCache) return;
  {
    CBaseCriticalSectionLock guard(CBaseClassLevelLockable::GetLock());
    if (g_cachedAllocator != nullptr && cache->owner == g_cachedAllocatorId) g_cachedAllocator->ReleaseThreadCache();
    t_cache = &g_retiredCache;
  }
  delete cache;
}

}  // namespace base_allocator_detail

std::atomic<uint8_t*> CBaseBlockPageMap::s_root[size_t(1) << CBaseBlockPageMap::kRootBits];

bool CBaseBlockPageMap::SetMark(const void* chunk, size_t windowBytes, uint8_t mark) {
  const uintptr_t first = reinterpret_cast<uintptr_t>(chunk) >> kGranuleShift;
  const uintptr_t count = windowBytes >> kGranuleShift;
  if (((first + count - 1) >> (kLeafBits + kRootBits)) != 0) return false;
  CBaseCriticalSectionLock guard(CBaseClassLevelLockable::GetLock());
  // A window is aligned to its own size, far below a leaf's span: one leaf.
  std::atomic<uint8_t*>& slot = s_root[first >> kLeafBits];
  uint8_t* leaf = slot.load(std::memory_order_relaxed);
  if (leaf == nullptr) {
    if (mark == 0) return true;
    // Leaves live as long as the process: a reader may hold one at any time.
    leaf = static_cast<uint8_t*>(std::calloc(kLeafSize, 1));
    if (leaf == nullptr) return false;
    slot.store(leaf, std::memory_order_release);
  }
  for (uintptr_t i = 0; i < count; ++i) __atomic_store_n(&leaf[(first + i) & (kLeafSize - 1)], mark, __ATOMIC_RELEASE);
  return true;
}

void* BaseAlignedAlloc(size_t size, size_t alignment) {
  if (alignment <= alignof(std::max_align_t)) return std::malloc(size > 0 ? size : 1);
  const size_t rounded = (size + alignment - 1) / alignment * alignment;
  return std::aligned_alloc(alignment, rounded > 0 ? rounded : alignment);
}

void BaseAlignedFree(void* pointer) { std::free(pointer); }

CBaseFixedAllocator::~CBaseFixedAllocator() {
  for (uint32_t i = 0; i < m_chunkCount; ++i) FreeChunkData(m_chunks[i].m_data);
  std::free(m_chunks);
}

void CBaseFixedAllocator::FreeChunkData(uint8_t* data) {
  ASAN_UNPOISON_MEMORY_REGION(data, size_t(m_blockSize) * m_blocksPerChunk);
  if (m_pageMark != 0) {
    CBaseBlockPageMap::SetMark(data, CBaseBlockPageMap::WindowBytes(size_t(m_blockSize) * m_blocksPerChunk), 0);
  }
  BaseAlignedFree(data);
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
  uint8_t* data;
  if (m_pageMark != 0) {
    // A mapped chunk starts its own window; the heap keeps the window's rest.
    const size_t window = CBaseBlockPageMap::WindowBytes(blockSize * m_blocksPerChunk);
    void* memory = nullptr;
    data = posix_memalign(&memory, window, blockSize * m_blocksPerChunk) == 0 ? static_cast<uint8_t*>(memory) : nullptr;
    // An unmarked chunk still works; its blocks just go back through the lock.
    if (data != nullptr) CBaseBlockPageMap::SetMark(data, window, m_pageMark);
  } else {
    data = static_cast<uint8_t*>(BaseAlignedAlloc(blockSize * m_blocksPerChunk, m_alignment));
  }
  if (data == nullptr) return false;
  for (uint32_t i = 0; i < m_blocksPerChunk; ++i) data[i * blockSize] = static_cast<uint8_t>(i + 1);
  // Under AddressSanitizer a free block is poisoned until it is handed out,
  // so that a write through a pointer to a freed pooled object is reported
  // where it happens rather than corrupting the free list.
  ASAN_POISON_MEMORY_REGION(data, blockSize * m_blocksPerChunk);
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
  ASAN_UNPOISON_MEMORY_REGION(block, m_blockSize);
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
  // A block freed twice is poisoned already: the sanitizer reports this write.
  *block = owner->m_firstFree;
  ASAN_POISON_MEMORY_REGION(block, m_blockSize);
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
    FreeChunkData(last->m_data);
    --m_chunkCount;
    if (m_allocationChunk == last || m_allocationChunk->m_freeCount == 0) m_allocationChunk = m_deallocationChunk;
  }
  m_emptyChunk = m_deallocationChunk;
}

CBaseSmallObjectAllocator::~CBaseSmallObjectAllocator() {
  if (m_cacheId != 0) {
    // Stocks still naming this allocator are dropped when next touched: their
    // blocks go with the chunks.
    CBaseCriticalSectionLock guard(CBaseClassLevelLockable::GetLock());
    base_allocator_detail::g_cachedAllocator = nullptr;
    base_allocator_detail::g_cachedAllocatorId = 0;
  }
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
  allocator->EnableThreadCaches();
  return allocator;
}

bool CBaseSmallObjectAllocator::EnableThreadCaches() {
  using namespace base_allocator_detail;
  CBaseCriticalSectionLock guard(CBaseClassLevelLockable::GetLock());
  if (g_cachedAllocator != nullptr || m_cacheId != 0 || m_poolCount > CBaseThreadBlockCache::kClasses) return false;
  for (uint32_t i = 0; i < m_poolCount; ++i) {
    if (m_pools[i].GetChunkCount() != 0 ||
        size_t(m_pools[i].GetBlockSize()) * m_pools[i].GetBlocksPerChunk() > CBaseBlockPageMap::kMaxWindowBytes) {
      return false;
    }
  }
  for (uint32_t i = 0; i < m_poolCount; ++i) {
    const uint32_t blockSize = m_pools[i].GetBlockSize();
    const uint32_t chunkBytes = blockSize * m_pools[i].GetBlocksPerChunk();
    m_pools[i].MapChunksAs(static_cast<uint8_t>(i + 1));
    m_windowMasks[i] = static_cast<uint32_t>(CBaseBlockPageMap::WindowBytes(chunkBytes) - 1);
    m_blockLimits[i] = chunkBytes - blockSize + 1;
  }
  m_cacheId = g_nextCacheId++;
  g_cachedAllocator = this;
  g_cachedAllocatorId = m_cacheId;
  return true;
}

CBaseThreadBlockCache* CBaseSmallObjectAllocator::ThreadCache() {
  using namespace base_allocator_detail;
  if (m_cacheId == 0) return nullptr;
  CBaseThreadBlockCache* cache = t_cache;
  if (cache == &g_retiredCache) return nullptr;
  if (cache == &g_noCache) {
    cache = new (std::nothrow) CBaseThreadBlockCache();
    if (cache == nullptr) return nullptr;
    t_cacheExit.armed = true;
    t_cache = cache;
  }
  if (cache->owner != m_cacheId) {
    // Left over from an allocator that is gone, and its blocks with it.
    std::memset(cache->counts, 0, sizeof(cache->counts));
    cache->owner = m_cacheId;
  }
  return cache;
}

void* CBaseSmallObjectAllocator::AllocateLockedSlow(size_t size) {
  if (size > m_maxObjectSize || m_poolCount == 0) return BaseAlignedAlloc(size, m_alignment);
  CBaseCriticalSectionLock guard(CBaseClassLevelLockable::GetLock());
  CBaseThreadBlockCache* cache = ThreadCache();
  if (cache == nullptr) return Allocate(size);
  const uint32_t index = GetPoolIndex(size);
  uint32_t& count = cache->counts[index];
  if (count == 0) {
    // Half a stock, stacked so that the pool's own order of hand-out holds.
    void* taken[CBaseThreadBlockCache::kDepth / 2];
    uint32_t n = 0;
    while (n < CBaseThreadBlockCache::kDepth / 2) {
      void* block = m_pools[index].Allocate();
      if (block == nullptr) break;
      taken[n++] = block;
    }
    for (uint32_t i = 0; i < n; ++i) {
      cache->blocks[index][i] = taken[n - 1 - i];
      ASAN_POISON_MEMORY_REGION(taken[i], m_pools[index].GetBlockSize());
    }
    count = n;
    if (count == 0) return nullptr;
  }
  return TakeFromStock(*cache, index);
}

void CBaseSmallObjectAllocator::DeallocateLockedSlow(void* pointer, size_t size) {
  if (pointer == nullptr) return;
  if (size > m_maxObjectSize || m_poolCount == 0) {
    BaseAlignedFree(pointer);
    return;
  }
  CBaseCriticalSectionLock guard(CBaseClassLevelLockable::GetLock());
  CBaseThreadBlockCache* cache = ThreadCache();
  const uint32_t index = GetPoolIndex(size);
  if (cache == nullptr || !IsCachedBlock(pointer, index)) {
    // The pool decides: it ignores a pointer that none of its chunks owns.
    Deallocate(pointer, size);
    return;
  }
  if (cache->counts[index] == CBaseThreadBlockCache::kDepth) {
    DrainThreadCache(*cache, index, CBaseThreadBlockCache::kDepth / 2);
  }
  PutInStock(*cache, index, pointer);
}

void CBaseSmallObjectAllocator::DrainThreadCache(CBaseThreadBlockCache& cache, uint32_t index, uint32_t keep) {
  // The oldest blocks go back; the most recently freed stay at hand.
  uint32_t& count = cache.counts[index];
  if (count <= keep) return;
  const uint32_t drained = count - keep;
  // The pool writes its free list into the block, and poisons it again.
  for (uint32_t i = 0; i < drained; ++i) {
    ASAN_UNPOISON_MEMORY_REGION(cache.blocks[index][i], m_pools[index].GetBlockSize());
    m_pools[index].Deallocate(cache.blocks[index][i]);
  }
  std::memmove(cache.blocks[index], cache.blocks[index] + drained, keep * sizeof(void*));
  count = keep;
}

void CBaseSmallObjectAllocator::ReleaseThreadCache() {
  CBaseThreadBlockCache* cache = base_allocator_detail::t_cache;
  if (m_cacheId == 0 || cache->owner != m_cacheId) return;
  CBaseCriticalSectionLock guard(CBaseClassLevelLockable::GetLock());
  for (uint32_t i = 0; i < m_poolCount; ++i) DrainThreadCache(*cache, i, 0);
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
