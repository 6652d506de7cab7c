// The first minutes of the game as a player meets them in its window: the
// main menu over its video, a new game's start screen with nobody and then
// two mercenaries hired, the start of the campaign on the strategic map,
// and the ways out.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/harness/campaign_start.h"
#include "tests/harness/game_harness.h"

namespace start_path_test {

// A tooltip's top left lies this far right of and below the pointer.
constexpr int32_t kToolTipOffsetX = 24;
constexpr int32_t kToolTipOffsetY = 22;

harness::GameOptions Options(const char* hires) {
  harness::GameOptions options;
  options.settings.push_back({"gamesettings", "disable_intro", 1});
  if (hires != nullptr) options.environment.push_back({"KST_TEST_HIRE", hires});
  return options;
}

bool Enabled(const harness::StateReport& state, const char* window) {
  const auto found = state.Window(window);
  return found.has_value() && found->enabled;
}

}  // namespace start_path_test

using namespace start_path_test;

TEST(StartPath, TheMainMenuLeadsToTheGameStartAndBackAndQuitEndsTheGame) {
  harness::Game game(Options(nullptr));
  ASSERT_TRUE(game.Start());
  EXPECT_TRUE(game.State().ShowsModule(harness::module::kMainMenu));
  ASSERT_TRUE(harness::ReachMainMenu(game, harness::kMenuFadeFrames));
  const harness::StateReport& menu = game.State();
  for (const char* button :
       {"MAIN_NewGame", "MAIN_LoadGame", "MAIN_Options", "MAIN_PlayTutorial", "MAIN_BackToWindows"})
    EXPECT_TRUE(Enabled(menu, button)) << button;
  EXPECT_TRUE(menu.Window("MAIN_ContinueGame").has_value());
  EXPECT_FALSE(Enabled(menu, "MAIN_ContinueGame")) << "no saved game yet";
  EXPECT_TRUE(menu.Window("MAIN_Version").has_value());
  EXPECT_TRUE(game.ExpectGolden("main_menu", {8, 400}));

  // Resting on the grey Continue shows its tooltip, which says why it is
  // grey, beside the pointer and wholly on the screen.
  const std::optional<harness::ReportedWindow> resume = menu.Window("MAIN_ContinueGame");
  ASSERT_TRUE(resume.has_value());
  ASSERT_TRUE(game.MoveMouse(resume->CentreX(), resume->CentreY()));
  ASSERT_TRUE(game.RunUntil(
      "the Continue tooltip faded in",
      [](const harness::StateReport& state) {
        const std::optional<harness::ShownTooltip> shown = state.Tooltip();
        return shown.has_value() && shown->alpha == 100;
      },
      120));
  const std::optional<harness::ShownTooltip> tip = game.State().Tooltip();
  ASSERT_TRUE(tip.has_value());
  EXPECT_EQ(tip->text, "Load_the_newest_save,_once_there_is_one");
  const harness::ReportedWindow box{"tooltip", tip->x, tip->y, tip->width, tip->height, true};
  EXPECT_EQ(box.x, resume->CentreX() + kToolTipOffsetX);
  EXPECT_EQ(box.y, resume->CentreY() + kToolTipOffsetY);
  harness::Picture screen;
  ASSERT_TRUE(game.TakePicture(screen));
  // The tip's backdrop reaches 6 pixels left, 1 up, 12 right and 7 down
  // of its box.
  ASSERT_LE(box.x + box.width + 12, screen.width);
  ASSERT_LE(box.y + box.height + 7, screen.height);
  EXPECT_TRUE(harness::MatchesGolden(screen.Crop(box.x - 8, box.y - 3, box.width + 22, box.height + 12),
                                     harness::GoldenFolder() + "/main_menu_continue_tooltip.png", {8, 40},
                                     game.RunFolder()));

  ASSERT_TRUE(game.ClickWindow("MAIN_NewGame"));
  ASSERT_TRUE(game.RunUntil(
      "the game start screen",
      [](const harness::StateReport& state) {
        return state.ShowsModule(harness::module::kGameStart) && state.Has("hired");
      },
      10));
  EXPECT_EQ(game.State().Number("hired"), 0);
  EXPECT_EQ(game.State().Number("money"), 40000);
  EXPECT_TRUE(game.State().Has("campaign_started", {"0"}));
  EXPECT_FALSE(Enabled(game.State(), "GSTART_StartButton"));
  EXPECT_FALSE(game.State().Window("GSTART_Portrait").has_value()) << "no portrait without a mercenary";
  // The frame of the switch still holds the menu's last video frame.
  ASSERT_TRUE(game.RunFrames(2));
  EXPECT_TRUE(game.ExpectGolden("game_start_nobody_hired"));
  EXPECT_FALSE(game.ClickWindow("GSTART_StartButton")) << "the start button takes no click";
  EXPECT_TRUE(game.State().ShowsModule(harness::module::kGameStart));

  ASSERT_TRUE(game.ClickWindow("GSTART_BackButton"));
  ASSERT_TRUE(game.RunUntil(
      "the main menu again",
      [](const harness::StateReport& state) { return state.ShowsModule(harness::module::kMainMenu); }, 10));
  ASSERT_TRUE(game.ClickWindow("MAIN_BackToWindows"));
  ASSERT_TRUE(game.RunUntilExit(10));
  EXPECT_EQ(game.ExitStatus(), 0) << game.StandardError();
  // The interface's state was kept for the next start.
  EXPECT_TRUE(std::filesystem::exists(game.DataFolder() + "/Kestrano/interface.dat"));
}

