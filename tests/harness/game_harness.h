#pragma once
// The harness every window test and the playthrough use: it starts the real
// Game program on a virtual X server of its own, drives it frame by frame,
// sends mouse and key input as a player's would arrive (XTEST), reads the
// game's state report, and compares the window's picture with goldens.
//
//   #include <X11/keysym.h>  // XK_Escape, XK_Return, ... for the keys
//   #include "tests/harness/game_harness.h"
//
//   TEST(MainMenu, TheOptionsButtonOpensTheOptions) {
//     harness::GameOptions options;  // 1024 x 768 window; see GameOptions
//     harness::Game game(options);
//     ASSERT_TRUE(game.Start());  // the first frame has run
//     ASSERT_TRUE(game.RunUntil("the main menu", [](const harness::StateReport& state) {
//       return state.Window("MAIN_Options").has_value();
//     }, 600));
//     ASSERT_TRUE(game.ClickWindow("MAIN_Options"));
//     ASSERT_TRUE(game.RunUntil("the options", [](const harness::StateReport& state) {
//       return state.Has("overlay", {harness::overlay::kOptions});
//     }, 120));
//     EXPECT_TRUE(game.ExpectGolden("options_settings"));  // tests/golden/options_settings.png
//     ASSERT_TRUE(game.RequestClose());
//     ASSERT_TRUE(game.RunUntilExit(120));
//     EXPECT_EQ(game.ExitStatus(), 0) << game.StandardError();
//   }
//
// Frames. The game runs with a fixed 1/60 s step and stops itself after
// every frame (KST_FIXED_STEP, KST_STOP_EACH_FRAME); the harness lets it go
// on one frame at a time, so what a test sees does not depend on the
// machine's speed: the same input at the same frames gives the same frames.
// Between two frames the game stands still: take pictures, read the state,
// send input. Each input call returns after the frames the game needs to
// see it (kInputFrames after each event), so the next report already shows
// its effect, when the game acts on it within that frame.
//
// State. After every frame the report (KST_STATE_FILE) is read back:
// State() holds `frame <n>` and what the game's parts add (`module`,
// `overlay`, one `window <name> x y w h enabled` per visible named window,
// money, counts...). Find where to click by a window's name, never by pixel
// positions written into a test.
//
// Coordinates are pixels of the game's screen: the inside of its window,
// (0, 0) at the top left, as the report's `window` lines give them.
//
// Failures. Every call returns an AssertionResult: wrap it in ASSERT_TRUE.
// A failure names the frame, and the end of the game's standard error. A
// frame that takes longer than GameOptions::frameSeconds ends the game
// (killed) and fails the call; the destructor ends a game still running.
//
// Pictures. ExpectGolden compares the window's picture with
// tests/golden/<name>.png within a per-channel tolerance and a count of
// pixels allowed to differ; on failure the actual picture and a difference
// picture (different pixels red over the dimmed golden) are written to the
// run's folder. KST_RECORD_GOLDEN=1 writes the golden instead: look at every
// golden before you keep it.
//
// Files. Each game runs in <the test's working folder>/harness_runs/<name>/
// (name: the gtest "Suite.Test" unless GameOptions::name says otherwise),
// emptied at the start: work/ (the working folder: the demo content, linked
// and copied), config/ and data/ (XDG_CONFIG_HOME and XDG_DATA_HOME, the
// settings file written there from GameOptions), game.log (standard output
// and error), state.txt, xvfb.log and the pictures.

#include <gtest/gtest.h>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/harness/picture.h"
#include "tests/harness/state_report.h"

namespace harness {

class ChildProcess;
class VirtualScreen;

// One value of the settings file the game and the launcher share
// ([section] "name"=dword:...).
struct Setting {
  std::string section;
  std::string name;
  uint32_t value = 0;
};

struct GameOptions {
  // The window's inside, written as the display settings "resolution_w" and
  // "resolution_h"; "fullscreen" and "vsynch" are written 0.
  int32_t width = 1024;
  int32_t height = 768;
  // Further settings, written after the display ones (a later value of the
  // same section and name wins).
  std::vector<Setting> settings;
  // The game's command line.
  std::vector<std::string> arguments;
  // Extra environment of the game (NAME, value), over the harness's own.
  std::vector<std::pair<std::string, std::string>> environment;
  // The run's folder name below harness_runs/; empty: the current test's.
  std::string name;
  // The virtual screen (the window is centred on it).
  int32_t screenWidth = 1280;
  int32_t screenHeight = 1024;
  // Called once the working folder holds the demo's content, before the
  // game starts: a test may change what the game will read there (its
  // packages are links into the build: replace a link, never write through
  // it). False with a message fails Start.
  std::function<bool(const std::string& workFolder, std::string& error)> prepareWork;
  // Every frame the harness runs (RunFrames, RunUntil, the frames after an
  // input event) leaves the window's pixels undrawn: the game steps and
  // draws exactly as it would, only the pixel work on the window (most of a
  // frame's cost) is left out. A test that takes a picture gets the present
  // state drawn then, without a step, as the last frame would have drawn
  // it. SetUndrawnWaits(false) draws every frame from then on.
  // KST_HARNESS_DRAWN_WAITS=1 in the test's environment draws every frame,
  // to compare.
  bool undrawnWaits = true;
  // The frames a loading screen draws in the middle of a load (their report
  // holds only that screen's lines) are passed over unless the test looks
  // at the loading screen itself: the frames a test counts are the game's.
  bool loadingFrames = false;
  // Limits on the wall clock: start-up until the first frame, and each frame.
  double startSeconds = 180.0;
  double frameSeconds = 60.0;
};

class Game {
 public:
  // Frames run after each input event, so the game has seen it.
  static constexpr uint32_t kInputFrames = 2;
  // Mouse buttons as X numbers them.
  static constexpr uint32_t kLeftButton = 1;
  static constexpr uint32_t kMiddleButton = 2;
  static constexpr uint32_t kRightButton = 3;

