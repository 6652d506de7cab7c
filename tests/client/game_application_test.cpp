/*
 * Drives the application base class through its frame loop, activation, file errors, start-up and
 * shut-down, with a stub game that records what it is told. Loop tests give it a timer whose clock
 * moves a fixed step per reading, activate it and call RunLoopIteration by hand, so every pass can
 * be counted. Start-up tests go through RunMainLoop and make it stop before the first update, by a
 * missing device or a game that refuses to start. Tests of errors that end the program run in a
 * death-test child. Device factory, recorder setup and file system are shared by the process, so
 * tests that change them put them back.
 */
#include "client/game_application.h"
#include "code_shared/display/pose_stack.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "code_shared/base/state_report.h"
#include "code_shared/base/system_info.h"
#include "code_shared/base/timer.h"
#include "code_shared/display/main.h"
#include "code_shared/sound/main.h"
#include "platform/win32/window.h"
#include "code_shared/fs/file_system.h"
#include "code_shared/input/main.h"
#include "code_shared/materials/material_callbacks.h"
#include "platform/d3d9/recorder/recorder.h"
#include "platform/win32/messages.h"
#include "tests/code_shared/input/scripted_input.h"
#include "tests/platform/win32/scoped_user_folders.h"

#if defined(__SANITIZE_ADDRESS__)
#define KST_TEST_LEAK_CHECKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Nested and not joined with &&, because a preprocessor without __has_feature could not parse the
// call even behind a false condition.
#define KST_TEST_LEAK_CHECKS 1
#endif
#endif
#ifndef KST_TEST_LEAK_CHECKS
#define KST_TEST_LEAK_CHECKS 0
#endif
#if KST_TEST_LEAK_CHECKS
#include <sanitizer/lsan_interface.h>
#endif

namespace game_application_test {

// A counter that moves on by a fixed step each time it is read.
class SteppingCounter : public CBaseTimerCounter {
 public:
  // The step is in nanoseconds because the frequency below is one billion a second: 5000000 stands
  // for 5 ms.
  explicit SteppingCounter(uint64_t stepNanoseconds) : m_step(stepNanoseconds) {}
  // Moves on first and then answers, so the first reading is already one step. The count is
  // mutable because the base class declares the reading const.
  uint64_t GetCounter() const override { return m_now += m_step; }
  uint64_t GetFrequency() const override { return 1000000000u; }

 private:
  uint64_t m_step;
  mutable uint64_t m_now = 0;
};

class TestApplication final : public CGameApplication {
 public:
  // The name is not the window title: a title left alone keeps the base class's default, as the
  // construction test shows.
  TestApplication() : CGameApplication("KestranoTest", 0, 0) {}
  bool Update(float timeStep) override {
    m_steps.push_back(timeStep);
    return m_updateResult;
  }
  bool OnFatalFrame() override { return true; }
  void Render() override {}
  int32_t GetCursorId() override { return 104; }
  void OnDeviceRestored() override { ++m_restored; }
  void OnActivate(bool active) override { m_activations.push_back(active); }
  // Counts every question and agrees from the chosen one on: with 3 the answers are false, false,
  // true.
  bool IsShutdownComplete() override { return ++m_shutdownPolls >= m_pollsUntilShutdown; }
  bool InitGame() override { return m_initResult; }
  void ShutdownGame() override {
    // Lets a test look at the window and the device from inside shut-down, while they still exist.
    // The function is empty unless a test sets it, and calling an empty one would throw.
    if (m_onShutdown) m_onShutdown();
  }

  std::vector<float> m_steps;
  std::vector<bool> m_activations;
  int32_t m_restored = 0;
  bool m_updateResult = true;
  bool m_initResult = true;
  // Usually captures the test's locals by reference, so those must outlive the run.
  std::function<void()> m_onShutdown;
  int32_t m_shutdownPolls = 0;
  int32_t m_pollsUntilShutdown = 1;
};

class RecordingInput final : public input_test::CScriptedInput {
 public:
  // Replaces the scripted update and only counts, so a test can compare the number of readings
  // with the number of updates.
  void Update() override { ++m_updates; }
  void SetActive(bool active) override { m_active.push_back(active); }

