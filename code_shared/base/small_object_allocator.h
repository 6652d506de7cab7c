#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>

#include "code_shared/base/critical_section.h"
#include "code_shared/base/singleton.h"

#if defined(__SANITIZE_ADDRESS__)
#define BASE_ALLOCATOR_POISONS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BASE_ALLOCATOR_POISONS 1
#endif
#endif
#if defined(BASE_ALLOCATOR_POISONS)
#include <sanitizer/asan_interface.h>
#endif

// One chunk of a pool: a run of equal blocks. Free blocks form a list through
// their first byte, which holds the index of the next free block.
struct CBaseAllocatorChunk {
  uint8_t* m_data = nullptr;
  uint8_t m_firstFree = 0;
  uint8_t m_freeCount = 0;

  bool Owns(const void* pointer, size_t chunkBytes) const {
    const uintptr_t address = reinterpret_cast<uintptr_t>(pointer);
    const uintptr_t start = reinterpret_cast<uintptr_t>(m_data);
    return address >= start && address - start < chunkBytes;
  }
};

// A pool of blocks of one size, carved out of chunks. At most one wholly free
// chunk is kept, so that allocating and freeing across a chunk boundary does
// not go to the heap each time. Not synchronised.
class CBaseFixedAllocator {
 public:
  CBaseFixedAllocator() = default;
  ~CBaseFixedAllocator();

  CBaseFixedAllocator(const CBaseFixedAllocator&) = delete;
  CBaseFixedAllocator& operator=(const CBaseFixedAllocator&) = delete;

  // Blocks per chunk are chunkSize / blockSize, kept within 8 to 255.
  void Init(uint32_t blockSize, uint32_t chunkSize, uint8_t alignment);
  // Enters every chunk of this pool in the process block map under `mark`
  // (see CBaseBlockPageMap); called before the first allocation.
  void MapChunksAs(uint8_t mark) { m_pageMark = mark; }
  // Null when a new chunk is needed and the heap cannot supply it.
  void* Allocate();
  // Ignores null and pointers that no chunk of this pool owns.
  void Deallocate(void* pointer);

  uint32_t GetBlockSize() const { return m_blockSize; }
  uint32_t GetBlocksPerChunk() const { return m_blocksPerChunk; }
  uint32_t GetChunkCount() const { return m_chunkCount; }
  uint32_t GetChunkCapacity() const { return m_chunkCapacity; }
  const CBaseAllocatorChunk& GetChunk(uint32_t index) const { return m_chunks[index]; }
  // Index of the chunk in each role, or -1 when none.
  int32_t GetAllocationChunkIndex() const { return IndexOf(m_allocationChunk); }
  int32_t GetDeallocationChunkIndex() const { return IndexOf(m_deallocationChunk); }
  int32_t GetEmptyChunkIndex() const { return IndexOf(m_emptyChunk); }

 private:
  bool AddChunk();
  CBaseAllocatorChunk* FindOwner(const void* pointer) const;
  int32_t IndexOf(const CBaseAllocatorChunk* chunk) const {
    return chunk != nullptr ? static_cast<int32_t>(chunk - m_chunks) : -1;
  }

  void FreeChunkData(uint8_t* data);

  uint32_t m_blockSize = 0;
  uint8_t m_blocksPerChunk = 0;
  uint8_t m_alignment = 0;
  uint8_t m_pageMark = 0;
  CBaseAllocatorChunk* m_chunks = nullptr;
  uint32_t m_chunkCount = 0;
  uint32_t m_chunkCapacity = 0;
  CBaseAllocatorChunk* m_allocationChunk = nullptr;
  CBaseAllocatorChunk* m_deallocationChunk = nullptr;
  CBaseAllocatorChunk* m_emptyChunk = nullptr;
};

