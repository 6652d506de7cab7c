/*
 * Checks the DirectSound-style back end against a null device, from the factory down to the
 * samples it mixes. Each fixture test writes small WAV files, creates sounds through m_main and
 * advances playback by rendering frames from the device. A sound holds a handle to a voice of its
 * shared template, so several tests go through that handle to read the buffer's own volume,
 * frequency or position. The output choice is a global that must be set before the back end is
 * created.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "code_shared/fs/file_system.h"
#include "code_shared/sound/main_dx8.h"
#include "code_shared/sound/main_null.h"
#include "tests/code_shared/sound/fmodex_test_support.h"
#include "tools/wav/wav_writer.h"

namespace main_dx8_test {

using fmodex_test::ScopedEnvironment;
using Kit::Wav::MakeFormat;

// A back end on the null device (output at the primary format's 22050 Hz) in
// a scratch working folder with the sound root "sounds\".
class Dx8BackEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    m_old = std::filesystem::current_path();
    m_folder = std::filesystem::temp_directory_path() / ("kst_sound_dx8_" + std::to_string(::getpid()));
    std::filesystem::remove_all(m_folder);
    std::filesystem::create_directories(m_folder / "sounds");
    std::filesystem::current_path(m_folder);
    g_dsoundOutput = DSoundOutput::kNull;
    m_main = new CSndMainDX8(nullptr);
    ASSERT_TRUE(m_main->IsInitialised());
    m_main->AddSearchPath("sounds\\");
  }
  void TearDown() override {
    // The back end goes first, then the file system singleton, so the next test starts with
    // neither. The working folder is restored before the scratch folder is removed.
    delete m_main;
    g_dsoundOutput = DSoundOutput::kAudio;
    CFsFileSystem::Instance()->DestroyInstance();
    std::filesystem::current_path(m_old);
    std::filesystem::remove_all(m_folder);
  }
  static void Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    ASSERT_TRUE(Kit::Wav::WriteFile("sounds/" + name, bytes));
  }
  // A 16-bit mono file of one value.
  static std::vector<uint8_t> Level(int16_t value, uint32_t frames, uint32_t rate = 22050) {
    std::vector<uint8_t> samples;
    for (uint32_t i = 0; i < frames; ++i) {
      // WAV samples are stored low byte first: 8192 is 0x2000 and becomes 00 20.
      samples.push_back(static_cast<uint8_t>(value & 0xFF));
      samples.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
    }
    return Kit::Wav::MakeWav(MakeFormat(1, 1, rate, 16), samples);
  }
  // Pulls interleaved stereo straight from the device, left sample first, without any update of
  // the back end.
  std::vector<float> Render(uint32_t frames) {
    std::vector<float> out(2 * frames);
    m_main->GetDevice()->Render(out.data(), frames);
    return out;
  }
  static int32_t VolumeOf(CSndSound* sound) {
    auto* dx8 = static_cast<CSndSoundDX8*>(sound);
    // DirectSound volumes are zero or negative, so a leftover 1 cannot pass for a real reading.
    int32_t volume = 1;
    static_cast<CSndSoundTemplateDX8*>(sound->GetTemplate())->GetBuffer(dx8->GetHandle())->GetVolume(&volume);
    return volume;
  }

  std::filesystem::path m_old;
  std::filesystem::path m_folder;
  CSndMainDX8* m_main = nullptr;
};

TEST(Dx8Factory, KindZeroPicksTheBufferBackEndAndFallsBackWithOurLineWhenItCannotStart) {
  g_dsoundOutput = DSoundOutput::kNull;
  CSndMain::Create(CSndMain::kKindDirectSound, nullptr);
  EXPECT_NE(dynamic_cast<CSndMainDX8*>(CSndMain::Instance), nullptr);
  CSndMain::Destroy();

  // Real output with a driver name that does not exist makes the start fail. Create must then
  // still leave a usable instance, the null back end.
  g_dsoundOutput = DSoundOutput::kAudio;
  ScopedEnvironment driver("SDL_AUDIODRIVER", "no-such-driver");
  testing::internal::CaptureStderr();
  CSndMain::Create(CSndMain::kKindDirectSound, nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Sound is off: no audio output device was found.\n");
  EXPECT_NE(dynamic_cast<CSndMainNull*>(CSndMain::Instance), nullptr);
  CSndMain::Destroy();
}

TEST_F(Dx8BackEnd, TemplatesAreTwoDimensionalAndSharedAndCreateSoundMakesThreeVoices) {
  Write("Bell.wav", Level(8192, 2205));
  CSndSoundTemplate* taken = m_main->GetSoundTemplate("Bell.wav", true, 0, 2);
  ASSERT_NE(taken, nullptr);
  EXPECT_FALSE(taken->Is3D());
  EXPECT_EQ(taken->GetSampleRate(), 22050);
  EXPECT_FLOAT_EQ(taken->GetLength(), 0.1f);
  EXPECT_EQ(static_cast<CSndSoundTemplateDX8*>(taken)->GetVoiceCount(), 2u);
  // The different case finds the same template, and asking for one voice gives back the one
  // already made with two.
  CSndSoundTemplate* again = m_main->GetSoundTemplate("BELL.WAV", false, 0, 1);
  EXPECT_EQ(again, taken);
  // Two takers and the back end's own reference make three.
  EXPECT_EQ(taken->GetReferenceCount(), 3);
  again->Release();

  Write("step.wav", Level(8192, 100));
  // Both the 3D request and the limit of 8 are overridden: the template comes out two-dimensional
  // with three voices.
  CSndSound* sound = m_main->CreateSound("step.wav", true, 0, 8);
  ASSERT_NE(sound, nullptr);
  auto* stepTemplate = static_cast<CSndSoundTemplateDX8*>(sound->GetTemplate());
  EXPECT_FALSE(stepTemplate->Is3D());
  EXPECT_EQ(stepTemplate->GetVoiceCount(), 3u);
  // A released user reference leaves the template to the others.
  taken->Release();
  EXPECT_EQ(m_main->GetTemplateCount(), 2u);
  sound->ReleaseReference();
}

// Three voices: a fourth sound waits; a voice that ended goes to the next
// sound, and its earlier owner can no longer stop it.
TEST_F(Dx8BackEnd, VoicesAreLimitedReusedAndHandlesGoStale) {
  Write("shot.wav", Level(4096, 220));
  std::vector<CSndSound*> sounds;
  for (int i = 0; i < 4; ++i) sounds.push_back(m_main->CreateSound("shot.wav", false, 0, 3));
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(sounds[i]->Play(false, false, 0)) << i;
  EXPECT_FALSE(sounds[3]->Play(false, false, 0));
  // Each voice adds 4096 / 32768 = 0.125, so three give 0.375. A fourth would show as 0.5.
  EXPECT_FLOAT_EQ(Render(1)[0], 3.0f * 4096.0f / 32768.0f);

  // The file has 220 frames and one is already rendered, so 300 more run past the end of all three
  // voices.
  Render(300);
  EXPECT_FALSE(sounds[0]->IsPlaying());
  ASSERT_TRUE(sounds[3]->Play(true, false, 0));
  // The first voice that ended is the first to be reused, so the fourth sound gets slot 0, which
  // sounds[0] had before.
  EXPECT_EQ(static_cast<CSndSoundDX8*>(sounds[3])->GetHandle().slot, 0u);
  // sounds[0] still holds its old handle to slot 0. Stop has to notice that the voice has a new
  // owner, or it would cut off sounds[3].
  sounds[0]->Stop(0);
  EXPECT_TRUE(sounds[3]->IsPlaying());
  EXPECT_FLOAT_EQ(Render(1)[0], 4096.0f / 32768.0f);
  for (CSndSound* sound : sounds) sound->ReleaseReference();
}

// One volume scale before and during play, in hundredths of a decibel.
TEST_F(Dx8BackEnd, VolumeIsTheSameBeforeAndWhilePlayingAndPitchScalesTheRate) {
  Write("hum.wav", Level(16384, 22050));
  CSndSound* sound = m_main->CreateSound("hum.wav", false, 0, 1);
  sound->SetVolume(0.5f);
  ASSERT_TRUE(sound->Play(true, false, 0));
  // 0.5 reads as -2000 and 0.25 as -3000, which fits (volume - 1) * 4000. The scale is linear in
  // decibels, so halving the volume does not take off a fixed amount.
  EXPECT_EQ(VolumeOf(sound), -2000);
  sound->SetVolume(0.25f);
  EXPECT_EQ(VolumeOf(sound), -3000);
  // Going back to 0.5 must give the first reading again, which shows that changes during play
  // replace the level and do not add up.
  sound->SetVolume(0.5f);
  EXPECT_EQ(VolumeOf(sound), -2000);
  // −20 dB is a tenth of the amplitude.
  EXPECT_NEAR(Render(1)[0], 0.05f, 1e-4f);

  // The pitch multiplies the file's own rate: 2 * 22050 = 44100. It is applied to the voice that
  // is already playing.
  sound->SetPitch(2.0f);
  DWORD frequency = 0;
  static_cast<CSndSoundTemplateDX8*>(sound->GetTemplate())
      ->GetBuffer(static_cast<CSndSoundDX8*>(sound)->GetHandle())
      ->GetFrequency(&frequency);
  EXPECT_EQ(frequency, 44100u);
  sound->ReleaseReference();
}

TEST_F(Dx8BackEnd, MutingStopsAndRewindsEveryVoiceAndRefusesPlay) {
  Write("drone.wav", Level(8192, 22050));
  CSndSound* sound = m_main->CreateSound("drone.wav", false, 0, 1);
  ASSERT_TRUE(sound->Play(true, false, 0));
  // Moves the play position away from 0, so that the rewind below can be seen.
  Render(1000);
  m_main->SetMuted(true);
  EXPECT_FALSE(sound->IsPlaying());
  // Starts at 1 so that the 0 expected below must come from the buffer.
  DWORD play = 1;
  static_cast<CSndSoundTemplateDX8*>(sound->GetTemplate())
      ->GetBuffer(static_cast<CSndSoundDX8*>(sound)->GetHandle())
      ->GetCurrentPosition(&play, nullptr);
  EXPECT_EQ(play, 0u);
  EXPECT_FALSE(sound->Play(false, false, 0));
  m_main->SetMuted(false);
  // Unmuting does not resume what was stopped, not even a looping sound. It has to be played
  // again.
  EXPECT_FALSE(sound->IsPlaying());
  EXPECT_TRUE(sound->Play(false, false, 0));
  sound->ReleaseReference();
}

// Another program took the device: the voice comes back and is filled again
// before it plays.
TEST_F(Dx8BackEnd, ALostVoiceIsRestoredAndRefilledWhenItIsTakenAgain) {
  Write("bell.wav", Level(12288, 441));
  CSndSound* sound = m_main->CreateSound("bell.wav", false, 0, 1);
  ASSERT_TRUE(sound->Play(false, false, 0));
  m_main->GetDevice()->LoseBuffers();
  EXPECT_FALSE(sound->IsPlaying());
  ASSERT_TRUE(sound->Play(false, false, 0));
  // 12288 / 32768 = 0.375 is the file's level. A voice restored but not refilled would not give
  // it.
  EXPECT_FLOAT_EQ(Render(1)[0], 12288.0f / 32768.0f);
  sound->ReleaseReference();
}

// The device follows the listener's position: a sound to its right at twice
// the minimum distance is heard at half level on the right only.
TEST_F(Dx8BackEnd, ThreeDimensionalVoicesFollowTheListenerPosition) {
  Write("engine.wav", Level(16384, 22050));
  // The template is loaded explicitly as 3D because CreateSound makes two-dimensional ones in this
  // back end.
  ASSERT_TRUE(m_main->LoadSoundTemplate("engine.wav", 1, 1, true, 0));
  CSndSoundTemplateDX8* engineTemplate = m_main->FindTemplate("engine.wav");
  ASSERT_TRUE(engineTemplate->Is3D());
  CSndSound* sound = engineTemplate->CreateSound();
  sound->SetMinMaxDistance(1.0f, 10.0f);
  // The sound is at x = 12 and the listener at x = 10, so the distance is 2. With a minimum
  // distance of 1 the gain is 1 / 2, and 16384 / 32768 * 0.5 = 0.25. Measured from the origin, the
  // distance would be 12 and the level much lower.
  sound->SetPosition(CMatVector3(12.0f, 0.0f, 0.0f));
  CMatTransform listener;
  listener.SetIdentity();
  listener.position = CMatVector3(10.0f, 0.0f, 0.0f);
  m_main->SetListener(listener, 0.0f);
  ASSERT_TRUE(sound->Play(true, false, 0));
  const std::vector<float> out = Render(1);
  EXPECT_NEAR(out[0], 0.0f, 1e-6f);
  EXPECT_NEAR(out[1], 0.25f, 1e-4f);
  // The maximum distance must reach the voice's parameters even though it does not affect the
  // level heard here.
  EXPECT_FLOAT_EQ(static_cast<CSndSoundDX8*>(sound)->GetParameters().flMaxDistance, 10.0f);
  sound->ReleaseReference();
}

TEST_F(Dx8BackEnd, FilesTheDeviceCannotPlayMakeSilentTemplatesWithAReport) {
  // A well-formed file of 32-bit float samples, which the device refuses. The next one is not a
  // WAV file at all, so the two fail at different stages and give different reports.
  Write("float.wav", Kit::Wav::MakeWav(MakeFormat(3, 1, 22050, 32), std::vector<uint8_t>(400)));
  Write("broken.wav", std::vector<uint8_t>(40, 0x55));
  testing::internal::CaptureStderr();
  CSndSound* floats = m_main->CreateSound("float.wav", false, 0, 1);
  CSndSound* broken = m_main->CreateSound("broken.wav", false, 0, 1);
  EXPECT_EQ(
      testing::internal::GetCapturedStderr(),
      "Sound \"sounds\\float.wav\" cannot be played: the sound device refuses its format (8 or 16-bit PCM, 1 or 2 "
      "channels).\nSound \"sounds\\broken.wav\" cannot be played: not a RIFF file.\n");
  // Callers get a sound object even for a file that cannot be played, so they need no special
  // case. Play then returns false.
  ASSERT_NE(floats, nullptr);
  ASSERT_NE(broken, nullptr);
  EXPECT_FALSE(floats->Play(false, false, 0));
  EXPECT_FALSE(broken->Play(false, false, 0));
  // With no sample data to measure, the template reports a length of one second.
  EXPECT_FLOAT_EQ(broken->GetLength(), 1.0f);
  floats->ReleaseReference();
  broken->ReleaseReference();
}

}  // namespace main_dx8_test