  std::vector<bool> m_active;
  int32_t m_updates = 0;
};

// A frame timer whose smoothed frame time is already the counter's step.
CBaseTimer* MakeSteadyTimer(const SteppingCounter& counter, double stepSeconds) {
  // The caller ends the timer with DestroyInstance; one timer may serve several applications in a
  // test.
  auto* timer = new CBaseTimer(counter);
  timer->m_firstUpdatePending = false;
  // Takes one reading now, so that the next one lies exactly one step later.
  timer->m_lastCounter = counter.GetCounter();
  // Fills the whole history with the same value, so its mean is the step from the first frame on:
  // entries of 0.005 average to 0.005, with no run-in.
  for (double& entry : timer->m_history) entry = stepSeconds;
  return timer;
}

// Allocations made while it lives are not reported as leaks.
class ScopedLeakCheckPause {
 public:
#if KST_TEST_LEAK_CHECKS
  // The two calls must come in pairs, which constructor and destructor ensure even when a test
  // leaves the block early.
  ScopedLeakCheckPause() { __lsan_disable(); }
  ~ScopedLeakCheckPause() { __lsan_enable(); }
#else
  // Written out though empty, so that a local that is only declared does not count as an unused
  // variable.
  ScopedLeakCheckPause() {}
  ~ScopedLeakCheckPause() {}
#endif
};

}  // namespace game_application_test

class GameApplicationTest : public ::testing::Test {
 protected:
  using TestApplication = game_application_test::TestApplication;
  using RecordingInput = game_application_test::RecordingInput;
  using SteppingCounter = game_application_test::SteppingCounter;
  // Forwards to the free function so that tests can name it without its namespace, like the types
  // above.
  static CBaseTimer* MakeSteadyTimer(const SteppingCounter& counter, double stepSeconds) {
    return game_application_test::MakeSteadyTimer(counter, stepSeconds);
  }
  ScopedUserFolders m_folders;
};