// Which pool, if any, owns the chunk that holds an address: one mark byte per
// granule of kGranuleBytes, read without a lock. A mapped chunk starts on a
// boundary of its window (the power of two at or above its size, at least a
// granule), so a chunk never straddles two windows and all granules of its
// window carry its mark. Marks are written under the class-level lock when a
// chunk is made or released; a block a caller still holds keeps its chunk,
// so a valid free never races with the clearing of its mark.
class CBaseBlockPageMap {
 public:
  static constexpr uint32_t kGranuleShift = 10;
  static constexpr size_t kGranuleBytes = size_t(1) << kGranuleShift;
  static constexpr size_t kMaxWindowBytes = 16384;

  static uint8_t Mark(const void* pointer) {
    const uintptr_t granule = reinterpret_cast<uintptr_t>(pointer) >> kGranuleShift;
    if ((granule >> (kLeafBits + kRootBits)) != 0) return 0;
    const uint8_t* leaf = s_root[granule >> kLeafBits].load(std::memory_order_acquire);
    return leaf != nullptr ? __atomic_load_n(&leaf[granule & (kLeafSize - 1)], __ATOMIC_RELAXED) : 0;
  }
  // Marks the window of `windowBytes` at `chunk`; false when the map cannot
  // grow (the chunk is then not mapped).
  static bool SetMark(const void* chunk, size_t windowBytes, uint8_t mark);
  // The window of a chunk of `chunkBytes`.
  static size_t WindowBytes(size_t chunkBytes) {
    size_t window = kGranuleBytes;
    while (window < chunkBytes) window *= 2;
    return window;
  }

 private:
  static constexpr uint32_t kLeafBits = 20;
  static constexpr uint32_t kRootBits = 48 - kGranuleShift - kLeafBits;
  static constexpr size_t kLeafSize = size_t(1) << kLeafBits;
  static std::atomic<uint8_t*> s_root[size_t(1) << kRootBits];
};

// A thread's stock of free blocks of the process allocator, per size class.
// Allocating and freeing from the stock needs no lock; the stock is refilled
// from, and drained into, the shared pools half a stock at a time under the
// class-level lock, and given back whole when the thread ends.
struct CBaseThreadBlockCache {
  static constexpr uint32_t kClasses = 64;
  static constexpr uint32_t kDepth = 64;
  // Cache id of the allocator the blocks belong to; the shared empty stocks
  // name none.
  uint64_t owner = ~uint64_t(0);
  uint32_t counts[kClasses] = {};
  void* blocks[kClasses][kDepth];
};

namespace base_allocator_detail {
// Every thread starts at the shared empty stock (owner 0 matches no
// allocator), so the fast paths need no null test.
inline CBaseThreadBlockCache g_noCache;
inline constinit thread_local CBaseThreadBlockCache* t_cache __attribute__((tls_model("initial-exec"))) = &g_noCache;
}  // namespace base_allocator_detail

// The process-wide allocator of small blocks: requests up to the largest
// pooled size go to the pool of their 4-byte size class, larger ones to the
// heap. Blocks carry no header; whoever frees a block passes the size it
// asked for.
class CBaseSmallObjectAllocator {
 public:
  static constexpr uint32_t kChunkSize = 16384;
  static constexpr uint32_t kMaxSmallObjectSize = 256;
  static constexpr uint32_t kAlignment = 4;

  CBaseSmallObjectAllocator() = default;
  ~CBaseSmallObjectAllocator();

  CBaseSmallObjectAllocator(const CBaseSmallObjectAllocator&) = delete;
  CBaseSmallObjectAllocator& operator=(const CBaseSmallObjectAllocator&) = delete;

  // The process's allocator, created on first use (again after its exit-time
  // destruction). Thread-safe. Null only when it cannot be created.
  static CBaseSmallObjectAllocator* Instance();
  // A new allocator set up with the process parameters.
  static CBaseSmallObjectAllocator* Create();

  // Called once, before any allocation. False when the pools cannot be made.
  bool Init(uint32_t chunkSize, uint32_t maxObjectSize, uint32_t alignment);

  // Unsynchronised; only for an allocator that one thread owns, or under the
  // class-level lock. Null when memory cannot be obtained.
  void* Allocate(size_t size);
  void Deallocate(void* pointer, size_t size);

