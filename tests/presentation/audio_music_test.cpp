#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "presentation/audio_music.h"
#include "tests/presentation/audio_test_support.h"

namespace audio_music_test {

using namespace audio_test;
using Game::KS::CMusicPlayer;

// Levels of the complete runs of equal samples, the partial first and last
// runs left out; every run must last `runLength` samples.
std::vector<float> FullRuns(const std::vector<float>& samples, size_t runLength) {
  std::vector<float> runs;
  size_t start = 0;
  for (size_t i = 1; i <= samples.size(); ++i) {
    if (i < samples.size() && std::fabs(samples[i] - samples[start]) < 1e-6f) continue;
    if (start != 0 && i != samples.size()) {
      EXPECT_EQ(i - start, runLength) << "run at " << start;
      runs.push_back(samples[start]);
    }
    start = i;
  }
  return runs;
}

struct TrackCase {
  const char* name;
  int32_t track;
  std::vector<std::pair<const char*, float>> files;
  // One loop of the track, by level.
  std::vector<float> cycle;
};

class MusicTracks : public AudioTest, public ::testing::WithParamInterface<TrackCase> {};

// Each file lasts 50 ms; at full volume the output is the file's level, so
// the runs of the output spell the order of the files.
TEST_P(MusicTracks, ATrackPlaysItsFilesInOrderAndLoopsLeavingOutMissingOnes) {
  const TrackCase& c = GetParam();
  for (const auto& [file, level] : c.files) Write(std::string("music/") + file, Constant(level, 0.05f));
  auto& audio = MakeManager();
  EXPECT_EQ(audio.GetMusicPlayer()->GetFileCount(c.track), c.cycle.size());
  audio.PlayMusic(c.track);
  EXPECT_EQ(audio.GetMusicPlayer()->GetCurrentTrack(), c.track);
  Run(340);  // the 3.3 s fade-in
  const std::vector<float> heard = Run(60);
  // A track of one file (or none) is heard as one level throughout: its file
  // lasts a twelfth of what was heard.
  if (c.cycle.size() < 2) {
    const float level = c.cycle.empty() ? 0.0f : c.cycle[0];
    for (float sample : heard) ASSERT_NEAR(sample, level, 1e-6f);
    return;
  }
  const std::vector<float> runs = FullRuns(heard, 2400);
  ASSERT_GE(runs.size(), 2 * c.cycle.size()) << "the track loops";
  size_t phase = 0;
  while (phase < c.cycle.size() && std::fabs(c.cycle[phase] - runs[0]) > 1e-6f) ++phase;
  ASSERT_LT(phase, c.cycle.size());
  for (size_t i = 0; i < runs.size(); ++i) EXPECT_NEAR(runs[i], c.cycle[(phase + i) % c.cycle.size()], 1e-6f) << i;
}

INSTANTIATE_TEST_SUITE_P(
    Tracks, MusicTracks,
    ::testing::Values(
        TrackCase{"Map", 1, {{"map_01.mp3", 0.1f}, {"map_02.mp3", 0.2f}, {"map_03.mp3", 0.3f}}, {0.1f, 0.2f, 0.3f}},
        TrackCase{"MapWithoutItsSecondFile", 1, {{"map_01.mp3", 0.1f}, {"map_03.mp3", 0.3f}}, {0.1f, 0.3f}},
        TrackCase{"MenuWithoutItsFile", 0, {{"map_01.mp3", 0.1f}}, {}},
        TrackCase{"NeutralVariantTwo", 7, {{"neutral_03.mp3", 0.4f}}, {0.4f}}),
    [](const ::testing::TestParamInfo<TrackCase>& info) { return std::string(info.param.name); });

// Main menu at 0.1 and combat at 0.25: during the change the menu fades out
// over 3.2 s while the combat music fades in over 3.3 s, both linearly.
TEST_F(AudioTest, AThemeChangeCrossFadesAndTheOldTrackStopsWhenSilent) {
  Write("music/main.mp3", Constant(0.1f, 1.0f));
  Write("music/combat_01.mp3", Constant(0.25f, 1.0f));
  auto& audio = MakeManager();
  audio.PlayMusic(0);
  Run(340);
  EXPECT_NEAR(Level(), 0.1f, 1e-6f);

  audio.PlayCombatMusic(true);
  EXPECT_EQ(audio.GetMusicPlayer()->GetCurrentTrack(), 2);
  // Frame n of the change is mixed at the volumes of n − 1 updates.
  int32_t frames = 0;
  for (int32_t n : {1, 101, 201, 301}) {
    const float heard = Level(n - frames);
    frames = n;
    const float steps = static_cast<float>(n - 1) * kFrameSeconds;
    const float expected = 0.1f * std::max(0.0f, 1.0f - steps / 3.2f) + 0.25f * std::min(1.0f, steps / 3.3f);
    EXPECT_NEAR(heard, expected, 2e-4f) << "frame " << n;
  }
  EXPECT_TRUE(audio.GetMusicPlayer()->GetChannel(0)->IsPlaying());
  Run(30);
  EXPECT_FALSE(audio.GetMusicPlayer()->GetChannel(0)->IsPlaying()) << "silent after 3.2 s, and stopped";
  EXPECT_NEAR(Level(10), 0.25f, 1e-6f);
}

// The combat file is a slow ramp, so the level divided by the volume tells
// where in the file the track is.
TEST_F(AudioTest, SwitchingBackWithinTheFadeResumesTheTrackFromItsVolumeWithoutRestarting) {
  std::vector<float> ramp(480000);
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = 0.5f * static_cast<float>(i) / 480000.0f;
  Write("music/combat_01.mp3", ramp);
  auto& audio = MakeManager();
  const Game::KS::CMusicChannel* combat = audio.GetMusicPlayer()->GetChannel(2);
  audio.PlayCombatMusic(true);
  Run(340);
  audio.PlayCombatMusic(false);
  Run(100);
  const float left = combat->GetVolume();
  EXPECT_NEAR(left, 1.0f - 1.0f / 3.2f, 1e-4f);
  audio.PlayCombatMusic(true);
  Run(49);
  EXPECT_TRUE(combat->IsPlaying());
  EXPECT_NEAR(combat->GetVolume(), left + 0.49f / 3.3f, 1e-4f) << "up from where it was, not from silence";
  const float volume = combat->GetVolume();
  const float position = Run(1).back() / volume;
  EXPECT_NEAR(position, 0.5f * (490.0f * 480.0f - 1.0f) / 480000.0f, 1e-4f) << "the file went on playing";
}

TEST_F(AudioTest, FadesMoveAtMostAThirtiethOfASecondPerFrameAndAZeroTimeTakesATenth) {
  Write("music/main.mp3", Constant(0.1f, 1.0f));
  auto& audio = MakeManager();
  const Game::KS::CMusicChannel* menu = audio.GetMusicPlayer()->GetChannel(0);
  audio.PlayMusic(0);
  Run(340);
  // A one-second frame (a loading stall) moves the 3.2 s fade by 1/30 s.
  audio.PlayMusic(8);
  audio.Update(1.0f, CMatVector3());
  EXPECT_NEAR(menu->GetVolume(), 1.0f - 0.033333335f / 3.2f, 1e-6f);
  EXPECT_NEAR(Level(), 0.1f * menu->GetVolume(), 1e-3f);

  audio.PlayMusic(0);
  Run(10);
  audio.FadeOutMusic(0.0f);
  EXPECT_EQ(audio.GetMusicPlayer()->GetCurrentTrack(), 0) << "a faded track stays current";
  const float start = menu->GetVolume();
  Run(5);
  EXPECT_NEAR(menu->GetVolume(), start - 0.5f, 1e-5f);
  Run(6);
  EXPECT_FALSE(menu->IsPlaying());
  EXPECT_EQ(Level(), 0.0f);
}

TEST_F(AudioTest, SilenceFadesTheTrackOutAndAskingForSilenceAgainChangesNothing) {
  Write("music/main.mp3", Constant(0.1f, 1.0f));
  auto& audio = MakeManager();
  audio.PlayMusic(0);
  Run(340);
  audio.PlayMusic(8);
  EXPECT_NEAR(Level(161), 0.1f * (1.0f - 1.6f / 3.2f), 2e-4f);
  Run(170);
  EXPECT_FALSE(audio.GetMusicPlayer()->GetChannel(0)->IsPlaying());
  audio.PlayMusic(8);
  EXPECT_EQ(audio.GetMusicPlayer()->GetCurrentTrack(), 8);
  EXPECT_FALSE(audio.GetMusicPlayer()->GetChannel(0)->IsPlaying());
  EXPECT_EQ(Level(50), 0.0f);
  // Numbers that are no track leave the music as it is.
  audio.PlayMusic(9);
  audio.PlayMusic(-1);
  EXPECT_EQ(audio.GetMusicPlayer()->GetCurrentTrack(), 8);
}

TEST_F(AudioTest, LevelMusicCyclesThroughThreeVariantsOfCombatAndNeutralTracks) {
  auto& audio = MakeManager();
  const int32_t variants[] = {0, 1, 2, 0};
  for (int32_t round = 0; round < 4; ++round) {
    if (round > 0) audio.NextMusicVariant();
    EXPECT_EQ(audio.GetMusicVariant(), variants[round]);
    audio.PlayCombatMusic(true);
    EXPECT_EQ(audio.GetMusicPlayer()->GetCurrentTrack(), variants[round] + 2);
    audio.PlayCombatMusic(false);
    EXPECT_EQ(audio.GetMusicPlayer()->GetCurrentTrack(), variants[round] + 5);
  }
}

}  // namespace audio_music_test
