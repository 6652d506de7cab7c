// Decoding the demo fight level's light maps (PGF to DXT5 blocks) on one
// worker per processor, each job going to the least loaded one as the light
// maps hand them out, against the same jobs on a single worker.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "code_shared/base/thread.h"
#include "engine/visual/light_map_worker.h"
#include "engine/visual/light_maps.h"
#include "tools/visual_level/visual_level_source.h"

namespace light_maps_bench {

const std::vector<std::vector<uint8_t>>& DemoLightMapImages() {
  static const std::vector<std::vector<uint8_t>> images = [] {
    std::ifstream in(std::string(KST_DEMO_DIR) + "/world/fight_visual.txt", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    Kit::VisualLevel::Source source;
    std::string error;
    std::vector<std::vector<uint8_t>> out;
    if (!Kit::VisualLevel::ParseSource(text.str(), source, error)) return out;
    for (const auto& block : source.lightMaps) {
      for (const auto& map : block.maps) out.push_back(map.image);
    }
    return out;
  }();
  return images;
}

void DecodeOn(benchmark::State& state, uint32_t workerCount) {
  const auto& images = DemoLightMapImages();
  if (images.empty()) {
    state.SkipWithError("the demo source has no light maps");
    return;
  }
  std::vector<std::unique_ptr<Visual::CLightMapWorker>> workers;
  for (uint32_t i = 0; i < workerCount; ++i) {
    workers.push_back(std::make_unique<Visual::CLightMapWorker>());
    workers.back()->Start(3, static_cast<int32_t>(i), "CustomThread");  // as the light maps start them
  }
  std::vector<Visual::CLightMapResult> results;
  std::vector<uint32_t> pending(workers.size());
  for (auto _ : state) {
    for (size_t i = 0; i < images.size(); ++i) {
      for (size_t w = 0; w < workers.size(); ++w) pending[w] = workers[w]->GetPendingCount();
      workers[Visual::CLightMaps::ChooseWorker(pending)]->AddJob(static_cast<int32_t>(i), images[i].data(),
                                                                 static_cast<uint32_t>(images[i].size()));
    }
    results.clear();
    // Collected as the game collects them, now and then: a caller spinning
    // on the workers' locks would hold back the workers it waits for.
    while (results.size() < images.size()) {
      for (auto& worker : workers) worker->TakeResults(results);
      if (results.size() < images.size()) std::this_thread::sleep_for(std::chrono::microseconds(20));
    }
    benchmark::DoNotOptimize(results.data());
  }
  state.counters["workers"] = static_cast<double>(workerCount);
  state.counters["images"] = static_cast<double>(images.size());
}

void OursAllWorkers(benchmark::State& state) { DecodeOn(state, std::max<uint32_t>(GetProcessorCount(), 1)); }
void BaseOneWorker(benchmark::State& state) { DecodeOn(state, 1); }

BENCHMARK(OursAllWorkers)->Name("ours/demo_light_maps_decode")->UseRealTime();
BENCHMARK(BaseOneWorker)->Name("base/demo_light_maps_decode")->UseRealTime();

}  // namespace light_maps_bench
