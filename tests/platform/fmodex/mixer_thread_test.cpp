// The mixer under its own audio thread (SDL's dummy driver pulls the mix as a
// sound card would) while two game threads start, change, stop and release
// sounds. Meant for the ThreadSanitizer run (scripts/test --tsan), where any
// unguarded access between the threads is reported; elsewhere it checks that
// the system ends clean.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <thread>
#include <vector>

#include "platform/fmodex/fmod.h"

namespace mixer_thread_test {

// A 440 Hz tone as raw float samples: the platform mixer takes PCM; WAV files
// reach it through the sound system's own reader.
std::vector<uint8_t> Tone(uint32_t frames) {
  std::vector<float> samples(frames);
  for (uint32_t i = 0; i < frames; ++i)
    samples[i] = 0.5f * std::sin(6.2831853f * 440.0f * static_cast<float>(i) / 48000.0f);
  std::vector<uint8_t> bytes(samples.size() * sizeof(float));
  std::memcpy(bytes.data(), samples.data(), bytes.size());
  return bytes;
}

FMOD::Sound* Make(FMOD::System* system, const std::vector<uint8_t>& bytes, FMOD_MODE mode) {
  FMOD_CREATESOUNDEXINFO info;
  info.cbsize = sizeof(info);
  info.length = static_cast<uint32_t>(bytes.size());
  info.numchannels = 1;
  info.defaultfrequency = 48000;
  info.format = FMOD_SOUND_FORMAT_PCMFLOAT;
  FMOD::Sound* sound = nullptr;
  system->createSound(reinterpret_cast<const char*>(bytes.data()), mode | FMOD_OPENRAW | FMOD_OPENMEMORY, &info,
                      &sound);
  return sound;
}

FMOD_RESULT IgnoreEnd(FMOD::Channel*, int32_t, void*, void*) { return FMOD_OK; }

// One game thread's work: sounds made, played over each other, changed while
// they sound, some stopped, and all released while channels still play.
void Churn(FMOD::System* system, FMOD::ChannelGroup* group, const std::vector<uint8_t>& bytes, bool threeD) {
  for (int round = 0; round < 60; ++round) {
    FMOD::Sound* sound = Make(system, bytes, threeD ? FMOD_3D : FMOD_2D);
    ASSERT_NE(sound, nullptr);
    std::vector<FMOD::Channel*> channels;
    for (int i = 0; i < 3; ++i) {
      FMOD::Channel* channel = nullptr;
      if (system->playSound(FMOD_CHANNEL_FREE, sound, false, &channel) != FMOD_OK) continue;
      channel->setCallback(&IgnoreEnd);
      channel->setChannelGroup(group);
      channel->setVolume(0.1f * static_cast<float>(i + 1));
      if (threeD) {
        const FMOD_VECTOR at{static_cast<float>(i), 0.0f, 2.0f};
        channel->set3DAttributes(&at, nullptr);
      } else {
        channel->setPan(-0.5f + 0.5f * static_cast<float>(i));
      }
      channels.push_back(channel);
    }
    if (!channels.empty()) channels.front()->stop();
    system->update();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    sound->release();
  }
}

TEST(MixerThreads, SoundsStartStopAndAreReleasedWhileTheAudioThreadMixes) {
  // ctest picks the dummy driver; by hand, any working driver will do.
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  FMOD::System* system = nullptr;
  ASSERT_EQ(FMOD_System_Create(&system), FMOD_OK);
  ASSERT_EQ(system->init(16, 0, nullptr), FMOD_OK);
  FMOD::ChannelGroup* effects = nullptr;
  ASSERT_EQ(system->createChannelGroup("effects", &effects), FMOD_OK);

  const std::vector<uint8_t> shortTone = Tone(480);
  const std::vector<uint8_t> longTone = Tone(9600);
  std::thread other([&] { Churn(system, effects, shortTone, false); });
  for (int round = 0; round < 3; ++round) {
    const FMOD_VECTOR listener{0.1f * static_cast<float>(round), 0.0f, 0.0f};
    system->set3DListenerAttributes(0, &listener, nullptr, nullptr, nullptr);
    effects->setVolume(round % 2 == 0 ? 0.5f : 1.0f);
    Churn(system, nullptr, longTone, true);
  }
  other.join();

  // The audio thread mixes (waited for, however slow the machine), and
  // nothing is left playing.
  uint32_t high = 0;
  uint32_t low = 0;
  for (int wait = 0; wait < 2000 && high == 0 && low == 0; ++wait) {
    system->getDSPClock(&high, &low);
    if (high == 0 && low == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(high != 0 || low != 0);
  int32_t playing = -1;
  system->update();
  system->getChannelsPlaying(&playing);
  EXPECT_EQ(playing, 0);
  EXPECT_EQ(system->release(), FMOD_OK);
}

}  // namespace mixer_thread_test
