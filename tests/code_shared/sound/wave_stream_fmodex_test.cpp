#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "code_shared/sound/main_fmodex.h"
#include "code_shared/sound/playlist.h"
#include "code_shared/sound/sound.h"
#include "code_shared/sound/sound_template.h"
#include "code_shared/sound/stream.h"
#include "code_shared/sound/stream_fmodex.h"
#include "tests/code_shared/sound/fmodex_test_support.h"
#include "code_shared/sound/sound_template_fmodex.h"
#include "tools/mp3/mp3_writer.h"
#include "tools/sound_bank/sound_bank_writer.h"
#include "tools/wav/wav_writer.h"

namespace wave_stream_fmodex_test {

using namespace fmodex_test;
using Kit::Wav::Format;
using Kit::Wav::MakeFormat;

std::vector<uint8_t> Tone(const Format& format, float frequency, float seconds, float amplitude) {
  return Kit::Wav::MakeWav(format, Kit::Wav::MakeTone(format, frequency, seconds, amplitude));
}

// Amplitude of the `frequency` component of one output side over
// [first, first + count) frames (Goertzel).
float Amplitude(const std::vector<float>& out, int side, size_t first, size_t count, float frequency) {
  const double w = 2.0 * 3.14159265358979323846 * frequency / 48000.0;
  double re = 0.0, im = 0.0;
  for (size_t i = 0; i < count; ++i) {
    const double x = out[2 * (first + i) + static_cast<size_t>(side)];
    re += x * std::cos(w * static_cast<double>(i));
    im -= x * std::sin(w * static_cast<double>(i));
  }
  return static_cast<float>(2.0 * std::sqrt(re * re + im * im) / static_cast<double>(count));
}

using WaveStream = FmodBackEnd;

struct FormatCase {
  const char* name;
  Format format;
};

// Every PCM layout common tools write plays at its level and its pitch.
TEST_F(WaveStream, WavFilesOfEverySampleLayoutPlayThroughTheOneReader) {
  const FormatCase cases[] = {
      {"8-bit", MakeFormat(1, 1, 22050, 8)},
      {"16-bit stereo", MakeFormat(1, 2, 44100, 16)},
      {"24-bit", MakeFormat(1, 1, 48000, 24)},
      {"32-bit", MakeFormat(1, 1, 32000, 32)},
      {"float", MakeFormat(3, 1, 24000, 32)},
      {"extensible 24-bit", Kit::Wav::Extensible(1, 2, 48000, 24)},
      {"extensible float", Kit::Wav::Extensible(3, 1, 44100, 32)},
  };
  int index = 0;
  for (const FormatCase& c : cases) {
    const std::string name = "layout" + std::to_string(index++) + ".wav";
    Write(name, Tone(c.format, 600.0f, 0.5f, 0.5f));
    CSndSound* sound = m_main->CreateSound(name, false, 0, 1);
    ASSERT_NE(sound, nullptr) << c.name;
    EXPECT_EQ(sound->GetTemplate()->GetSampleRate(), static_cast<int32_t>(c.format.sampleRate)) << c.name;
    EXPECT_NEAR(sound->GetLength(), 0.5f, 0.002f) << c.name;
    ASSERT_TRUE(sound->Play(false, false, 0)) << c.name;
    const std::vector<float> out = Render(12000);
    EXPECT_NEAR(Amplitude(out, 0, 0, 9600, 600.0f), 0.5f, 0.02f) << c.name;
    EXPECT_NEAR(Amplitude(out, 1, 0, 9600, 600.0f), 0.5f, 0.02f) << c.name;
    EXPECT_LT(Amplitude(out, 0, 0, 9600, 700.0f), 0.05f) << c.name;
    sound->Stop(0);
    sound->ReleaseReference();
  }
}

struct RefusedCase {
  const char* name;
  std::vector<uint8_t> bytes;
  const char* reason;
};

// A file the reader refuses is no template: the player is told which file
// and why, once, and the name answers false without being read again.
TEST_F(WaveStream, ARefusedFileIsReportedWithItsNameAndReason) {
  const std::vector<uint8_t> good = Tone(MakeFormat(1, 1, 22050, 16), 440.0f, 0.01f, 0.5f);
  Kit::Wav::CWavWriter lying;
  lying.AddFormat(MakeFormat(1, 1, 22050, 16));
  lying.AddChunkWithSize("data", 1000, {1, 2});
  const Format adpcm = MakeFormat(2, 1, 22050, 4);
  const RefusedCase cases[] = {
      {"cut.wav", std::vector<uint8_t>(good.begin(), good.begin() + 30), "RIFF chunk size does not match the file"},
      {"lying.wav", lying.Build(), "chunk runs past the end of the RIFF chunk"},
      {"adpcm.wav", Kit::Wav::MakeWav(adpcm, {1, 2, 3, 4}), "format 2 with 4 bits per sample is not supported"},
      {"six.wav", Kit::Wav::MakeWav(MakeFormat(1, 6, 22050, 16), std::vector<uint8_t>(24)),
       "6 channels are not supported (1 or 2)"},
      {"noise.wav", std::vector<uint8_t>(64, 0x55), "neither a WAV file nor MPEG audio the mixer can decode"},
  };
  for (const RefusedCase& c : cases) {
    Write(c.name, c.bytes);
    testing::internal::CaptureStderr();
    EXPECT_EQ(m_main->CreateSound(c.name, false, 0, 1), nullptr) << c.name;
    EXPECT_FALSE(m_main->LoadSoundTemplate(c.name, 1, 1, false, 0)) << c.name;
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              std::string("Sound \"sounds\\") + c.name + "\" cannot be played: " + c.reason + ".\n");
  }
  EXPECT_EQ(m_main->GetTemplateCount(), 0u);
}

