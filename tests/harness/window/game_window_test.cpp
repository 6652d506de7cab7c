// The Game program in its window, driven by the harness as a player would:
// the window the settings ask for, key and mouse input arriving where the
// player puts it, the ways to end the game, and the harness's own limits.
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/harness/game_harness.h"

namespace game_window_test {

harness::GameOptions SmallWindow(int32_t width, int32_t height) {
  harness::GameOptions options;
  options.width = width;
  options.height = height;
  // Straight to the main menu: the intro's videos would take their time.
  options.settings.push_back({"gamesettings", "disable_intro", 1});
  return options;
}

}  // namespace game_window_test

TEST(GameWindow, OpensAtTheSettingsSizeAndRunsFrameByFrame) {
  harness::Game game(game_window_test::SmallWindow(800, 600));
  ASSERT_TRUE(game.Start());
  EXPECT_EQ(game.Frame(), 1u);
  // The first frame lies under the fader that hides the start: the whole
  // window is black.
  harness::Picture picture;
  ASSERT_TRUE(game.TakePicture(picture));
  EXPECT_EQ(picture.width, 800);
  EXPECT_EQ(picture.height, 600);
  EXPECT_TRUE(picture.IsUniform(0x000000));
  ASSERT_TRUE(game.RunFrames(29));
  EXPECT_EQ(game.Frame(), 30u);
  EXPECT_TRUE(game.State().Has("mouse"));

  int32_t x = 0, y = 0, width = 0, height = 0;
  ASSERT_TRUE(game.WindowGeometry(x, y, width, height));
  EXPECT_EQ(width, 800);
  EXPECT_EQ(height, 600);
  // Centred on the 1280 x 1024 screen.
  EXPECT_EQ(x, (1280 - 800) / 2);
  EXPECT_EQ(y, (1024 - 600) / 2);
  EXPECT_EQ(game.WindowTitle(), "Kestrano");

  ASSERT_TRUE(game.RequestClose());
  ASSERT_TRUE(game.RunUntilExit(10));
  EXPECT_EQ(game.ExitStatus(), 0) << game.StandardError();
}