  explicit Game(GameOptions options = {});
  // Kills a game still running and ends its X server.
  ~Game();
  Game(const Game&) = delete;
  Game& operator=(const Game&) = delete;

  // Makes the run's folders and settings, starts the X server and the game,
  // and waits until its first frame has run and its window is shown.
  ::testing::AssertionResult Start();

  // Runs that many frames.
  ::testing::AssertionResult RunFrames(uint32_t count);
  // Runs frames until the condition holds on the state report (checked
  // first on the current one), at most `maxFrames`; `what` names the
  // condition in the failure.
  ::testing::AssertionResult RunUntil(std::string_view what, const std::function<bool(const StateReport&)>& condition,
                                      uint32_t maxFrames);
  // Runs frames until the game ends by itself, at most `maxFrames`.
  ::testing::AssertionResult RunUntilExit(uint32_t maxFrames);

  // The report after the last frame run.
  const StateReport& State() const { return m_state; }
  // The game's frames so far, without the loading screens' frames passed
  // over (GameOptions::loadingFrames), whose number depends on how long the
  // loads take.
  uint64_t Frame() const { return m_state.Frame() - m_loadingFramesPassed; }

  // Mouse input; positions in the game's screen pixels.
  ::testing::AssertionResult MoveMouse(int32_t x, int32_t y);
  ::testing::AssertionResult MouseButton(uint32_t button, bool down);
  // Moves there, presses and releases the button, each followed by
  // kInputFrames frames. Input that ends the game is no failure here: the
  // calls after it fail, and RunUntilExit and ExitStatus tell.
  ::testing::AssertionResult Click(int32_t x, int32_t y, uint32_t button = kLeftButton);
  // Clicks the centre of the report's `window <name>`; fails when the report
  // has no such window or it is disabled.
  ::testing::AssertionResult ClickWindow(std::string_view name, uint32_t button = kLeftButton);

  // Key input by X key symbol (XK_Escape, XK_a, XK_F1...).
  ::testing::AssertionResult KeyDown(uint32_t keySymbol);
  ::testing::AssertionResult KeyUp(uint32_t keySymbol);
  ::testing::AssertionResult PressKey(uint32_t keySymbol);
  // Types printable ASCII text ('\n' is Return), with Shift where the
  // character needs it.
  ::testing::AssertionResult TypeText(std::string_view text);

  // The window's inside as the player sees it.
  ::testing::AssertionResult TakePicture(Picture& picture);
  // Waits from now on undrawn or drawn (GameOptions::undrawnWaits).
  void SetUndrawnWaits(bool undrawn);
  // The loading screens' frames from now on seen or passed over
  // (GameOptions::loadingFrames).
  void SetLoadingFrames(bool seen) { m_options.loadingFrames = seen; }
  bool UndrawnWaits() const { return m_options.undrawnWaits; }
  // Writes the picture to <run folder>/<name>.png.
  ::testing::AssertionResult SavePicture(const std::string& name);
  ::testing::AssertionResult ExpectGolden(const std::string& name, GoldenTolerance tolerance = {});

  // The window's place on the X screen and the size of its inside.
  ::testing::AssertionResult WindowGeometry(int32_t& x, int32_t& y, int32_t& width, int32_t& height);
  std::string WindowTitle();

  // What the window's close button does; the game ends at its next frames
  // (RunUntilExit).
  ::testing::AssertionResult RequestClose();
  // Kills the game (SIGKILL) and reaps it.
  void Kill();
  // True when the harness killed it (a frame over the time limit, Kill).
  bool WasKilled() const { return m_killed; }

  bool HasEnded() const;
  pid_t Pid() const;
  // The exit status (128 + the signal when one ended it); -1 while running.
  int ExitStatus() const;
  // The game's standard output and error so far.
  std::string StandardError() const;

