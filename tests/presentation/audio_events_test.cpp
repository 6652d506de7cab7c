/*
 * Checks when a world sound is played, how loud it is at a distance, which of its variants is
 * chosen and what a global stop reaches. Each test writes constant-level files, builds the manager
 * afterwards so that they are found, starts sounds and reads the last mixed sample. Sounds playing
 * together add up, so a single level tells which of them are heard.
 */
#include <gtest/gtest.h>

#include <vector>

#include "presentation/audio_events.h"
#include "presentation/audio_shouting.h"
#include "presentation/audio_voice.h"
#include "tests/presentation/audio_test_support.h"

namespace audio_events_test {

using namespace audio_test;

// Row 2 "door_open_metal" reaches 375 units (heard fully to 225, fading out to
// 562.5); row 37 "player_ladder_step" has two variants and reaches 150;
// row 7 "door_close_standard" lacks its second variant.
class EventTest : public AudioTest {
 protected:
  void SetUp() override {
    AudioTest::SetUp();
    Write("sounds/door_open_metal.wav", Constant(0.5f, 1.0f));
    Write("sounds/player_ladder_step_01.wav", Constant(0.5f, 1.0f));
    // Half the level of the first variant, so 0.5, 0.25 and their sum 0.75 tell apart the first,
    // the second and both together.
    Write("sounds/player_ladder_step_02.wav", Constant(0.25f, 1.0f));
    Write("sounds/door_close_standard_01.wav", Constant(0.5f, 1.0f));
  }
};

TEST_F(EventTest, AnEventSoundsAtItsPlaceOnlyWithinItsRowsReach) {
  auto& audio = MakeManager();
  Game::KS::CAudioEvents* events = audio.GetEventPlayer();
  // Only variants with a file count: one of the two for row 7, and none for row 9, which has no
  // file here.
  EXPECT_EQ(events->GetVariantCount(7), 1u);
  EXPECT_EQ(events->GetVariantCount(37), 2u);
  EXPECT_EQ(events->GetVariantCount(9), 0u);
  struct Case {
    int32_t row;
    float distance;
    bool played;
    float level;
  };
  // Reach decides whether a sound starts and is exclusive: 374.9 plays, 375 does not. The fade
  // runs on beyond it, so a sound near the limit is still audible. For row 2 at 300 units, 75 of
  // the 337.5 fading units are used up, giving 0.5 * (1 - 0.222) = 0.389. Row 37 is full to 90 and
  // would reach zero at 225, so 149 lies 59 units into a span of 135. Rows without files or
  // outside the table are refused.
  const Case cases[] = {
      {2, 100.0f, true, 0.5f},
      {2, 300.0f, true, 0.5f * (1.0f - 75.0f / 337.5f)},
      {2, 374.9f, true, 0.5f * (1.0f - 149.9f / 337.5f)},
      {2, 375.0f, false, 0.0f},
      {2, 400.0f, false, 0.0f},
      {37, 149.0f, true, 0.5f * (1.0f - 59.0f / 135.0f)},
      {37, 150.0f, false, 0.0f},
      {9, 10.0f, false, 0.0f},
      {43, 10.0f, false, 0.0f},
      {-1, 10.0f, false, 0.0f},
  };
  // The listener of the reach moves with the camera; the sounds are placed
  // ahead of it.
  const CMatVector3 listener(0.0f, 0.0f, 1000.0f);
  // The back end's listener shapes the level and the one passed to Update decides the reach, so
  // both must be moved to the same place.
  CMatTransform camera = kMatIdentityTransform;
  camera.position = listener;
  m_main->SetListener(camera, 0.0f);
  audio.Update(0.0f, listener);
  for (const Case& c : cases) {
    EXPECT_EQ(events->PlayAt(c.row, CMatVector3(0.0f, 0.0f, 1000.0f + c.distance)), c.played)
        << c.row << " at " << c.distance;
    EXPECT_NEAR(Run(1, listener).back(), c.level, 1e-5f) << c.row << " at " << c.distance;
    // The files last a second; without this stop the sound would leak into the next case's level,
    // and its row would be refused as still playing.
    events->StopAll();
  }
}

TEST_F(EventTest, AChosenVariantStillPlayingIsNotRestartedAndNoOtherIsTried) {
  auto& audio = MakeManager();
  Game::KS::CAudioEvents* events = audio.GetEventPlayer();
  // Draws are reduced modulo the two variants: 0 picks the first, 2 picks the first again and is
  // refused, 1 picks the second.
  m_random.values = {0, 2, 1};
  EXPECT_TRUE(events->PlayAt(37, CMatVector3()));
  EXPECT_FALSE(events->PlayAt(37, CMatVector3())) << "variant 0 again";
  EXPECT_NEAR(Level(), 0.5f, 1e-6f);
  EXPECT_TRUE(events->PlayAt(37, CMatVector3()));
  EXPECT_NEAR(Level(), 0.75f, 1e-6f);
}

TEST_F(EventTest, StoppingAllSilencesEventsVoicesAndShouts) {
  Write("voices/pc001/pc_001_hit_01.wav", Constant(0.1f, 1.0f));
  Write("voices/pc001/pc_001_dying_01.wav", Constant(0.1f, 1.0f));
  Write("voices/npc/npc_210_hear_enemy_01.wav", Constant(0.1f, 1.0f));
  auto& audio = MakeManager();
  audio.GetVoice(1);
  audio.GetVoice(210);
  EXPECT_TRUE(audio.GetEventPlayer()->PlayAt(2, CMatVector3()));
  audio.PlayVoice(1, 6, false, 0);
  audio.PlayVoice(1, 1, false, 0);
  audio.FindShouting(210)->Shout(3, CMatVector3());
  // 0.5 for the event plus 0.1 each for the line and the shout; the second line of voice 1 is only
  // queued and adds nothing.
  EXPECT_NEAR(Level(), 0.7f, 1e-6f) << "the event, the first line and the shout";
  audio.StopAll();
  EXPECT_FALSE(audio.FindVoice(1)->IsSpeaking());
  EXPECT_FALSE(audio.FindShouting(210)->IsShouting());
  EXPECT_EQ(Level(20), 0.0f) << "the queued line does not follow either";
}

}  // namespace audio_events_test
