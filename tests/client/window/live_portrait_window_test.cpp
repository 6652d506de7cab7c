// The hiring call shows the mercenary's live head: from the agency's page the
// call connects, the caller's picture is the rendered head, lit and moving,
// and the face's expression follows the lines the mercenary speaks.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/client/window/laptop_window.h"
#include "tests/harness/game_harness.h"

namespace live_portrait_window_test {

// Frames of an overlay's fade-in (0.3 s) and a little more.
constexpr uint32_t kFadeFrames = 30;
// The expression the call's face rests in between lines.
constexpr int32_t kIdleExpression = 0;

harness::GameOptions PortraitOptions() {
  harness::GameOptions options;
  options.settings.push_back({"gamesettings", "disable_intro", 1});
  return options;
}

int64_t PortraitValue(const harness::StateReport& state, size_t index) {
  return state.Number("call_portrait", index).value_or(-1);
}

}  // namespace live_portrait_window_test

namespace lpw = live_portrait_window_test;

TEST(LivePortraitWindow, TheHiringCallShowsTheMercenarysLitHeadWhoseFaceFollowsHisLines) {
  harness::Game game(lpw::PortraitOptions());
  ASSERT_TRUE(game.Start());
  ASSERT_TRUE(game.RunUntil(
      "the main menu",
      [](const harness::StateReport& state) {
        return state.Has("module", {"2"}) && state.Has("fader", {"0"}) && state.Window("MAIN_NewGame").has_value();
      },
      120));
  ASSERT_TRUE(game.ClickWindow("MAIN_NewGame"));
  ASSERT_TRUE(game.RunUntil(
      "the game start screen", [](const harness::StateReport& state) { return state.Has("module", {"3"}); }, 10));
  ASSERT_TRUE(game.ClickWindow("GLOB_Laptop"));
  ASSERT_TRUE(game.RunUntil(
      "the laptop", [](const harness::StateReport& state) { return state.Has("overlay", {"5"}); }, 10));
  ASSERT_TRUE(game.RunFrames(lpw::kFadeFrames));
  ASSERT_TRUE(game.ClickWindow("LT_KVR"));
  ASSERT_TRUE(laptop_window::WaitForLaptopPage(game, "1", lpw::kFadeFrames));
  // Brann Tolle, the third offer.
  ASSERT_TRUE(laptop_window::ClickNth(game, "MITEM_Portrait", 2));
  ASSERT_TRUE(game.RunUntil(
      "his page",
      [](const harness::StateReport& state) {
        return state.Has("browser_page", {"24"}) && state.Has("agency_selected", {"Brann_Tolle"});
      },
      10));
  ASSERT_TRUE(game.ClickWindow("MDET_ContactButton"));

  // While it rings no head is drawn; once he answers his face speaks.
  ASSERT_TRUE(game.RunUntil(
      "the call",
      [](const harness::StateReport& state) { return state.Has("overlay", {"7"}) && state.Has("hiring_phase", {"0"}); },
      10));
  EXPECT_EQ(lpw::PortraitValue(game.State(), 1), 0) << "no head while the call rings";
  ASSERT_TRUE(game.RunUntil(
      "his greeting",
      [](const harness::StateReport& state) {
        const int64_t shown = lpw::PortraitValue(state, 0);
        return state.Has("hiring_phase", {"2"}) && shown >= 6 && shown <= 9;
      },
      400));
  EXPECT_GT(lpw::PortraitValue(game.State(), 1), 0) << "the head is drawn";

  // The picture: the head lit on the portrait's backdrop.
  ASSERT_TRUE(game.RunFrames(20));
  const auto face = game.State().Window("DIALOG_PortraitOther");
  ASSERT_TRUE(face.has_value());
  harness::Picture screen;
  ASSERT_TRUE(game.TakePicture(screen));
  const harness::Picture portrait = screen.Crop(face->x, face->y, face->width, face->height);
  EXPECT_GT(portrait.CountBrighterThanCorner(60), face->width * face->height / 10)
      << "a tenth of the picture is the lit face";
  EXPECT_TRUE(
      harness::MatchesGolden(portrait, harness::GoldenFolder() + "/live_portrait.png", {8, 400}, game.RunFolder()));

  // When his line has ended the face goes back to its idle expression.
  ASSERT_TRUE(game.RunUntil(
      "his face at rest",
      [](const harness::StateReport& state) { return lpw::PortraitValue(state, 0) == lpw::kIdleExpression; }, 900));

  ASSERT_TRUE(game.RequestClose());
  ASSERT_TRUE(game.RunUntilExit(10));
  EXPECT_EQ(game.ExitStatus(), 0) << game.StandardError();
}
