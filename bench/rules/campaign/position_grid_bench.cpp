// Radius queries on the world-map grid against the obvious baseline, a scan
// of every entry; and the rebuild the world does after each squad step.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "rules/campaign/position_grid.h"

namespace {

struct GridBenchEntry {
  uint32_t id;
  CMatVector3 position;
};

// The seed is fixed, so the query, scan and rebuild benchmarks work on identical entries for the
// same count. An entry's id equals its index.
std::vector<GridBenchEntry> GridBenchEntries(int count) {
  // Clustered like squads and locations: 200 cells at most are occupied.
  std::mt19937 random(7);
  // Offsets stay below 79 in cells 80 wide, which keeps an entry clear of the next cell even after
  // float rounding.
  std::uniform_real_distribution<float> inCell(0.0f, 79.0f);
  std::uniform_int_distribution<int> cell(0, 199);
  std::vector<GridBenchEntry> entries;
  for (int i = 0; i < count; ++i) {
    // Draws run from 0 to 199 and 6 * 199 = 1194 is below 1296, so the modulo never wraps and two
    // draws share a cell only when they are equal. A draw of 10 gives c = 60: column 24, row 1,
    // with its corner at x 1920, z 80.
    const int c = cell(random) * 6 % (36 * 36);
    entries.push_back({static_cast<uint32_t>(i), CMatVector3(static_cast<float>(c % 36) * 80.0f + inCell(random), 0.0f,
                                                             static_cast<float>(c / 36) * 80.0f + inCell(random))});
  }
  return entries;
}

void GridBenchQuery(benchmark::State& state) {
  const auto entries = GridBenchEntries(static_cast<int>(state.range(0)));
  // 2880 is 36 cells of 80, the same layout the entries are placed in; the largest coordinate
  // stays below 35 * 80 + 79 = 2879.
  Logic::KS::CPositionGrid grid(0, 0, 2880, 2880, 80);
  for (const auto& entry : entries) grid.Insert(entry.id, entry.position);
  std::vector<uint32_t> ids;
  size_t next = 0;
  for (auto _ : state) {
    ids.clear();
    grid.QueryIds(entries[next].position, 80.0f, ids, entries[next].id);
    benchmark::DoNotOptimize(ids.data());
    // Walks through the entries in turn so that no single position decides the result. The modulo
    // needs at least one entry.
    next = (next + 1) % entries.size();
  }
}

void GridBenchScan(benchmark::State& state) {
  const auto entries = GridBenchEntries(static_cast<int>(state.range(0)));
  std::vector<uint32_t> ids;
  size_t next = 0;
  for (auto _ : state) {
    ids.clear();
    const CMatVector3& at = entries[next].position;
    for (const auto& entry : entries) {
      if (entry.id == entries[next].id) continue;
      const CMatVector3 d = entry.position - at;
      // The bound is strict, and since every y is 0 only x and z add to the distance.
      if (std::sqrt(d.LengthSquared()) < 80.0f) ids.push_back(entry.id);
    }
    benchmark::DoNotOptimize(ids.data());
    next = (next + 1) % entries.size();
  }
}

void GridBenchRebuild(benchmark::State& state) {
  const auto entries = GridBenchEntries(static_cast<int>(state.range(0)));
  Logic::KS::CPositionGrid grid(0, 0, 2880, 2880, 80);
  for (auto _ : state) {
    // The grid outlives the iterations, so without this the entries of earlier rounds would still
    // be in it when the next round inserts.
    grid.Clear();
    for (const auto& entry : entries) grid.Insert(entry.id, entry.position);
    benchmark::ClobberMemory();
  }
}

}  // namespace

BENCHMARK(GridBenchQuery)->Name("ours/grid_query_r80")->Arg(100)->Arg(1000);
BENCHMARK(GridBenchScan)->Name("base/grid_query_r80")->Arg(100)->Arg(1000);
BENCHMARK(GridBenchRebuild)->Name("ours/grid_rebuild")->Arg(100)->Arg(1000);