TEST(GameFrameClock, RunsAFrameOnlyOnceTheMinimumHasGatheredAndHandsOverAllOfIt) {
  struct Case {
    const char* name;
    bool fixedStep;
    float frameTime;
    int32_t frames;
    int32_t expectedRuns;
    float expectedStep;
  };
  // With a minimum of about 16.67 ms, steps of 5 ms gather to 5, 10 and 15 and run at 20, so 12
  // frames give 3 runs of 20 ms. A frame of exactly the minimum runs at once, and one of 100 ms is
  // handed over whole and not split.
  const Case cases[] = {
      {"5 ms fixed", true, 0.005f, 12, 3, 0.020f},
      {"5 ms free", false, 0.005f, 12, 12, 0.005f},
      {"exactly the minimum", true, CGameApplication::kMinimumFrameTime, 3, 3, CGameApplication::kMinimumFrameTime},
      {"slow frames", true, 0.1f, 2, 2, 0.1f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CGameFrameClock clock;
    int32_t runs = 0;
    for (int32_t i = 0; i < c.frames; ++i) {
      // Starts at a value no case expects, so a run that failed to fill in the step would be
      // noticed.
      float step = -1.0f;
      if (clock.Advance(c.frameTime, c.fixedStep, CGameApplication::kMinimumFrameTime, step)) {
        ++runs;
        EXPECT_NEAR(step, c.expectedStep, 1e-6f);
        // Nothing is carried over: after a step of 20 ms the clock stands at 0, not at the 3.33 ms
        // above the minimum.
        EXPECT_EQ(clock.GetAccumulated(), 0.0f);
      }
    }
    EXPECT_EQ(runs, c.expectedRuns);
  }
}

TEST_F(GameApplicationTest, TheLoopUpdatesEveryFourthPassAt5MillisecondsAndEveryPassWithoutFixedStep) {
  for (const bool fixedStep : {true, false}) {
    SCOPED_TRACE(fixedStep ? "fixed step" : "free step");
    SteppingCounter counter(5000000);
    CBaseTimer* timer = MakeSteadyTimer(counter, 0.005);
    TestApplication application;
    application.SetFrameTimer(timer);
    application.SetFixedStep(fixedStep);
    // The application is not handed this object; it reaches the input system through the global
    // instance.
    auto* input = new RecordingInput();
    application.OnActivateApp(true);
    std::vector<int32_t> updatedPasses;
    for (int32_t pass = 1; pass <= 12; ++pass) {
      // A pass counts as updated when the list of steps grew during it.
      const size_t before = application.m_steps.size();
      EXPECT_TRUE(application.RunLoopIteration());
      if (application.m_steps.size() != before) updatedPasses.push_back(pass);
    }
    if (fixedStep) {
      // Passes 1 to 3 gather 15 ms and stay below the minimum; the fourth brings 20 ms and runs.
      EXPECT_EQ(updatedPasses, (std::vector<int32_t>{4, 8, 12}));
      for (float step : application.m_steps) EXPECT_NEAR(step, 0.020f, 1e-6f);
    } else {
      EXPECT_EQ(updatedPasses.size(), 12u);
      for (float step : application.m_steps) EXPECT_NEAR(step, 0.005f, 1e-6f);
    }
    // The input system is read with every update, never on skipped passes.
    EXPECT_EQ(input->m_updates, static_cast<int32_t>(application.m_steps.size()));
    input->DestroyInstance();
    timer->DestroyInstance();
  }
}

TEST_F(GameApplicationTest, AnInactiveApplicationNeitherUpdatesNorAdvancesItsFrameClock) {
  // 20 ms is above the minimum, so one active pass is enough for an update.
  SteppingCounter counter(20000000);
  CBaseTimer* timer = MakeSteadyTimer(counter, 0.020);
  TestApplication application;
  application.SetFrameTimer(timer);
  // The passes still answer true: being inactive does not end the loop.
  for (int32_t pass = 0; pass < 3; ++pass) EXPECT_TRUE(application.RunLoopIteration());
  EXPECT_TRUE(application.m_steps.empty());
  application.OnActivateApp(true);
  EXPECT_TRUE(application.RunLoopIteration());
  ASSERT_EQ(application.m_steps.size(), 1u);
  // Had the three inactive passes been gathered, this step would be 80 ms.
  EXPECT_NEAR(application.m_steps[0], 0.020f, 1e-6f);
  timer->DestroyInstance();
}

TEST_F(GameApplicationTest, AnExactStepRunsEveryPassWithThatStepWhateverTheClockAndCountsTheFrames) {
  // One clock step is below the minimum frame time and one far above it; neither may change the
  // number or the length of the updates.
  for (const uint64_t clockStep : {uint64_t{5000000}, uint64_t{100000000}}) {
    SCOPED_TRACE(clockStep);
    SteppingCounter counter(clockStep);
    CBaseTimer* timer = MakeSteadyTimer(counter, static_cast<double>(clockStep) * 1e-9);
    TestApplication application;
    application.SetFrameTimer(timer);
    application.SetExactTimeStep(CGameApplication::kMinimumFrameTime);
    application.OnActivateApp(true);
    // The state report belongs to the whole process and may already have counted frames, so only
    // the difference is checked.
    const uint64_t reported = CBaseStateReport::Instance().GetFrame();
    for (int32_t pass = 0; pass < 5; ++pass) EXPECT_TRUE(application.RunLoopIteration());
    // Compared without tolerance: the exact step must reach the update unchanged, not as a sum or
    // a mean of clock readings.
    EXPECT_EQ(application.m_steps, std::vector<float>(5, CGameApplication::kMinimumFrameTime));
    EXPECT_EQ(CBaseStateReport::Instance().GetFrame(), reported + 5);
    // Passes without a frame are not counted.
    application.OnActivateApp(false);
    EXPECT_TRUE(application.RunLoopIteration());
    EXPECT_EQ(CBaseStateReport::Instance().GetFrame(), reported + 5);
    timer->DestroyInstance();
  }
}

TEST_F(GameApplicationTest, CloseRequestsAndAFalseUpdateEndTheLoopAfterTheCurrentPass) {
  SteppingCounter counter(20000000);
  CBaseTimer* timer = MakeSteadyTimer(counter, 0.020);
  TestApplication application;
  application.SetFrameTimer(timer);
  application.OnActivateApp(true);
  EXPECT_TRUE(application.RunLoopIteration());
  // The message only marks the request. The pass that follows still updates, which makes two
  // steps, and then answers false.
  EXPECT_EQ(application.HandleMessage(nullptr, WM_CLOSE, 0, 0), 1);
  EXPECT_TRUE(application.IsQuitRequested());
  EXPECT_FALSE(application.RunLoopIteration());
  EXPECT_EQ(application.m_steps.size(), 2u);

  TestApplication second;
  second.SetFrameTimer(timer);
  second.OnActivateApp(true);
  // Here the pass in which the update refuses is itself the last one, and the refusal also leaves
  // the quit mark set.
  second.m_updateResult = false;
  EXPECT_FALSE(second.RunLoopIteration());
  EXPECT_TRUE(second.IsQuitRequested());
  timer->DestroyInstance();
}

TEST_F(GameApplicationTest, ActivationTellsTheInputSystemAndKeepsTheCursorFlagsAcrossAnAbsence) {
  TestApplication application;
  auto* input = new RecordingInput();
  // The application is itself the system cursor, so what the input system tells its cursor ends up
  // in the application's cursor flags.
  input->SetSystemCursor(&application);

  application.OnActivateApp(false);  // already inactive: nothing happens
  EXPECT_TRUE(input->m_active.empty());
  EXPECT_TRUE(application.m_activations.empty());

  // A first parameter other than 0 activates and 0 deactivates, just as the operating system sends
  // the message.
  EXPECT_EQ(application.HandleMessage(nullptr, WM_ACTIVATEAPP, 1, 0), 1);
  EXPECT_TRUE(application.IsActive());
  // Goes through the input system's pointer and not the application, to show that the two are
  // connected.
  input->GetSystemCursor()->ShowSystemCursor(false);
  input->GetSystemCursor()->FreezeSystemCursor(true);
  EXPECT_EQ(application.GetCursorFlags(), CGameApplication::kCursorHidden | CGameApplication::kCursorFrozen);

  application.HandleMessage(nullptr, WM_ACTIVATEAPP, 0, 0);
  EXPECT_FALSE(application.IsActive());
  // Going inactive stores the flags and leaves the current ones alone, so hidden and frozen still
  // hold on return.
  EXPECT_EQ(application.GetSavedCursorFlags(), CGameApplication::kCursorHidden | CGameApplication::kCursorFrozen);
  EXPECT_EQ(application.GetCursorFlags(), application.GetSavedCursorFlags());

  application.HandleMessage(nullptr, WM_ACTIVATEAPP, 1, 0);
  EXPECT_EQ(application.GetCursorFlags(), CGameApplication::kCursorHidden | CGameApplication::kCursorFrozen);
  // Three entries for four requests: the first deactivation changed nothing and was passed to
  // nobody.
  EXPECT_EQ(input->m_active, (std::vector<bool>{true, false, true}));
  EXPECT_EQ(application.m_activations, (std::vector<bool>{true, false, true}));
  // Windowed: activation does not restore the device; the cursor picture is
  // reloaded every time.
  EXPECT_EQ(application.m_restored, 0);
  // The id comes from the test application's GetCursorId.
  EXPECT_EQ(application.GetCurrentCursorId(), 104);
  input->DestroyInstance();
}

TEST_F(GameApplicationTest, ActivationInFullScreenRestoresTheDeviceEvenWhenItWasNotLost) {
  TestApplication application;
  // Only the setting changes. No device exists in this test, so the count below depends on the
  // setting and not on a lost device.
  application.GetDisplaySettings().m_fullScreen = true;
  application.OnActivateApp(true);
  application.OnActivateApp(false);
  application.OnActivateApp(true);
  // Each of the two activations restores once; the deactivation between them adds nothing.
  EXPECT_EQ(application.m_restored, 2);
}

TEST_F(GameApplicationTest, ConstructionSetsTheStartValuesAndTheInstance) {
  // Also shows that no earlier test in this process left an application behind.
  EXPECT_EQ(CGameApplication::Instance(), nullptr);
  {
    TestApplication application;
    EXPECT_EQ(CGameApplication::Instance(), &application);
    EXPECT_TRUE(application.IsFixedStep());
    // One sixtieth of a second as a float.
    EXPECT_FLOAT_EQ(application.GetMinimumFrameTime(), 0.016666668f);
    EXPECT_FALSE(application.IsActive());
    EXPECT_EQ(application.GetFatalErrorFlag(), 0u);
    // The default title, although the constructor was given another name.
    EXPECT_STREQ(application.GetTitle(), "VELBROOK Game Application");
    EXPECT_EQ(application.GetIconId(), -1);
    // No display values stored: windowed 1280 x 720, 60 Hz, vertical sync.
    const CGameDisplaySettings& display = application.GetDisplaySettings();
    EXPECT_FALSE(display.m_fullScreen);
    EXPECT_EQ(display.m_width, 1280);
    EXPECT_EQ(display.m_height, 720);
    EXPECT_EQ(display.m_refreshRate, 60);
    EXPECT_TRUE(display.m_verticalSync);
  }
  EXPECT_EQ(CGameApplication::Instance(), nullptr);
}

TEST_F(GameApplicationTest, KeyAndCharacterMessagesGoToTheTextLine) {
  TestApplication application;
  // Both messages are answered with 1 even though the text line has no target and drops them.
  EXPECT_EQ(application.HandleMessage(nullptr, WM_KEYDOWN, VK_LEFT, 0), 1);
  EXPECT_EQ(application.HandleMessage(nullptr, WM_CHAR, u'x', 0), 1);
  // Without a target the line ignores both.
  EXPECT_TRUE(application.GetTextLine().GetText().empty());
}

TEST_F(GameApplicationTest, TheDataRootsLieBelowTheWorkingDirectory) {
  TestApplication application;
  ASSERT_TRUE(application.InitFileSystem());
  const std::string cwd = CFsFileSystem::Instance()->GetWorkingDirectory();
  EXPECT_EQ(application.GetDataRoot(), application.GetPackageRoot());
  EXPECT_EQ(application.GetAbsoluteDataRoot(), application.GetDataRoot() + "bin_win32\\");
  EXPECT_EQ(application.GetDataRoot().back(), '\\');
  // InitFileSystem connected the file system's errors to this application. The file system
  // outlives it, so the link is cut before the application goes.
  CFsFileSystem::Instance()->SetErrorCallback(nullptr, nullptr);
}

using GameApplicationDeathTest = GameApplicationTest;

TEST_F(GameApplicationDeathTest, AFileErrorOnTheMainThreadEndsTheProgramWithItsMessageAndCode1) {
  // The report must not return on the main thread: if it did, the child would end with 3 and not
  // 1. The dots in the pattern accept either path separator.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        TestApplication application;
        application.InitFileSystem();
        CFsFileSystem::Instance()->ReportError(kFsErrorNotFound, kFsSeverityFatal, "configs\\missing.txt");
        std::fputs("returned from the report\n", stderr);
        std::exit(3);
      },
      ::testing::ExitedWithCode(1), "could not be read:.*configs.missing\\.txt");
}

