// What a friendly person says when a mercenary walks up to him, as a player
// meets it in the game's window: in the tutorial camp a mercenary is sent
// to talk to a wounded camp hand in the bunker, walks up to him, and the
// man answers in a bubble over his head that goes when its time is over.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "tests/harness/game_harness.h"
#include "tests/harness/level_view.h"
#include "tests/presentation/window/tutorial_entry.h"

namespace {

// The id of the character drawn nearest to the pixel.
int NearestCharacter(const harness::StateReport& state, const harness::Pixel& pixel) {
  int id = -1;
  int nearest = 1 << 30;
  for (const harness::ReportedScreenPoint& point : state.ScreenPoints("character")) {
    const int d = std::abs(point.x - pixel.x) + std::abs(point.y - pixel.y);
    if (d < nearest) nearest = d, id = point.id;
  }
  return id;
}

}  // namespace

// Joker, sent to talk to the first wounded camp hand by the bunker, walks
// up to him; the man greets him in a bubble over his head that the player
// reads for its five seconds, and then it goes. Spoken to again, he says
// the next of his greetings.
TEST(BubbleWindow, ACampHandAnswersATalkOverHisHead) {
  // The lessons begin at the bunker's, without the opening speech.
  harness::Game game(tutorial_entry::Options(34));
  ASSERT_TRUE(tutorial_entry::EnterTutorial(game));
  ASSERT_TRUE(game.PressKey(XK_1));
  const harness::WorldPoint patient{-60.0f, 0.0f, -175.0f};
  ASSERT_TRUE(harness::CentreOn(game, patient));
  ASSERT_TRUE(game.RunFrames(2));
  const std::optional<harness::Pixel> near = harness::Project(game.State(), {patient.x, 9.0f, patient.z});
  ASSERT_TRUE(near.has_value()) << game.State().Text();
  const int patientId = NearestCharacter(game.State(), *near);
  ASSERT_NE(patientId, -1) << game.State().Text();
  ASSERT_TRUE(harness::TalkTo(game, patientId));
  EXPECT_TRUE(game.State().SpeechBubbles().empty()) << "he answers only when Joker is with him";

  ASSERT_TRUE(game.RunUntil(
      "the camp hand's answer",
      [&](const harness::StateReport& state) { return state.BubbleOver(patientId).has_value(); }, 900))
      << game.State().Text();
  // Nobody else speaks; the bubble stands straight above his head, well
  // over the middle of his body, and holds "Good day to you.", the calm
  // camp's first greeting.
  ASSERT_EQ(game.State().SpeechBubbles().size(), 1u) << game.State().Text();
  const harness::SpeechBubble first = *game.State().BubbleOver(patientId);
  const uint64_t shownAt = game.Frame();
  const std::optional<harness::Pixel> middle = harness::ScreenPoint(game.State(), "character", patientId);
  ASSERT_TRUE(middle.has_value()) << game.State().Text();
  EXPECT_LE(std::abs(first.x - middle->x), 3);
  EXPECT_LT(first.y, middle->y - 20);
  EXPECT_EQ(first.letters, 16);
  // The picture follows the report by a frame.
  ASSERT_TRUE(game.RunFrames(1));
  EXPECT_TRUE(game.ExpectGolden("bubble_over_head", {12, 3000}));

  // Five seconds at sixty frames, and a few more.
  ASSERT_TRUE(game.RunUntil(
      "the answer's time over",
      [&](const harness::StateReport& state) { return !state.BubbleOver(patientId).has_value(); }, 330))
      << game.State().Text();
  EXPECT_GE(game.Frame() - shownAt, 295u) << "the answer went before its five seconds";

  ASSERT_TRUE(harness::TalkTo(game, patientId));
  ASSERT_TRUE(game.RunUntil(
      "the camp hand's second answer",
      [&](const harness::StateReport& state) { return state.BubbleOver(patientId).has_value(); }, 300))
      << game.State().Text();
  // "Nice weather, isn't it?"
  EXPECT_EQ(game.State().BubbleOver(patientId)->letters, 23);
}
