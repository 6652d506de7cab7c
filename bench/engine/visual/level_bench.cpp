// Loading the demo fight level's visual part (built by the kit from its text
// source) through the visual level, its terrain section through the terrain
// as the game reads it, against reading the same bytes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/base/progress.h"
#include "engine/terrain/main.h"
#include "engine/visual/level.h"
#include "engine/visual/terrain_section_reader.h"
#include "engine/visual/volume_fx_material.h"
#include "tools/visual_level/visual_level_source.h"

namespace level_bench {

const std::vector<uint8_t>& DemoVisualPart() {
  static const std::vector<uint8_t> bytes = [] {
    std::ifstream in(std::string(KST_DEMO_DIR) + "/world/fight_visual.txt", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    Kit::VisualLevel::Source source;
    std::string error;
    if (!Kit::VisualLevel::ParseSource(text.str(), source, error)) return std::vector<uint8_t>();
    // Water surfaces need the display's mesh grids, which a level without a
    // visual system has not: the bench loads the rest.
    source.part.water.records.clear();
    return Kit::VisualLevel::WriteVisualPart(source);
  }();
  return bytes;
}

void OursLoadVisualPart(benchmark::State& state) {
  const std::vector<uint8_t>& bytes = DemoVisualPart();
  PatchGround::CMain terrain(nullptr, "c", "n", "m", 1, 5.0f, 819.175f, PatchGround::CCacheBudget(0, 25));
  Visual::CTerrainSectionReader reader(terrain);
  // The demo level holds volume effects, which need the material factory.
  Visual::VolumeFX::CDefaultMaterialFactory factory;
  reader.SetVolumeFX(&factory);
  bool loaded = false;
  for (auto _ : state) {
    CBaseMemoryStreamIn stream(bytes.data(), static_cast<uint32_t>(bytes.size()), false, false);
    CBaseProgress progress;
    Visual::CLevel level(&reader);
    loaded = level.Load(stream, CMatVector3(0, 0, 0), 100000.0f, 0, progress);
    benchmark::DoNotOptimize(loaded);
  }
  if (bytes.empty() || !loaded) state.SkipWithError("the demo level did not load");
}

void BaseReadVisualPart(benchmark::State& state) {
  const std::vector<uint8_t>& bytes = DemoVisualPart();
  std::vector<uint8_t> copy(bytes.size());
  for (auto _ : state) {
    CBaseMemoryStreamIn stream(bytes.data(), static_cast<uint32_t>(bytes.size()), false, false);
    const bool read = stream.Read(copy.data(), static_cast<uint32_t>(copy.size()));
    benchmark::DoNotOptimize(read);
    benchmark::DoNotOptimize(copy.data());
  }
}

BENCHMARK(OursLoadVisualPart)->Name("ours/demo_visual_part_load");
BENCHMARK(BaseReadVisualPart)->Name("base/demo_visual_part_load");

}  // namespace level_bench