TEST_F(GameApplicationDeathTest, AnOptionalWorkerReportReturnsAndTheNextLoopPassEndsTheProgram) {
  // The worker calls OnFileError directly and gets back, so the join ends. The record it leaves
  // must read 1, or the child ends with 4; the main thread's next pass then has to end the
  // program, or the child ends with 3.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        TestApplication application;
        application.InitFileSystem();
        std::thread worker([&] { application.OnFileError(kFsErrorRead, 1, "data\\a.bin"); });
        worker.join();
        if (application.GetFatalErrorFlag() != 1) std::exit(4);
        application.RunLoopIteration();
        std::exit(3);
      },
      ::testing::ExitedWithCode(1), "data.a\\.bin");
}

TEST_F(GameApplicationDeathTest, AWorkerWithAFatalReportIsParkedNotKilledUntilTheMainThreadEndsTheProgram) {
  // The worker is detached because a parked thread could never be joined. The main thread waits
  // for the record, then gives the worker 50 ms in which it could wrongly return, and only then
  // runs the pass that ends the program with 1.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        TestApplication application;
        application.InitFileSystem();
        std::atomic<bool> returned{false};
        std::thread worker([&] {
          // Expected to hold this thread for good; the line after it runs only if the report
          // returns, which ends the child with 4.
          CFsFileSystem::Instance()->ReportError(kFsErrorRead, kFsSeverityFatal, "voices\\b.ogg");
          returned = true;
        });
        worker.detach();
        while (application.GetFatalErrorFlag() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (returned) std::exit(4);
        application.RunLoopIteration();
        std::exit(3);
      },
      ::testing::ExitedWithCode(1), "voices.b\\.ogg");
}

