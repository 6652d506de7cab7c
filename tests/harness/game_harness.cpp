/*
 * Runs the game, or its launcher, on a virtual X screen of its own and lets a test drive it frame
 * by frame. The game stops itself after each frame; StepOnce sends it on, waits for the next stop
 * and reads the state report it wrote, so between calls the game stands still and m_state
 * describes it. Input goes through the X server and is followed by frames in which the game can
 * take it. Pictures are captured from the stopped window and compared with golden files. Launcher
 * differs: its program runs freely, and the report is polled by the clock.
 */
#include "tests/harness/game_harness.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "platform/win32/registry.h"
#include "platform/win32/settings_document.h"
#include "tests/harness/child_process.h"
#include "tests/harness/virtual_screen.h"

namespace harness {
namespace game_harness {

namespace fs = std::filesystem;

// The settings file of the game's registry name below XDG_CONFIG_HOME.
constexpr const char* kSettingsFile = "Velbrook/Kestrano/settings.ini";
// Takes of a picture until two agree.
constexpr int32_t kPictureTakes = 20;
// The end of the game's output a failure shows.
constexpr size_t kOutputLinesShown = 40;

std::string Seconds(double seconds) {
  char text[32];
  std::snprintf(text, sizeof(text), "%g s", seconds);
  return text;
}

std::string ReadWholeFile(const std::string& path) {
  // A file that cannot be opened reads as an empty string, so a missing log or report is no error
  // here.
  std::ifstream file(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

std::string LastLines(const std::string& text, size_t count) {
  size_t start = text.size();
  size_t lines = 0;
  while (start > 0) {
    // A newline at the very end closes the last line and is not counted. For "a\nb\nc\n" and a
    // count of 2 the walk back stops after the newline behind "a" and gives "b\nc\n". A text with
    // fewer lines comes back whole.
    if (text[start - 1] == '\n' && start != text.size() && ++lines == count) break;
    --start;
  }
  return text.substr(start);
}

// The run folder's name: the given one, else the current test's; one
// folder name, without spaces.
std::string RunName(const std::string& given) {
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = !given.empty()    ? given
                     : test != nullptr ? std::string(test->test_suite_name()) + "." + test->name()
                                       : "game";
  // Parameterized tests have slashes in their names: "Maps/Travel.Arrives/0" becomes
  // "Maps_Travel.Arrives_0", one folder rather than three nested ones.
  for (char& c : name) {
    if (c == '/' || c == ' ' || c == '\\') c = '_';
  }
  // These two names would make the run folder harness_runs itself or its parent, which
  // PrepareRunFolder then empties.
  if (name == "." || name == "..") name = "game";
  return name;
}

// The demo's working folder: its folders copied (the game may write below
// them), its packages linked.
bool PrepareWorkingFolder(const fs::path& demo, const fs::path& work, std::string& error) {
  std::error_code code;
  if (!fs::is_directory(demo / "bin_win32", code)) {
    error = "no demo content in " + demo.string() + ": build the demo_content target";
    return false;
  }
  fs::create_directories(work, code);
  for (const fs::directory_entry& entry : fs::directory_iterator(demo, code)) {
    const fs::path target = work / entry.path().filename();
    if (entry.is_directory()) {
      fs::copy(entry.path(), target, fs::copy_options::recursive, code);
    } else {
      fs::create_symlink(entry.path(), target, code);
    }
    // Stops at the first entry that fails, before the next copy or link overwrites the code.
    if (code) {
      error = "cannot place " + entry.path().string() + " in " + work.string() + ": " + code.message();
      return false;
    }
  }
  if (code) error = "cannot read " + demo.string() + ": " + code.message();
  return !code;
}

bool WriteSettings(const GameOptions& options, const fs::path& config, std::string& error) {
  Win32SettingsDocument document;
  auto set = [&document](const std::string& section, const std::string& name, uint32_t value) {
    Win32SettingsDocument::Value entry;
    entry.m_type = REG_DWORD;
    entry.m_data.resize(4);
    // The registry value is stored lowest byte first, whatever the machine's own order: 1024
    // becomes 0, 4, 0, 0.
    for (size_t i = 0; i < 4; ++i) entry.m_data[i] = static_cast<uint8_t>(value >> (8 * i));
    document.Set(section, name, entry);
  };
  set("display", "resolution_w", static_cast<uint32_t>(options.width));
  set("display", "resolution_h", static_cast<uint32_t>(options.height));
  set("display", "fullscreen", 0);
  set("display", "vsynch", 0);
  // The test's settings come after the harness's own four, so they are set last.
  for (const Setting& setting : options.settings) set(setting.section, setting.name, setting.value);
  const fs::path file = config / kSettingsFile;
  std::error_code code;
  fs::create_directories(file.parent_path(), code);
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << document.Serialize();
  // The flush makes a full disk or a missing folder show here, and not later as a game running
  // with its default settings.
  if (!out.flush()) {
    error = "cannot write the settings file " + file.string();
    return false;
  }
  return true;
}

// What a program the harness starts sees: the run's display, folders and
// state report, with a fixed frame step; nothing of the test runner's own
// display or test switches.
std::vector<std::string> ProgramEnvironment(const std::string& display, const std::string& runFolder) {
  std::vector<std::string> environment = CurrentEnvironment();
  // This must come before the KST_ variables below are set, or it would remove them too. It also
  // keeps a switch such as KST_RECORD_GOLDEN, meant for the harness, away from the program.
  std::erase_if(environment, [](const std::string& variable) { return variable.starts_with("KST_"); });
  for (const char* name : {"WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "EGL_PLATFORM", "XAUTHORITY"}) {
    SetVariable(environment, name, nullptr);
  }
  SetVariable(environment, "DISPLAY", display.c_str());
  SetVariable(environment, "XDG_CONFIG_HOME", (runFolder + "/config").c_str());
  SetVariable(environment, "XDG_DATA_HOME", (runFolder + "/data").c_str());
  SetVariable(environment, "KST_STATE_FILE", (runFolder + "/state.txt").c_str());
  SetVariable(environment, "KST_FIXED_STEP", "1");
  SetVariable(environment, "SDL_AUDIODRIVER", "dummy");
  SetVariable(environment, "LIBGL_ALWAYS_SOFTWARE", "1");
  // The software GL device rasterizes on the game's own thread. With
  // rasterizer threads, the driver (Mesa 22's llvmpipe) may free a frame's
  // fence while the thread that signalled it still holds its lock, and the
  // unlock then writes into freed memory: the heap is corrupted and the game
  // dies later inside the driver (one crash in a few window test runs). One
  // game a processor keeps the machine busy without them.
  SetVariable(environment, "LP_NUM_THREADS", "0");
  // Under the leak checker, what the display's libraries keep is theirs.
  const char* leakOptions = std::getenv("LSAN_OPTIONS");
  // Options the runner already has stay in front, joined by a colon; with none the text starts
  // with the colon, which the option parser takes as a separator.
  const std::string leaks = std::string(leakOptions != nullptr ? leakOptions : "") +
                            ":suppressions=" + std::string(KST_HARNESS_LEAK_SUPPRESSIONS) + ":print_suppressions=0";
  SetVariable(environment, "LSAN_OPTIONS", leaks.c_str());
  return environment;
}

// The run's folder emptied and made again, with its working folder.
bool PrepareRunFolder(const std::string& runFolder, std::string& error) {
  std::error_code code;
  // An earlier run's state.txt must be gone before the new program starts; a wait that polls the
  // file could otherwise take the old report for a new one.
  fs::remove_all(runFolder, code);
  fs::create_directories(runFolder + "/config", code);
  fs::create_directories(runFolder + "/data", code);
  if (code) {
    error = "cannot make " + runFolder + ": " + code.message();
    return false;
  }
  return PrepareWorkingFolder(KST_HARNESS_DEMO_DIR, runFolder + "/work", error);
}

}  // namespace game_harness

namespace gh = game_harness;

std::string GoldenFolder() { return KST_HARNESS_GOLDEN_DIR; }

::testing::AssertionResult MatchesGolden(const Picture& picture, const std::string& goldenPath,
                                         GoldenTolerance tolerance, const std::string& outputFolder) {
  const std::string& golden = goldenPath;
  const std::string name = gh::fs::path(goldenPath).stem().string();
  std::string error;
  const char* record = std::getenv("KST_RECORD_GOLDEN");
  // Recording replaces the golden and succeeds without comparing, so a run with the variable set
  // proves nothing about the picture.
  if (record != nullptr && std::string(record) == "1") {
    std::error_code ignored;
    gh::fs::create_directories(gh::fs::path(golden).parent_path(), ignored);
    if (!WritePng(golden, picture, error)) return ::testing::AssertionFailure() << error;
    std::printf("recorded %s: look at it before you keep it\n", golden.c_str());
    return ::testing::AssertionSuccess();
  }
  // Built from the file name alone: a golden "menus/main.png" gives "main.actual.png" directly in
  // the output folder.
  const std::string actualPath = outputFolder + "/" + name + ".actual.png";
  Picture expected;
  if (!ReadPng(golden, expected, error)) {
    // The picture is saved even without a golden to compare it with, so that it can be looked at
    // before it is recorded.
    WritePng(actualPath, picture, error);
    return ::testing::AssertionFailure() << "no golden " << golden << " (" << error
                                         << "); record it with KST_RECORD_GOLDEN=1 and look at it; the picture is "
                                         << actualPath;
  }
  const Comparison comparison = Compare(picture, expected, tolerance.tolerance);
  // Both limits include their own value: with 50 allowed pixels, 50 different ones pass and 51
  // fail. A picture of another size fails whatever the tolerance.
  if (comparison.sameSize && comparison.differentPixels <= tolerance.allowedPixels) {
    return ::testing::AssertionSuccess();
  }
  // A picture that cannot be written must not hide the mismatch, so these errors are dropped and
  // the comparison stays the reported failure.
  std::string ignored;
  WritePng(actualPath, picture, ignored);
  std::ostringstream message;
  message << "the picture differs from " << golden << ": ";
  if (!comparison.sameSize) {
    message << picture.width << " x " << picture.height << " for " << expected.width << " x " << expected.height;
  } else {
    const std::string differencePath = outputFolder + "/" + name + ".difference.png";
    WritePng(differencePath, comparison.difference, ignored);
    message << comparison.differentPixels << " pixels differ by more than " << tolerance.tolerance << " (at most "
            << tolerance.allowedPixels << " may), the first at " << comparison.firstX << "," << comparison.firstY
            << ", by up to " << comparison.largestDifference << "; difference: " << differencePath;
  }
  message << "; actual: " << actualPath;
  return ::testing::AssertionFailure() << message.str();
}

Game::Game(GameOptions options)
    : m_options(std::move(options)), m_screen(std::make_unique<VirtualScreen>()),
      m_process(std::make_unique<ChildProcess>()) {
  m_runFolder = (gh::fs::current_path() / "harness_runs" / gh::RunName(m_options.name)).string();
  const char* drawn = std::getenv("KST_HARNESS_DRAWN_WAITS");
  // The variable overrules the test's option for the whole run, so that each waited frame can be
  // watched or checked as drawn. SetUndrawnWaits reads it again for the same reason.
  if (drawn != nullptr && std::string(drawn) == "1") m_options.undrawnWaits = false;
}

Game::~Game() {
  // The game goes before its X server.
  m_process.reset();
  m_screen.reset();
}

::testing::AssertionResult Game::Failure(const std::string& what) const {
  // The log is read at the moment of failure, and the process is described as it is then; callers
  // that kill the game do so first, so that the message tells its end.
  std::string output = gh::LastLines(StandardError(), gh::kOutputLinesShown);
  ::testing::AssertionResult result = ::testing::AssertionFailure();
  result << what << " (frame " << Frame() << ", the game " << m_process->DescribeEnd() << ")";
  if (!output.empty()) result << "\n--- the game's output (" << m_runFolder << "/game.log) ---\n" << output;
  return result;
}

::testing::AssertionResult Game::Start() {
  // A Game starts its program once. A second run would empty the folder that the first still
  // writes to, so a test that needs another game makes another object.
  if (m_process->Pid() > 0) return ::testing::AssertionFailure() << "the game was started before";
  std::string error;
  // The folder comes first, since preparing it deletes everything in it; the settings and the X
  // server's log are written into it afterwards.
  if (!gh::PrepareRunFolder(m_runFolder, error) || !gh::WriteSettings(m_options, ConfigFolder(), error)) {
    return ::testing::AssertionFailure() << error;
  }
  // Runs when the demo's folders are in place and before the game can read them, so a test can
  // change or add files there.
  if (m_options.prepareWork && !m_options.prepareWork(WorkingFolder(), error)) {
    return ::testing::AssertionFailure() << "the working folder: " << error;
  }
  if (!m_screen->Start(m_options.screenWidth, m_options.screenHeight, m_runFolder + "/xvfb.log", error)) {
    return ::testing::AssertionFailure() << error;
  }

  ChildProcess::Launch launch;
  launch.arguments.push_back(KST_HARNESS_GAME);
  launch.arguments.insert(launch.arguments.end(), m_options.arguments.begin(), m_options.arguments.end());
  std::vector<std::string>& environment = launch.environment;
  environment = gh::ProgramEnvironment(m_screen->DisplayName(), m_runFolder);
  SetVariable(environment, "KST_STOP_EACH_FRAME", "1");
  // Set last, so that a test's own variable replaces one of the harness's with the same name.
  for (const auto& [name, value] : m_options.environment) SetVariable(environment, name, value.c_str());
  launch.workingFolder = WorkingFolder();
  launch.outputPath = m_runFolder + "/game.log";
  if (!m_process->Start(launch, error)) return ::testing::AssertionFailure() << error;

  // With KST_STOP_EACH_FRAME the game stops itself when a frame is done; the first stop therefore
  // means that the first frame is complete and its report written.
  const ChildProcess::Wait wait = m_process->WaitForStopOrEnd(m_options.startSeconds);
  if (wait == ChildProcess::Wait::kTimedOut) {
    Kill();
    return Failure("the game did not finish its first frame within " + gh::Seconds(m_options.startSeconds));
  }
  if (wait == ChildProcess::Wait::kEnded) return Failure("the game ended before its first frame");
  ::testing::AssertionResult read = ReadState();
  if (!read) return read;
  if (Frame() != 1) return Failure("the first report says frame " + std::to_string(Frame()));
  // The window is looked up by process id only now, after a whole frame, when the game has had
  // time to create it. Without the focus the keys sent later would not reach it.
  if (!m_screen->FindWindowOf(m_process->Pid(), m_window, error) || !m_screen->Focus(m_window, error)) {
    return Failure(error);
  }
  // The start's loading screen's frames count against the start's limit.
  return PassLoadingFrames(::testing::AssertionSuccess(), m_options.startSeconds);
}

::testing::AssertionResult Game::RequireRunning(const char* action) const {
  // Never started and already ended are told apart, since only the second has an end and output
  // worth showing.
  if (m_process->Pid() <= 0) return ::testing::AssertionFailure() << action << ": the game was not started";
  if (m_process->HasEnded()) return Failure(std::string(action) + ": the game has ended");
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult Game::ReadState() {
  const std::string path = m_runFolder + "/state.txt";
  // Called only after a wait saw the game stop, so the game is not writing the file while it is
  // read.
  std::ifstream file(path, std::ios::binary);
  if (!file) return Failure("no state report at " + path);
  m_state = StateReport::Parse(std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>()));
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult Game::Step() {
  // One step for a test may be several frames of the game, as the loading screen's frames are
  // passed over; the time limit holds for each of them, not for their sum.
  return PassLoadingFrames(StepOnce(m_options.frameSeconds), m_options.frameSeconds);
}

::testing::AssertionResult Game::PassLoadingFrames(::testing::AssertionResult step, double seconds) {
  // The test sees the first frame that is no loading frame. A failed step ends the loop too, and
  // so does the option that asks for loading frames to be shown.
  while (step && !m_options.loadingFrames && m_state.Has("loading_frame")) {
    ++m_loadingFramesPassed;
    step = StepOnce(seconds);
  }
  return step;
}

::testing::AssertionResult Game::StepOnce(double seconds) {
  ::testing::AssertionResult running = RequireRunning("running a frame");
  if (!running) return running;
  const uint64_t before = Frame();
  const uint64_t reported = m_state.Frame();
  // The frame drawn or not as asked: one signal at most waits with the
  // stopped game, since the order in which two would arrive is not kept.
  if (m_undrawnWanted != m_undrawn) {
    // Sent while the game is stopped, the signal stays pending and is taken as the game goes on,
    // before the frame it is meant for. It is sent only when the wish changes; the game keeps to
    // the last one.
    if (!m_process->SignalMainThread(m_undrawnWanted ? SIGUSR1 : SIGUSR2)) {
      return Failure(m_undrawnWanted ? "the game cannot be asked to leave its frames undrawn"
                                     : "the game cannot be asked to draw its frames again");
    }
    m_undrawn = m_undrawnWanted;
  }
  m_process->Continue();
  const ChildProcess::Wait wait = m_process->WaitForStopOrEnd(seconds);
  if (wait == ChildProcess::Wait::kTimedOut) {
    // A game that hangs in a frame cannot be stepped any more, so it is killed here; m_killed then
    // marks the end as the harness's doing.
    Kill();
    return Failure("frame " + std::to_string(before + 1) + " did not finish within " + gh::Seconds(seconds) +
                   "; the game was killed");
  }
  if (wait == ChildProcess::Wait::kEnded) return Failure("the game ended after frame " + std::to_string(before));
  ::testing::AssertionResult read = ReadState();
  if (!read) return read;
  // Each go-ahead must yield exactly one frame: the same number means the report was not written
  // again, a larger one that a stop was missed.
  if (m_state.Frame() != reported + 1) {
    return Failure("the report says frame " + std::to_string(m_state.Frame()) + " after frame " +
                   std::to_string(reported));
  }
  // After an undrawn frame the window still shows an older one; TakePicture looks at this before
  // it captures.
  m_pictureStale = m_undrawn;
  return ::testing::AssertionSuccess();
}

void Game::SetUndrawnWaits(bool undrawn) {
  const char* drawn = std::getenv("KST_HARNESS_DRAWN_WAITS");
  m_options.undrawnWaits = undrawn && !(drawn != nullptr && std::string(drawn) == "1");
}

// Holds until the next call, not for one frame only. With undrawn waits switched off, even a call
// with false leaves the frames drawn.
void Game::DrawNextFrame(bool drawn) { m_undrawnWanted = !drawn && m_options.undrawnWaits; }

::testing::AssertionResult Game::DrawStalePicture() {
  // A window that is up to date needs no signal, and a game that has ended can no longer draw.
  if (!m_pictureStale || m_process->HasEnded()) return ::testing::AssertionSuccess();
  m_pictureStale = false;
  // The request also draws the frames after it.
  m_undrawn = false;
  // The signal goes before SIGCONT: the stopped game then takes the request first. In the other
  // order it could run on into a real frame.
  if (!m_process->SignalMainThread(SIGRTMIN) || !m_process->Continue()) {
    return Failure("the game cannot be asked to draw the present state");
  }
  // The game draws the present state without a step, and stops again.
  const ChildProcess::Wait wait = m_process->WaitForStopOrEnd(m_options.frameSeconds);
  if (wait == ChildProcess::Wait::kTimedOut) {
    Kill();
    return Failure("the present state was not drawn within " + gh::Seconds(m_options.frameSeconds) +
                   "; the game was killed");
  }
  if (wait == ChildProcess::Wait::kEnded) return Failure("the game ended while it drew the present state");
  // The state report is not read again, as no step was made and m_state still describes the
  // present state.
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult Game::RunFrames(uint32_t count) {
  ::testing::AssertionResult result = ::testing::AssertionSuccess();
  // Stops at the first failed step, so an end of the game here is a failure, unlike in
  // RunInputFrames.
  for (uint32_t i = 0; result && i < count; ++i) {
    DrawNextFrame(false);
    result = Step();
  }
  return result;
}

::testing::AssertionResult Game::RunInputFrames() {
  // Each input is followed by a fixed number of steps, so the X server's event has frames in which
  // to arrive and act. A game that ends by itself here counts as success, but one killed for
  // hanging is still reported, which m_killed decides.
  for (uint32_t i = 0; i < kInputFrames && !m_process->HasEnded(); ++i) {
    DrawNextFrame(false);
    ::testing::AssertionResult step = Step();
    // Input may end the game (Escape, a quit button): that is for the test
    // to check, with RunUntilExit and ExitStatus.
    if (!step && !(m_process->HasEnded() && !m_killed)) return step;
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult Game::RunUntil(std::string_view what,
                                          const std::function<bool(const StateReport&)>& condition,
                                          uint32_t maxFrames) {
  const uint64_t first = Frame();
  for (uint32_t i = 0;; ++i) {
    // The present report is checked before any frame runs, so a condition that already holds costs
    // no frame. With a limit of 60 there are up to 61 checks and 60 steps.
    if (condition(m_state)) return ::testing::AssertionSuccess();
    if (i == maxFrames) break;
    DrawNextFrame(false);
    ::testing::AssertionResult step = Step();
    if (!step) return step << "\nwhile waiting for " << what;
  }
  // The whole last report goes into the message, since it usually shows which part of the
  // condition was missing.
  return Failure("no " + std::string(what) + " from frame " + std::to_string(first) + " in " +
                 std::to_string(maxFrames) + " frames; the last report:\n" + m_state.Text());
}

::testing::AssertionResult Game::RunUntilExit(uint32_t maxFrames) {
  // Does its own waiting instead of calling Step, which takes an end of the game as a failure;
  // here the end is what is waited for. How it ended is left for the test to check with
  // ExitStatus.
  for (uint32_t i = 0; i <= maxFrames; ++i) {
    if (m_process->HasEnded()) return ::testing::AssertionSuccess();
    m_process->Continue();
    const ChildProcess::Wait wait = m_process->WaitForStopOrEnd(m_options.frameSeconds);
    if (wait == ChildProcess::Wait::kEnded) return ::testing::AssertionSuccess();
    if (wait == ChildProcess::Wait::kTimedOut) {
      Kill();
      return Failure("the game neither finished a frame nor ended within " + gh::Seconds(m_options.frameSeconds) +
                     "; it was killed");
    }
    ::testing::AssertionResult read = ReadState();
    if (!read) return read;
  }
  return Failure("the game did not end within " + std::to_string(maxFrames) + " frames");
}

::testing::AssertionResult Game::ToScreen(int32_t x, int32_t y, int32_t& screenX, int32_t& screenY) {
  int32_t left = 0, top = 0, width = 0, height = 0;
  ::testing::AssertionResult geometry = WindowGeometry(left, top, width, height);
  if (!geometry) return geometry;
  // The right and bottom limits are exclusive: in a window 1024 wide, 1023 is the last column that
  // passes. A point outside would land on the bare X screen and the game would never see it.
  if (x < 0 || y < 0 || x >= width || y >= height) {
    return Failure("the point " + std::to_string(x) + "," + std::to_string(y) + " lies outside the " +
                   std::to_string(width) + " x " + std::to_string(height) + " window");
  }
  // Tests count from the window's top left corner, the X server from the screen's: with the window
  // at 10,20 the point 100,50 goes to 110,70.
  screenX = left + x;
  screenY = top + y;
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult Game::MoveMouse(int32_t x, int32_t y) {
  int32_t screenX = 0, screenY = 0;
  ::testing::AssertionResult place = ToScreen(x, y, screenX, screenY);
  if (!place) return place;
  std::string error;
  if (!m_screen->MovePointer(screenX, screenY, error)) return Failure(error);
  return RunInputFrames();
}

::testing::AssertionResult Game::MouseButton(uint32_t button, bool down) {
  ::testing::AssertionResult running = RequireRunning("a mouse button");
  if (!running) return running;
  std::string error;
  if (!m_screen->Button(button, down, error)) return Failure(error);
  return RunInputFrames();
}

::testing::AssertionResult Game::Click(int32_t x, int32_t y, uint32_t button) {
  ::testing::AssertionResult result = MoveMouse(x, y);
  // Any of the three parts may end the game, for instance a press on a quit button; the rest is
  // then left out, as RequireRunning would turn it into a failure.
  if (result && !HasEnded()) result = MouseButton(button, true);
  if (result && !HasEnded()) result = MouseButton(button, false);
  return result;
}

::testing::AssertionResult Game::ClickWindow(std::string_view name, uint32_t button) {
  // The place comes from the last report, so it is right only while no frame has moved the window
  // since. A wait before the click makes sure that the window is there.
  const std::optional<ReportedWindow> window = m_state.Window(name);
  if (!window) {
    return Failure("the report shows no window \"" + std::string(name) + "\"; the last report:\n" + m_state.Text());
  }
  // A click on a disabled window would do nothing and show only in a later wait that times out;
  // failing here names the cause.
  if (!window->enabled) return Failure("the window \"" + std::string(name) + "\" is disabled");
  return Click(window->CentreX(), window->CentreY(), button);
}

::testing::AssertionResult Game::SendKey(uint32_t keySymbol, bool down) {
  ::testing::AssertionResult running = RequireRunning("a key");
  if (!running) return running;
  std::string error;
  // Runs no frames, so several key events can be sent together; the callers decide when the game
  // gets to see them.
  if (!m_screen->Key(keySymbol, down, error)) return Failure(error);
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult Game::KeyDown(uint32_t keySymbol) {
  ::testing::AssertionResult sent = SendKey(keySymbol, true);
  // The key stays down when this returns. The test must call KeyUp itself, or the game goes on
  // seeing it held.
  return sent ? RunInputFrames() : sent;
}

::testing::AssertionResult Game::KeyUp(uint32_t keySymbol) {
  ::testing::AssertionResult sent = SendKey(keySymbol, false);
  return sent ? RunInputFrames() : sent;
}

::testing::AssertionResult Game::PressKey(uint32_t keySymbol) {
  ::testing::AssertionResult result = KeyDown(keySymbol);
  // Down and up get frames of their own, so the game sees the key held for some frames. A key that
  // ends the game needs no release.
  return result && !HasEnded() ? KeyUp(keySymbol) : result;
}

::testing::AssertionResult Game::TypeText(std::string_view text) {
  ::testing::AssertionResult running = RequireRunning("typing");
  if (!running) return running;
  // Shift_L's key symbol.
  constexpr uint32_t kShift = 0xFFE1;
  for (const char character : text) {
    if (HasEnded()) break;
    uint32_t symbol = 0;
    bool shift = false;
    // Asked for each character before anything is sent, so one the keyboard lacks fails without
    // leaving Shift held.
    if (!m_screen->KeyOfCharacter(character, symbol, shift)) {
      return Failure(std::string("the virtual keyboard cannot type the character '") + character + "'");
    }
    ::testing::AssertionResult result = shift ? SendKey(kShift, true) : ::testing::AssertionSuccess();
    // For a capital letter Shift goes down without frames of its own, and the letter follows at
    // once, so the game meets both together.
    if (result) result = KeyDown(symbol);
    if (HasEnded()) break;
    // The letter is released before Shift. The other way round, the game could still see the key
    // down without Shift.
    if (result) result = SendKey(symbol, false);
    if (result && shift) result = SendKey(kShift, false);
    // The releases reach the game before the next character, so a doubled letter such as the "ll"
    // in "hello" arrives as two presses.
    if (result) result = RunInputFrames();
    if (!result) return result;
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult Game::TakePicture(Picture& picture) {
  ::testing::AssertionResult running = RequireRunning("a picture");
  if (!running) return running;
  ::testing::AssertionResult drawn = DrawStalePicture();
  if (!drawn) return drawn;
  // The game has sent its frame before it stopped, but the X server may
  // still be drawing it: the picture counts once two takes agree.
  std::string error;
  Picture again;
  if (!m_screen->Capture(m_window, picture, error)) return Failure(error);
  // After the first capture come up to 20 more, 2 ms apart, so a picture that never settles fails
  // after 40 ms plus the time the captures take.
  for (int32_t take = 0; take < gh::kPictureTakes; ++take) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    if (!m_screen->Capture(m_window, again, error)) return Failure(error);
    if (again.width == picture.width && again.height == picture.height && again.pixels == picture.pixels) {
      return ::testing::AssertionSuccess();
    }
    // Each take is compared with the one just before it, not with the first, which may have caught
    // the window half drawn.
    picture = std::move(again);
  }
  return Failure("the window's picture kept changing while the game stood still");
}

::testing::AssertionResult Game::SavePicture(const std::string& name) {
  Picture picture;
  ::testing::AssertionResult taken = TakePicture(picture);
  if (!taken) return taken;
  std::string error;
  // The file goes into the run folder, which the next run under the same name empties.
  if (!WritePng(m_runFolder + "/" + name + ".png", picture, error)) return ::testing::AssertionFailure() << error;
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult Game::ExpectGolden(const std::string& name, GoldenTolerance tolerance) {
  Picture picture;
  ::testing::AssertionResult taken = TakePicture(picture);
  if (!taken) return taken;
  ::testing::AssertionResult matched =
      MatchesGolden(picture, GoldenFolder() + "/" + name + ".png", tolerance, m_runFolder);
  // The golden's message knows nothing of the game, so the frame is added here to help find the
  // moment again.
  if (!matched) matched << " (frame " << Frame() << ")";
  return matched;
}

::testing::AssertionResult Game::WindowGeometry(int32_t& x, int32_t& y, int32_t& width, int32_t& height) {
  ::testing::AssertionResult running = RequireRunning("the window's geometry");
  if (!running) return running;
  std::string error;
  if (!m_screen->Geometry(m_window, x, y, width, height, error)) return Failure(error);
  return ::testing::AssertionSuccess();
}

std::string Game::WindowTitle() { return m_process->IsRunning() ? m_screen->Title(m_window) : std::string(); }

::testing::AssertionResult Game::RequestClose() {
  ::testing::AssertionResult running = RequireRunning("closing the window");
  if (!running) return running;
  std::string error;
  // Only the request is sent and no frame runs. The game meets it when it next goes on, normally
  // in RunUntilExit.
  if (!m_screen->RequestClose(m_window, error)) return Failure(error);
  return ::testing::AssertionSuccess();
}

void Game::Kill() {
  // Noted before the kill, and only for a game still running, so one that ended by itself is never
  // marked as killed.
  if (m_process->IsRunning()) m_killed = true;
  m_process->Kill();
}

bool Game::HasEnded() const { return m_process->HasEnded(); }

pid_t Game::Pid() const { return m_process->Pid(); }

// Gives -1 before the start and while the game runs, which no normal exit status can be.
int Game::ExitStatus() const { return m_process->HasEnded() ? m_process->ExitStatus() : -1; }

// Holds standard output as well, as ChildProcess sends both into the same file.
std::string Game::StandardError() const { return gh::ReadWholeFile(m_runFolder + "/game.log"); }

Launcher::Launcher(LauncherOptions options)
    : m_options(std::move(options)), m_screen(std::make_unique<VirtualScreen>()),
      m_process(std::make_unique<ChildProcess>()) {
  // The suffix keeps the launcher's folder apart from that of a Game in the same test, as each
  // Start empties its own. RunName is applied again below so that a given name is made fit for a
  // folder too.
  const std::string name = !m_options.name.empty() ? m_options.name : gh::RunName("") + ".launcher";
  m_runFolder = (gh::fs::current_path() / "harness_runs" / gh::RunName(name)).string();
}

Launcher::~Launcher() {
  // As with Game, the program goes before the X server it draws on.
  m_process.reset();
  m_screen.reset();
}

std::string Launcher::StandardError() const { return gh::ReadWholeFile(m_runFolder + "/launcher.log"); }

::testing::AssertionResult Launcher::Failure(const std::string& what) const {
  std::string output = gh::LastLines(StandardError(), gh::kOutputLinesShown);
  ::testing::AssertionResult result = ::testing::AssertionFailure();
  result << what << " (the launcher " << m_process->DescribeEnd() << ")";
  if (!output.empty()) result << "\n--- the launcher's output (" << m_runFolder << "/launcher.log) ---\n" << output;
  return result;
}

::testing::AssertionResult Launcher::Start() {
  std::string error;
  // No settings file is written for the launcher, and unlike for the game no frame stop is set, so
  // it runs freely and has to be watched by time.
  if (!gh::PrepareRunFolder(m_runFolder, error) ||
      !m_screen->Start(m_options.screenWidth, m_options.screenHeight, m_runFolder + "/xvfb.log", error)) {
    return ::testing::AssertionFailure() << error;
  }
  ChildProcess::Launch launch;
  launch.arguments.push_back(KST_HARNESS_LAUNCHER);
  launch.environment = gh::ProgramEnvironment(m_screen->DisplayName(), m_runFolder);
  // The game it starts inherits these.
  SetVariable(launch.environment, "KST_EXIT_AFTER_FRAMES", std::to_string(m_options.gameFrames).c_str());
  launch.workingFolder = WorkingFolder();
  launch.outputPath = m_runFolder + "/launcher.log";
  if (!m_process->Start(launch, error)) return ::testing::AssertionFailure() << error;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(m_options.startSeconds);
  while (std::chrono::steady_clock::now() < deadline) {
    // Serves as the pause between two looks at the report, 0.2 s each, and notices at once when
    // the launcher ends.
    if (m_process->WaitForEnd(0.2) == ChildProcess::Wait::kEnded)
      return Failure("the launcher ended before its dialog");
    m_state = StateReport::Parse(gh::ReadWholeFile(m_runFolder + "/state.txt"));
    // The dialog counts as open when the report names the launcher and holds its OK button; until
    // then the file may be missing and parses as an empty text.
    if (m_state.Has("program", {"launcher"}) && m_state.Window("LAUNCH_Ok").has_value()) {
      if (!m_screen->FindWindowOf(m_process->Pid(), m_window, error) || !m_screen->Focus(m_window, error)) {
        return Failure(error);
      }
      return ::testing::AssertionSuccess();
    }
  }
  return Failure("no dialog within " + gh::Seconds(m_options.startSeconds));
}

::testing::AssertionResult Launcher::Refresh(double seconds) {
  // The launcher does not stop after its frames, so there is nothing to wait for but time. The
  // report read afterwards may still be from before the input if the launcher was slow.
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  m_state = StateReport::Parse(gh::ReadWholeFile(m_runFolder + "/state.txt"));
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult Launcher::ClickWindow(std::string_view name) {
  const std::optional<ReportedWindow> window = m_state.Window(name);
  if (!window) return Failure("the dialog shows no control \"" + std::string(name) + "\"");
  if (!window->enabled) return Failure("the control \"" + std::string(name) + "\" is disabled");
  int32_t left = 0, top = 0, width = 0, height = 0;
  std::string error;
  // The control's place is relative to the window, so the window's corner is added. Press and
  // release follow each other directly, as no frames are stepped here.
  if (!m_screen->Geometry(m_window, left, top, width, height, error) ||
      !m_screen->MovePointer(left + window->CentreX(), top + window->CentreY(), error) ||
      !m_screen->Button(Game::kLeftButton, true, error) || !m_screen->Button(Game::kLeftButton, false, error)) {
    return Failure(error);
  }
  return Refresh();
}

::testing::AssertionResult Launcher::PressKey(uint32_t keySymbol) {
  std::string error;
  // Goes to whatever has the focus, which Start gave to the dialog.
  if (!m_screen->Key(keySymbol, true, error) || !m_screen->Key(keySymbol, false, error)) return Failure(error);
  return Refresh();
}

::testing::AssertionResult Launcher::ExpectGolden(const std::string& name, GoldenTolerance tolerance) {
  std::string error;
  Picture picture;
  // One capture without a second take to compare: the caller must let the dialog come to rest
  // first, for instance with Refresh.
  if (!m_screen->Capture(m_window, picture, error)) return Failure(error);
  return MatchesGolden(picture, GoldenFolder() + "/" + name + ".png", tolerance, m_runFolder);
}

int Launcher::WaitForEnd(double seconds) {
  // The status is returned only for a launcher that ended in time; -1 stands for one still
  // running.
  return m_process->WaitForEnd(seconds) == ChildProcess::Wait::kEnded ? m_process->ExitStatus() : -1;
}

::testing::AssertionResult Launcher::WaitForGame(double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    m_state = StateReport::Parse(gh::ReadWholeFile(m_runFolder + "/state.txt"));
    // The launcher and the game write to the same state file. The line "module" shows that the
    // report is now the game's, and the frame number that it has run as far as it was asked to.
    if (m_state.Has("module") && m_state.Frame() >= m_options.gameFrames) return ::testing::AssertionSuccess();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return Failure("the started game reported no frame " + std::to_string(m_options.gameFrames) + " within " +
                 gh::Seconds(seconds) + "; its output is " + m_runFolder + "/work (standard error of the launcher)");
}

}  // namespace harness
