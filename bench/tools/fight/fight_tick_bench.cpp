// One frame of the demo fight (scripts, controls and AI, crowd, combat,
// physics and its rays, and the frame's checks) with 40 and with 80
// characters, each against the same with 10: the ratios show how a frame's
// cost grows with the characters. Each fight runs 10 seconds and then starts
// again from its seed.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/tools/fight/fight_bench_files.h"
#include "tools/fight/fight.h"

namespace fight_tick_bench {

using fight_bench::DemoFiles;

constexpr int32_t kTicksPerFight = 600;

void FightTick(benchmark::State& state, int32_t extraPerSide) {
  const Kit::Fight::CFightFiles* files = DemoFiles();
  if (files == nullptr) {
    state.SkipWithError("the fight level cannot be built");
    return;
  }
  Kit::Fight::CFightOptions options;
  options.extraPerSide = extraPerSide;
  std::unique_ptr<Kit::Fight::CFight> fight;
  std::string error;
  int32_t characters = 0;
  for (auto _ : state) {
    if (!fight || fight->GetTick() >= kTicksPerFight) {
      state.PauseTiming();
      fight = std::make_unique<Kit::Fight::CFight>();
      const bool started = fight->Start(*files, options, error);
      characters = fight->GetCharacterCount();
      state.ResumeTiming();
      if (!started) {
        state.SkipWithError(error.c_str());
        return;
      }
    }
    if (!fight->Step(error)) {
      state.SkipWithError(error.c_str());
      return;
    }
  }
  // At the start; the fallen leave the level as the fight goes on.
  state.counters["characters"] = characters;
}

// Three mercenaries and five enemies, one more on each side: 10.
void Ten(benchmark::State& state) { FightTick(state, 1); }
// Sixteen more on each side: 40.
void Forty(benchmark::State& state) { FightTick(state, 16); }
// Thirty-six more on each side: 80.
void Eighty(benchmark::State& state) { FightTick(state, 36); }

}  // namespace fight_tick_bench

BENCHMARK(fight_tick_bench::Ten)->Name("base/fight_tick_40")->Unit(benchmark::kMicrosecond);
BENCHMARK(fight_tick_bench::Forty)->Name("ours/fight_tick_40")->Unit(benchmark::kMicrosecond);
BENCHMARK(fight_tick_bench::Ten)->Name("base/fight_tick_80")->Unit(benchmark::kMicrosecond);
BENCHMARK(fight_tick_bench::Eighty)->Name("ours/fight_tick_80")->Unit(benchmark::kMicrosecond);
