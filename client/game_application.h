#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "client/display_settings.h"
#include "client/text_line.h"
#include "code_shared/base/critical_section.h"
#include "code_shared/input/system_cursor.h"
#include "platform/win32/win32_types.h"

class CBaseTimer;

// Adds frame times and says when a frame is due. With the fixed-step rule a
// frame runs only once at least the minimum frame time has gathered, and it
// then takes everything gathered as its time step (a slow frame gives one
// large step, not several small ones).
class CGameFrameClock {
 public:
  // True when a frame runs now; `timeStep` is then the gathered time, which
  // starts again from 0.
  bool Advance(float frameTime, bool fixedStep, float minimumFrameTime, float& timeStep);
  float GetAccumulated() const { return m_accumulated; }

 private:
  float m_accumulated = 0.0f;
};

// The engine's application: the window and its message procedure, the paths,
// the system cursor, the text-input line, the application lock with the
// fatal-error record, and the frame loop. The game derives its application
// from it. One object per process, reached through Instance.
class CGameApplication : public CCntrlSystemCursor {
 public:
  static constexpr float kMinimumFrameTime = 1.0f / 60.0f;
  static constexpr uint32_t kCursorHidden = 0x1;
  static constexpr uint32_t kCursorFrozen = 0x2;
  // A bound on waiting for the online layer to finish at shut-down.
  static constexpr uint32_t kShutdownWaitMilliseconds = 5000;

  // Reads the display section of the settings over the defaults.
  CGameApplication(const char* registryName, uint8_t mountPackages, uint8_t extraInputDevices);
  ~CGameApplication() override;
  CGameApplication(const CGameApplication&) = delete;
  CGameApplication& operator=(const CGameApplication&) = delete;

  // Null when no application exists.
  static CGameApplication* Instance();

  // The system cursor the input system's users see.
  void ShowSystemCursor(bool visible) override;
  void FreezeSystemCursor(bool frozen) override;

  virtual void MountPackages() {}
  // After MountPackages: empty when the game has data to run on, else what
  // the player is told before the run ends.
  virtual std::string DescribeMissingData() const { return {}; }
  virtual bool IsShutdownComplete() { return true; }
  virtual void OnDeviceRestored() {}
  virtual const char* GetTitle() const { return "VELBROOK Game Application"; }
  // -1: no icon.
  virtual int32_t GetIconId() const { return -1; }
  virtual void OnActivate(bool /*active*/) {}
  // False ends the loop.
  virtual bool Update(float timeStep) = 0;
  // Called once per pass of the fatal exit's frame loop; true lets it end.
  virtual bool OnFatalFrame() = 0;
  virtual void Render() = 0;
  virtual bool CanCreateDevice() { return true; }
  virtual void OnFramePresented() {}
  // Before the present state is drawn again after an undrawn frame: what
  // the undrawn frames left for a drawn one is done here.
  virtual void BeforeRedraw() {}
  // False skips the frame loop.
  virtual bool InitGame() { return true; }
  virtual void ShutdownGame() {}
  virtual int32_t GetCursorId() = 0;
  virtual void AdjustDisplaySettings(CGameDisplaySettings& /*settings*/) {}

  // Machine information, the file system's error callback and the paths
  // below the working directory. False when the working directory is unknown.
  bool InitFileSystem();

  // The file system's error callback: records the error and ends the program
  // through FatalExit. On the main thread it never returns; a worker thread
  // reporting a fatal error stays parked here (never killed, so no lock it
  // holds is torn from under it) until the main thread has ended the
  // process; an optional report returns and the main loop ends the program
  // at its next pass.
  void OnFileError(int32_t code, int32_t optional, const char* fileName);
  static void FileErrorCallback(void* owner, int32_t code, int32_t severity, const char* fileName);
  // Shows the error (a message box where a display exists, standard error
  // always), draws one black frame, tears the devices down and ends the
  // process with exit code 1. Main thread only; never returns.
  [[noreturn]] void FatalExit();

  // One pass of the frame loop; false when the loop ends.
  bool RunLoopIteration();
  // The main loop's message pump: waits for messages while inactive.
  bool DispatchMessages();
  // The window procedure's handling of one message.
  LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void OnActivateApp(bool active);

  void SetCursorFlags(uint32_t flags);
  void ClipCursorToClient();
  void ReloadCursor();
  void ToggleFullScreen();
  void OnResize();

  // Polls IsShutdownComplete until it answers true (true) or the time is up
  // (false, named on standard error).
  bool WaitForShutdown(uint32_t milliseconds);

