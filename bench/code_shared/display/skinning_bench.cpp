// Skinning 50 figures of 2,000 vertices and 60 bones a frame: the SSE routine
// set against the plain one (same results within rounding).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "code_shared/display/pose_stack.h"

namespace skinning_bench {

// Both cases pass a routine set number to one shared loop, which skins every figure with the
// function taken from that set. The figures share one mesh, one set of skin records and one output
// buffer; only their bone matrices differ. The random input is built once, so both routines work
// on identical data.
constexpr uint32_t kFigures = 50;
constexpr uint32_t kVertices = 2000;
constexpr uint32_t kBones = 60;

struct Figures {
  Figures() {
    std::mt19937 random(11);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    // Four rows per bone: 50 * 60 * 4 = 12,000 rows, with each figure's 240 rows stored together.
    matrices.resize(kFigures * kBones * 4);
    for (CDspFloat4& row : matrices) row = {value(random), value(random), value(random), value(random)};
    positions.resize(kVertices);
    for (CDspFloat4& p : positions) p = {value(random), value(random), value(random), 1.0f};
    skin.resize(kVertices);
    for (CDspSkinRecord& record : skin) {
      for (int k = 0; k < 4; ++k) {
        // Four equal weights add up to 1, so the blend needs no rescaling.
        record.weights[k] = 0.25f;
        // The remainder keeps bone numbers within 0 to 59, inside a single figure's rows.
        record.bones[k] = static_cast<uint32_t>(random() % kBones);
      }
    }
    out.resize(kVertices);
  }
  std::vector<CDspFloat4> matrices, positions, out;
  std::vector<CDspSkinRecord> skin;
};

void Skin(benchmark::State& state, int32_t set) {
  static Figures figures;
  const DspSkinPositionsFn skinPositions = GetPoseRoutineSet(set).skinPositions;
  for (auto _ : state) {
    // Figure f starts at row f * 240, so the last one starts at 11,760. Each pass overwrites the
    // previous figure's output.
    for (uint32_t f = 0; f < kFigures; ++f)
      skinPositions(figures.out.data(), figures.positions.data(), figures.skin.data(),
                    figures.matrices.data() + f * kBones * 4, kVertices);
    benchmark::DoNotOptimize(figures.out.data());
    benchmark::ClobberMemory();
  }
}

}  // namespace skinning_bench

static void SseSkinning(benchmark::State& state) { skinning_bench::Skin(state, 1); }
static void PlainSkinning(benchmark::State& state) { skinning_bench::Skin(state, 0); }
BENCHMARK(SseSkinning)->Name("ours/skin_50_figures");
BENCHMARK(PlainSkinning)->Name("base/skin_50_figures");
