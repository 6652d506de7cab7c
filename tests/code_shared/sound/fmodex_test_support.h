/*
 * Gives the FMOD sound tests a prepared back end, WAV data built in memory and temporary
 * environment variables. A test writes files below "sounds/", creates sounds through m_main and
 * pulls mixed frames with Render, so time moves only as far as the test asks. Setup changes the
 * working folder and the static output type, and teardown puts both back.
 */
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "code_shared/fs/file_system.h"
#include "code_shared/sound/main_fmodex.h"
#include "tools/wav/wav_writer.h"

namespace fmodex_test {

std::vector<uint8_t> FloatWav(uint16_t channels, uint32_t rate, const std::vector<float>& samples) {
  Kit::Wav::Format format;
  format.tag = 3;
  format.channels = channels;
  format.sampleRate = rate;
  format.bitsPerSample = 32;
  std::vector<uint8_t> bytes(samples.size() * 4);
  std::memcpy(bytes.data(), samples.data(), bytes.size());
  return Kit::Wav::MakeWav(format, bytes);
}

std::vector<float> Constant(float value, uint32_t frames) { return std::vector<float>(frames, value); }

// Sets a variable for one scope and puts back what was there.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const char* value) : m_name(name) {
    const char* old = std::getenv(name);
    m_had = old != nullptr;
    // Copied before setenv runs, because the pointer from getenv may not survive a change to the
    // environment.
    if (m_had) m_old = old;
    setenv(name, value, 1);
  }
  ~ScopedEnvironment() {
    if (m_had) {
      setenv(m_name.c_str(), m_old.c_str(), 1);
    } else {
      unsetenv(m_name.c_str());
    }
  }

 private:
  std::string m_name;
  std::string m_old;
  bool m_had = false;
};

// A back end on the null output in a scratch working folder with the sound
// root "sounds\".
class FmodBackEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    m_old = std::filesystem::current_path();
    // The process id keeps test processes running side by side out of each other's folder.
    m_folder = std::filesystem::temp_directory_path() / ("kst_sound_fmodex_" + std::to_string(::getpid()));
    std::filesystem::remove_all(m_folder);
    std::filesystem::create_directories(m_folder / "sounds");
    std::filesystem::current_path(m_folder);
    CSndMainFMODEx::OutputType = FMOD_OUTPUTTYPE_NOSOUND_NRT;
    m_main = new CSndMainFMODEx();
    ASSERT_TRUE(m_main->IsInitialised());
    m_main->AddSearchPath("sounds\\");
  }
  void TearDown() override {
    delete m_main;
    CSndMainFMODEx::OutputType = FMOD_OUTPUTTYPE_AUTODETECT;
    CFsFileSystem::Instance()->DestroyInstance();
    // Leaves the scratch folder before deleting it.
    std::filesystem::current_path(m_old);
    std::filesystem::remove_all(m_folder);
  }
  static void Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::filesystem::create_directories(std::filesystem::path("sounds/" + name).parent_path());
    ASSERT_TRUE(Kit::Wav::WriteFile("sounds/" + name, bytes));
  }
  // Mixes interleaved stereo, so frame i has its left sample at out[2 * i]. The Update afterwards
  // delivers the ends of sounds that ran out during the mix.
  std::vector<float> Render(uint32_t frames) {
    std::vector<float> out(frames * 2);
    m_main->GetSystem()->mixOutput(out.data(), frames);
    m_main->Update();
    return out;
  }

  std::filesystem::path m_old;
  std::filesystem::path m_folder;
  CSndMainFMODEx* m_main = nullptr;
};

}  // namespace fmodex_test
