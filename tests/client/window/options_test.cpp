// The options window as a player meets it from the main menu: its settings
// pages, a volume that is heard at once, a display setting kept when the
// page is left, the gameplay switches, and the volume and the display
// setting still set when the game starts again.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <string>

#include "tests/harness/campaign_start.h"
#include "tests/harness/game_harness.h"

namespace options_window_test {

harness::GameOptions Options() {
  harness::GameOptions options;
  options.settings.push_back({"gamesettings", "disable_intro", 1});
  return options;
}

// Clicks a page's button and waits until the page shows.
::testing::AssertionResult Turn(harness::Game& game, const char* button, int page) {
  ::testing::AssertionResult clicked = game.ClickWindow(button);
  if (!clicked) return clicked;
  const std::string wanted = std::to_string(page);
  return game.RunUntil(
      "options page " + wanted,
      [&wanted](const harness::StateReport& state) { return state.Has("options_page", {wanted}); }, 10);
}

// Clicks division `division` of a slider of `divisions`.
::testing::AssertionResult ClickDivision(harness::Game& game, const char* slider, int division, int divisions) {
  const auto window = game.State().Window(slider);
  if (!window.has_value()) return ::testing::AssertionFailure() << "no " << slider;
  const int x = window->x + (2 * division + 1) * window->width / (2 * divisions);
  return game.Click(x, window->CentreY());
}

std::string Value(const harness::StateReport& state, const char* key, const char* index) {
  return state.ValueAfter(key, index).value_or("");
}

TEST(OptionsWindow, VolumesAreHeardAtOnceDisplaySettingsKeptOnLeavingAndBothSurviveARestart) {
  harness::Game game(Options());
  ASSERT_TRUE(game.Start());
  ASSERT_TRUE(harness::ReachMainMenu(game, harness::kMenuFadeFrames));
  EXPECT_EQ(Value(game.State(), "option", "5"), "50");
  EXPECT_EQ(Value(game.State(), "sound_group", "3"), "0.5");

  ASSERT_TRUE(Turn(game, "MAIN_Options", 1));
  ASSERT_TRUE(game.RunFrames(harness::kOverlayFadeFrames));
  EXPECT_FALSE(game.State().Window("MMENU_Back").has_value()) << "the menu's settings lead nowhere back";
  EXPECT_TRUE(game.ExpectGolden("options_settings", {8, 400}));

  ASSERT_TRUE(Turn(game, "SETTINGS_Audio", 2));
  EXPECT_TRUE(game.ExpectGolden("options_sound", {8, 400}));
  ASSERT_TRUE(ClickDivision(game, "AUDIO_VolumeMusic", 13, 21));
  EXPECT_EQ(Value(game.State(), "option", "5"), "65");
  EXPECT_EQ(Value(game.State(), "sound_group", "3"), "0.65") << "the music is heard at its new volume at once";

  ASSERT_TRUE(Turn(game, "MMENU_Back", 1));
  ASSERT_TRUE(Turn(game, "SETTINGS_Video", 3));
  ASSERT_TRUE(game.ClickWindow("VSETT_TerrainQualityA"));
  EXPECT_EQ(Value(game.State(), "option", "1"), "0");
  EXPECT_TRUE(game.ExpectGolden("options_display", {8, 400}));
  ASSERT_TRUE(Turn(game, "MMENU_Back", 1));

  // The gameplay switches take effect in the event camera at once.
  ASSERT_TRUE(Turn(game, "SETTINGS_Gameplay", 4));
  EXPECT_TRUE(game.State().Has("event_camera", {"1", "00000000000"}));
  ASSERT_TRUE(game.ClickWindow("GAMEPLAY_Event2"));
  ASSERT_TRUE(game.ClickWindow("ToggleKillcam"));
  EXPECT_TRUE(game.State().Has("event_camera", {"0", "00100000000"}));
  EXPECT_TRUE(game.ExpectGolden("options_gameplay", {8, 400}));
  ASSERT_TRUE(Turn(game, "MMENU_Back", 1));

  // Escape closes the window; the settings are kept when the game ends.
  ASSERT_TRUE(game.PressKey(XK_Escape));
  ASSERT_TRUE(game.RunUntil(
      "the options closed",
      [](const harness::StateReport& state) {
        return !state.Has("options_page") && state.Window("MAIN_BackToWindows").has_value();
      },
      60));
  ASSERT_TRUE(game.ClickWindow("MAIN_BackToWindows"));
  ASSERT_TRUE(game.RunUntilExit(10));
  EXPECT_EQ(game.ExitStatus(), 0) << game.StandardError();

  harness::GameOptions again = Options();
  again.name = "OptionsWindow.Restarted";
  again.environment.push_back({"XDG_CONFIG_HOME", game.ConfigFolder()});
  again.environment.push_back({"XDG_DATA_HOME", game.DataFolder()});
  harness::Game restarted(again);
  ASSERT_TRUE(restarted.Start());
  ASSERT_TRUE(harness::ReachMainMenu(restarted, harness::kMenuFadeFrames));
  EXPECT_EQ(Value(restarted.State(), "option", "5"), "65");
  EXPECT_EQ(Value(restarted.State(), "sound_group", "3"), "0.65");
  EXPECT_EQ(Value(restarted.State(), "option", "1"), "0");
}

}  // namespace options_window_test
