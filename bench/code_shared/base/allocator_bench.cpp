// The pooled allocator (through its locked calls, as pooled objects and
// strings use it) against malloc/free: each iteration allocates a batch of
// blocks, touches them and frees them in allocation order. The process
// starts a thread before any case runs, as the game always does, so that
// neither side gets the C library's single-thread shortcuts.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <thread>

#include "code_shared/base/small_object_allocator.h"

namespace allocator_bench {

constexpr int kBatch = 64;

[[maybe_unused]] const bool kThreadStarted = [] {
  std::thread([] {}).join();
  return true;
}();

template <size_t size>
void OursAlloc(benchmark::State& state) {
  CBaseSmallObjectAllocator* allocator = CBaseSmallObjectAllocator::Instance();
  void* blocks[kBatch];
  for (auto _ : state) {
    for (void*& block : blocks) {
      block = allocator->AllocateLocked(size);
      *static_cast<char*>(block) = 1;
    }
    benchmark::DoNotOptimize(blocks);
    for (void* block : blocks) allocator->DeallocateLocked(block, size);
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}

template <size_t size>
void BaseAlloc(benchmark::State& state) {
  void* blocks[kBatch];
  for (auto _ : state) {
    for (void*& block : blocks) {
      block = std::malloc(size);
      *static_cast<char*>(block) = 1;
    }
    benchmark::DoNotOptimize(blocks);
    for (void* block : blocks) std::free(block);
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}

#define ALLOCATOR_BENCH_PAIR(bytes, threads)                                 \
  BENCHMARK(OursAlloc<bytes>)->Name("ours/alloc/" #bytes)->Threads(threads); \
  BENCHMARK(BaseAlloc<bytes>)->Name("base/alloc/" #bytes)->Threads(threads);

ALLOCATOR_BENCH_PAIR(16, 1)
ALLOCATOR_BENCH_PAIR(64, 1)
ALLOCATOR_BENCH_PAIR(256, 1)
ALLOCATOR_BENCH_PAIR(16, 4)
ALLOCATOR_BENCH_PAIR(64, 4)
ALLOCATOR_BENCH_PAIR(256, 4)

#undef ALLOCATOR_BENCH_PAIR

}  // namespace allocator_bench
