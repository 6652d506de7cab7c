// Opening a 1 MiB WAV image held in memory and reading its samples in 4 KiB
// pieces, against copying the same bytes the same way without any parsing.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "code_shared/sound/wave_file.h"
#include "tools/wav/wav_writer.h"

namespace {

// Keeps one WAV image, built on the first call, that both benchmarks fetch before their timed
// loops, so building it is not measured. One side parses the image anew in each iteration; the
// other copies it whole, then piece by piece. Both report the full image size as bytes processed.
const std::vector<uint8_t>& BenchWave() {
  static const std::vector<uint8_t> bytes = [] {
    Kit::Wav::Format format;
    format.channels = 2;
    format.sampleRate = 44100;
    Kit::Wav::CWavWriter writer;
    // RIFF pads chunks to an even length, so an odd-sized chunk ahead of the format makes the
    // reader skip 301 bytes and a pad byte.
    writer.AddChunk("LIST", std::vector<uint8_t>(301, 7));
    writer.AddFormat(format);
    // The tone's length is bytes over bytes per second: 1048576 / (44100 * 4) is about 5.94
    // seconds.
    writer.AddData(Kit::Wav::MakeTone(format, 440.0f, 1024.0f * 1024.0f / (44100.0f * 4.0f), 0.5f));
    return writer.Build();
  }();
  return bytes;
}

void OursWaveRead(benchmark::State& state) {
  const auto& bytes = BenchWave();
  std::vector<uint8_t> buffer(4096);
  for (auto _ : state) {
    CSndWaveFile wave;
    wave.OpenMemory(bytes.data(), static_cast<uint32_t>(bytes.size()));
    uint32_t count = 0;
    while (wave.Read(buffer.data(), 4096, count) && count != 0) benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}

void BaseWaveRead(benchmark::State& state) {
  const auto& bytes = BenchWave();
  std::vector<uint8_t> buffer(4096);
  for (auto _ : state) {
    std::vector<uint8_t> held(bytes.begin(), bytes.end());
    for (size_t at = 0; at < held.size(); at += 4096) {
      // The last piece is cut to what is left, so the copy stays inside held.
      const size_t n = held.size() - at < 4096 ? held.size() - at : 4096;
      std::memcpy(buffer.data(), held.data() + at, n);
      benchmark::DoNotOptimize(buffer.data());
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}

BENCHMARK(OursWaveRead)->Name("ours/wave_open_read_1mib");
BENCHMARK(BaseWaveRead)->Name("base/wave_open_read_1mib");

}  // namespace
