// The hiring call shows the mercenary's live head: from the agency's page the
// call connects, the caller's picture is the rendered head, lit and moving,
// and the face's expression follows the lines the mercenary speaks.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "tests/client/window/laptop_window.h"
#include "tests/harness/campaign_start.h"
#include "tests/harness/game_harness.h"

namespace live_portrait_window_test {

// The expression the call's face rests in between lines.
constexpr int32_t kIdleExpression = 0;

harness::GameOptions PortraitOptions() {
  harness::GameOptions options;
  options.settings.push_back({"gamesettings", "disable_intro", 1});
  return options;
}

// The expression the call's face shows, -1 while no call shows.
int64_t Expression(const harness::StateReport& state) {
  const std::optional<harness::CallPortrait> face = state.ShownCallPortrait();
  return face ? face->expression : -1;
}

// The renders that drew the call's head, -1 while no call shows.
int64_t HeadsDrawn(const harness::StateReport& state) {
  const std::optional<harness::CallPortrait> face = state.ShownCallPortrait();
  return face ? face->heads : -1;
}

}  // namespace live_portrait_window_test

namespace lpw = live_portrait_window_test;

TEST(LivePortraitWindow, TheHiringCallShowsTheMercenarysLitHeadWhoseFaceFollowsHisLines) {
  harness::Game game(lpw::PortraitOptions());
  ASSERT_TRUE(game.Start());
  ASSERT_TRUE(game.RunUntil(
      "the main menu",
      [](const harness::StateReport& state) {
        return state.ShowsModule(harness::module::kMainMenu) && state.Fader() == harness::kFaderOff &&
               state.Window("MAIN_NewGame").has_value();
      },
      120));
  ASSERT_TRUE(game.ClickWindow("MAIN_NewGame"));
  ASSERT_TRUE(game.RunUntil(
      "the game start screen",
      [](const harness::StateReport& state) { return state.ShowsModule(harness::module::kGameStart); }, 10));
  ASSERT_TRUE(game.ClickWindow("GLOB_Laptop"));
  ASSERT_TRUE(game.RunUntil(
      "the laptop", [](const harness::StateReport& state) { return state.Has("overlay", {harness::overlay::kLaptop}); },
      10));
  ASSERT_TRUE(game.RunFrames(harness::kOverlayWaitFrames));
  ASSERT_TRUE(game.ClickWindow("LT_KVR"));
  ASSERT_TRUE(laptop_window::WaitForLaptopPage(game, "1", harness::kOverlayWaitFrames));
  // Brann Tolle, the third offer.
  ASSERT_TRUE(laptop_window::ClickNth(game, "MITEM_Portrait", 2));
  ASSERT_TRUE(game.RunUntil(
      "his page",
      [](const harness::StateReport& state) {
        return state.HasNumber("browser_page", harness::browser_page::kDetails) &&
               state.Has("agency_selected", {"Brann_Tolle"});
      },
      10));
  ASSERT_TRUE(game.ClickWindow("MDET_ContactButton"));

  // While it rings no head is drawn; once he answers his face speaks.
  ASSERT_TRUE(game.RunUntil(
      "the call",
      [](const harness::StateReport& state) {
        return state.Has("overlay", {harness::overlay::kDialog}) &&
               state.HasNumber("hiring_phase", harness::hiring::kCalling);
      },
      10));
  EXPECT_EQ(lpw::HeadsDrawn(game.State()), 0) << "no head while the call rings";
  ASSERT_TRUE(game.RunUntil(
      "his greeting",
      [](const harness::StateReport& state) {
        const int64_t shown = lpw::Expression(state);
        return state.HasNumber("hiring_phase", harness::hiring::kTalking) && shown >= 6 && shown <= 9;
      },
      400));
  EXPECT_GT(lpw::HeadsDrawn(game.State()), 0) << "the head is drawn";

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
      [](const harness::StateReport& state) { return lpw::Expression(state) == lpw::kIdleExpression; }, 900));

  ASSERT_TRUE(game.RequestClose());
  ASSERT_TRUE(game.RunUntilExit(10));
  EXPECT_EQ(game.ExitStatus(), 0) << game.StandardError();
}
