// MT19937 draws against the standard library's engine with the same seed.
#include <benchmark/benchmark.h>

#include <random>

#include "code_shared/base/random.h"

namespace random_bench {

// Each case sums 4,096 draws per iteration from a generator built once outside the timed loop, so
// seeding is not measured and the sequence runs on between iterations.
constexpr int kDraws = 4096;

void OursMt19937(benchmark::State& state) {
  CBaseRandom random(5489);
  for (auto _ : state) {
    uint32_t sum = 0;
    // Unsigned wrap-around is harmless here; the sum only gives every draw a use, so none can be
    // optimized away.
    for (int i = 0; i < kDraws; ++i) sum += random.Next();
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kDraws);
}

void BaseMt19937(benchmark::State& state) {
  std::mt19937 random(5489);
  for (auto _ : state) {
    uint32_t sum = 0;
    for (int i = 0; i < kDraws; ++i) sum += static_cast<uint32_t>(random());
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kDraws);
}

BENCHMARK(OursMt19937)->Name("ours/mt19937");
BENCHMARK(BaseMt19937)->Name("base/mt19937");

}  // namespace random_bench
