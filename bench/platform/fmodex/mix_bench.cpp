// One second of 32 looping mono channels mixed to stereo at 48 kHz: through
// the mixer (ours: volume, pan, resampling step, group gains) and as a plain
// loop that sums the same sources at fixed gains (base).

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "platform/fmodex/fmod.h"

namespace mix_bench {

// Source makes one sine per channel. Ours hands them to an FMOD system as looping sounds and pulls
// blocks out with mixOutput, while Base adds the same samples up itself. Both reuse a buffer of
// one interleaved stereo block, and playback carries on from one iteration to the next without
// rewinding.
constexpr int kChannels = 32;
constexpr uint32_t kFrames = 48000;
constexpr uint32_t kBlock = 1024;
constexpr uint32_t kSourceFrames = 4800;

std::vector<float> Source(int index) {
  std::vector<float> out(kSourceFrames);
  for (uint32_t i = 0; i < kSourceFrames; ++i) out[i] = std::sin(0.01f * static_cast<float>((index + 1) * i));
  return out;
}

void Ours(benchmark::State& state) {
  FMOD::System* system = nullptr;
  FMOD_System_Create(&system);
  system->setOutput(FMOD_OUTPUTTYPE_NOSOUND_NRT);
  system->init(48, 0, nullptr);
  for (int i = 0; i < kChannels; ++i) {
    // The vector dies at the end of each pass while the sound plays on, so the sound needs its own
    // copy, which FMOD_OPENMEMORY asks for.
    const std::vector<float> samples = Source(i);
    FMOD_CREATESOUNDEXINFO info;
    info.cbsize = sizeof(info);
    info.length = static_cast<uint32_t>(samples.size() * sizeof(float));
    info.numchannels = 1;
    info.defaultfrequency = 48000;
    info.format = FMOD_SOUND_FORMAT_PCMFLOAT;
    FMOD::Sound* sound = nullptr;
    system->createSound(reinterpret_cast<const char*>(samples.data()), FMOD_OPENRAW | FMOD_OPENMEMORY | FMOD_2D, &info,
                        &sound);
    FMOD::Channel* channel = nullptr;
    system->playSound(FMOD_CHANNEL_FREE, sound, false, &channel);
    // A source lasts 4800 / 48000 = 0.1 s, so without looping the channels would run out within
    // the first iteration.
    channel->setMode(FMOD_LOOP_NORMAL);
    channel->setVolume(0.5f);
    channel->setPan(static_cast<float>(i % 3 - 1) * 0.5f);
  }
  std::vector<float> out(kBlock * 2);
  for (auto _ : state) {
    // 48000 is not a multiple of 1024, so 47 blocks, or 48128 frames, are mixed. Base uses the
    // same bounds.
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
      // Moves on only after all channels have read the block. One position serves them all because
      // the sources are equally long: 4096 + 1024 wraps to 320.
      position = (position + kBlock) % kSourceFrames;
      benchmark::DoNotOptimize(out.data());
    }
  }
}

BENCHMARK(Ours)->Name("ours/mix_32_channels_1s")->Unit(benchmark::kMillisecond);
BENCHMARK(Base)->Name("base/mix_32_channels_1s")->Unit(benchmark::kMillisecond);

}  // namespace mix_bench