  // The frame timer the loop reads; null takes the process's timer.
  void SetFrameTimer(CBaseTimer* timer) { m_timer = timer; }
  // Creates the display device without a window (EGL) even when a window
  // exists: runs without a display server.
  void SetHeadlessDisplay(bool headless) { m_headlessDisplay = headless; }
  // For tests that drive the program: every frame runs with exactly this
  // time step, whatever the clock says (0: the clock's time), and after each
  // frame's state report the process stops itself until it is continued
  // (SIGCONT), so a test can act between two frames.
  void SetExactTimeStep(float seconds) { m_exactTimeStep = seconds; }
  float GetExactTimeStep() const { return m_exactTimeStep; }
  // While it stands still, such a test may ask (SIGUSR1) that the frames
  // after it go undrawn: they step as before, only their pictures are left
  // out, while the test waits for a state. SIGUSR2 asks for drawn frames
  // again; the present state is drawn at once when the last frame went
  // undrawn, and the process stops once more either way.
  void SetStopAfterEachFrame(bool stop);
  // A frame has been shown: the state report is written and, when asked,
  // the program stops until a test lets it go on. The loading screens end
  // the frames they draw in the middle of a load here too, naming
  // themselves as `screen` (the report then holds only their lines).
  void EndOfFrame(const void* screen = nullptr);
  void SetNoSound(bool noSound) { m_noSound = noSound; }
  void RequestQuit() { m_quitRequested = true; }

  CGameDisplaySettings& GetDisplaySettings() { return m_displaySettings; }
  int32_t GetAdapter() const { return m_adapter; }
  const std::string& GetDataRoot() const { return m_dataRoot; }
  const std::string& GetPackageRoot() const { return m_packageRoot; }
  const std::string& GetAbsoluteDataRoot() const { return m_absoluteDataRoot; }
  const std::string& GetRegistryName() const { return m_registryName; }
  const std::string& GetCommandLine() const { return m_commandLine; }
  HWND GetWindow() const { return m_window; }
  HINSTANCE GetInstanceHandle() const { return m_instance; }
  CCntrlTextLine& GetTextLine() { return m_textLine; }
  uint32_t GetCursorFlags() const { return m_cursorFlags; }
  uint32_t GetSavedCursorFlags() const { return m_savedCursorFlags; }
  int32_t GetCurrentCursorId() const { return m_cursorId; }
  bool IsActive() const { return m_active; }
  bool IsQuitRequested() const { return m_quitRequested; }
  bool IsFixedStep() const { return m_fixedStep; }
  void SetFixedStep(bool on) { m_fixedStep = on; }
  float GetMinimumFrameTime() const { return m_minimumFrameTime; }
  uint32_t GetMainThreadId() const { return m_mainThreadId; }
  // The skinning-routine set chosen and made active at start-up
  // (ChoosePoseRoutineSet).
  int32_t GetSkinningSet() const { return m_skinningSet; }
  // Read under the application lock.
  uint32_t GetFatalErrorFlag() const;
  std::string GetFatalErrorText() const;

  friend int32_t RunMainLoop(CGameApplication* application, const char* commandLine, HINSTANCE instance);

 protected:
  CGameDisplaySettings m_displaySettings;
  bool m_noSound = false;
  std::string m_dataRoot;
  std::string m_packageRoot;
  std::string m_absoluteDataRoot;
  std::string m_commandLine;
  std::string m_registryName;
  uint8_t m_mountPackages;
  bool m_displayThread = false;
  float m_gammaCurve = 0.0f;
  float m_gammaScale = 1.0f;
  uint32_t m_mainThreadId;
  uint8_t m_online = 0;
  int32_t m_adapter = 0;
  CCntrlTextLine m_textLine;
  HWND m_window = nullptr;
  HINSTANCE m_instance = nullptr;
  RECT m_windowRect;
  RECT m_clientRect;
  LONG m_savedStyle = 0;
  uint8_t m_extraInputDevices;
  int32_t m_cursorId = -1;
  HCURSOR m_cursor = nullptr;
  uint32_t m_cursorFlags = 0;
  uint32_t m_savedCursorFlags = 0;
  bool m_active = false;
  bool m_quitRequested = false;
  bool m_fixedStep = true;
  float m_minimumFrameTime = kMinimumFrameTime;
  std::unique_ptr<CBaseCriticalSection> m_lock;
  uint32_t m_fatalError = 0;
  std::string m_fatalErrorText;

 private:
  // One frame's picture: the device's frame around Render.
  void DrawFrame();
  void DrawBlackFrame();
  // Destroys what set-up made when it fails half-way.
  void DestroyDevices();
  void ShutdownAfterLoop();

  CGameFrameClock m_frameClock;
  int32_t m_skinningSet = 0;
  CBaseTimer* m_timer = nullptr;
  HBRUSH m_brush = nullptr;
  HICON m_icon = nullptr;
  bool m_headlessDisplay = false;
  float m_exactTimeStep = 0.0f;
  bool m_stopAfterEachFrame = false;
  // The loop's last frame went undrawn at a test's request.
  bool m_lastFrameUndrawn = false;
};

// Creates the window and the devices, runs the frame loop until the window
// closes or the game quits, and tears down in reverse. 0 after a normal run;
// -1 when the window, the device set-up or the device fails, or when InitGame
// refuses to start the game, each failure said in words first.
int32_t RunMainLoop(CGameApplication* application, const char* commandLine, HINSTANCE instance);
// The window class's procedure; forwards to the application.
LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// A pump that never waits, for screens that run their own loops.
void PumpMessages();