TEST_F(GameApplicationTest, TwoWorkersReportingAtOnceLeaveOneRecordWithOneOfTheirNames) {
  TestApplication application;
  application.InitFileSystem();
  std::thread first([&] { application.OnFileError(kFsErrorRead, 1, "first.bin"); });
  std::thread second([&] { application.OnFileError(kFsErrorRead, 1, "second.bin"); });
  // Both threads have finished before the record is read, so the checks below cannot run into a
  // write.
  first.join();
  second.join();
  EXPECT_EQ(application.GetFatalErrorFlag(), 1u);
  const std::string text = application.GetFatalErrorText();
  // Which thread comes first is open, so either name will do. What counts is that the text is one
  // whole name and not a mixture of both.
  EXPECT_TRUE(text == "first.bin" || text == "second.bin") << text;
  CFsFileSystem::Instance()->SetErrorCallback(nullptr, nullptr);
}

TEST_F(GameApplicationTest, AFailedDeviceEndsTheRunWithMinusOneAndLeavesNoDevicesBehind) {
  // No device factory is installed here, so the device cannot be created.
  TestApplication application;
  // Asks for the screen's size, which start-up fills in before the device fails.
  application.GetDisplaySettings().m_width = 0;
  {
    // The window's graphics library keeps a block past its unloading.
    game_application_test::ScopedLeakCheckPause pause;
    EXPECT_EQ(RunMainLoop(&application, "-a -b", nullptr), -1);
  }
  EXPECT_EQ(application.GetCommandLine(), "-a -b");
  // Width 0 takes the screen's size.
  EXPECT_EQ(application.GetDisplaySettings().m_width, GetSystemMetrics(SM_CXSCREEN));
  EXPECT_EQ(application.GetDisplaySettings().m_height, GetSystemMetrics(SM_CYSCREEN));
  // The run stopped halfway, so the clean-up must also cope with a system only partly built:
  // input, display, sound and window are all gone.
  EXPECT_EQ(CCntrlMain::GetInstance(), nullptr);
  EXPECT_EQ(CDspMain::Instance, nullptr);
  EXPECT_EQ(CSndMain::Instance, nullptr);
  EXPECT_EQ(application.GetWindow(), nullptr);
  EXPECT_TRUE(application.m_steps.empty());
}

