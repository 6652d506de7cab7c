#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "code_shared/base/random_source.h"
#include "code_shared/fs/file_system.h"
#include "code_shared/math/transform.h"
#include "code_shared/sound/main_fmodex.h"
#include "presentation/audio_manager.h"
#include "tools/wav/wav_writer.h"

namespace audio_test {

constexpr uint32_t kRate = 48000;
// One game frame: 10 ms of output.
constexpr uint32_t kFrame = 480;
constexpr float kFrameSeconds = 0.01f;

// A mono 48 kHz float WAV: the mixer plays it sample for sample, so a
// constant file is heard as that constant times the volumes on its way.
inline std::vector<uint8_t> Wav(const std::vector<float>& samples) {
  Kit::Wav::Format format;
  format.tag = 3;
  format.channels = 1;
  format.sampleRate = kRate;
  format.bitsPerSample = 32;
  std::vector<uint8_t> bytes(samples.size() * 4);
  std::memcpy(bytes.data(), samples.data(), bytes.size());
  return Kit::Wav::MakeWav(format, bytes);
}

inline std::vector<float> Constant(float level, float seconds) {
  return std::vector<float>(static_cast<size_t>(std::lround(seconds * kRate)), level);
}

// Answers the scripted values, then 0.
class ScriptedRandom : public CBaseRandomSource {
 public:
  void Srand(uint32_t) override {}
  int32_t Rand() override {
    if (values.empty()) return 0;
    const int32_t value = values.front();
    values.pop_front();
    return value;
  }
  uint32_t Clock() override { return 0; }
  std::deque<int32_t> values;
};

// The audible back end on the null output, in a scratch working folder: the
// sound root "sounds\", speech below "voices/", music below "music/". Every
// frame mixes 10 ms, delivers the mixer's channel ends and updates the audio
// manager, as the game's loop does.
class AudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_old = std::filesystem::current_path();
    m_folder = std::filesystem::temp_directory_path() / ("kst_audio_" + std::to_string(::getpid()));
    std::filesystem::remove_all(m_folder);
    std::filesystem::create_directories(m_folder);
    std::filesystem::current_path(m_folder);
    CSndMainFMODEx::OutputType = FMOD_OUTPUTTYPE_NOSOUND_NRT;
    CSndMain::Create(CSndMain::kKindFmodEx, nullptr);
    m_main = dynamic_cast<CSndMainFMODEx*>(CSndMain::Instance);
    ASSERT_NE(m_main, nullptr);
    m_main->AddSearchPath("sounds\\");
    m_main->SetListener(kMatIdentityTransform, 0.0f);
    BaseSetRandomSource(&m_random);
  }
  void TearDown() override {
    m_manager.reset();
    BaseSetRandomSource(nullptr);
    CSndMain::Destroy();
    CSndMainFMODEx::OutputType = FMOD_OUTPUTTYPE_AUTODETECT;
    CFsFileSystem::Instance()->DestroyInstance();
    std::filesystem::current_path(m_old);
    std::filesystem::remove_all(m_folder);
  }

  static void Write(const std::string& path, const std::vector<float>& samples) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    ASSERT_TRUE(Kit::Wav::WriteFile(path, Wav(samples)));
  }
  // Speech below "voices/", music below "music/"; the files must be there
  // first, as the players load them when they are made.
  Game::KS::CAudioManager& MakeManager() {
    m_manager = std::make_unique<Game::KS::CAudioManager>("voices/", "music/");
    return *m_manager;
  }

  // Mixes `frames` game frames; the left output channel, sample by sample.
  std::vector<float> Run(int32_t frames, const CMatVector3& listener = CMatVector3()) {
    std::vector<float> left;
    std::vector<float> block(kFrame * 2);
    for (int32_t i = 0; i < frames; ++i) {
      m_main->GetSystem()->mixOutput(block.data(), kFrame);
      m_main->Update();
      if (m_manager != nullptr) m_manager->Update(kFrameSeconds, listener);
      for (uint32_t s = 0; s < kFrame; ++s) left.push_back(block[s * 2]);
    }
    return left;
  }
  // The level heard during the last frame run.
  float Level(int32_t frames = 1) { return Run(frames).back(); }

  std::filesystem::path m_old;
  std::filesystem::path m_folder;
  CSndMainFMODEx* m_main = nullptr;
  ScriptedRandom m_random;
  std::unique_ptr<Game::KS::CAudioManager> m_manager;
};

}  // namespace audio_test
