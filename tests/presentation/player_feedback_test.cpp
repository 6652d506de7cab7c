// The feedback display's timeline: floating numbers revealed one after
// another, the health bar's time on screen, progress events, state markers
// and the text's fade.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "presentation/player_feedback.h"

namespace {

using Game::KS::CPlayerFeedback;

// Events are seen only at multiples of this step, so the tests allow about one step of error in
// the times they measure.
constexpr float kFeedbackStep = 0.05f;

TEST(PlayerFeedback, HitsAreRevealedAtLeastSixTenthsApartAndFloatForThreeAndAHalfSeconds) {
  CPlayerFeedback feedback(false, 2);
  // The hits get the values 10 to 13 so that each can be followed through the slots by its value.
  for (int i = 0; i < 4; ++i) feedback.AddDamage(10 + i, 0);
  // Six slots exist although four hits were added, so the size of the list does not tell how many
  // events are live.
  EXPECT_EQ(feedback.GetFloatingEvents().size(), 6u);
  std::map<int32_t, float> revealed;
  std::map<int32_t, float> freed;
  float time = 0.0f;
  // 200 steps cover 10 s. The last of the four hits appears after roughly 2 s and is gone by about
  // 6 s, so every time is recorded before the loop ends.
  for (int frame = 0; frame < 200; ++frame) {
    feedback.Update(kFeedbackStep, kFeedbackStep);
    time += kFeedbackStep;
    for (int32_t value = 10; value < 14; ++value) {
      bool live = false;
      for (const auto& event : feedback.GetFloatingEvents()) {
        if (event.kind != CPlayerFeedback::kDamageHostile || event.value != value) continue;
        live = true;
        if (feedback.IsRevealed(event) && revealed.count(value) == 0) revealed[value] = time;
      }
      // A hit counts as freed only after it has been seen revealed, and just the first such moment
      // is kept.
      if (!live && revealed.count(value) != 0 && freed.count(value) == 0) freed[value] = time;
    }
  }
  ASSERT_EQ(revealed.size(), 4u);
  ASSERT_EQ(freed.size(), 4u);
  for (int32_t value = 11; value < 14; ++value) {
    // The gap is 0.65 s, rounded up to the next step at most, so it lies between 0.65 and 0.70.
    // The 1e-4 absorbs rounding in the summed time.
    EXPECT_GE(revealed[value] - revealed[value - 1], 0.65f - 1e-4f);
    EXPECT_LE(revealed[value] - revealed[value - 1], 0.65f + kFeedbackStep + 1e-4f);
  }
  for (int32_t value = 10; value < 14; ++value)
    EXPECT_NEAR(freed[value] - revealed[value], 3.5f + kFeedbackStep, kFeedbackStep);
  // Hits on a hostile character count as kind 0, on others kind 1.
  CPlayerFeedback friendly(true, 0);
  friendly.AddDamage(5, 0);
  EXPECT_EQ(friendly.GetFloatingEvents()[0].kind, CPlayerFeedback::kDamageFriendly);
}

TEST(PlayerFeedback, ASeventhEventIsAppended) {
  CPlayerFeedback feedback(true, 0);
  for (int i = 0; i < 7; ++i) feedback.AddHealing(i, 0);
  ASSERT_EQ(feedback.GetFloatingEvents().size(), 7u);
  EXPECT_EQ(feedback.GetFloatingEvents()[6].kind, CPlayerFeedback::kHealingFriendly);
  // The seventh event has order 7, so the count starts at 1 and not at the slot index, which is 6
  // here.
  EXPECT_EQ(feedback.GetFloatingEvents()[6].order, 7);
  // Experience shows for the player's own characters only.
  CPlayerFeedback other(false, 0);
  other.AddExperience(30);
  EXPECT_EQ(other.GetFloatingEvents()[0].kind, CPlayerFeedback::kFree);
  feedback.AddExperience(30);
  // The seven healings still fill their slots, so the experience needs an eighth. For the other
  // character above, slot 0 stayed free because the call was ignored.
  EXPECT_EQ(feedback.GetFloatingEvents().size(), 8u);
}

TEST(PlayerFeedback, TheBarShowsForFourPointEightSecondsAfterAChange) {
  struct Case {
    const char* what;
    int32_t relation;
    bool damage;
    float value;
    bool shown;
  };
  // A new display starts with a full bar of 1. A value of 0.9995 is therefore a change of 0.0005
  // and too small to count, and the damaged friend's 1.0 is no change at all, so its bar is shown
  // by the damage alone.
  const Case cases[] = {
      {"hostile, value changed", 2, false, 0.5f, true}, {"hostile, a change under 0.001", 2, false, 0.9995f, false},
      {"hostile, killed", 2, false, 0.0f, false},       {"friendly, value changed", 0, false, 0.5f, false},
      {"friendly, damaged", 0, true, 1.0f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CPlayerFeedback feedback(c.relation == 0, c.relation);
    feedback.SetBarValue(c.value);
    if (c.damage) feedback.AddDamage(20, 0);
    EXPECT_FLOAT_EQ(feedback.GetBarTimer(), c.shown ? 4.8f : -1.0f);
    float firstVisible = -1.0f;
    float lastVisible = -1.0f;
    // 140 steps make 7 s, well past the 4.8 s of the timer, so the moment at which the bar
    // disappears falls inside the loop.
    for (int frame = 1; frame <= 140; ++frame) {
      feedback.Update(kFeedbackStep, kFeedbackStep);
      if (feedback.GetBarAlpha() > 0.0f) {
        if (firstVisible < 0.0f) firstVisible = frame * kFeedbackStep;
        lastVisible = frame * kFeedbackStep;
      }
    }
    if (!c.shown) {
      EXPECT_LT(firstVisible, 0.0f);
      continue;
    }
    // The bar fades in from -1 at 3 a second and stays until the timer runs
    // out.
    EXPECT_NEAR(firstVisible, 0.35f, kFeedbackStep);
    EXPECT_NEAR(lastVisible, 4.8f, 2 * kFeedbackStep);
    EXPECT_GE(feedback.GetBarAlpha(), 0.0f) << "it stops at 0";
  }
}

TEST(PlayerFeedback, ProgressEventsAndStateMarkersAreOnlyForFriends) {
  for (int32_t relation : {1, 2}) {
    CPlayerFeedback feedback(false, relation);
    feedback.AddEvent(CPlayerFeedback::kProgressHeal, 2.0f);
    feedback.ShowStateMarker(CPlayerFeedback::kMarkerSuccess);
    EXPECT_TRUE(feedback.GetProgressEvents().empty());
    EXPECT_EQ(feedback.GetStateMarker(), CPlayerFeedback::kMarkerNone);
  }
  CPlayerFeedback feedback(true, 0);
  // Events wait in a queue and the front one is the current one. The heal stays behind the repair
  // until the repair is finished.
  feedback.AddEvent(CPlayerFeedback::kProgressRepair, 1.0f);
  feedback.AddEvent(CPlayerFeedback::kProgressHeal, 1.0f);
  // Finishing another kind than the front's does nothing.
  feedback.FinishEvent(CPlayerFeedback::kProgressHeal);
  EXPECT_EQ(feedback.GetStateMarker(), CPlayerFeedback::kMarkerNone);
  // Finishing the front event before its second is over counts as a failure. The event itself
  // leaves the queue in the next Update, which is why one follows before the size is checked.
  feedback.FinishEvent(CPlayerFeedback::kProgressRepair);
  EXPECT_EQ(feedback.GetStateMarker(), CPlayerFeedback::kMarkerFailure);
  feedback.Update(kFeedbackStep, kFeedbackStep);
  ASSERT_EQ(feedback.GetProgressEvents().size(), 1u);
  EXPECT_EQ(feedback.GetProgressEvents().front().kind, CPlayerFeedback::kProgressHeal);
  // 25 steps are 1.25 s, enough for the heal's one second to run out by itself.
  for (int frame = 0; frame < 25; ++frame) feedback.Update(kFeedbackStep, kFeedbackStep);
  EXPECT_TRUE(feedback.GetProgressEvents().empty()) << "ended after its second";
  feedback.ShowStateMarker(CPlayerFeedback::kMarkerSuccess);
  // Fifty steps add up to 2.5 s and the marker is still there; the step after them removes it.
  for (int frame = 0; frame < 50; ++frame) feedback.Update(kFeedbackStep, kFeedbackStep);
  EXPECT_EQ(feedback.GetStateMarker(), CPlayerFeedback::kMarkerSuccess);
  feedback.Update(kFeedbackStep, kFeedbackStep);
  EXPECT_EQ(feedback.GetStateMarker(), CPlayerFeedback::kMarkerNone) << "after 2.5 s";
}

TEST(PlayerFeedback, TextFadesInWhileItsTimeLastsAndOutAfterwards) {
  CPlayerFeedback feedback(true, 0);
  feedback.SetText(u"Cover me", 1.0f);
  feedback.Update(0.1f, 0.1f);
  // A tenth of a second gives 0.5, so the text fades in at 5 a second. It is full after two steps,
  // and the third shows that it stops at 1.
  EXPECT_FLOAT_EQ(feedback.GetTextAlpha(), 0.5f);
  feedback.Update(0.1f, 0.1f);
  feedback.Update(0.1f, 0.1f);
  EXPECT_FLOAT_EQ(feedback.GetTextAlpha(), 1.0f);
  // Once the second is over it falls by 3 a second.
  int frames = 3;
  // The exact comparison works because the alpha is held at exactly 1 while the text is full. The
  // limit of 20 ends the loop if the fade does not start.
  while (feedback.GetTextAlpha() == 1.0f && frames < 20) {
    feedback.Update(0.1f, 0.1f);
    ++frames;
  }
  EXPECT_NEAR(frames, 10, 1);
  // This is the first step of the fade: 1 - 3 * 0.1 = 0.7. The next three go through 0.4 and 0.1
  // to the end, where the text itself is cleared.
  EXPECT_NEAR(feedback.GetTextAlpha(), 0.7f, 1e-5f);
  for (int frame = 0; frame < 3; ++frame) feedback.Update(0.1f, 0.1f);
  EXPECT_TRUE(feedback.GetText().empty());
  // With no time at all it never shows and is gone at once.
  feedback.SetText(u"Gone", 0.0f);
  feedback.Update(0.1f, 0.1f);
  EXPECT_TRUE(feedback.GetText().empty());
  EXPECT_EQ(feedback.GetTextAlpha(), 0.0f);
}

TEST(PlayerFeedback, TheDefaultTextIsProcessWide) {
  // This expects the built-in text, so a test that changes it must put it back.
  EXPECT_EQ(Game::KS::GetFeedbackDefaultText(), u"<FILL ME>");
  Game::KS::SetFeedbackDefaultText(u"Over here");
  EXPECT_EQ(Game::KS::GetFeedbackDefaultText(), u"Over here");
  // The text outlives this test, so it is restored for others in the same process. The checks
  // above are not fatal, so this line runs even when one of them fails.
  Game::KS::SetFeedbackDefaultText(u"<FILL ME>");
}

}  // namespace