// On the recording device: the gamma ramp from the application's curve and
// scale, then one frame cleared to black through a screen view and presented.
// A game that refuses to start ends the run with the start-up failure status.
TEST_F(GameApplicationTest, StartUpSetsTheGammaRampAndShowsOneBlackFrameThroughAScreenView) {
  // Installed for the whole process. It must be in place before RunMainLoop, which creates the
  // device.
  SetDirect3DFactory(&RecorderDirect3DCreate9);
  TestApplication application;
  // The game refuses only after the device is up and the black frame has been shown, so the
  // recorder has all the calls the test looks for.
  application.m_initResult = false;
  std::vector<std::string> log;
  // Zeroed, so a ramp that was never set would show. Entry 128 is expected at half of 65535, cut
  // down to 32767.
  D3DGAMMARAMP ramp{};
  bool materialsRegistered = false;
  // Copies log and ramp during shut-down, because the device does not outlast the run.
  application.m_onShutdown = [&] {
    // The scene's material kinds are readable while the display runs.
    if (CDspMain::Instance != nullptr && CMtlMaterialCallbacks::Instance != nullptr)
      for (CDspMaterialCallbacks* callbacks : CDspMain::Instance->GetMaterialCallbacks())
        materialsRegistered = materialsRegistered || callbacks == CMtlMaterialCallbacks::Instance;
    // With no device made the log stays empty, and the test then fails on an index of -1 instead
    // of reading through a null pointer.
    RecorderDevice9* device = RecorderDirect3D9::Last() != nullptr ? RecorderDirect3D9::Last()->LastDevice() : nullptr;
    if (device == nullptr) return;
    log = device->Log();
    ramp = device->GammaRamp();
  };
  {
    game_application_test::ScopedLeakCheckPause pause;
    EXPECT_EQ(RunMainLoop(&application, "", nullptr), -1);
  }
  // Put back at once, since the test of the failed device relies on no factory being installed.
  SetDirect3DFactory(nullptr);
  const auto at = [&](const std::string& prefix) {
    for (size_t i = 0; i < log.size(); ++i) {
      // Searching backwards from position 0 can match only at the start of the entry, which makes
      // this a test for a prefix.
      if (log[i].rfind(prefix, 0) == 0) return static_cast<int64_t>(i);
    }
    return int64_t{-1};
  };
  const int64_t gamma = at("SetGammaRamp(0, ");
  const int64_t clear = at("Clear(0, 0x7, 0x00000000");
  const int64_t present = at("Present() = D3D_OK");
  // These stop the test when an entry is missing, because -1 would satisfy the first comparison of
  // the order.
  ASSERT_GE(gamma, 0);
  ASSERT_GE(clear, 0) << "colour, depth and stencil cleared to black";
  ASSERT_GE(present, 0);
  EXPECT_LT(gamma, clear);
  EXPECT_LT(clear, present);
  // Curve 0 and scale 1: the identity ramp.
  EXPECT_EQ(ramp.red[128], static_cast<uint16_t>(0.5f * 65535.0f));
  EXPECT_TRUE(application.m_steps.empty());
  EXPECT_TRUE(materialsRegistered);
  // The material callbacks were there during shut-down and must be gone once the run has ended.
  EXPECT_EQ(CMtlMaterialCallbacks::Instance, nullptr);
}