  // The same under the class-level lock: what every pooled object, string and
  // container uses. The process allocator (made by Create) serves them from
  // the calling thread's stock of blocks first, and takes the lock only to
  // refill or drain that stock; its pools then hold the blocks that no
  // thread's stock holds. A freed pointer that no chunk of its size class
  // owns is ignored, as Deallocate does.
  void* AllocateLocked(size_t size) {
    CBaseThreadBlockCache* cache = base_allocator_detail::t_cache;
    if (size <= m_maxObjectSize && cache->owner == m_cacheId && m_cacheId != 0) {
      const uint32_t index = GetPoolIndex(size);
      if (cache->counts[index] != 0) return TakeFromStock(*cache, index);
    }
    return AllocateLockedSlow(size);
  }
  void DeallocateLocked(void* pointer, size_t size) {
    CBaseThreadBlockCache* cache = base_allocator_detail::t_cache;
    if (size <= m_maxObjectSize && cache->owner == m_cacheId && m_cacheId != 0) {
      const uint32_t index = GetPoolIndex(size);
      if (cache->counts[index] != CBaseThreadBlockCache::kDepth && IsCachedBlock(pointer, index)) {
        PutInStock(*cache, index, pointer);
        return;
      }
    }
    DeallocateLockedSlow(pointer, size);
  }
  // Gives the calling thread's stock back to the pools (also done when the
  // thread ends).
  void ReleaseThreadCache();
  // Free blocks of pool `index` in the calling thread's stock.
  uint32_t GetThreadCachedCount(uint32_t index) const {
    const CBaseThreadBlockCache* cache = base_allocator_detail::t_cache;
    return cache->owner == m_cacheId && index < CBaseThreadBlockCache::kClasses ? cache->counts[index] : 0;
  }

  uint32_t GetPoolCount() const { return m_poolCount; }
  const CBaseFixedAllocator& GetPool(uint32_t index) const { return m_pools[index]; }
  // Index of the pool that serves a request of `size` bytes (≤ the largest
  // pooled size).
  uint32_t GetPoolIndex(size_t size) const {
    return static_cast<uint32_t>(((size > 0 ? size : 1) + m_alignment - 1) / m_alignment - 1);
  }

 private:
  // A block of pool `index`: a non-null pointer in a chunk of that pool,
  // whole inside the chunk's memory.
  bool IsCachedBlock(const void* pointer, uint32_t index) const {
    return CBaseBlockPageMap::Mark(pointer) == index + 1 &&
           (reinterpret_cast<uintptr_t>(pointer) & m_windowMasks[index]) < m_blockLimits[index];
  }
  // Under AddressSanitizer a block in a thread's stock is poisoned as a free
  // block of a pool is, so that a write through a stale pointer is reported
  // where it happens; a block freed twice is poisoned already when the second
  // free comes, and the store below reports it, rather than the block being
  // stocked twice and handed to two holders.
  void PutInStock(CBaseThreadBlockCache& cache, uint32_t index, void* pointer) {
#if defined(BASE_ALLOCATOR_POISONS)
    *static_cast<volatile uint8_t*>(pointer) = 0;
    ASAN_POISON_MEMORY_REGION(pointer, size_t(index + 1) * m_alignment);
#endif
    cache.blocks[index][cache.counts[index]++] = pointer;
  }
  void* TakeFromStock(CBaseThreadBlockCache& cache, uint32_t index) {
    void* block = cache.blocks[index][--cache.counts[index]];
#if defined(BASE_ALLOCATOR_POISONS)
    ASAN_UNPOISON_MEMORY_REGION(block, size_t(index + 1) * m_alignment);
#endif
    return block;
  }
  bool EnableThreadCaches();
  CBaseThreadBlockCache* ThreadCache();
  void* AllocateLockedSlow(size_t size);
  void DeallocateLockedSlow(void* pointer, size_t size);
  void DrainThreadCache(CBaseThreadBlockCache& cache, uint32_t index, uint32_t keep);

