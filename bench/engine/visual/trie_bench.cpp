// The spatial trie against a linear scan of the same 10,000 boxes: 1,000
// box queries of a few metres each over a 2 km square of scattered objects.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "code_shared/math/bounding_box.h"
#include "engine/visual/scn_trie.h"

namespace trie_bench {

// Scatters boxes over a square and counts how many overlap each query box, once through the trie
// and once by testing every box. The scene is built on first use and shared unchanged by both
// benchmarks. Both apply the same overlap test, so their hit counts are comparable.
struct Thing {
  CMatBoundingBox box;
  CMatBoundingBox GetWorldBoundingBox() const { return box; }
};

constexpr int kThings = 10000;
constexpr int kQueries = 1000;

// A fixed linear congruential sequence: the same scene every run.
float Next(uint32_t& state, float range) {
  // The state wraps modulo 2^32 and carries over to the next call; its top 24 bits, scaled, give a
  // value from 0 up to but not including range.
  state = state * 1664525u + 1013904223u;
  return static_cast<float>(state >> 8) / static_cast<float>(1u << 24) * range;
}

struct Scene {
  std::vector<Thing> things;
  std::vector<CMatBoundingBox> queries;
  Scene() {
    uint32_t state = 12345u;
    things.reserve(kThings);
    for (int i = 0; i < kThings; ++i) {
      const CMatVector3 at(Next(state, 2000.0f), Next(state, 20.0f), Next(state, 2000.0f));
      const CMatVector3 size(1.0f + Next(state, 4.0f), 1.0f + Next(state, 8.0f), 1.0f + Next(state, 4.0f));
      things.push_back(Thing{CMatBoundingBox(at, at + size)});
    }
    for (int i = 0; i < kQueries; ++i) {
      const CMatVector3 at(Next(state, 2000.0f), 0.0f, Next(state, 2000.0f));
      // Things start below height 20 and are under 9 tall, so a query from 0 to 30 spans them all
      // and only the ground position decides a hit.
      queries.emplace_back(at, at + CMatVector3(10.0f, 30.0f, 10.0f));
    }
  }
};

const Scene& GetScene() {
  static const Scene scene;
  return scene;
}

void OursTrieBoxQueries(benchmark::State& state) {
  const Scene& scene = GetScene();
  std::vector<Thing*> objects;
  for (const Thing& thing : scene.things) objects.push_back(const_cast<Thing*>(&thing));
  // Built ahead of the timed loop, so only the queries are measured. It works on pointers into
  // scene.things, which no longer changes once the scene is made.
  CScnTrie<Thing> trie(objects, 2, 1, CMatVector3(30.0f, 50.0f, 30.0f));
  std::vector<Thing*> found;
  for (auto _ : state) {
    size_t hits = 0;
    for (const CMatBoundingBox& query : scene.queries) {
      // Emptied for each query so that earlier finds are not counted again, while the vector keeps
      // its capacity.
      found.clear();
      trie.CollectInBox(query, found);
      // Callers test the returned objects themselves.
      for (const Thing* thing : found) hits += BoundingBoxesOverlap(thing->box, query) ? 1 : 0;
    }
    benchmark::DoNotOptimize(hits);
  }
}

void BaseLinearBoxQueries(benchmark::State& state) {
  const Scene& scene = GetScene();
  for (auto _ : state) {
    size_t hits = 0;
    for (const CMatBoundingBox& query : scene.queries) {
      // Each iteration makes 1000 * 10000 = 10 million overlap tests.
      for (const Thing& thing : scene.things) hits += BoundingBoxesOverlap(thing.box, query) ? 1 : 0;
    }
    benchmark::DoNotOptimize(hits);
  }
}

BENCHMARK(OursTrieBoxQueries)->Name("ours/trie_box_queries_10000")->Unit(benchmark::kMillisecond);
BENCHMARK(BaseLinearBoxQueries)->Name("base/trie_box_queries_10000")->Unit(benchmark::kMillisecond);

}  // namespace trie_bench