// The window is made before the display can say which full-screen modes it
// has; when the settings then change, the window follows them.
TEST_F(GameApplicationTest, AFullScreenFallbackReshapesTheWindowToWhatTheDeviceIsMadeFor) {
  SetDirect3DFactory(&RecorderDirect3DCreate9);
  const struct {
    const char* name;
    std::vector<D3DDISPLAYMODE> modes;
    int32_t width, height;
    bool fullScreen;
  } cases[] = {
      {"the nearest mode", RecorderSetup().modes, 1024, 768, true},
      {"the nearest of one mode", {{640, 480, 60, D3DFMT_X8R8G8B8}}, 640, 480, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecorderSetup setup;
    setup.modes = c.modes;
    // The list of modes must be set before the run, in which the display asks for it.
    SetRecorderSetup(setup);
    TestApplication application;
    application.m_initResult = false;
    application.GetDisplaySettings().m_fullScreen = true;
    // The size asked for is 1000 x 700, which neither case can show: the first settles on 1024 x
    // 768, the second on 640 x 480, the only mode it has. Both stay in full screen.
    application.GetDisplaySettings().m_width = 1000;
    application.GetDisplaySettings().m_height = 700;
    RECT client{};
    LONG style = 0;
    application.m_onShutdown = [&] {
      // Measured inside shut-down, because the window is gone when RunMainLoop returns.
      GetClientRect(application.GetWindow(), &client);
      style = GetWindowLongA(application.GetWindow(), GWL_STYLE);
    };
    {
      game_application_test::ScopedLeakCheckPause pause;
      EXPECT_EQ(RunMainLoop(&application, "", nullptr), -1);
    }
    // The client area has to match the mode, without any borders.
    EXPECT_EQ(client.right - client.left, c.width);
    EXPECT_EQ(client.bottom - client.top, c.height);
    // A full-screen window is a popup without a caption, so the two style checks expect opposite
    // answers.
    EXPECT_EQ((style & WS_POPUP) != 0, c.fullScreen);
    EXPECT_EQ((style & WS_CAPTION) != 0, !c.fullScreen);
  }
  // Restores the default modes for the tests that follow in this process.
  SetRecorderSetup(RecorderSetup());
  SetDirect3DFactory(nullptr);
}

TEST_F(GameApplicationTest, WaitingForTheOnlineLayerAtShutDownEndsWhenItAnswersOrTheTimeIsUp) {
  TestApplication answering;
  answering.m_pollsUntilShutdown = 3;
  EXPECT_TRUE(answering.WaitForShutdown(10000));
  // Two refusals and one agreement: the wait ends with the first yes and does not ask again.
  EXPECT_EQ(answering.m_shutdownPolls, 3);

  TestApplication silent;
  // So high that the answer stays no for as long as the test lasts, which leaves the time limit as
  // the only way out.
  silent.m_pollsUntilShutdown = INT32_MAX;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(silent.WaitForShutdown(50));
  // A wide bound: it shows that the wait ends without failing on a slow machine.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST(SkinningSet, IsChosenByProcessorFeatures) {
  // SSE wins when both are present, and 3DNow counts only with its extensions: alone it gives set
  // 0, the same as no feature at all.
  const struct {
    uint8_t features;
    int32_t set;
  } cases[] = {
      {0, 0},
      {CBaseSystemInfo::kFeatureSse, 1},
      {CBaseSystemInfo::kFeature3DNowExtensions, 2},
      {CBaseSystemInfo::kFeature3DNow, 0},
      {CBaseSystemInfo::kFeatureSse | CBaseSystemInfo::kFeature3DNowExtensions, 1},
  };
  // The features are turned into an int for the message, as a uint8_t would be printed as a
  // character.
  for (const auto& c : cases) EXPECT_EQ(ChoosePoseRoutineSet(c.features), c.set) << int(c.features);
}