  CBaseFixedAllocator* m_pools = nullptr;
  uint32_t m_poolCount = 0;
  uint32_t m_maxObjectSize = 0;
  uint32_t m_alignment = 0;
  // Non-zero while thread stocks serve the locked calls: unique per
  // allocator, so a stock left over from a destroyed one is never used.
  uint64_t m_cacheId = 0;
  // Per pool: the offset mask of its chunks' windows, and the offsets below
  // which a block lies whole inside the chunk.
  uint32_t m_windowMasks[CBaseThreadBlockCache::kClasses] = {};
  uint32_t m_blockLimits[CBaseThreadBlockCache::kClasses] = {};
};

// Memory from the heap with the given alignment (at least the platform's);
// freed with BaseAlignedFree.
void* BaseAlignedAlloc(size_t size, size_t alignment);
void BaseAlignedFree(void* pointer);

// Operator new and delete on the process allocator, for pooled classes.
class CBaseSmallObjectBase {
 public:
  static void* operator new(size_t size) {
    CBaseSmallObjectAllocator* allocator = CBaseSmallObjectAllocator::Instance();
    void* block = allocator != nullptr ? allocator->AllocateLocked(size) : nullptr;
    if (block == nullptr) throw std::bad_alloc();
    return block;
  }
  static void operator delete(void* pointer, size_t size) {
    if (pointer == nullptr) return;
    CBaseSmallObjectAllocator* allocator = CBaseSmallObjectAllocator::Instance();
    if (allocator != nullptr) allocator->DeallocateLocked(pointer, size);
  }
  // Placement forms, which the class-level forms would otherwise hide.
  static void* operator new(size_t, void* place) noexcept { return place; }
  static void operator delete(void*, void*) noexcept {}

 protected:
  CBaseSmallObjectBase() = default;
  ~CBaseSmallObjectBase() = default;
};

// Pooled value classes (no virtual destructor; delete through the exact type).
// The parameters must be those of the process allocator, which serves all.
template <class ThreadingModel = CBaseClassLevelLockable, size_t ChunkSize = CBaseSmallObjectAllocator::kChunkSize,
          size_t MaxSmallObjectSize = CBaseSmallObjectAllocator::kMaxSmallObjectSize,
          size_t ObjectAlignSize = CBaseSmallObjectAllocator::kAlignment, class LifetimePolicy = CBaseDefaultLifetime>
class CBaseSmallValueObject : public CBaseSmallObjectBase {
  static_assert(ChunkSize == CBaseSmallObjectAllocator::kChunkSize &&
                    MaxSmallObjectSize == CBaseSmallObjectAllocator::kMaxSmallObjectSize &&
                    ObjectAlignSize == CBaseSmallObjectAllocator::kAlignment,
                "one process allocator serves every pooled class");

 protected:
  CBaseSmallValueObject() = default;
  ~CBaseSmallValueObject() = default;
};

// Polymorphic base of pooled classes: deleting through the base frees the
// object's own size.
template <class ThreadingModel = CBaseClassLevelLockable, size_t ChunkSize = CBaseSmallObjectAllocator::kChunkSize,
          size_t MaxSmallObjectSize = CBaseSmallObjectAllocator::kMaxSmallObjectSize,
          size_t ObjectAlignSize = CBaseSmallObjectAllocator::kAlignment, class LifetimePolicy = CBaseDefaultLifetime>
class CBaseSmallObject : public CBaseSmallObjectBase {
  static_assert(ChunkSize == CBaseSmallObjectAllocator::kChunkSize &&
                    MaxSmallObjectSize == CBaseSmallObjectAllocator::kMaxSmallObjectSize &&
                    ObjectAlignSize == CBaseSmallObjectAllocator::kAlignment,
                "one process allocator serves every pooled class");

 public:
  virtual ~CBaseSmallObject() = default;

 protected:
  CBaseSmallObject() = default;
};
