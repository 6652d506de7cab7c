// CRC-32 throughput against zlib over 1 MiB. zlib inverts the register before
// and after; that costs nothing measurable and does not change the ratio.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <vector>

#include "code_shared/base/checksum32.h"

namespace crc_bench {

const std::vector<uint8_t>& Data() {
  static const std::vector<uint8_t> data = [] {
    std::vector<uint8_t> d(1u << 20);
    uint32_t x = 12345;
    for (auto& b : d) {
      x = x * 1664525u + 1013904223u;
      b = static_cast<uint8_t>(x >> 24);
    }
    return d;
  }();
  return data;
}

void OursCrc32(benchmark::State& state) {
  const auto& data = Data();
  for (auto _ : state) {
    CBaseChecksum32 crc;
    crc.Write(data.data(), static_cast<uint32_t>(data.size()));
    benchmark::DoNotOptimize(crc.GetValue());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
}

void BaseCrc32(benchmark::State& state) {
  const auto& data = Data();
  for (auto _ : state) {
    uLong value = crc32(0L, data.data(), static_cast<uInt>(data.size()));
    benchmark::DoNotOptimize(value);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
}

BENCHMARK(OursCrc32)->Name("ours/crc32/1MiB");
BENCHMARK(BaseCrc32)->Name("base/crc32/1MiB");

}  // namespace crc_bench
