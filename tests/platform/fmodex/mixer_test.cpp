/*
 * Checks the mixer sample by sample, mostly on the non-realtime null output, where mixing happens
 * when a test calls Render. Sounds are built from float samples in memory, played on channels,
 * changed through channel, group or listener calls, and the mixed stereo frames are compared with
 * values worked out by hand. Playback positions and the DSP clock therefore depend only on how
 * many frames were rendered so far. Further tests open a system on a named SDL driver, and feed
 * the MPEG decoder and the bank parser with good and damaged bytes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/fmodex/fmod.h"
#include "tools/sound_bank/sound_bank_writer.h"
#include "tools/wav/wav_writer.h"

namespace mixer_test {

// Samples are spaced for 48 kHz, the rate Make assumes by default, so frame i of the result lines
// up with output frame i of an unpitched channel.
std::vector<float> Sine(float frequency, uint32_t frames) {
  std::vector<float> out(frames);
  for (uint32_t i = 0; i < frames; ++i) out[i] = std::sin(6.2831853f * frequency * static_cast<float>(i) / 48000.0f);
  return out;
}

std::vector<float> Constant(float value, uint32_t frames) { return std::vector<float>(frames, value); }

// The callback gets no fixture pointer here, so the count is a global that SetUp resets before
// each test.
int g_ends = 0;
FMOD_RESULT CountEnd(FMOD::Channel*, int32_t type, void*, void*) {
  if (type == FMOD_CHANNEL_CALLBACKTYPE_END) ++g_ends;
  return FMOD_OK;
}

// A system on the null output with a few sounds made from memory.
class Mixer : public ::testing::Test {
 protected:
  // The output type is chosen before init, which would otherwise open a real driver. The eight
  // channels given to init are the limit that the test for running out of channels fills.
  void SetUp() override {
    g_ends = 0;
    ASSERT_EQ(FMOD_System_Create(&m_system), FMOD_OK);
    m_system->setOutput(FMOD_OUTPUTTYPE_NOSOUND_NRT);
    ASSERT_EQ(m_system->init(8, 0, nullptr), FMOD_OK);
  }
  void TearDown() override { m_system->release(); }

  // Callers pass temporary vectors that are gone by the time of the next Render, so these tests
  // count on createSound keeping its own copy of the samples.
  FMOD::Sound* Make(const std::vector<float>& samples, uint16_t channels = 1, uint32_t rate = 48000,
                    FMOD_MODE mode = FMOD_2D) {
    FMOD_CREATESOUNDEXINFO info;
    info.cbsize = sizeof(info);
    info.length = static_cast<uint32_t>(samples.size() * sizeof(float));
    info.numchannels = channels;
    info.defaultfrequency = static_cast<int32_t>(rate);
    info.format = FMOD_SOUND_FORMAT_PCMFLOAT;
    FMOD::Sound* sound = nullptr;
    EXPECT_EQ(m_system->createSound(reinterpret_cast<const char*>(samples.data()),
                                    mode | FMOD_OPENRAW | FMOD_OPENMEMORY, &info, &sound),
              FMOD_OK);
    return sound;
  }
  // Starting paused lets a test set volume, pan, delay or position before the first frame is
  // mixed.
  FMOD::Channel* Play(FMOD::Sound* sound, bool paused = false) {
    FMOD::Channel* channel = nullptr;
    EXPECT_EQ(m_system->playSound(FMOD_CHANNEL_FREE, sound, paused, &channel), FMOD_OK);
    return channel;
  }
  // The result is interleaved stereo: frame i has its left sample at 2 * i and its right one at 2
  // * i + 1.
  std::vector<float> Render(uint32_t frames) {
    std::vector<float> out(frames * 2);
    m_system->mixOutput(out.data(), frames);
    return out;
  }

  FMOD::System* m_system = nullptr;
  std::vector<std::vector<uint8_t>> m_blocks;
};

// Three full-scale sources in phase: the sum is limited to full scale with
// its sign kept (never wrapped), and the limiter lets go once the mix is
// quiet again.
TEST_F(Mixer, AMixLouderThanFullScaleIsLimitedNotWrapped) {
  // Three equal tones add up to a peak of 3.0, well beyond full scale. 4800 frames hold 25 whole
  // periods of 250 Hz.
  const std::vector<float> tone = Sine(250.0f, 4800);
  for (int i = 0; i < 3; ++i) Play(Make(tone));
  const std::vector<float> loud = Render(4800);
  float peak = 0.0f;
  for (size_t i = 0; i < loud.size(); ++i) {
    peak = std::max(peak, std::fabs(loud[i]));
    const float source = tone[i / 2];
    // Samples near a zero crossing are left out, as their sign says little. Elsewhere a wrapped
    // sum would show up as a flipped sign.
    if (std::fabs(source) > 0.05f) {
      EXPECT_EQ(loud[i] > 0.0f, source > 0.0f) << i;
    }
  }
  EXPECT_LE(peak, 1.0f);
  // The lower bound catches a limiter that turns the mix down much further than full scale
  // requires.
  EXPECT_GT(peak, 0.9f);

  // The tones have run out by now. 9600 frames give the limiter time to return to unity gain,
  // after which 0.5 must come through exactly.
  Play(Make(Constant(0.5f, 48000)));
  Render(9600);
  const std::vector<float> quiet = Render(100);
  EXPECT_FLOAT_EQ(quiet[0], 0.5f);
  EXPECT_FLOAT_EQ(quiet[199], 0.5f);
}

TEST_F(Mixer, TwoTonesSumAtTheirVolumesAndPans) {
  const std::vector<float> a = Sine(1000.0f, 960);
  const std::vector<float> b = Sine(1500.0f, 960);
  // Both channels start paused so that they begin on the same output frame, which the
  // sample-by-sample sum below depends on.
  FMOD::Channel* left = Play(Make(a), true);
  FMOD::Channel* both = Play(Make(b), true);
  left->setVolume(0.5f);
  left->setPan(-1.0f);
  both->setVolume(0.25f);
  left->setPaused(false);
  both->setPaused(false);
  const std::vector<float> out = Render(480);
  for (uint32_t i = 0; i < 480; ++i) {
    // Panned fully left, the first tone keeps its whole level on that side and is absent from the
    // right. A centred channel is not attenuated: it gives 0.25 to each side.
    ASSERT_NEAR(out[2 * i], 0.5f * a[i] + 0.25f * b[i], 1e-6f) << i;
    ASSERT_NEAR(out[2 * i + 1], 0.25f * b[i], 1e-6f) << i;
  }
  // A pan of 0.5 to the right halves the left side, 0.25 to 0.125, and leaves the right side as it
  // was.
  both->setPan(0.5f);
  // Both go back to frame 0 so that the tones line up again. Frame 1 is compared because a sine is
  // zero at frame 0.
  left->setPosition(0, FMOD_TIMEUNIT_PCM);
  both->setPosition(0, FMOD_TIMEUNIT_PCM);
  const std::vector<float> half = Render(4);
  EXPECT_NEAR(half[2], 0.5f * a[1] + 0.125f * b[1], 1e-6f);
  EXPECT_NEAR(half[3], 0.25f * b[1], 1e-6f);
}

TEST_F(Mixer, StereoSourcesKeepTheirSidesAndLowerRatesAreInterpolated) {
  FMOD::Channel* stereo = Play(Make({0.1f, -0.2f, 0.3f, -0.4f}, 2));
  const std::vector<float> out = Render(2);
  EXPECT_FLOAT_EQ(out[0], 0.1f);
  EXPECT_FLOAT_EQ(out[1], -0.2f);
  EXPECT_FLOAT_EQ(out[3], -0.4f);
  stereo->stop();

  // At 24 kHz each output frame moves half a source frame: 0, 0.5, 1, 0.75, 0.5. Past the last
  // sample the interpolation runs towards silence, hence 0.25 and then 0.
  Play(Make({0.0f, 1.0f, 0.5f}, 1, 24000));
  const std::vector<float> slow = Render(8);
  const float expected[] = {0.0f, 0.5f, 1.0f, 0.75f, 0.5f, 0.25f, 0.0f, 0.0f};
  for (int i = 0; i < 8; ++i) EXPECT_NEAR(slow[2 * i], expected[i], 1e-6f) << i;
}

TEST_F(Mixer, ChannelEndsAloneAreReportedByUpdateAndStopReportsAtOnce) {
  // Ten frames run out within the 20 rendered. The channel then reads as not playing while its
  // handle stays valid, and only update calls the callback and retires the handle.
  FMOD::Channel* once = Play(Make(Constant(0.5f, 10)));
  once->setCallback(CountEnd);
  Render(20);
  bool playing = true;
  once->isPlaying(&playing);
  EXPECT_FALSE(playing);
  EXPECT_EQ(g_ends, 0);
  m_system->update();
  EXPECT_EQ(g_ends, 1);
  EXPECT_EQ(once->isPlaying(&playing), FMOD_ERR_INVALID_HANDLE);

  // 35 frames over a 10-frame loop leave the position at 5. Wrapping round is not an end, so the
  // count moves only with stop, which reports without waiting for update.
  FMOD::Channel* looping = Play(Make(Constant(0.5f, 10)));
  looping->setMode(FMOD_LOOP_NORMAL);
  looping->setCallback(CountEnd);
  Render(35);
  looping->isPlaying(&playing);
  EXPECT_TRUE(playing);
  uint32_t position = 0;
  looping->getPosition(&position, FMOD_TIMEUNIT_PCM);
  EXPECT_EQ(position, 5u);
  looping->stop();
  EXPECT_EQ(g_ends, 2);
}

TEST_F(Mixer, StartAndEndClocksAreSampleExact) {
  FMOD::Channel* channel = Play(Make(Constant(0.5f, 100)), true);
  // The clock is passed as a high and a low word and counts output frames from 0. The start is
  // inclusive and the end exclusive, so frames 3 to 6 sound.
  channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, 0, 3);
  channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_END, 0, 7);
  channel->setPaused(false);
  const std::vector<float> out = Render(10);
  for (int i = 0; i < 10; ++i) EXPECT_FLOAT_EQ(out[2 * i], i >= 3 && i < 7 ? 0.5f : 0.0f) << i;
  uint32_t high = 1, low = 0;
  m_system->getDSPClock(&high, &low);
  EXPECT_EQ(high, 0u);
  EXPECT_EQ(low, 10u);
}

TEST_F(Mixer, GroupsScaleMuteAndPauseTheirChannels) {
  FMOD::ChannelGroup* group = nullptr;
  ASSERT_EQ(m_system->createChannelGroup("music", &group), FMOD_OK);
  FMOD::Channel* channel = Play(Make(Constant(0.5f, 100)));
  channel->setChannelGroup(group);
  group->setVolume(0.5f);
  EXPECT_FLOAT_EQ(Render(1)[0], 0.25f);
  // Muting silences the channel but does not hold it: one audible and one muted frame bring the
  // position to 2, where the paused group then keeps it.
  group->setMute(true);
  EXPECT_FLOAT_EQ(Render(1)[0], 0.0f);
  group->setMute(false);
  group->setPaused(true);
  EXPECT_FLOAT_EQ(Render(5)[0], 0.0f);
  uint32_t position = 0;
  channel->getPosition(&position, FMOD_TIMEUNIT_PCM);
  EXPECT_EQ(position, 2u) << "a paused group holds its channels where they are";
  group->setPaused(false);
  // Pitch 2 covers 8 source frames in 4 output frames, so the position goes from 2 to 10.
  group->setPitch(2.0f);
  Render(4);
  channel->getPosition(&position, FMOD_TIMEUNIT_PCM);
  EXPECT_EQ(position, 10u);
  group->release();
  EXPECT_FLOAT_EQ(Render(1)[0], 0.5f) << "a released group hands its channels to the master";
}

// One distance straight ahead of the listener and the gain expected there on both sides. Mode 0
// leaves the default inverse roll-off in place.
struct RollOffCase {
  FMOD_MODE mode;
  float distance;
  float gain;
};

TEST_F(Mixer, ThreeDimensionalSoundsFollowTheRollOffAndTheListener) {
  // Inverse gain is minimum over distance, 1 / 4 = 0.25, and full inside the minimum. Linear gain
  // falls from 1 at the minimum to 0 at the maximum: (11 - 6) / (11 - 1) = 0.5.
  const RollOffCase cases[] = {
      {0, 0.5f, 1.0f},
      {0, 4.0f, 0.25f},
      {0, 100.0f, 0.1f},  // inverse, held at the maximum of 10
      {FMOD_3D_LINEARROLLOFF, 6.0f, 0.5f},
      {FMOD_3D_LINEARROLLOFF, 20.0f, 0.0f},
  };
  FMOD::Sound* sound = Make(Constant(1.0f, 1000), 1, 48000, FMOD_3D);
  const FMOD_VECTOR listener{5.0f, 0.0f, 0.0f};
  const FMOD_VECTOR forward{0.0f, 0.0f, 1.0f};
  const FMOD_VECTOR up{0.0f, 1.0f, 0.0f};
  m_system->set3DListenerAttributes(0, &listener, nullptr, &forward, &up);
  for (const RollOffCase& c : cases) {
    FMOD::Channel* channel = Play(sound, true);
    channel->setMode(c.mode);
    channel->set3DMinMaxDistance(1.0f, c.mode != 0 ? 11.0f : 10.0f);
    // The listener stands at x = 5, so the same x keeps the sound centred and distance is the z
    // offset alone.
    const FMOD_VECTOR ahead{5.0f, 0.0f, c.distance};
    channel->set3DAttributes(&ahead, nullptr);
    channel->setPaused(false);
    const std::vector<float> out = Render(1);
    EXPECT_NEAR(out[0], c.gain, 1e-5f) << c.distance;
    EXPECT_NEAR(out[1], c.gain, 1e-5f) << c.distance;
    channel->stop();
  }
  // Straight to the listener's right (+X when facing +Z), then with the
  // listener turned round.
  FMOD::Channel* channel = Play(sound);
  const FMOD_VECTOR right{7.0f, 0.0f, 0.0f};
  // The source is 2 units away, equal to this minimum, so roll-off leaves the gain at 1 and only
  // the panning is measured.
  channel->set3DMinMaxDistance(2.0f, 10.0f);
  channel->set3DAttributes(&right, nullptr);
  std::vector<float> out = Render(1);
  EXPECT_NEAR(out[0], 0.0f, 1e-6f);
  EXPECT_NEAR(out[1], 1.0f, 1e-6f);
  // The channel is left alone here: turning the listener must by itself move the sound to the
  // other side in the next mix.
  const FMOD_VECTOR backward{0.0f, 0.0f, -1.0f};
  m_system->set3DListenerAttributes(0, &listener, nullptr, &backward, &up);
  out = Render(1);
  EXPECT_NEAR(out[0], 1.0f, 1e-6f);
  EXPECT_NEAR(out[1], 0.0f, 1e-6f);
}

TEST_F(Mixer, SentencesPlayTheirEntriesBackToBackInTheGivenOrder) {
  FMOD::Sound* first = Make(Constant(0.1f, 5));
  FMOD::Sound* second = Make(Constant(0.2f, 3));
  FMOD_CREATESOUNDEXINFO info;
  info.cbsize = sizeof(info);
  info.numchannels = 1;
  info.defaultfrequency = 48000;
  info.format = FMOD_SOUND_FORMAT_PCMFLOAT;
  info.numsubsounds = 2;
  FMOD::Sound* sentence = nullptr;
  // The sentence has no data of its own. It is created as an empty holder of two slots, which
  // setSubSound fills.
  ASSERT_EQ(m_system->createStream(nullptr, FMOD_OPENUSER | FMOD_2D, &info, &sentence), FMOD_OK);
  ASSERT_EQ(sentence->setSubSound(0, first), FMOD_OK);
  ASSERT_EQ(sentence->setSubSound(1, second), FMOD_OK);
  // Slot 1 comes first: 3 frames of 0.2, then 5 frames of 0.1, together 8.
  const int32_t order[] = {1, 0};
  sentence->setSubSoundSentence(order, 2);
  uint32_t length = 0;
  sentence->getLength(&length, FMOD_TIMEUNIT_PCM);
  EXPECT_EQ(length, 8u);

  FMOD::Channel* channel = Play(sentence);
  std::vector<float> out = Render(4);
  uint32_t entry = 9;
  channel->getPosition(&entry, FMOD_TIMEUNIT_SENTENCE_SUBSOUND);
  // After 4 frames the second item of the order is sounding. The value reported is that item's
  // slot number, 0, and not its place in the order, 1.
  EXPECT_EQ(entry, 0u);
  out = Render(6);
  const float expected[] = {0.1f, 0.1f, 0.1f, 0.1f, 0.0f, 0.0f};
  for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(out[2 * i], expected[i]) << i;

  FMOD::Sound* other = Make(Constant(0.3f, 3), 1, 22050);
  EXPECT_NE(sentence->setSubSound(0, other), FMOD_OK) << "a sentence holds one format only";
  first->release();
  FMOD::Channel* again = Play(sentence);
  out = Render(4);
  // With slot 0 gone only the 3 frames of 0.2 remain, so frame 2 still sounds and frame 3 is
  // silent.
  EXPECT_FLOAT_EQ(out[4], 0.2f);
  EXPECT_FLOAT_EQ(out[6], 0.0f) << "a released entry drops out of the sentence";
  again->stop();
}

TEST_F(Mixer, ChannelsRunOutAndReleasedSoundsStopTheirChannels) {
  FMOD::Sound* sound = Make(Constant(0.5f, 100));
  std::vector<FMOD::Channel*> channels;
  for (int i = 0; i < 8; ++i) channels.push_back(Play(sound));
  FMOD::Channel* none = nullptr;
  EXPECT_NE(m_system->playSound(FMOD_CHANNEL_FREE, sound, false, &none), FMOD_OK);
  EXPECT_EQ(none, nullptr);
  channels[3]->setCallback(CountEnd);
  // Releasing the sound stops all eight channels at once. Just one of them has the callback, hence
  // a count of 1 without any update.
  sound->release();
  EXPECT_EQ(g_ends, 1);
  int32_t playing = -1;
  m_system->getChannelsPlaying(&playing);
  EXPECT_EQ(playing, 0);
  EXPECT_FLOAT_EQ(Render(1)[0], 0.0f);
}

TEST(MixerOutput, StartsOnTheDummyDriverAndFailsWithoutADriver) {
  const char* old = std::getenv("SDL_AUDIODRIVER");
  // The value is copied because the pointer from getenv need not survive the setenv calls below. A
  // variable that was unset is removed again at the end, not left empty.
  const std::string saved = old != nullptr ? old : "";
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  FMOD::System* system = nullptr;
  ASSERT_EQ(FMOD_System_Create(&system), FMOD_OK);
  EXPECT_EQ(system->init(48, 0, nullptr), FMOD_OK);
  system->release();

  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  ASSERT_EQ(FMOD_System_Create(&system), FMOD_OK);
  EXPECT_NE(system->init(48, 0, nullptr), FMOD_OK);
  system->release();
  if (old != nullptr) {
    setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
  } else {
    unsetenv("SDL_AUDIODRIVER");
  }
}

struct RawCase {
  const char* name;
  FMOD_SOUND_FORMAT format;
  std::vector<uint8_t> data;
  float first;
};

// PCM of every format the sound library hands over, heard at its own rate.
TEST_F(Mixer, PlaysRawPcmOfEverySampleFormat) {
  // Each row holds the bytes of its first sample in little-endian order. 8-bit samples are
  // unsigned around 128, so 0xC0 is (192 - 128) / 128 = 0.5, while 16-bit 0xC000 is -16384 / 32768
  // = -0.5.
  const RawCase cases[] = {
      {"8-bit", FMOD_SOUND_FORMAT_PCM8, {0xC0, 0x80}, 0.5f},
      {"16-bit", FMOD_SOUND_FORMAT_PCM16, {0x00, 0xC0}, -0.5f},
      {"24-bit", FMOD_SOUND_FORMAT_PCM24, {0x00, 0x00, 0x40}, 0.5f},
      {"32-bit", FMOD_SOUND_FORMAT_PCM32, {0x00, 0x00, 0x00, 0xC0}, -0.5f},
      {"float", FMOD_SOUND_FORMAT_PCMFLOAT, {0x00, 0x00, 0x00, 0x3F}, 0.5f},
  };
  for (const RawCase& c : cases) {
    FMOD_CREATESOUNDEXINFO info;
    info.cbsize = sizeof(info);
    info.length = static_cast<uint32_t>(c.data.size());
    info.numchannels = 1;
    info.defaultfrequency = 48000;
    info.format = c.format;
    FMOD::Sound* sound = nullptr;
    ASSERT_EQ(m_system->createSound(reinterpret_cast<const char*>(c.data.data()), FMOD_OPENRAW | FMOD_OPENMEMORY, &info,
                                    &sound),
              FMOD_OK)
        << c.name;
    Play(sound);
    EXPECT_FLOAT_EQ(Render(1)[0], c.first) << c.name;
    // Stops the channel as well, so that the next format is not mixed on top of this one.
    sound->release();
  }
}

TEST(MixerDecoder, RefusesWhatIsNotMpegAudio) {
  Kit::Wav::Format format;
  const std::vector<std::vector<uint8_t>> bad = {
      Kit::Wav::MakeWav(format, std::vector<uint8_t>(4096, 0xFF)),
      std::vector<uint8_t>(64, 0x55),
      {},
  };
  for (size_t i = 0; i < bad.size(); ++i) {
    FmodDecoded decoded;
    EXPECT_FALSE(FmodDecode(bad[i].data(), bad[i].size(), decoded)) << i;
  }
}

}  // namespace mixer_test

namespace mixer_test {

TEST(MixerDecoder, DecodesMpegLayerThreeFrames) {
  // Silent frames: 128 kbit/s, 44.1 kHz, joint stereo, zeroed bodies.
  std::vector<uint8_t> bytes;
  for (int i = 0; i < 4; ++i) {
    // A frame without padding takes 144 * 128000 / 44100 bytes, rounded down to 417. A wrong size
    // would put the next header where the decoder does not look for it.
    std::vector<uint8_t> frame(417, 0);
    frame[0] = 0xFF;
    frame[1] = 0xFB;
    frame[2] = 0x90;
    frame[3] = 0x64;
    bytes.insert(bytes.end(), frame.begin(), frame.end());
  }
  FmodDecoded decoded;
  ASSERT_TRUE(FmodDecode(bytes.data(), bytes.size(), decoded));
  EXPECT_EQ(decoded.type, FMOD_SOUND_TYPE_MPEG);
  EXPECT_EQ(decoded.channels, 2);
  EXPECT_EQ(decoded.frequency, 44100);
  // A Layer III frame carries 1152 samples per channel. One whole stereo frame out of the four is
  // enough to pass.
  EXPECT_GE(decoded.samples.size(), 2u * 1152u);
  for (float sample : decoded.samples) ASSERT_EQ(sample, 0.0f);
}

}  // namespace mixer_test

namespace mixer_test {

TEST(MixerBank, ParsesEntriesInOrderAndRefusesWhatIsNotWhole) {
  Kit::SoundBank::CBankWriter writer;
  ASSERT_TRUE(writer.AddPcm("One.wav", Kit::SoundBank::PcmFormat::kPcm16, 2, 22050, {1, 2, 3, 4}));
  ASSERT_TRUE(writer.AddMpeg("two.mp3", {9, 8, 7}));
  EXPECT_FALSE(writer.AddMpeg("", {1}));
  const std::vector<uint8_t> good = writer.Build();
  std::vector<FmodBankEntry> entries;
  ASSERT_TRUE(FmodParseBank(good.data(), good.size(), entries));
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].name, "One.wav");
  EXPECT_FALSE(entries[0].mpeg);
  EXPECT_EQ(entries[0].format, FMOD_SOUND_FORMAT_PCM16);
  EXPECT_EQ(entries[0].channels, 2);
  EXPECT_EQ(entries[0].frequency, 22050);
  EXPECT_EQ(std::vector<uint8_t>(entries[0].data, entries[0].data + entries[0].size),
            std::vector<uint8_t>({1, 2, 3, 4}));
  EXPECT_TRUE(entries[1].mpeg);
  EXPECT_EQ(entries[1].size, 3u);

  Kit::SoundBank::CBankWriter many;
  many.AddMpeg("a", {1});
  // The bank claims far more entries than its bytes can hold, so the parser must check the count
  // against the size.
  many.SetCount(0x40000000);
  Kit::SoundBank::CBankWriter bad;
  bad.AddPcm("a", static_cast<Kit::SoundBank::PcmFormat>(6), 1, 22050, {1});
  Kit::SoundBank::CBankWriter six;
  six.AddPcm("a", Kit::SoundBank::PcmFormat::kPcm8, 6, 22050, {1});
  std::vector<uint8_t> zeroName = good;
  zeroName[8] = 0;
  const std::vector<std::vector<uint8_t>> refused = {
      std::vector<uint8_t>(good.begin(), good.end() - 1),
      many.Build(),
      bad.Build(),
      six.Build(),
      zeroName,
      {'K', 'S', 'B'},
  };
  // The list still holds the two entries of the good bank on the first pass, so the emptiness
  // check shows that a refusal clears earlier results.
  for (size_t i = 0; i < refused.size(); ++i) {
    EXPECT_FALSE(FmodParseBank(refused[i].data(), refused[i].size(), entries)) << i;
    EXPECT_TRUE(entries.empty()) << i;
  }
}

}  // namespace mixer_test