  const std::string& RunFolder() const { return m_runFolder; }
  std::string WorkingFolder() const { return m_runFolder + "/work"; }
  std::string ConfigFolder() const { return m_runFolder + "/config"; }
  std::string DataFolder() const { return m_runFolder + "/data"; }

 private:
  ::testing::AssertionResult Failure(const std::string& what) const;
  // One frame of the game's, with the loading screens' frames on the way
  // (GameOptions::loadingFrames).
  ::testing::AssertionResult Step();
  // One frame of any kind, within `seconds`.
  ::testing::AssertionResult StepOnce(double seconds);
  // After `step`, the loading screens' frames passed over, unless seen,
  // each within `seconds`.
  ::testing::AssertionResult PassLoadingFrames(::testing::AssertionResult step, double seconds);
  // kInputFrames frames; the game ending meanwhile is no failure.
  ::testing::AssertionResult RunInputFrames();
  // Whether the next frame draws the window's pixels (none does unless
  // GameOptions::undrawnWaits is off). The game is asked as the frame
  // begins.
  void DrawNextFrame(bool drawn);
  // The present state drawn, when the last frame left the window undrawn.
  ::testing::AssertionResult DrawStalePicture();
  ::testing::AssertionResult ReadState();
  ::testing::AssertionResult RequireRunning(const char* action) const;
  ::testing::AssertionResult ToScreen(int32_t x, int32_t y, int32_t& screenX, int32_t& screenY);
  ::testing::AssertionResult SendKey(uint32_t keySymbol, bool down);

  GameOptions m_options;
  std::string m_runFolder;
  std::unique_ptr<VirtualScreen> m_screen;
  std::unique_ptr<ChildProcess> m_process;
  unsigned long m_window = 0;
  StateReport m_state;
  bool m_killed = false;
  uint64_t m_loadingFramesPassed = 0;
  // What the game was last asked for, and what the next frame asks.
  bool m_undrawn = false;
  bool m_undrawnWanted = false;
  bool m_pictureStale = false;
};

// The settings launcher (the `Kestrano` program) as a player meets it: its
// dialog on a virtual X server of its own, driven by XTEST input, read back
// through its state report (`program launcher`, one `window <name> x y w h
// enabled` per control, `choice <name> ...` per control's value). OK writes
// the settings below ConfigFolder() and starts the game beside it; the game
// started that way ends after `gameFrames` frames, so a test can check that
// it started with the settings written and then drive its own Game with
// XDG_CONFIG_HOME = ConfigFolder().
struct LauncherOptions {
  std::string name;  // the run's folder name below harness_runs/; empty: the test's + ".launcher"
  int32_t screenWidth = 1024;
  int32_t screenHeight = 768;
  uint32_t gameFrames = 1;
  double startSeconds = 120.0;
};

class Launcher {
 public:
  explicit Launcher(LauncherOptions options = {});
  ~Launcher();
  Launcher(const Launcher&) = delete;
  Launcher& operator=(const Launcher&) = delete;

  // Starts the server and the launcher and waits until its dialog reports
  // its OK button.
  ::testing::AssertionResult Start();
  // Reads the report again after waiting `seconds` (the dialog reports
  // every 50 ms); the report is the launcher's until it ends, then the
  // started game's.
  ::testing::AssertionResult Refresh(double seconds = 0.3);
  const StateReport& State() const { return m_state; }
  ::testing::AssertionResult ClickWindow(std::string_view name);
  ::testing::AssertionResult PressKey(uint32_t keySymbol);
  ::testing::AssertionResult ExpectGolden(const std::string& name, GoldenTolerance tolerance = {});
  // Waits until the launcher has ended; its exit status, -1 when it has not.
  int WaitForEnd(double seconds);
  // Waits until the report is the started game's (it has `module`) and
  // its `frame` has reached `gameFrames`.
  ::testing::AssertionResult WaitForGame(double seconds);

  const std::string& RunFolder() const { return m_runFolder; }
  std::string ConfigFolder() const { return m_runFolder + "/config"; }
  std::string WorkingFolder() const { return m_runFolder + "/work"; }
  std::string StandardError() const;

 private:
  ::testing::AssertionResult Failure(const std::string& what) const;

  LauncherOptions m_options;
  std::string m_runFolder;
  std::unique_ptr<VirtualScreen> m_screen;
  std::unique_ptr<ChildProcess> m_process;
  unsigned long m_window = 0;
  StateReport m_state;
};

// Compares a picture with the golden PNG at `goldenPath` (or records it
// there under KST_RECORD_GOLDEN=1); on failure writes <stem>.actual.png and
// <stem>.difference.png to `outputFolder`.
::testing::AssertionResult MatchesGolden(const Picture& picture, const std::string& goldenPath,
                                         GoldenTolerance tolerance, const std::string& outputFolder);
// Where goldens live: tests/golden/ of the source tree.
std::string GoldenFolder();

}  // namespace harness
