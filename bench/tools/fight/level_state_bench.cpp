// Saving the level state of the demo fight at tick 500 and loading it into
// a fresh level, against copying the same bytes there and back. Making the
// fresh level (mesh, crowd, physics scene, objects) is not timed.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/tools/fight/fight_bench_files.h"
#include "tools/fight/fight.h"

namespace level_state_bench {

using fight_bench::DemoFiles;

constexpr int32_t kSaveTick = 500;

// Both benchmarks start from here, with the same seed and tick, so they handle the state of the
// same fight. On failure it returns null and leaves the reason in error.
std::unique_ptr<Kit::Fight::CFight> FightAtSaveTick(std::string& error) {
  const Kit::Fight::CFightFiles* files = DemoFiles();
  if (files == nullptr) {
    error = "the fight level cannot be built";
    return nullptr;
  }
  auto fight = std::make_unique<Kit::Fight::CFight>();
  Kit::Fight::CFightOptions options;
  options.seed = 5;
  if (!fight->Start(*files, options, error)) return nullptr;
  while (fight->GetTick() < kSaveTick) {
    if (!fight->Step(error)) return nullptr;
  }
  return fight;
}

// One fight goes round and round: each iteration saves the level that the previous one loaded.
void Ours(benchmark::State& state) {
  std::string error;
  std::unique_ptr<Kit::Fight::CFight> fight = FightAtSaveTick(error);
  if (!fight) {
    state.SkipWithError(error.c_str());
    return;
  }
  std::vector<uint8_t> bytes;
  for (auto _ : state) {
    // Clearing keeps the vector's capacity, so later rounds need not pay for growing it again.
    bytes.clear();
    if (!fight->SaveLevelState(bytes)) {
      state.SkipWithError("the level state cannot be written");
      return;
    }
    state.PauseTiming();
    const bool reopened = fight->ReopenLevel(error);
    state.ResumeTiming();
    // The order matters: if reopening failed, the load is not tried and error still holds the
    // reason for the first failure.
    if (!reopened || !fight->LoadLevelState(bytes, error)) {
      state.SkipWithError(error.c_str());
      return;
    }
  }
  state.counters["bytes"] = static_cast<double>(bytes.size());
}

void Base(benchmark::State& state) {
  std::string error;
  std::unique_ptr<Kit::Fight::CFight> fight = FightAtSaveTick(error);
  std::vector<uint8_t> bytes;
  if (!fight || !fight->SaveLevelState(bytes)) {
    state.SkipWithError(error.c_str());
    return;
  }
  // Allocated to the full size ahead of the loop, so both copies fit and no allocation is timed.
  std::vector<uint8_t> copy(bytes.size());
  for (auto _ : state) {
    std::memcpy(copy.data(), bytes.data(), bytes.size());
    // Makes the compiler treat the copied bytes as read; without it, copying there and back could
    // be optimised away.
    benchmark::ClobberMemory();
    std::memcpy(bytes.data(), copy.data(), copy.size());
    benchmark::ClobberMemory();
  }
  state.counters["bytes"] = static_cast<double>(bytes.size());
}

}  // namespace level_state_bench

BENCHMARK(level_state_bench::Base)->Name("base/level_state_save_load")->Unit(benchmark::kMicrosecond);
BENCHMARK(level_state_bench::Ours)->Name("ours/level_state_save_load")->Unit(benchmark::kMicrosecond);