// A long WAV stream holds a window, not the file: reading it as it plays
// must give the same samples at every point, across windows and the loop.
TEST_F(WaveStream, AWavStreamDecodesAsItPlaysAndLoopsSeamlessly) {
  const Format format = MakeFormat(1, 1, 48000, 16);
  // A ramp that repeats every 1000 frames, 1.5 s long: the loop point falls
  // mid-ramp, so a seam shows as a jump.
  std::vector<uint8_t> samples;
  for (uint32_t i = 0; i < 72000; ++i) {
    const int16_t value = static_cast<int16_t>((i % 1000) * 16);
    samples.push_back(static_cast<uint8_t>(value & 0xFF));
    samples.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
  }
  Write("ramp.wav", Kit::Wav::MakeWav(format, samples));
  CSndStream* stream = m_main->OpenStream("ramp.wav");
  ASSERT_NE(stream, nullptr);
  EXPECT_FLOAT_EQ(stream->GetLength(), 1.5f);
  ASSERT_TRUE(stream->Play(true));
  const std::vector<float> out = Render(80000);
  for (uint32_t i = 0; i < 80000; ++i) {
    const float expected = static_cast<float>((i % 72000) % 1000 * 16) / 32768.0f;
    ASSERT_NEAR(out[2 * i], expected, 1e-6f) << i;
  }
  EXPECT_TRUE(stream->IsPlaying());
  EXPECT_NEAR(stream->GetTime(false), 8000.0f / 48000.0f, 1e-4f);
  stream->ReleaseReference();
}

// Ambient loops play the template's blocks in place: every instance of an
// entry streams from the same bytes, each with only its own small window.
TEST_F(WaveStream, StreamsOfOneMemoryBlockShareItAndPlayApart) {
  const std::vector<uint8_t> block = Tone(MakeFormat(1, 1, 48000, 16), 500.0f, 1.0f, 0.25f);
  CSndStream* first = m_main->CreateStreamFromMemory(block.data(), static_cast<uint32_t>(block.size()), false);
  CSndStream* second = m_main->CreateStreamFromMemory(block.data(), static_cast<uint32_t>(block.size()), false);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  ASSERT_TRUE(first->Play(false));
  Render(24000);
  ASSERT_TRUE(second->Play(false));
  const std::vector<float> out = Render(9600);
  // Same frequency and level, half a second apart: their sum keeps 500 Hz at
  // twice the level only when the phases agree (500 Hz × 0.5 s is whole).
  EXPECT_NEAR(Amplitude(out, 0, 0, 9600, 500.0f), 0.5f, 0.02f);
  first->ReleaseReference();
  second->ReleaseReference();
}

// A three-minute MP3 opens without decoding it: it streams from the file
// through the file system and knows its exact length.
TEST_F(WaveStream, AnMp3StreamKnowsItsLengthAndPlaysFromTheFile) {
  const uint32_t frames = Kit::Mp3::FramesFor(180.0);
  Write("theme.mp3", Kit::Mp3::MakeSilent(frames));
  CSndStream* stream = m_main->OpenStream("theme.mp3");
  ASSERT_NE(stream, nullptr);
  FMOD::Sound* sound = static_cast<CSndStreamFMODEx*>(stream)->GetSound();
  ASSERT_NE(sound, nullptr);
  uint32_t pcm = 0;
  sound->getLength(&pcm, FMOD_TIMEUNIT_PCM);
  // The decoder drops the first frame's worth of delay samples at most.
  EXPECT_GE(pcm, (frames - 1) * 1152u);
  EXPECT_LE(pcm, frames * 1152u);
  EXPECT_NEAR(stream->GetLength(), 180.0f, 0.1f);
  ASSERT_TRUE(stream->Play(false));
  Render(48000);
  EXPECT_TRUE(stream->IsPlaying());
  EXPECT_NEAR(stream->GetTime(false), 1.0f, 0.001f);
  stream->ReleaseReference();
}