TEST(GameWindow, TheQuitButtonAndTheCloseButtonEndTheGameWithStatus0) {
  struct Case {
    const char* name;
    std::function<testing::AssertionResult(harness::Game&)> end;
  };
  const Case cases[] = {
      {"the Quit button", [](harness::Game& game) { return game.ClickWindow("MAIN_BackToWindows"); }},
      {"the close button", [](harness::Game& game) { return game.RequestClose(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    harness::GameOptions options = game_window_test::SmallWindow(640, 480);
    options.name = std::string("GameWindow.Ends_") + c.name;
    harness::Game game(options);
    ASSERT_TRUE(game.Start());
    ASSERT_TRUE(game.RunFrames(5));
    const uint64_t before = game.Frame();
    ASSERT_TRUE(c.end(game));
    ASSERT_TRUE(game.RunUntilExit(10));
    EXPECT_EQ(game.ExitStatus(), 0) << game.StandardError();
    // It ended on the input, not on its own later (a click is three events).
    EXPECT_LE(game.Frame(), before + 3 * harness::Game::kInputFrames);
  }
}

TEST(GameWindow, TheGameReadsTheMouseWhereThePlayerPutsIt) {
  harness::Game game(game_window_test::SmallWindow(640, 480));
  ASSERT_TRUE(game.Start());
  struct Point {
    int32_t x;
    int32_t y;
  };
  for (const Point point : {Point{0, 0}, Point{639, 479}, Point{320, 17}}) {
    SCOPED_TRACE(std::to_string(point.x) + "," + std::to_string(point.y));
    ASSERT_TRUE(game.MoveMouse(point.x, point.y));
    const std::optional<harness::ReportedMouse> mouse = game.State().Mouse();
    ASSERT_TRUE(mouse.has_value()) << game.State().Text();
    EXPECT_EQ(mouse->x, point.x);
    EXPECT_EQ(mouse->y, point.y);
  }
  // A button's counter runs while it is held and falls back once it is let
  // go.
  const auto counter = [](const harness::StateReport& state, uint32_t button, int64_t none) {
    const std::optional<harness::ReportedMouse> mouse = state.Mouse();
    if (!mouse) return none;
    return button == harness::Game::kLeftButton ? mouse->left : mouse->right;
  };
  for (const uint32_t button : {harness::Game::kLeftButton, harness::Game::kRightButton}) {
    ASSERT_TRUE(game.MouseButton(button, true));
    EXPECT_GT(counter(game.State(), button, 0), 0) << game.State().Text();
    ASSERT_TRUE(game.MouseButton(button, false));
    EXPECT_LE(counter(game.State(), button, 1), 0) << game.State().Text();
  }
  EXPECT_FALSE(game.MoveMouse(640, 10)) << "a point outside the window";
  const testing::AssertionResult absent = game.ClickWindow("btn_absent");
  EXPECT_FALSE(absent);
  EXPECT_NE(std::string(absent.message()).find("no window \"btn_absent\""), std::string::npos) << absent.message();
}

TEST(GameWindow, AStartThatFailsSaysWhyWithTheGamesOwnMessage) {
  harness::GameOptions options = game_window_test::SmallWindow(640, 480);
  // The user folder cannot be made below a file.
  options.environment.push_back({"XDG_DATA_HOME", "/dev/null/data"});
  // On a screen with fonts the message also shows in a box that waits for
  // its OK, which nobody presses here: the test reads the same words on
  // standard error, without the box, on the offscreen device. That device's
  // GL driver leaves a few bytes behind in a library it unloads, which the
  // leak checker cannot name: under the sanitizers, leaks are not counted in
  // this one run.
  options.environment.push_back({"SDL_VIDEODRIVER", "offscreen"});
  const char* sanitizer = std::getenv("ASAN_OPTIONS");
  options.environment.push_back(
      {"ASAN_OPTIONS", std::string(sanitizer != nullptr ? sanitizer : "") + ":detect_leaks=0"});
  harness::Game game(options);
  const testing::AssertionResult started = game.Start();
  ASSERT_FALSE(started);
  EXPECT_NE(std::string(started.message()).find("The folder for saved games and statistics cannot be created"),
            std::string::npos)
      << started.message();
  EXPECT_EQ(game.ExitStatus(), 255);
}

TEST(GameWindow, AFrameOverTheTimeLimitKillsTheGameAndLeavesNoProcess) {
  harness::GameOptions options = game_window_test::SmallWindow(640, 480);
  // No frame finishes in no time.
  options.frameSeconds = 0.0;
  harness::Game game(options);
  ASSERT_TRUE(game.Start());
  const pid_t pid = game.Pid();
  const testing::AssertionResult ran = game.RunFrames(1);
  ASSERT_FALSE(ran);
  EXPECT_NE(std::string(ran.message()).find("frame 2 did not finish within"), std::string::npos) << ran.message();
  EXPECT_TRUE(game.HasEnded());
  EXPECT_TRUE(game.WasKilled());
  EXPECT_EQ(game.ExitStatus(), 128 + SIGKILL);
  // Reaped: nothing is left under that number, not even a zombie.
  errno = 0;
  EXPECT_EQ(kill(pid, 0), -1);
  EXPECT_EQ(errno, ESRCH);
  const testing::AssertionResult after = game.RunFrames(1);
  EXPECT_FALSE(after);
  EXPECT_NE(std::string(after.message()).find("the game has ended"), std::string::npos) << after.message();
}

// Waits that leave their frames undrawn step the game as drawn ones do: the
// same reports frame by frame, and the same picture where the wait ends,
// in the middle of the main menu's fade-in and after a click that opens the
// options.
TEST(GameWindow, UndrawnWaitsStepAsDrawnOnesAndShowTheStateWhereTheyEnd) {
  struct Run {
    std::vector<std::string> reports;
    harness::Picture fading;
    harness::Picture options;
  };
  const auto play = [](bool undrawn, Run& run) -> testing::AssertionResult {
    harness::GameOptions options = game_window_test::SmallWindow(640, 480);
    options.name = undrawn ? "GameWindow.Undrawn" : "GameWindow.Drawn";
    options.undrawnWaits = undrawn;
    harness::Game game(options);
    if (auto r = game.Start(); !r) return r;
    // Half-way into the fade-in: one wait, then frame by frame.
    if (auto r = game.RunFrames(12); !r) return r;
    if (auto r = game.TakePicture(run.fading); !r) return r;
    if (auto r = game.RunUntil(
            "the main menu",
            [&run](const harness::StateReport& state) {
              run.reports.push_back(state.Text());
              return state.Fader() == harness::kFaderOff && state.Window("MAIN_Options").has_value();
            },
            300);
        !r)
      return r;
    if (auto r = game.ClickWindow("MAIN_Options"); !r) return r;
    if (auto r = game.RunFrames(40); !r) return r;
    run.reports.push_back(game.State().Text());
    if (auto r = game.TakePicture(run.options); !r) return r;
    if (auto r = game.RequestClose(); !r) return r;
    return game.RunUntilExit(10);
  };
  Run drawn, undrawn;
  ASSERT_TRUE(play(false, drawn));
  ASSERT_TRUE(play(true, undrawn));
  EXPECT_EQ(undrawn.reports, drawn.reports);
  EXPECT_FALSE(undrawn.fading.IsUniform(0x000000)) << "the wait ended with the menu drawn";
  EXPECT_EQ(harness::Compare(undrawn.fading, drawn.fading, 0).differentPixels, 0u);
  EXPECT_EQ(harness::Compare(undrawn.options, drawn.options, 0).differentPixels, 0u);
}
