// One second of 32 looping mono channels mixed to stereo at 48 kHz: through
// the mixer (ours: volume, pan, resampling step, group gains) and as a plain
// loop that sums the same sources at fixed gains (base).

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/fmodex/fmod.h"

namespace mix_bench {

constexpr int kChannels = 32;
constexpr uint32_t kFrames = 48000;
constexpr uint32_t kBlock = 1024;
constexpr uint32_t kSourceFrames = 4800;

std::vector<float> Source(int index) {
  std::vector<float> out(kSourceFrames);
  for (uint32_t i = 0; i < kSourceFrames; ++i) out[i] = std::sin(0.01f * static_cast<float>((index + 1) * i));
  return out;
}

std::vector<uint8_t> FloatWav(const std::vector<float>& samples) {
  const uint32_t data = static_cast<uint32_t>(samples.size() * 4);
  std::vector<uint8_t> out(44 + data);
  auto put32 = [&out](size_t at, uint32_t v) { std::memcpy(out.data() + at, &v, 4); };
  auto put16 = [&out](size_t at, uint16_t v) { std::memcpy(out.data() + at, &v, 2); };
  std::memcpy(out.data(), "RIFF", 4);
  put32(4, 36 + data);
  std::memcpy(out.data() + 8, "WAVEfmt ", 8);
  put32(16, 16);
  put16(20, 3);
  put16(22, 1);
  put32(24, 48000);
  put32(28, 48000 * 4);
  put16(32, 4);
  put16(34, 32);
  std::memcpy(out.data() + 36, "data", 4);
  put32(40, data);
  std::memcpy(out.data() + 44, samples.data(), data);
  return out;
}

void Ours(benchmark::State& state) {
  FMOD::System* system = nullptr;
  FMOD_System_Create(&system);
  system->setOutput(FMOD_OUTPUTTYPE_NOSOUND_NRT);
  system->init(48, 0, nullptr);
  std::vector<std::vector<uint8_t>> files;
  for (int i = 0; i < kChannels; ++i) {
    files.push_back(FloatWav(Source(i)));
    FMOD_CREATESOUNDEXINFO info;
    info.cbsize = sizeof(info);
    info.length = static_cast<uint32_t>(files.back().size());
    FMOD::Sound* sound = nullptr;
    system->createSound(reinterpret_cast<const char*>(files.back().data()), FMOD_OPENMEMORY | FMOD_2D, &info, &sound);
    FMOD::Channel* channel = nullptr;
    system->playSound(FMOD_CHANNEL_FREE, sound, false, &channel);
    channel->setMode(FMOD_LOOP_NORMAL);
    channel->setVolume(0.5f);
    channel->setPan(static_cast<float>(i % 3 - 1) * 0.5f);
  }
  std::vector<float> out(kBlock * 2);
  for (auto _ : state) {
    for (uint32_t done = 0; done < kFrames; done += kBlock) system->mixOutput(out.data(), kBlock);
    benchmark::DoNotOptimize(out.data());
  }
  system->release();
}

void Base(benchmark::State& state) {
  std::vector<std::vector<float>> sources;
  for (int i = 0; i < kChannels; ++i) sources.push_back(Source(i));
  std::vector<float> out(kBlock * 2);
  uint32_t position = 0;
  for (auto _ : state) {
    for (uint32_t done = 0; done < kFrames; done += kBlock) {
      std::fill(out.begin(), out.end(), 0.0f);
      for (int c = 0; c < kChannels; ++c) {
        const float* source = sources[c].data();
        const float left = 0.5f, right = 0.25f;
        uint32_t p = position;
        for (uint32_t i = 0; i < kBlock; ++i) {
          const float v = source[p];
          out[2 * i] += v * left;
          out[2 * i + 1] += v * right;
          if (++p == kSourceFrames) p = 0;
        }
      }
      position = (position + kBlock) % kSourceFrames;
      benchmark::DoNotOptimize(out.data());
    }
  }
}

BENCHMARK(Ours)->Name("ours/mix_32_channels_1s")->Unit(benchmark::kMillisecond);
BENCHMARK(Base)->Name("base/mix_32_channels_1s")->Unit(benchmark::kMillisecond);

}  // namespace mix_bench