// The whole path at once: two templates at different rates (one 2D, one 3D
// to the listener's right) and a WAV stream in its own format, mixed
// offline. Each keeps its level, its pitch and its length.
TEST_F(WaveStream, AMixedSceneKeepsLevelsLengthAndPitch) {
  Write("low.wav", Tone(MakeFormat(1, 1, 22050, 16), 441.0f, 1.0f, 0.25f));
  Write("engine.wav", Tone(MakeFormat(1, 1, 44100, 24), 1000.0f, 2.0f, 0.25f));
  Write("music.wav", Tone(Kit::Wav::Extensible(3, 2, 24000, 32), 300.0f, 3.0f, 0.25f));
  CSndSound* low = m_main->CreateSound("low.wav", false, 0, 1);
  CSndSound* engine = m_main->CreateSound("engine.wav", true, 0, 1);
  CSndStream* music = m_main->OpenStream("music.wav");
  ASSERT_NE(low, nullptr);
  ASSERT_NE(engine, nullptr);
  ASSERT_NE(music, nullptr);
  // Identity listener: +X is to the right. At distance 2 with minimum 1 the
  // inverse roll-off halves the level.
  engine->SetPosition(CMatVector3(2.0f, 0.0f, 0.0f));
  engine->SetMinMaxDistance(1.0f, 10.0f);
  ASSERT_TRUE(low->Play(false, false, 0));
  ASSERT_TRUE(engine->Play(true, false, 0));
  ASSERT_TRUE(music->Play(false));

  const std::vector<float> out = Render(47990);
  const size_t first = 4800, count = 38400;
  EXPECT_NEAR(Amplitude(out, 0, first, count, 441.0f), 0.25f, 0.01f);
  EXPECT_NEAR(Amplitude(out, 1, first, count, 441.0f), 0.25f, 0.01f);
  EXPECT_NEAR(Amplitude(out, 0, first, count, 300.0f), 0.25f, 0.01f);
  EXPECT_NEAR(Amplitude(out, 1, first, count, 300.0f), 0.25f, 0.01f);
  EXPECT_NEAR(Amplitude(out, 1, first, count, 1000.0f), 0.125f, 0.006f);
  EXPECT_LT(Amplitude(out, 0, first, count, 1000.0f), 0.005f);
  // A rate taken for another would move each tone off its frequency.
  for (float wrong : {441.0f * 22050.0f / 48000.0f, 1000.0f * 44100.0f / 48000.0f, 300.0f * 24000.0f / 48000.0f}) {
    EXPECT_LT(Amplitude(out, 1, first, count, wrong), 0.01f) << wrong;
  }
  float peak = 0.0f;
  for (float sample : out) peak = std::max(peak, std::fabs(sample));
  EXPECT_LT(peak, 0.64f);
  EXPECT_GT(peak, 0.5f);

  // The one-second sound ends on its last frame, the others play on.
  EXPECT_TRUE(low->IsPlaying());
  const std::vector<float> tail = Render(48000);
  EXPECT_FALSE(low->IsPlaying());
  EXPECT_TRUE(engine->IsPlaying());
  EXPECT_TRUE(music->IsPlaying());
  EXPECT_LT(Amplitude(tail, 0, 4800, 38400, 441.0f), 0.002f);
  EXPECT_NEAR(Amplitude(tail, 0, 4800, 38400, 300.0f), 0.25f, 0.01f);
  EXPECT_NEAR(music->GetLength(), 3.0f, 0.001f);
  low->ReleaseReference();
  engine->ReleaseReference();
  music->ReleaseReference();
}

// A preloaded bank answers template names from its sub-sounds (without
// regard to case) before any file is looked for; its sub-sounds keep their
// own rates and formats.
TEST_F(WaveStream, APreloadedBankServesTemplatesFromItsSubSounds) {
  Kit::SoundBank::CBankWriter writer;
  const Format format = MakeFormat(1, 1, 24000, 16);
  writer.AddPcm("UI\\Click.wav", Kit::SoundBank::PcmFormat::kPcm16, 1, 24000,
                Kit::Wav::MakeTone(format, 750.0f, 0.25f, 0.5f));
  writer.AddMpeg("music\\quiet.mp3", Kit::Mp3::MakeSilent(20));
  Write("ui.ksb", writer.Build());
  m_main->PreloadSound("sounds\\ui.ksb");
  m_main->PreloadSound("sounds\\missing.ksb");

  CSndSound* click = m_main->CreateSound("ui\\click.WAV", false, 0, 2);
  ASSERT_NE(click, nullptr);
  auto* soundTemplate = static_cast<CSndSoundTemplateFMODEx*>(click->GetTemplate());
  EXPECT_TRUE(soundTemplate->IsBankOwned());
  EXPECT_EQ(soundTemplate->GetSampleRate(), 24000);
  EXPECT_FLOAT_EQ(soundTemplate->GetLength(), 0.25f);
  ASSERT_TRUE(click->Play(false, false, 0));
  EXPECT_NEAR(Amplitude(Render(9600), 0, 0, 9600, 750.0f), 0.5f, 0.02f);
  CSndSoundTemplate* quiet = m_main->GetSoundTemplate("MUSIC\\quiet.mp3", false, 0, 1);
  ASSERT_NE(quiet, nullptr);
  EXPECT_EQ(quiet->GetSampleRate(), 44100);
  quiet->Release();
  click->ReleaseReference();
}

}  // namespace wave_stream_fmodex_test
