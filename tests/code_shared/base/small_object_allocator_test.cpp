/*
 * Checks an allocator that serves requests up to 256 bytes from pools, one for each four-byte size
 * class, and larger ones from the heap. Each pool grows by chunks of equal blocks, and the tests
 * follow its chunk count and indexes as blocks are taken and freed. The unlocked calls run on an
 * allocator owned by the test; the locked calls run on the process allocator, where each thread
 * also keeps a stock of blocks. Because that allocator is shared between tests, its checks compare
 * block counts before and after instead of expecting fixed totals.
 */
#include "code_shared/base/small_object_allocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "code_shared/base/referenceable.h"
#include "code_shared/base/small_object_stl_allocator.h"

namespace small_object_allocator_test {

// A fresh allocator with the process parameters, owned by the test.
struct Fresh {
  CBaseSmallObjectAllocator allocator;
  // Chunks of 16384 bytes, objects up to 256 bytes and steps of 4, which gives 256 / 4 = 64 pools.
  Fresh() { EXPECT_TRUE(allocator.Init(16384, 256, 4)); }
  // Takes a size in bytes, not a pool index. The reference shows the live pool, so a test can
  // fetch it once and watch it change.
  const CBaseFixedAllocator& Pool(size_t size) const { return allocator.GetPool(allocator.GetPoolIndex(size)); }
};

// Adds up the free blocks over the chunks. A block that is still in use shows up as a shortfall
// against chunk count times blocks per chunk.
uint32_t FreeBlocks(const CBaseFixedAllocator& pool) {
  uint32_t total = 0;
  for (uint32_t i = 0; i < pool.GetChunkCount(); ++i) total += pool.GetChunk(i).m_freeCount;
  return total;
}

// A chunk is wholly free when its free count equals the blocks it was made with. The pool is
// expected to keep at most one such chunk.
uint32_t WhollyFreeChunks(const CBaseFixedAllocator& pool) {
  uint32_t count = 0;
  for (uint32_t i = 0; i < pool.GetChunkCount(); ++i) {
    if (pool.GetChunk(i).m_freeCount == pool.GetBlocksPerChunk()) ++count;
  }
  return count;
}

// Returns the blocks in the order they were handed out. On a fresh pool the block at index i then
// lies in chunk i / blocks per chunk, which the chunk tests rely on.
std::vector<void*> AllocateMany(CBaseSmallObjectAllocator& allocator, size_t size, size_t count) {
  std::vector<void*> blocks;
  for (size_t i = 0; i < count; ++i) blocks.push_back(allocator.Allocate(size));
  return blocks;
}

TEST(SmallObjectAllocator, RequestsGoToTheirFourByteSizeClassOrToTheHeapAbove256) {
  Fresh fresh;
  EXPECT_EQ(fresh.allocator.GetPoolCount(), 64u);
  const struct {
    size_t size;
    // The size is rounded up to a multiple of 4, and that multiple less one is the index: 9
    // becomes 12, so pool 2, and 253 becomes 256, so pool 63. Size 0 shares pool 0 with sizes 1 to
    // 4.
    uint32_t pool;
  } cases[] = {{0, 0}, {1, 0}, {4, 0}, {5, 1}, {8, 1}, {9, 2}, {68, 16}, {253, 63}, {256, 63}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    EXPECT_EQ(fresh.allocator.GetPoolIndex(c.size), c.pool);
    void* block = fresh.allocator.Allocate(c.size);
    ASSERT_NE(block, nullptr);
    const CBaseFixedAllocator& pool = fresh.allocator.GetPool(c.pool);
    EXPECT_EQ(pool.GetBlockSize(), 4 * (c.pool + 1));
    // Pool 0 is used by three of the cases and still has one chunk, because each case returns its
    // block before the next one asks.
    ASSERT_EQ(pool.GetChunkCount(), 1u);
    // Owns is given the chunk's length in bytes, worked out here as blocks per chunk times block
    // size.
    EXPECT_TRUE(pool.GetChunk(0).Owns(block, pool.GetBlocksPerChunk() * pool.GetBlockSize()));
    // The size must match the one allocated, since it decides which pool, or the heap, gets the
    // block back.
    fresh.allocator.Deallocate(block, c.size);
  }
  // 257 bytes come from the heap: no pool grows.
  void* large = fresh.allocator.Allocate(257);
  ASSERT_NE(large, nullptr);
  std::memset(large, 0xAB, 257);
  // The pooled blocks were all returned above, so every pool must be entirely free. Had the 257
  // bytes come from a pool, that pool would be one block short.
  for (uint32_t i = 0; i < fresh.allocator.GetPoolCount(); ++i) {
    EXPECT_EQ(FreeBlocks(fresh.allocator.GetPool(i)),
              fresh.allocator.GetPool(i).GetChunkCount() * fresh.allocator.GetPool(i).GetBlocksPerChunk());
  }
  fresh.allocator.Deallocate(large, 257);
}

TEST(SmallObjectAllocator, BlocksPerChunkFollowTheChunkSizeWithinEightTo255) {
  Fresh fresh;
  const struct {
    uint32_t blockSize;
    // 16384 / 4 is 4096 and 16384 / 64 is 256, both cut to 255. 16384 / 68 is 240 with a remainder
    // that goes unused, while 128 and 256 divide evenly into 128 and 64.
    uint32_t blocks;
  } cases[] = {{4, 255}, {64, 255}, {68, 240}, {128, 128}, {256, 64}};
  for (const auto& c : cases) {
    EXPECT_EQ(fresh.Pool(c.blockSize).GetBlocksPerChunk(), c.blocks) << c.blockSize;
  }
  CBaseFixedAllocator tiny;
  // 16384 / 4096 would give 4 blocks, which is raised to the minimum of 8.
  tiny.Init(4096, 16384, 4);
  EXPECT_EQ(tiny.GetBlocksPerChunk(), 8u);
}

TEST(SmallObjectAllocator, The256thFourByteBlockOpensChunkTwoAndTheNinthChunkGrowsTheArrayTo16) {
  Fresh fresh;
  const CBaseFixedAllocator& pool = fresh.Pool(4);
  // A pool opens no chunk before its first request, and its chunk array has no room set aside
  // either.
  EXPECT_EQ(pool.GetChunkCount(), 0u);
  EXPECT_EQ(pool.GetChunkCapacity(), 0u);

  std::vector<void*> blocks = AllocateMany(fresh.allocator, 4, 1);
  EXPECT_EQ(pool.GetChunkCount(), 1u);
  EXPECT_EQ(pool.GetChunkCapacity(), 8u);

  // These 254 and the one before make 255, exactly one full chunk, so the count must still be 1.
  for (void* block : AllocateMany(fresh.allocator, 4, 254)) blocks.push_back(block);
  EXPECT_EQ(pool.GetChunkCount(), 1u);
  blocks.push_back(fresh.allocator.Allocate(4));  // the 256th
  EXPECT_EQ(pool.GetChunkCount(), 2u);
  EXPECT_EQ(pool.GetAllocationChunkIndex(), 1);
  EXPECT_EQ(pool.GetDeallocationChunkIndex(), 1);

  // 8 * 255 - 256 = 1784 more blocks bring the total to 2040, which fills eight chunks exactly and
  // uses up the array's capacity of 8.
  for (void* block : AllocateMany(fresh.allocator, 4, 8 * 255 - 256)) blocks.push_back(block);
  EXPECT_EQ(pool.GetChunkCount(), 8u);
  EXPECT_EQ(pool.GetChunkCapacity(), 8u);
  blocks.push_back(fresh.allocator.Allocate(4));
  EXPECT_EQ(pool.GetChunkCount(), 9u);
  EXPECT_EQ(pool.GetChunkCapacity(), 16u);

  // Every block is distinct and 4 bytes of it are ours.
  for (size_t i = 0; i < blocks.size(); ++i) std::memcpy(blocks[i], &i, 4);
  // The values are read back only after all of them have been written, so two overlapping blocks
  // would show a wrong number here.
  for (size_t i = 0; i < blocks.size(); ++i) {
    uint32_t value;
    std::memcpy(&value, blocks[i], 4);
    EXPECT_EQ(value, static_cast<uint32_t>(i));
  }
  // All 2041 blocks go back. Eight of the nine chunks are released, and one wholly free chunk
  // remains for the next request.
  for (void* block : blocks) fresh.allocator.Deallocate(block, 4);
  EXPECT_EQ(pool.GetChunkCount(), 1u);
  EXPECT_EQ(pool.GetChunkCapacity(), 16u);  // the array never shrinks
}

TEST(SmallObjectAllocator, FreeingWholeChunksKeepsExactlyOneOfThem) {
  Fresh fresh;
  const CBaseFixedAllocator& pool = fresh.Pool(4);
  // Three full chunks: blocks 0 to 254 lie in chunk 0, 255 to 509 in chunk 1 and 510 to 764 in
  // chunk 2.
  std::vector<void*> blocks = AllocateMany(fresh.allocator, 4, 3 * 255);
  ASSERT_EQ(pool.GetChunkCount(), 3u);

  // First chunk: cached as the empty chunk.
  for (size_t i = 0; i < 255; ++i) fresh.allocator.Deallocate(blocks[i], 4);
  EXPECT_EQ(pool.GetChunkCount(), 3u);
  EXPECT_EQ(pool.GetEmptyChunkIndex(), 0);

  // Second chunk: one of the two free chunks goes back to the heap.
  for (size_t i = 255; i < 510; ++i) fresh.allocator.Deallocate(blocks[i], 4);
  EXPECT_EQ(pool.GetChunkCount(), 2u);
  EXPECT_EQ(WhollyFreeChunks(pool), 1u);

  // Third (final) chunk: it is released itself, and the cached one stays.
  for (size_t i = 510; i < 765; ++i) fresh.allocator.Deallocate(blocks[i], 4);
  EXPECT_EQ(pool.GetChunkCount(), 1u);
  // With one chunk left, 0 is the sole valid index. The empty, deallocation and allocation indexes
  // must all have come back to it, or the next call would start from a chunk that is gone.
  EXPECT_EQ(pool.GetEmptyChunkIndex(), 0);
  EXPECT_EQ(pool.GetDeallocationChunkIndex(), 0);
  EXPECT_EQ(pool.GetAllocationChunkIndex(), 0);
}

TEST(SmallObjectAllocator, AFreedMiddleChunkTradesPlacesWithTheFinalChunkBeforeOneIsReleased) {
  Fresh fresh;
  const CBaseFixedAllocator& pool = fresh.Pool(8);
  std::vector<void*> blocks = AllocateMany(fresh.allocator, 8, 3 * 255);
  // A chunk's index may change when another is released, but its data address stays, so the
  // address is what identifies the third chunk later.
  const uint8_t* thirdData = pool.GetChunk(2).m_data;

  for (size_t i = 255; i < 510; ++i) fresh.allocator.Deallocate(blocks[i], 8);  // chunk 1 cached
  EXPECT_EQ(pool.GetEmptyChunkIndex(), 1);
  // Now chunks 0 and 1 are both free and one must go. The final chunk, still busy, takes index 1,
  // and the released chunk leaves from the end of the array.
  for (size_t i = 0; i < 255; ++i) fresh.allocator.Deallocate(blocks[i], 8);  // chunk 0 free too

  ASSERT_EQ(pool.GetChunkCount(), 2u);
  EXPECT_EQ(pool.GetChunk(1).m_data, thirdData);  // the busy chunk moved into the gap
  EXPECT_EQ(pool.GetEmptyChunkIndex(), 0);
  // Index 2 no longer exists with two chunks left, so allocation has to point at a chunk that
  // does.
  EXPECT_EQ(pool.GetAllocationChunkIndex(), 0);
  // The moved chunk's blocks are still live and still found when freed.
  for (size_t i = 510; i < 765; ++i) std::memset(blocks[i], 0x5A, 8);
  // A free finds its chunk by address range, so blocks handed out before the move can still be
  // returned.
  for (size_t i = 510; i < 765; ++i) fresh.allocator.Deallocate(blocks[i], 8);
  EXPECT_EQ(pool.GetChunkCount(), 1u);
}

TEST(SmallObjectAllocator, AFreedBlockIsTheNextOneItsChunkHandsOut) {
  Fresh fresh;
  void* a = fresh.allocator.Allocate(12);
  void* b = fresh.allocator.Allocate(12);
  void* c = fresh.allocator.Allocate(12);
  fresh.allocator.Deallocate(a, 12);
  fresh.allocator.Deallocate(c, 12);
  // The chunk's free list works as a stack: a was freed first and c last, so c comes out first and
  // then a. The block b is still held, so the last request must get something else.
  EXPECT_EQ(fresh.allocator.Allocate(12), c);
  EXPECT_EQ(fresh.allocator.Allocate(12), a);
  EXPECT_NE(fresh.allocator.Allocate(12), b);
}

#if defined(__SANITIZE_ADDRESS__)
// GCC announces the sanitizer with a macro, Clang through __has_feature. The second test is nested
// because a compiler without __has_feature could not parse the call in the same condition.
#define SMALL_OBJECT_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SMALL_OBJECT_TEST_ASAN 1
#endif
#endif

// Under AddressSanitizer a pooled block is poisoned while it is free: a write
// through a stale pointer, or a second free, is reported where it happens
// instead of corrupting the chunk's free list; handed out again, the block is
// whole to its new holder.
TEST(SmallObjectAllocatorDeathTest, AFreedBlockIsPoisonedUnderTheSanitizer) {
#ifndef SMALL_OBJECT_TEST_ASAN
  GTEST_SKIP() << "only the AddressSanitizer build poisons free blocks";
#else
  // In this style the child process starts the test program afresh instead of continuing from a
  // fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The bad write happens in a child process, so this process goes on undamaged. The volatile
  // pointer keeps the compiler from dropping a write that nothing reads.
  EXPECT_DEATH(
      {
        Fresh fresh;
        auto* block = static_cast<volatile uint8_t*>(fresh.allocator.Allocate(24));
        fresh.allocator.Deallocate(const_cast<uint8_t*>(block), 24);
        block[4] = 1;
      },
      "use-after-poison");
  EXPECT_DEATH(
      {
        Fresh fresh;
        void* block = fresh.allocator.Allocate(24);
        fresh.allocator.Deallocate(block, 24);
        fresh.allocator.Deallocate(block, 24);
      },
      "use-after-poison");
  Fresh fresh;
  void* first = fresh.allocator.Allocate(24);
  fresh.allocator.Deallocate(first, 24);
  void* again = fresh.allocator.Allocate(24);
  // Getting the same address back matters: the full 24-byte fill below then proves that the poison
  // was lifted from a block that had been freed.
  ASSERT_EQ(again, first);
  std::memset(again, 0x33, 24);
  fresh.allocator.Deallocate(again, 24);
#endif
}

// The same for the blocks a thread keeps at hand: freed through the locked
// calls, a block waits in the thread's stock, poisoned there too; a second
// free of it is reported instead of stocking it twice (which would hand it
// to two holders).
TEST(SmallObjectAllocatorDeathTest, ABlockInAThreadsStockIsPoisonedUnderTheSanitizer) {
#ifndef SMALL_OBJECT_TEST_ASAN
  GTEST_SKIP() << "only the AddressSanitizer build poisons free blocks";
#else
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  CBaseSmallObjectAllocator* allocator = CBaseSmallObjectAllocator::Instance();
  ASSERT_NE(allocator, nullptr);
  EXPECT_DEATH(
      {
        auto* block = static_cast<volatile uint8_t*>(allocator->AllocateLocked(40));
        allocator->DeallocateLocked(const_cast<uint8_t*>(block), 40);
        block[8] = 1;
      },
      "use-after-poison");
  EXPECT_DEATH(
      {
        void* block = allocator->AllocateLocked(40);
        allocator->DeallocateLocked(block, 40);
        allocator->DeallocateLocked(block, 40);
      },
      "use-after-poison");
  // Stocked, taken again, drained to the pool and refilled: whole to each
  // holder in turn.
  std::vector<void*> blocks;
  for (uint32_t round = 0; round < 3; ++round) {
    // Three times kDepth is more than the stock can hold, so blocks also have to pass between the
    // stock and the pool, in both directions.
    for (uint32_t i = 0; i < 3 * CBaseThreadBlockCache::kDepth; ++i) {
      blocks.push_back(allocator->AllocateLocked(40));
      std::memset(blocks.back(), 0x5A, 40);
    }
    for (void* block : blocks) allocator->DeallocateLocked(block, 40);
    blocks.clear();
  }
#endif
}

TEST(SmallObjectAllocator, FreeingNullOrAForeignPointerChangesNothing) {
  Fresh fresh;
  void* block = fresh.allocator.Allocate(16);
  const CBaseFixedAllocator& pool = fresh.Pool(16);
  const uint32_t freeBefore = FreeBlocks(pool);
  const int32_t deallocationBefore = pool.GetDeallocationChunkIndex();

  int32_t onStack = 0;
  fresh.allocator.Deallocate(nullptr, 16);
  fresh.allocator.Deallocate(&onStack, 16);
  // The block belongs to the 16-byte pool but is offered to the 32-byte one, which has no chunks
  // and so finds no owner. The block stays in use.
  fresh.allocator.Deallocate(block, 32);  // wrong size class: another pool
  EXPECT_EQ(FreeBlocks(pool), freeBefore);
  EXPECT_EQ(pool.GetDeallocationChunkIndex(), deallocationBefore);
  EXPECT_EQ(fresh.Pool(32).GetChunkCount(), 0u);

  // An allocator whose pool has never opened a chunk finds no owner either.
  fresh.allocator.Deallocate(block, 100);
  EXPECT_EQ(fresh.Pool(100).GetChunkCount(), 0u);
  // With the right size the same block is accepted, which shows that the failed attempts did not
  // damage it.
  fresh.allocator.Deallocate(block, 16);
  EXPECT_EQ(FreeBlocks(pool), freeBefore + 1);
}

TEST(SmallObjectAllocator, RandomTrafficKeepsBlocksIntactAndAtMostOneFreeChunkPerPool) {
  Fresh fresh;
  // A fixed seed repeats the same sequence in each run, so a failure can be reproduced.
  std::mt19937 random(1234);
  struct Live {
    uint8_t* block;
    size_t size;
    uint8_t fill;
  };
  std::vector<Live> live;
  for (int step = 0; step < 60000; ++step) {
    // The first half allocates in 60 of 100 steps and the live set grows; the second half does so
    // in 35 and it shrinks. The empty check comes first because there would be nothing to free,
    // and the index below would be taken modulo zero.
    const bool allocate = live.empty() || random() % 100 < (step < 30000 ? 60u : 35u);
    if (allocate) {
      // Sizes run from 0 to 299, so some requests pass 256 and go to the heap among the pooled
      // ones.
      const size_t size = random() % 300;
      auto* block = static_cast<uint8_t*>(fresh.allocator.Allocate(size));
      ASSERT_NE(block, nullptr);
      const uint8_t fill = static_cast<uint8_t>(random());
      std::memset(block, fill, size);
      live.push_back({block, size, fill});
    } else {
      const size_t index = random() % live.size();
      const Live entry = live[index];
      // Checked just before the free: a changed byte would mean that another block, or the
      // allocator's own bookkeeping, had written into this one.
      for (size_t i = 0; i < entry.size; ++i) ASSERT_EQ(entry.block[i], entry.fill);
      fresh.allocator.Deallocate(entry.block, entry.size);
      // The last entry fills the gap, so removal costs the same however long the list is. The
      // order of the entries does not matter here.
      live[index] = live.back();
      live.pop_back();
    }
  }
  for (uint32_t i = 0; i < fresh.allocator.GetPoolCount(); ++i) {
    EXPECT_LE(WhollyFreeChunks(fresh.allocator.GetPool(i)), 1u) << "pool " << i;
  }
  for (const Live& entry : live) {
    for (size_t i = 0; i < entry.size; ++i) ASSERT_EQ(entry.block[i], entry.fill);
    fresh.allocator.Deallocate(entry.block, entry.size);
  }
  for (uint32_t i = 0; i < fresh.allocator.GetPoolCount(); ++i) {
    // Once everything is returned, a pool that was used may keep its one free chunk, and an unused
    // pool has none.
    EXPECT_LE(fresh.allocator.GetPool(i).GetChunkCount(), 1u) << "pool " << i;
  }
}

TEST(SmallObjectAllocator, ThreadsSharingTheProcessAllocatorThroughTheLockedCalls) {
  CBaseSmallObjectAllocator* allocator = CBaseSmallObjectAllocator::Instance();
  ASSERT_NE(allocator, nullptr);
  EXPECT_EQ(CBaseSmallObjectAllocator::Instance(), allocator);
  std::vector<std::thread> threads;
  // One counter for each thread, so the threads record failures without a lock.
  std::vector<int> failures(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([allocator, t, &failures] {
      std::vector<uint8_t*> blocks;
      for (int round = 0; round < 200; ++round) {
        for (int i = 0; i < 50; ++i) {
          auto* block = static_cast<uint8_t*>(allocator->AllocateLocked(24));
          // Each thread fills its blocks with its own number. If two threads were given the same
          // block at once, one of them would find the other's number when it checks.
          std::memset(block, t, 24);
          blocks.push_back(block);
        }
        for (uint8_t* block : blocks) {
          for (int i = 0; i < 24; ++i) failures[t] += block[i] != t;
          allocator->DeallocateLocked(block, 24);
        }
        blocks.clear();
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < 4; ++t) EXPECT_EQ(failures[t], 0);
}

using ProcessAllocatorHolder =
    CBaseSingletonHolder<CBaseSmallObjectAllocator, CBaseDefaultLifetime, CBaseClassLevelLockable>;

// Registered before the allocator exists, so it runs after the allocator's
// own exit-time destruction.
void AllocateAtExit() {
  // Leaves by _Exit because calling exit again from an exit handler is undefined. The separate
  // codes tell the two failures apart, and both differ from the expected 0.
  if (!ProcessAllocatorHolder::WasDestroyed()) std::_Exit(2);
  CBaseSmallObjectAllocator* allocator = CBaseSmallObjectAllocator::Instance();
  if (allocator == nullptr) std::_Exit(3);
  void* block = allocator->AllocateLocked(32);
  std::memset(block, 0x11, 32);
  allocator->DeallocateLocked(block, 32);
}

TEST(SmallObjectAllocatorDeathTest, UseAfterTheExitTimeDestructionGetsAFreshAllocator) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Exit handlers run in reverse order, so AllocateAtExit must be registered before the first
  // Instance call. The threadsafe style matters too: the child starts as a new process, where no
  // earlier test has created the allocator.
  EXPECT_EXIT(
      {
        std::atexit(&AllocateAtExit);
        void* block = CBaseSmallObjectAllocator::Instance()->AllocateLocked(32);
        CBaseSmallObjectAllocator::Instance()->DeallocateLocked(block, 32);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

struct PooledBase : CBaseSmallObject<> {
  int32_t value = 0;
};
// Larger than its base by the payload, so a delete that passed the base's size would look in the
// wrong pool.
struct PooledDerived : PooledBase {
  char payload[40] = {};
};
struct PooledShared : CBaseSmallObject<>, CBaseReferenceable {
  // The reference count starts at 1, so one extra reference takes two releases to reach 0 and
  // delete the object.
  PooledShared() : CBaseReferenceable(1) {}
  double data[5] = {};
};
struct PooledValue : CBaseSmallValueObject<> {
  int64_t a = 0, b = 0, c = 0;
};

// Blocks that callers hold from the process allocator's pool for `size`: the
// pool's blocks in use less those waiting in this thread's stock.
uint32_t ProcessUsedBlocks(size_t size) {
  CBaseSmallObjectAllocator* allocator = CBaseSmallObjectAllocator::Instance();
  const uint32_t index = allocator->GetPoolIndex(size);
  const CBaseFixedAllocator& pool = allocator->GetPool(index);
  // For example, one chunk of 255 blocks with 200 free and 5 in this thread's stock gives 50 held
  // by callers. Blocks stocked by other threads count as held, so the result is exact only when no
  // other thread has a stock.
  return pool.GetChunkCount() * pool.GetBlocksPerChunk() - FreeBlocks(pool) - allocator->GetThreadCachedCount(index);
}

TEST(SmallObjectAllocator, PooledObjectsReturnTheirOwnSizeWhenDeletedThroughABase) {
  CBaseSmallObjectAllocator* allocator = CBaseSmallObjectAllocator::Instance();
  const CBaseFixedAllocator& pool = allocator->GetPool(allocator->GetPoolIndex(sizeof(PooledDerived)));

  PooledBase* object = new PooledDerived();
  bool owned = false;
  // Earlier tests may have left several chunks in this shared pool, so the object is looked for in
  // each of them.
  for (uint32_t i = 0; i < pool.GetChunkCount(); ++i) {
    owned |= pool.GetChunk(i).Owns(object, pool.GetBlocksPerChunk() * pool.GetBlockSize());
  }
  EXPECT_TRUE(owned);
  // The count is taken while the object lives. One block fewer after the delete means the block
  // went back to the pool of the derived size.
  const uint32_t usedWhileLive = ProcessUsedBlocks(sizeof(PooledDerived));
  delete object;
  EXPECT_EQ(ProcessUsedBlocks(sizeof(PooledDerived)), usedWhileLive - 1);

  // Released through the second base: still the pooled object's own delete.
  PooledShared* shared = new PooledShared();
  const uint32_t sharedUsed = ProcessUsedBlocks(sizeof(PooledShared));
  shared->AddReference();
  EXPECT_EQ(shared->ReleaseReference(), 1);
  // The second base need not begin where the block does, so the delete has to find its way back to
  // the start of the whole object.
  EXPECT_EQ(static_cast<CBaseReferenceable*>(shared)->ReleaseReference(), 0);
  EXPECT_EQ(ProcessUsedBlocks(sizeof(PooledShared)), sharedUsed - 1);

  PooledValue* value = new PooledValue();
  const uint32_t valueUsed = ProcessUsedBlocks(sizeof(PooledValue));
  delete value;
  EXPECT_EQ(ProcessUsedBlocks(sizeof(PooledValue)), valueUsed - 1);
}

TEST(SmallObjectAllocator, ThreadStocksGoBackToThePoolsWhenTheirThreadsEnd) {
  constexpr size_t kSize = 124;
  const uint32_t before = ProcessUsedBlocks(kSize);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([] {
      CBaseSmallObjectAllocator* allocator = CBaseSmallObjectAllocator::Instance();
      std::vector<void*> blocks;
      // A chunk holds 16384 / 124 = 132 of these blocks, so 300 need at least three chunks, far
      // more than a single chunk's worth of traffic.
      for (int i = 0; i < 300; ++i) blocks.push_back(allocator->AllocateLocked(kSize));
      for (void* block : blocks) allocator->DeallocateLocked(block, kSize);
    });
  }
  for (std::thread& thread : threads) thread.join();
  // A block left behind in an ended thread's stock would be counted as in use, so equality means
  // that each thread emptied its stock on the way out.
  EXPECT_EQ(ProcessUsedBlocks(kSize), before);
  CBaseSmallObjectAllocator* allocator = CBaseSmallObjectAllocator::Instance();
  // This thread is still running, so its own stock has to be handed back by an explicit call.
  allocator->ReleaseThreadCache();
  EXPECT_EQ(allocator->GetThreadCachedCount(allocator->GetPoolIndex(kSize)), 0u);
  const CBaseFixedAllocator& pool = allocator->GetPool(allocator->GetPoolIndex(kSize));
  EXPECT_LE(WhollyFreeChunks(pool), 1u);
}

TEST(SmallObjectAllocator, LockedFreesOfForeignPointersAreIgnoredAndNeverHandedOut) {
  CBaseSmallObjectAllocator* allocator = CBaseSmallObjectAllocator::Instance();
  alignas(16) char local[64];
  void* small = allocator->AllocateLocked(8);
  void* big = std::malloc(64);
  const uint32_t before = ProcessUsedBlocks(24);
  allocator->DeallocateLocked(local, 24);  // not from any pool
  allocator->DeallocateLocked(small, 24);  // a block of the 8-byte class
  allocator->DeallocateLocked(big, 24);    // from the heap
  // A foreign pointer taken into the stock would raise the cached count and so lower this figure.
  EXPECT_EQ(ProcessUsedBlocks(24), before);
  std::vector<void*> blocks;
  // 600 blocks are more than two full chunks of 255, so the requests go well past the thread's
  // stock. A foreign pointer stored there would turn up among them.
  for (int i = 0; i < 600; ++i) {
    blocks.push_back(allocator->AllocateLocked(24));
    ASSERT_NE(blocks.back(), static_cast<void*>(local));
    ASSERT_NE(blocks.back(), small);
    ASSERT_NE(blocks.back(), big);
  }
  for (void* block : blocks) allocator->DeallocateLocked(block, 24);
  // Returned with its real size this time, after the loop has shown that it was not handed out
  // while still held.
  allocator->DeallocateLocked(small, 8);
  std::free(big);
}

TEST(SmallObjectAllocator, EngineStringsAllocateCapacityPlusOneCharactersFromThePools) {
  // Up to 15 narrow or 7 wide characters stay inside the string.
  const uint32_t used16 = ProcessUsedBlocks(16);
  const uint32_t used20 = ProcessUsedBlocks(20);
  {
    CBaseString inside(15, 'x');
    CBaseWideString wideInside(7, u'x');
    // Both strings exist here and the counts have not moved, so their characters lie inside the
    // string objects.
    EXPECT_EQ(ProcessUsedBlocks(16), used16);
    EXPECT_EQ(ProcessUsedBlocks(20), used20);
    CBaseString narrow(16, 'x');    // capacity 16: 17 bytes, the 20-byte class
    CBaseWideString wide(8, u'x');  // capacity 8: 18 bytes, the 20-byte class
    // Each string needs room for its terminator: 16 + 1 bytes is 17, and (8 + 1) * 2 is 18. Both
    // round up to 20, so that pool lends two blocks.
    EXPECT_EQ(ProcessUsedBlocks(20), used20 + 2);
    std::vector<int32_t, CBaseSmallObjectStlAllocator<int32_t>> numbers(4);  // 16 bytes
    EXPECT_EQ(ProcessUsedBlocks(16), used16 + 1);
  }
  // The inner scope has ended, so the strings and the vector have already returned their blocks.
  EXPECT_EQ(ProcessUsedBlocks(16), used16);
  EXPECT_EQ(ProcessUsedBlocks(20), used20);
}

}  // namespace small_object_allocator_test
