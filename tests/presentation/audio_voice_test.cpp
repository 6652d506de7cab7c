/*
 * Exercises the speech players: queued mercenary lines, quest lines, shouts placed in the world,
 * and the narrator and tutorial, which fade out what they interrupt. Files are written before the
 * manager is made, and GetVoice must create a player before FindVoice, FindShouting or PlayVoice
 * can use it. Every file has a constant level, so counting samples at that level shows which line
 * was heard, for how long and in what order. A play call returns the length of a line that starts
 * now and -1 for one that is queued or refused.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "presentation/audio_narrator.h"
#include "presentation/audio_shouting.h"
#include "presentation/audio_voice.h"
#include "tests/presentation/audio_test_support.h"

namespace audio_voice_test {

using namespace audio_test;

// Samples where two lines overlap or one is partly faded have another level and are not counted,
// so a full count means the line sounded alone and at full volume.
size_t CountLevel(const std::vector<float>& samples, float level) {
  return static_cast<size_t>(
      std::count_if(samples.begin(), samples.end(), [level](float s) { return std::fabs(s - level) < 1e-6f; }));
}

// Returns the size of the block when the level does not occur, which no valid index can equal.
size_t FirstAt(const std::vector<float>& samples, float level) {
  for (size_t i = 0; i < samples.size(); ++i) {
    if (std::fabs(samples[i] - level) < 1e-6f) return i;
  }
  return samples.size();
}

// Mercenary 1: three "clicked" variants at 0.2, 0.3 and 0.4 and one
// "acknowledged" line at 0.5, each 0.1 s long.
class VoiceTest : public AudioTest {
 protected:
  void SetUp() override {
    AudioTest::SetUp();
    Write("voices/pc001/pc_001_clicked_01.wav", Constant(0.2f, 0.1f));
    Write("voices/pc001/pc_001_clicked_02.wav", Constant(0.3f, 0.1f));
    Write("voices/pc001/pc_001_clicked_03.wav", Constant(0.4f, 0.1f));
    Write("voices/pc001/pc_001_acknowledged_01.wav", Constant(0.5f, 0.1f));
  }
};

TEST_F(VoiceTest, ALineIsSpokenOnceAndTheNextWaitsForItWithoutAGap) {
  auto& audio = MakeManager();
  audio.GetVoice(1);
  Game::KS::CAudioVoice* voice = audio.FindVoice(1);
  ASSERT_NE(voice, nullptr);
  EXPECT_NEAR(audio.PlayVoice(1, 0, false, 0), 0.1f, 1e-6f);
  EXPECT_EQ(audio.PlayVoice(1, 8, false, 0), -1.0f) << "queued, not started";
  EXPECT_EQ(voice->GetQueueLength(), 2u);
  EXPECT_TRUE(voice->IsSpeaking());
  EXPECT_EQ(voice->GetLinesStarted(), 1u);
  EXPECT_EQ(voice->GetSoundingKind(), 0) << "the first line sounds";

  // Forty frames are 19200 samples: 4800 for each 0.1 s line and 9600 of silence. The second line
  // starting exactly at sample 4800 rules out both a gap and an overlap.
  const std::vector<float> heard = Run(40);
  EXPECT_EQ(CountLevel(heard, 0.2f), 4800u);
  EXPECT_EQ(CountLevel(heard, 0.5f), 4800u);
  EXPECT_EQ(FirstAt(heard, 0.5f), 4800u) << "the second line follows the first at once";
  EXPECT_EQ(CountLevel(heard, 0.0f), heard.size() - 9600u) << "each line once, then silence";
  EXPECT_FALSE(voice->IsSpeaking());
  EXPECT_EQ(voice->GetLinesStarted(), 2u);
  EXPECT_EQ(voice->GetSoundingKind(), -1);
}

TEST_F(VoiceTest, AnIndexWrapsAroundItsVariantsAndMinusOnePicksAtRandom) {
  auto& audio = MakeManager();
  audio.GetVoice(1);
  struct Case {
    int32_t index;
    int32_t random;
    float level;
  };
  // With three variants, index 4 wraps to 1 (0.3), and -2 wraps upwards to 1 as well. Only -1
  // draws a number: 5 modulo 3 is 2, the variant at 0.4. Each call interrupts, so the line of the
  // case before does not hold it back.
  for (const Case& c : {Case{0, 0, 0.2f}, Case{1, 0, 0.3f}, Case{4, 0, 0.3f}, Case{-1, 5, 0.4f}, Case{-2, 0, 0.3f}}) {
    m_random.values = {c.random};
    EXPECT_NEAR(audio.PlayVoice(1, 0, true, c.index), 0.1f, 1e-6f) << c.index;
    EXPECT_NEAR(Level(), c.level, 1e-6f) << c.index;
  }
}

TEST_F(VoiceTest, AnInterruptSilencesTheLineAndTheQueueBeforeItsOwnLine) {
  auto& audio = MakeManager();
  audio.GetVoice(1);
  audio.PlayVoice(1, 0, false, 0);
  audio.PlayVoice(1, 8, false, 0);
  Run(2);
  EXPECT_NEAR(audio.PlayVoice(1, 0, true, 2), 0.1f, 1e-6f);
  // The queue length includes the line that is sounding, so 1 means that nothing waits behind it.
  EXPECT_EQ(audio.FindVoice(1)->GetQueueLength(), 1u);
  const std::vector<float> heard = Run(30);
  EXPECT_EQ(CountLevel(heard, 0.4f), 4800u);
  EXPECT_EQ(CountLevel(heard, 0.2f) + CountLevel(heard, 0.5f), 0u);

  audio.PlayVoice(1, 0, false, 0);
  audio.StopVoice(1);
  EXPECT_FALSE(audio.FindVoice(1)->IsSpeaking());
  EXPECT_EQ(Level(), 0.0f);
}

TEST_F(VoiceTest, AVariantStillPlayingIsNeitherRestartedNorQueued) {
  auto& audio = MakeManager();
  audio.GetVoice(1);
  EXPECT_NEAR(audio.PlayVoice(1, 8, false, 0), 0.1f, 1e-6f);
  Run(5);
  // The refusal looks like queueing from the return value alone; the queue length of 1 below tells
  // them apart.
  EXPECT_EQ(audio.PlayVoice(1, 8, false, 0), -1.0f);
  EXPECT_EQ(audio.FindVoice(1)->GetQueueLength(), 1u);
  // Five frames used up 2400 of the 4800 samples. A restart or a queued repeat would give more
  // than the remaining 2400.
  EXPECT_EQ(CountLevel(Run(20), 0.5f), 2400u) << "the rest of the first playing only";
}

// Voice 2 has no files, voice 3 no player; ids from 200 on shout instead.
TEST_F(VoiceTest, VoicesWithoutFilesOrPlayersSayNothing) {
  auto& audio = MakeManager();
  audio.GetVoice(2);
  // A negative id is accepted but creates neither kind of player, as the lookups below show.
  audio.GetVoice(-4);
  ASSERT_NE(audio.FindVoice(2), nullptr);
  EXPECT_EQ(audio.PlayVoice(2, 0, false, -1), -1.0f);
  EXPECT_EQ(audio.PlayVoice(3, 0, false, -1), -1.0f);
  audio.StopVoice(3);
  audio.GetVoice(1);
  // Line kinds run from 0 to 55. One outside that range is refused even for a voice that has
  // files.
  EXPECT_EQ(audio.PlayVoice(1, 56, false, 0), -1.0f) << "no such line kind";
  EXPECT_EQ(audio.PlayVoice(1, -1, false, 0), -1.0f);
  EXPECT_EQ(audio.FindVoice(-4), nullptr);
  EXPECT_EQ(audio.FindShouting(-4), nullptr);
  audio.GetVoice(199);
  audio.GetVoice(200);
  EXPECT_NE(audio.FindVoice(199), nullptr);
  EXPECT_EQ(audio.FindShouting(199), nullptr);
  EXPECT_NE(audio.FindShouting(200), nullptr);
  EXPECT_EQ(audio.FindVoice(200), nullptr);
  EXPECT_EQ(Level(5), 0.0f);
}

TEST_F(VoiceTest, QuestLinesLoadOnceAndEachInterruptsTheOneBefore) {
  Write("voices/pc001/quest_03_00.wav", Constant(0.6f, 0.1f));
  Write("voices/pc001/quest_03_01.wav", Constant(0.7f, 0.1f));
  Write("voices/pc001/quest_03_solved.wav", Constant(0.8f, 0.1f));
  auto& audio = MakeManager();
  audio.GetVoice(1);
  Game::KS::CAudioVoice* voice = audio.FindVoice(1);
  // The arguments are quest, kind and index. Kind 0 uses the index to choose among the numbered
  // files, while kinds 4 and 5 stand for the "solved" and "bye" files.
  EXPECT_EQ(voice->PlayLine(3, 0, 0), -1.0f) << "not loaded yet";
  voice->LoadQuestLines(3, 2);
  EXPECT_NEAR(voice->PlayLine(3, 0, 1), 0.1f, 1e-6f);
  EXPECT_NEAR(Level(), 0.7f, 1e-6f);
  EXPECT_NEAR(voice->PlayLine(3, 4, 0), 0.1f, 1e-6f);
  EXPECT_NEAR(Level(), 0.8f, 1e-6f);

  // This file appears only after the quest was loaded, so it would be found only if the second
  // call searched again.
  Write("voices/pc001/quest_03_bye.wav", Constant(0.9f, 0.1f));
  voice->LoadQuestLines(3, 2);
  EXPECT_EQ(voice->PlayLine(3, 5, 0), -1.0f) << "the first loading stays";
  // The "solved" line had played just one of its ten frames, so silence here comes from the failed
  // request: it stops the current line even though it has nothing to play.
  EXPECT_EQ(Level(), 0.0f) << "and the line before was stopped";
  EXPECT_EQ(voice->PlayLine(3, 7, 0), -1.0f);
  EXPECT_EQ(voice->PlayLine(3, -1, 0), -1.0f);
}

// The listener stands at the origin looking along +z; shouts are placed in
// front of it and fade linearly from 150 to 500 units.
TEST_F(AudioTest, ACharacterShoutsInTheWorldButNeverOverItself) {
  Write("voices/npc/npc_200_spot_enemy_01.wav", Constant(0.5f, 0.1f));
  auto& audio = MakeManager();
  audio.GetVoice(200);
  Game::KS::CAudioShouting* shouts = audio.FindShouting(200);
  ASSERT_NE(shouts, nullptr);
  EXPECT_EQ(shouts->Shout(0, CMatVector3()), -1.0f) << "a group without files";
  EXPECT_EQ(shouts->Shout(10, CMatVector3()), -1.0f);
  struct Case {
    float distance;
    float level;
  };
  // Halfway down the fade, at 325 units, (325 - 150) / 350 is 0.5, which halves the level to 0.25.
  // Unlike an event outside its reach, a shout at 600 units still starts, returns its length and
  // keeps the character busy, though it is not heard.
  for (const Case& c : {Case{100.0f, 0.5f}, Case{325.0f, 0.25f}, Case{600.0f, 0.0f}}) {
    EXPECT_NEAR(shouts->Shout(7, CMatVector3(0.0f, 0.0f, c.distance)), 0.1f, 1e-6f) << c.distance;
    EXPECT_TRUE(shouts->IsShouting());
    EXPECT_EQ(shouts->Shout(7, CMatVector3()), -1.0f) << "still shouting";
    EXPECT_NEAR(Level(), c.level, 1e-5f) << c.distance;
    // With the frame mixed by Level this makes eleven, one more than the 0.1 s file lasts, so the
    // character is free again for the next case.
    Run(10);
    EXPECT_FALSE(shouts->IsShouting());
  }
  shouts->Shout(7, CMatVector3());
  shouts->Stop();
  EXPECT_EQ(Level(), 0.0f);
}

// Two narrator lines of 1 s: the second cuts in and the first fades out
// over a quarter second (4 volume units per second) beside it.
TEST_F(AudioTest, ANewNarratorLineFadesTheOneItInterruptsOutOverAQuarterSecond) {
  Write("voices/narrator/map_squad_movement_complete_01.wav", Constant(0.4f, 1.0f));
  Write("voices/narrator/map_warning_money_low_01.wav", Constant(0.2f, 1.0f));
  auto& audio = MakeManager();
  Game::KS::CAudioNarrator* narrator = audio.GetNarrator();
  EXPECT_NEAR(narrator->Play(3), 1.0f, 1e-6f);
  Run(10);
  EXPECT_EQ(narrator->Play(3), -1.0f) << "the same line is still playing";
  EXPECT_NEAR(narrator->Play(9), 1.0f, 1e-6f);
  EXPECT_EQ(narrator->GetFadingCount(), 1u);
  // A frame is mixed before its update, so the eleventh is heard after ten fade steps, or 0.1 s.
  // At 4 units per second the old line has dropped to 0.6, giving 0.2 + 0.4 * 0.6 = 0.44.
  EXPECT_NEAR(Level(11), 0.2f + 0.4f * (1.0f - 0.4f), 1e-4f);
  // Together with the eleven frames before, this makes 0.26 s of fading, just past the quarter
  // second, so the old line is dropped from the fading ones.
  Run(15);
  EXPECT_EQ(narrator->GetFadingCount(), 0u);
  EXPECT_NEAR(Level(), 0.2f, 1e-6f);
  EXPECT_EQ(narrator->Play(11), -1.0f);
  EXPECT_EQ(narrator->Play(0), -1.0f) << "no files";
}

// A short line is cut by a silent one and ends by itself while its fade still
// runs; asked for again, it must sound whole at full volume.
TEST_F(AudioTest, ALineTakenBackDuringItsFadeSoundsWholeForTheNarratorAndTheTutorial) {
  Write("voices/narrator/map_squad_wounded_01.wav", Constant(0.4f, 0.1f));
  Write("voices/narrator/map_squad_exhausted_01.wav", Constant(0.0f, 1.0f));
  Write("voices/tutorial/tutorial_01.wav", Constant(0.4f, 0.1f));
  Write("voices/tutorial/tutorial_right_01.wav", Constant(0.0f, 1.0f));
  auto& audio = MakeManager();
  using Play = std::function<float(bool)>;
  // True asks for the short audible line and false for the long silent one that cuts it, so
  // everything heard comes from the short line.
  const Play narrator = [&](bool again) { return audio.GetNarrator()->Play(again ? 5 : 2); };
  const Play tutorial = [&](bool again) { return audio.GetTutorialSpeech()->Play(again ? 0 : 1, 0); };
  for (const Play& play : {narrator, tutorial}) {
    ASSERT_NEAR(play(true), 0.1f, 1e-6f);
    Run(5);
    ASSERT_NEAR(play(false), 1.0f, 1e-6f);
    // By now the short line has run 11 frames and has ended after its 10, while its fade has
    // covered only 0.06 of 0.25 s. It is therefore still held as fading, at a volume near 0.76,
    // when it is asked for again.
    Run(6);
    ASSERT_NEAR(play(true), 0.1f, 1e-6f);
    const std::vector<float> heard = Run(30);
    // All 4800 samples at exactly 0.4 show that it began at its start and that neither the lowered
    // volume nor the old fade carried over.
    EXPECT_EQ(CountLevel(heard, 0.4f), 4800u);
    audio.GetTutorialSpeech()->Stop();
  }
}

TEST_F(AudioTest, StoppingTheTutorialSilencesItsLineAndItsFadingOnesAtOnce) {
  Write("voices/tutorial/tutorial_01.wav", Constant(0.1f, 1.0f));
  Write("voices/tutorial/tutorial_02.wav", Constant(0.2f, 1.0f));
  Write("voices/tutorial/tutorial_wrong_01.wav", Constant(0.4f, 1.0f));
  auto& audio = MakeManager();
  Game::KS::CAudioTutorial* tutorial = audio.GetTutorialSpeech();
  // Index 15 modulo 2 is 1, so the second file is heard at 0.2.
  EXPECT_NEAR(tutorial->Play(0, 15), 1.0f, 1e-6f) << "line 15 wraps around the two lines there are";
  EXPECT_NEAR(Level(), 0.2f, 1e-6f);
  tutorial->Play(2, 0);
  // The interrupted line has not yet faded in the first frame after the cut, so both sound in
  // full: 0.2 + 0.4.
  EXPECT_NEAR(Level(), 0.6f, 1e-6f);
  tutorial->Stop();
  EXPECT_EQ(tutorial->GetCurrent(), nullptr);
  EXPECT_EQ(tutorial->GetFadingCount(), 0u);
  // Both files last a second and the fade a quarter, so silence in the very next frame can only
  // come from the stop.
  EXPECT_EQ(Level(), 0.0f);
}

}  // namespace audio_voice_test