TEST(StartPath, WithMercenariesHiredStartBeginsTheCampaignOnTheStrategicMap) {
  harness::Game game(Options("Brann Tolle,Ilse Varga"));
  ASSERT_TRUE(game.Start());
  ASSERT_TRUE(harness::ReachMainMenu(game, harness::kMenuFadeFrames));
  ASSERT_TRUE(game.ClickWindow("MAIN_NewGame"));
  ASSERT_TRUE(game.RunUntil(
      "two mercenaries on the game start screen",
      [](const harness::StateReport& state) {
        return state.ShowsModule(harness::module::kGameStart) && state.Number("hired") == 2;
      },
      10));
  EXPECT_EQ(game.State().WindowsStartingWith("").size() > 0, true);
  EXPECT_EQ(game.State().Windows("GSTART_Portrait").size(), 2u);
  EXPECT_TRUE(Enabled(game.State(), "GSTART_StartButton"));
  EXPECT_LT(game.State().Number("money").value_or(40000), 40000) << "the hiring was paid";
  // The money counter moves toward the new balance a tenth a frame.
  ASSERT_TRUE(game.RunFrames(120));
  EXPECT_TRUE(game.ExpectGolden("game_start_two_hired"));

  const int64_t before = game.State().Number("game_time").value_or(0);
  ASSERT_TRUE(game.ClickWindow("GSTART_StartButton"));
  ASSERT_TRUE(game.RunUntil(
      "the strategic map",
      [](const harness::StateReport& state) {
        return state.ShowsModule(harness::module::kStrategicMap) && state.Has("campaign_started", {"1"});
      },
      10));
  // The landing moves the clock by twelve hours; the map's clock then runs.
  EXPECT_GE(game.State().Number("game_time").value_or(0), before + 43200);
  EXPECT_EQ(game.State().Number("mercenaries"), 2);
  // The map shows the landed squad (its own test looks closer).
  EXPECT_TRUE(game.RunUntil(
      "the squad on the map", [](const harness::StateReport& state) { return state.Window("MapSquad0").has_value(); },
      10));
  harness::Picture picture;
  ASSERT_TRUE(game.TakePicture(picture));
  EXPECT_FALSE(picture.IsUniform(0x000000));

  ASSERT_TRUE(game.RequestClose());
  ASSERT_TRUE(game.RunUntilExit(10));
  EXPECT_EQ(game.ExitStatus(), 0) << game.StandardError();
}
