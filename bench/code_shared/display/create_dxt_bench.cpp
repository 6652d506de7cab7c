// A 512 x 512 light map compressed to DXT5 by the SSE2 variant against the
// plain variant.

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "code_shared/display/create_dxt.h"

namespace {

// Both cases run the same compression loop over one shared pixel buffer and differ only in the
// flag that picks the compressor.
constexpr uint32_t kSize = 512;

const std::vector<uint8_t>& LightMap() {
  static const std::vector<uint8_t> pixels = [] {
    std::vector<uint8_t> px(size_t(kSize) * kSize * 4);
    std::mt19937 rng(5);
    // i / 4 is the pixel index, so the base value climbs along each row from 0 to 511 / 3 = 170.
    // Noise of 0 to 23 is added per channel, giving at most 193, which fits a byte.
    for (size_t i = 0; i < px.size(); ++i) px[i] = uint8_t((i / 4 % kSize) / 3 + rng() % 24);
    return px;
  }();
  return pixels;
}

void CompressWith(benchmark::State& state, bool sse2) {
  std::unique_ptr<CICmCreateDXT> dxt(CICmCreateDXT::Create(sse2, false));
  std::vector<uint8_t> out(CICmCreateDXT::OutputSize(kSize, kSize, true));
  for (auto _ : state) {
    benchmark::DoNotOptimize(dxt->Compress(LightMap().data(), out.data(), kSize, kSize, true));
    benchmark::ClobberMemory();
  }
}

void Sse2Dxt(benchmark::State& state) { CompressWith(state, true); }
void PlainDxt(benchmark::State& state) { CompressWith(state, false); }

}  // namespace

BENCHMARK(Sse2Dxt)->Name("ours/dxt5_512x512");
BENCHMARK(PlainDxt)->Name("base/dxt5_512x512");
