#include "client/game_application.h"

#include "code_shared/display/pose_stack.h"

#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "client/test_switches/test_switches.h"
#include "code_shared/base/frame_workers.h"
#include "code_shared/base/singleton.h"
#include "code_shared/base/state_report.h"
#include "code_shared/base/system_info.h"
#include "code_shared/base/thread.h"
#include "code_shared/base/timer.h"
#include "code_shared/display/dx9/main_dx9.h"
#include "code_shared/display/main.h"
#include "code_shared/display/redraw.h"
#include "code_shared/display/render_state_cache.h"
#include "code_shared/display/view.h"
#include "code_shared/effects/manager.h"
#include "code_shared/fs/file_system.h"
#include "code_shared/input/direct_x_main.h"
#include "code_shared/input/main.h"
#include "code_shared/materials/material_callbacks.h"
#include "code_shared/sound/main.h"
#include "platform/win32/cursor.h"
#include "platform/win32/message_box.h"
#include "platform/win32/messages.h"
#include "platform/win32/process.h"
#include "platform/win32/window.h"

namespace game_application {

CGameApplication* g_application = nullptr;

constexpr const char* kWindowClassName = "QXClass";
constexpr int32_t kStartFailureStatus = -1;

// Started once, on the first fatal report; the message itself is shown by
// the main thread's fatal exit, where the window and display still exist.
class CGameReadFatalDialog final : public CBaseThread {
 public:
  CGameReadFatalDialog() : CBaseThread(true) {}

 protected:
  void Run() override {}
};

// A worker that reported a fatal file error waits here for the main thread
// to end the process; it resumes nothing with a failed file.
[[noreturn]] void ParkReportingThread() {
  for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

// The scene's material kinds are read through the display; without a
// display there are none.
void StartMaterialFamily() {
  if (CDspMain::Instance == nullptr) return;
  CreateMaterialCallbacks();
  if (CMtlMaterialCallbacks::Instance != nullptr) CMtlMaterialCallbacks::Instance->Register();
}

// The effects and the material family leave before the display they use.
void DestroyDisplay() {
  // The effects hand their buffers, shaders and textures back to the display.
  CEftManager::Destroy();
  if (CMtlMaterialCallbacks::Instance != nullptr) CMtlMaterialCallbacks::Instance->Unregister();
  DestroyMaterialCallbacks();
  DestroyDspMain();
}

CDspDisplaySettings ToDisplayRecord(const CGameDisplaySettings& settings) {
  CDspDisplaySettings record;
  record.colorFormat = static_cast<int32_t>(settings.m_colorFormat);
  record.fullScreen = settings.m_fullScreen;
  record.width = settings.m_width;
  record.height = settings.m_height;
  record.multisampling = settings.m_multisampling;
  record.anisotropy = settings.m_anisotropy;
  record.refreshRate = settings.m_refreshRate;
  // The two 768 limits are the highest shader versions (3.0) to use.
  record.vertexShaderVersion = static_cast<uint16_t>(settings.m_sizeLimitX);
  record.pixelShaderVersion = static_cast<uint16_t>(settings.m_sizeLimitY);
  record.verticalSync = settings.m_verticalSync;
  return record;
}

// A start-up failure: said in words (standard error always, a box where a
// display exists), and the run ends with the start-up failure status.
int32_t StartFailure(const CGameApplication& app, const std::string& text) {
  MessageBoxA(nullptr, text.c_str(), app.GetTitle(), MB_ICONERROR);
  return kStartFailureStatus;
}

void SayAll(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) std::fprintf(stderr, "settings: %s\n", line.c_str());
  if (!lines.empty()) std::fflush(stderr);
}

CGameDisplayOffer OfferOf(CDspMain& display, uint32_t colorFormat) {
  CGameDisplayOffer offer;
  offer.m_adapterCount = display.GetAdapterCount();
  auto* dx9 = dynamic_cast<CDspMainDX9*>(&display);
  if (dx9 == nullptr || dx9->GetAdapters().empty() || (colorFormat != 1 && colorFormat != 2)) return offer;
  for (const CDspDisplayMode& mode : dx9->GetAdapters()[0].modes[colorFormat - 1]) {
    offer.m_modes.push_back(
        {static_cast<int32_t>(mode.width), static_cast<int32_t>(mode.height), static_cast<int32_t>(mode.refreshRate)});
  }
  return offer;
}

// One frame cleared to black through the screen view, when a frame can be
// drawn at all.
void DrawBlackFrameOn(CDspMain& display, CDspView* view) {
  if (!display.BeginFrame()) return;
  if (view != nullptr && view->Begin(1, true, true)) {
    view->Clear(DspClearAll, 0);
    view->End(nullptr, true);
  }
  display.EndFrame();
}

// Where the window goes for the settings: the style, the outer size that
// gives the client area the settings' size, centred on the screen.
struct CWindowPlacement {
  LONG style = 0;
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
};

CWindowPlacement PlaceWindow(const CGameDisplaySettings& settings) {
  CWindowPlacement placement;
  placement.style = settings.m_fullScreen ? WS_POPUP : WS_CAPTION;
  RECT frame{0, 0, settings.m_width, settings.m_height};
  AdjustWindowRect(&frame, placement.style, FALSE);
  placement.x = (GetSystemMetrics(SM_CXSCREEN) - settings.m_width) / 2;
  placement.y = (GetSystemMetrics(SM_CYSCREEN) - settings.m_height) / 2;
  placement.width = frame.right - frame.left;
  placement.height = frame.bottom - frame.top;
  return placement;
}

// `mouse <x> <y> <left> <right> <middle>`: the cursor in the game's screen
// pixels and the buttons' counters, as the input system read them this frame.
void ReportMouse(CBaseStateReport::CLines& lines) {
  const CCntrlMain* input = CCntrlMain::GetInstance();
  if (input == nullptr) return;
  lines.Add("mouse", input->GetValue(CCntrlMain::kCursorX), input->GetValue(CCntrlMain::kCursorY),
            input->GetValue(CCntrlMain::kMouseButtonFirst), input->GetValue(CCntrlMain::kMouseButtonFirst + 1),
            input->GetValue(CCntrlMain::kMouseButtonFirst + 2));
}

bool SameSize(const RECT& a, const RECT& b) {
  return a.right - a.left == b.right - b.left && a.bottom - a.top == b.bottom - b.top;
}

// A test's requests while the program stands still between two frames
// (SetStopAfterEachFrame): frames undrawn from the next one on, drawn again
// from the next one on, or the present state drawn now. An undrawn frame
// runs all its drawing except the window's pixels, so the drawing's own
// clocks (smoothing, animation) go on as in a drawn one.
volatile std::sig_atomic_t g_testFramesUndrawn = 0;
volatile std::sig_atomic_t g_testDrawRequested = 0;

void OnTestUndrawnFrames(int) { g_testFramesUndrawn = 1; }

void OnTestDrawnFrames(int) { g_testFramesUndrawn = 0; }

void OnTestDrawNow(int) {
  g_testFramesUndrawn = 0;
  g_testDrawRequested = 1;
}

}  // namespace game_application

namespace gap = game_application;

bool CGameFrameClock::Advance(float frameTime, bool fixedStep, float minimumFrameTime, float& timeStep) {
  m_accumulated += frameTime;
  if (fixedStep && m_accumulated < minimumFrameTime) return false;
  timeStep = m_accumulated;
  m_accumulated = 0.0f;
  return true;
}

CGameApplication::CGameApplication(const char* registryName, uint8_t mountPackages, uint8_t extraInputDevices)
    : m_registryName(registryName != nullptr ? registryName : ""), m_mountPackages(mountPackages),
      m_mainThreadId(GetCurrentThreadId()), m_extraInputDevices(extraInputDevices),
      m_lock(std::make_unique<CBaseCriticalSection>()) {
  gap::g_application = this;
  // The launcher writes this section; reading it here, before any window,
  // makes its choices count from the next start.
  ReadDisplaySettings(m_registryName, m_displaySettings, m_adapter);
}

CGameApplication::~CGameApplication() {
  if ((m_cursorFlags & kCursorHidden) != 0) ShowCursor(TRUE);
  if ((m_cursorFlags & kCursorFrozen) != 0) ClipCursorToClient();
  m_cursorFlags = 0;
  if (gap::g_application == this) gap::g_application = nullptr;
}

CGameApplication* CGameApplication::Instance() { return gap::g_application; }

void CGameApplication::ShowSystemCursor(bool visible) {
  SetCursorFlags(visible ? (m_cursorFlags & ~kCursorHidden) : (m_cursorFlags | kCursorHidden));
}

void CGameApplication::FreezeSystemCursor(bool frozen) {
  SetCursorFlags(frozen ? (m_cursorFlags | kCursorFrozen) : (m_cursorFlags & ~kCursorFrozen));
}

bool CGameApplication::InitFileSystem() {
  CBaseSystemInfo::Create();
  CFsFileSystem::Instance()->SetErrorCallback(this, &CGameApplication::FileErrorCallback);
  char buffer[4096];
  if (getcwd(buffer, sizeof(buffer)) == nullptr) return false;
  std::string workingDirectory(buffer);
  m_dataRoot = workingDirectory + "\\";
  m_packageRoot = m_dataRoot;
  m_absoluteDataRoot = workingDirectory + "\\bin_win32\\";
  return true;
}

void CGameApplication::FileErrorCallback(void* owner, int32_t code, int32_t severity, const char* fileName) {
  if (owner != nullptr) static_cast<CGameApplication*>(owner)->OnFileError(code, severity, fileName);
}

void CGameApplication::OnFileError(int32_t /*code*/, int32_t optional, const char* fileName) {
  {
    CBaseCriticalSectionLock lock(*m_lock);
    if (m_fatalError == 0) {
      auto* dialog = new gap::CGameReadFatalDialog();
      if (!dialog->Start(CBaseThread::kPriorityNormal, -1, "FATAL DIALOG")) delete dialog;
    }
    m_fatalError = 1;
    m_fatalErrorText = fileName != nullptr ? fileName : "";
  }
  if (GetCurrentThreadId() == m_mainThreadId) FatalExit();
  if (optional == 0) gap::ParkReportingThread();
}

uint32_t CGameApplication::GetFatalErrorFlag() const {
  CBaseCriticalSectionLock lock(*m_lock);
  return m_fatalError;
}

std::string CGameApplication::GetFatalErrorText() const {
  CBaseCriticalSectionLock lock(*m_lock);
  return m_fatalErrorText;
}

void CGameApplication::FatalExit() {
  // A file error during the fatal exit's own teardown (or the exit
  // processing) must not start a second one.
  static bool running = false;
  if (running) std::_Exit(1);
  running = true;
  m_quitRequested = true;
  std::string fileName = GetFatalErrorText();
  // Engine paths mix in backslashes; the player reads the file system's form.
  for (char& c : fileName) c = c == '\\' ? '/' : c;
  // The code is the file system's (a read that failed, a package that did
  // not load); the reason, where the report gave one, says why.
  const std::string reason = CFsFileSystem::Instance()->GetReportedReason();
  const std::string text = "A game file could not be read:\n" +
                           (fileName.empty() ? std::string("(unknown)") : fileName) +
                           (reason.empty() ? std::string() : "\n(" + reason + ")") + "\n\nThe game has to close.";
  // Standard error always; a dialog where a display exists.
  MessageBoxA(m_window, text.c_str(), GetTitle(), MB_ICONERROR);

  bool done = false;
  CDspView* view = nullptr;
  bool first = true;
  do {
    done = OnFatalFrame();
    if (CDspMain* display = CDspMain::Instance) {
      if (first) view = display->CreateScreenView(DspScreenViewFlags, DspScreenViewPasses);
      gap::DrawBlackFrameOn(*display, view);
    }
    first = false;
  } while (!(done && (gap::g_application == nullptr || gap::g_application->m_quitRequested)));
  if (view != nullptr) view->Release();

  CSndMain::Destroy();
  gap::DestroyDisplay();
  CBaseSingletonList::Release();
  if (m_window != nullptr) DestroyWindow(m_window);
  m_window = nullptr;
  InvalidateRect(nullptr, nullptr, TRUE);
  ClipCursor(nullptr);
  std::fflush(nullptr);
  // Not through the exit handlers: the application object and the game
  // systems it owns would be destroyed there, after the sound and the
  // display they still hold went above.
  std::_Exit(1);
}

void CGameApplication::SetCursorFlags(uint32_t flags) {
  const uint32_t changed = flags ^ m_cursorFlags;
  if ((changed & kCursorHidden) != 0) ShowCursor((flags & kCursorHidden) != 0 ? FALSE : TRUE);
  if ((changed & kCursorFrozen) != 0) {
    if ((flags & kCursorFrozen) != 0) {
      POINT position;
      GetCursorPos(&position);
      RECT clip{position.x, position.y, position.x + 1, position.y + 1};
      ClipCursor(&clip);
    } else {
      ClipCursorToClient();
    }
  }
  m_cursorFlags = flags;
}

void CGameApplication::ClipCursorToClient() {
  if (m_window == nullptr) return;
  POINT origin;
  ClientToScreen(m_window, &origin);
  RECT clip{origin.x, origin.y, origin.x + (m_clientRect.right - m_clientRect.left),
            origin.y + (m_clientRect.bottom - m_clientRect.top)};
  ClipCursor(&clip);
}

void CGameApplication::ReloadCursor() {
  const int32_t id = GetCursorId();
  m_cursor = LoadCursorA(m_instance, MAKEINTRESOURCE(id));
  m_cursorId = id;
  SetCursor(m_cursor);
}

void CGameApplication::OnResize() {
  if (m_displaySettings.m_fullScreen || m_window == nullptr) return;
  const RECT before = m_clientRect;
  GetWindowRect(m_window, &m_windowRect);
  GetClientRect(m_window, &m_clientRect);
  if (gap::SameSize(before, m_clientRect)) return;
  if (CDspMain::Instance != nullptr) CDspMain::Instance->ApplyWindowSize();
  if (CCntrlMain* input = CCntrlMain::GetInstance()) {
    input->SetClientSize(m_clientRect.right - m_clientRect.left, m_clientRect.bottom - m_clientRect.top);
  }
}

void CGameApplication::ToggleFullScreen() {
  if (CDspMain::Instance == nullptr) return;
  m_displaySettings.m_fullScreen = !m_displaySettings.m_fullScreen;
  const bool entering = m_displaySettings.m_fullScreen;
  if (!entering) {
    SetWindowLongA(m_window, GWL_STYLE, m_savedStyle);
    SetWindowPos(m_window, HWND_NOTOPMOST, m_windowRect.left, m_windowRect.top, m_windowRect.right - m_windowRect.left,
                 m_windowRect.bottom - m_windowRect.top, SWP_SHOWWINDOW);
  } else {
    GetClientRect(m_window, &m_clientRect);
    SetWindowLongA(m_window, GWL_STYLE, WS_POPUP | WS_VISIBLE);
  }
  CDspMain::Instance->ToggleFullScreen();
  if (CCntrlMain* input = CCntrlMain::GetInstance()) input->SetScreenCoordinates(entering);
  if (entering) OnDeviceRestored();
}

void CGameApplication::OnActivateApp(bool active) {
  if (active == m_active) return;
  if (CCntrlMain* input = CCntrlMain::GetInstance()) input->SetActive(active);
  m_active = active;
  OnActivate(active);
  if (active) {
    SetCursorFlags(m_savedCursorFlags);
    if (m_displaySettings.m_fullScreen) OnDeviceRestored();
  } else {
    m_savedCursorFlags = m_cursorFlags;
    SetCursorFlags(m_cursorFlags);
    ClipCursor(nullptr);
  }
  ReloadCursor();
}

LRESULT CGameApplication::HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: ReloadCursor(); return 1;
    case WM_MOVE:
    case WM_WINDOWPOSCHANGED:
      if (m_window != nullptr) GetWindowRect(m_window, &m_windowRect);
      return DefWindowProcA(window, message, wParam, lParam);
    case WM_SIZE: OnResize(); return 1;
    case WM_CLOSE:
      // The shut-down destroys the window, after the game let go of it.
      m_quitRequested = true;
      return 1;
    case WM_ACTIVATEAPP: OnActivateApp(wParam != 0); return 1;
    case WM_SETCURSOR: ReloadCursor(); return 1;
    case WM_NCHITTEST:
      if (m_displaySettings.m_fullScreen) return 1;
      return DefWindowProcA(window, message, wParam, lParam);
    case WM_KEYDOWN: m_textLine.OnKeyDown(static_cast<uint32_t>(wParam)); return 1;
    case WM_CHAR: m_textLine.OnChar(static_cast<char16_t>(wParam)); return 1;
    default: return DefWindowProcA(window, message, wParam, lParam);
  }
}

bool CGameApplication::DispatchMessages() {
  bool result = !m_quitRequested;
  for (;;) {
    MSG message;
    if (m_active) {
      if (!PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) return result;
    } else {
      const BOOL taken = GetMessageA(&message, nullptr, 0, 0);
      // 0 is WM_QUIT, which ends the loop as it does while active.
      if (taken == 0) return false;
      if (taken < 0) return result;
    }
    TranslateMessage(&message);
    DispatchMessageA(&message);
    if (message.message == WM_QUIT) result = false;
    // A close request while inactive must not wait for the next activation.
    if (!m_active && (m_quitRequested || !result)) return false;
  }
}

bool CGameApplication::RunLoopIteration() {
  if (GetFatalErrorFlag() != 0) FatalExit();
  if (m_active && (m_cursorFlags & kCursorFrozen) == 0 && m_window != nullptr) {
    if (m_displaySettings.m_fullScreen) {
      RECT clip{0, 0, m_displaySettings.m_width - 1, m_displaySettings.m_height - 1};
      ClipCursor(&clip);
    } else {
      ClipCursorToClient();
    }
  }
  CBaseTimer* timer = m_timer != nullptr ? m_timer : CBaseTimer::Instance();
  timer->Update();
  bool frameRun = false;
  const bool draw = !gap::g_testFramesUndrawn;
  if (m_active) {
    float timeStep = m_exactTimeStep;
    if (m_exactTimeStep <= 0.0f &&
        !m_frameClock.Advance(static_cast<float>(timer->m_frameTime), m_fixedStep, m_minimumFrameTime, timeStep)) {
      return true;
    }
    frameRun = true;
    CDspMain::SetFrameUndrawn(!draw);
    if (CCntrlMain* input = CCntrlMain::GetInstance()) input->Update();
    if (CSndMain::Instance != nullptr) {
      // The sound of the step just run, before its ends are delivered.
      if (m_exactTimeStep > 0.0f) CSndMain::Instance->MixFor(timeStep);
      CSndMain::Instance->Update();
    }
    if (!Update(timeStep)) m_quitRequested = true;
    if (!draw) CDspMain::SetWindowDrawsDiscarded(true);
    DrawFrame();
    if (!draw) CDspMain::SetWindowDrawsDiscarded(false);
    CDspMain::SetFrameUndrawn(false);
  }
  const bool running = DispatchMessages() && !m_quitRequested;
  // After the messages: their pump has also sent the frame's picture to the
  // display server, so a test acting while the program stands still sees
  // this frame.
  if (frameRun) {
    m_lastFrameUndrawn = !draw;
    EndOfFrame();
    m_lastFrameUndrawn = false;
  }
  return running;
}

void CGameApplication::DrawFrame() {
  CDspMain* display = CDspMain::Instance;
  if (display != nullptr && display->BeginFrame()) {
    if (display->DeviceState == 2) OnDeviceRestored();
    Render();
    display->EndFrame();
    if (display->DeviceState == 0) OnFramePresented();
  }
}

void CGameApplication::SetStopAfterEachFrame(bool stop) {
  m_stopAfterEachFrame = stop;
  if (stop) {
    std::signal(SIGUSR1, gap::OnTestUndrawnFrames);
    std::signal(SIGUSR2, gap::OnTestDrawnFrames);
    std::signal(SIGRTMIN, gap::OnTestDrawNow);
  }
}

void CGameApplication::EndOfFrame(const void* screen) {
  CBaseStateReport::Instance().OnFrameEnd(screen);
  if (!m_stopAfterEachFrame) return;
  raise(SIGSTOP);
  // The signals of a test's request arrive as the process goes on.
  if (gap::g_testDrawRequested == 0) return;
  gap::g_testDrawRequested = 0;
  // Only the loop's own frame is drawn again: the intro and the loading
  // screens draw theirs themselves, in the middle of a step.
  if (m_lastFrameUndrawn) {
    CDspRedraw::SetActive(true);
    BeforeRedraw();
    DrawFrame();
    CDspRedraw::SetActive(false);
    // The pump sends the picture to the display server, as after a frame.
    if (!DispatchMessages()) m_quitRequested = true;
    m_lastFrameUndrawn = false;
  }
  raise(SIGSTOP);
}

void CGameApplication::DrawBlackFrame() {
  CDspMain* display = CDspMain::Instance;
  if (display == nullptr) return;
  CDspView* view = display->CreateScreenView(DspScreenViewFlags, DspScreenViewPasses);
  gap::DrawBlackFrameOn(*display, view);
  if (view != nullptr) view->Release();
}

void CGameApplication::DestroyDevices() {
  CSndMain::Destroy();
  gap::DestroyDisplay();
  if (CCntrlMain* input = CCntrlMain::GetInstance()) input->DestroyInstance();
  if (m_window != nullptr) DestroyWindow(m_window);
  m_window = nullptr;
  if (m_brush != nullptr) DeleteObject(m_brush);
  m_brush = nullptr;
  UnregisterClassA(gap::kWindowClassName, m_instance);
}

bool CGameApplication::WaitForShutdown(uint32_t milliseconds) {
  // The online layer answers without further updates; a layer that never
  // does must not keep the process alive.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (!IsShutdownComplete()) {
    if (std::chrono::steady_clock::now() >= deadline) {
      std::fputs("shut-down: the online services did not finish in time\n", stderr);
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

void CGameApplication::ShutdownAfterLoop() {
  ShutdownGame();
  CSndMain::Destroy();
  gap::DestroyDisplay();
  WaitForShutdown(kShutdownWaitMilliseconds);
  if (m_window != nullptr) DestroyWindow(m_window);
  m_window = nullptr;
  InvalidateRect(nullptr, nullptr, TRUE);
  ClipCursor(nullptr);
  if (m_brush != nullptr) DeleteObject(m_brush);
  m_brush = nullptr;
  UnregisterClassA(gap::kWindowClassName, m_instance);
}

int32_t RunMainLoop(CGameApplication* app, const char* commandLine, HINSTANCE instance) {
  if (app == nullptr) return -1;
  app->m_commandLine = commandLine != nullptr ? commandLine : "";
  if (app->GetIconId() != -1) app->m_icon = LoadIconA(instance, MAKEINTRESOURCE(app->GetIconId()));
  app->m_brush = CreateSolidBrush(0);
  WNDCLASSEXA windowClass;
  windowClass.style = CS_CLASSDC;
  windowClass.lpfnWndProc = &WindowProc;
  windowClass.hInstance = instance;
  windowClass.hIcon = app->m_icon;
  windowClass.hbrBackground = app->m_brush;
  windowClass.lpszClassName = gap::kWindowClassName;
  RegisterClassExA(&windowClass);

  CGameDisplaySettings& settings = app->m_displaySettings;
  gap::SayAll(CheckDisplaySettings(settings, !app->m_headlessDisplay));
  if (!app->m_headlessDisplay) {
    gap::SayAll(FitWindowToScreen(settings, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)));
  }
  if (settings.m_width == 0) {
    settings.m_width = GetSystemMetrics(SM_CXSCREEN);
    settings.m_height = GetSystemMetrics(SM_CYSCREEN);
  }
  gap::CWindowPlacement placement = gap::PlaceWindow(settings);
  app->m_instance = instance;
  HWND window = CreateWindowExA(0, gap::kWindowClassName, app->GetTitle(), placement.style, placement.x, placement.y,
                                placement.width, placement.height, GetDesktopWindow(), nullptr, instance, nullptr);
  if (window == nullptr) {
    const std::string reason = Win32LastWindowError();
    app->DestroyDevices();
    return gap::StartFailure(*app, "The game window could not be created (" + reason + ").");
  }
  app->m_window = window;
  app->m_savedStyle = GetWindowLongA(window, GWL_STYLE);
  GetWindowRect(window, &app->m_windowRect);
  GetClientRect(window, &app->m_clientRect);

  uint32_t inputFlags = CCntrlDirectXMain::kFlagMouse | CCntrlDirectXMain::kFlagKeyboard;
  if (app->m_extraInputDevices != 0) inputFlags |= CCntrlDirectXMain::kFlagExtraDevices;
  if (settings.m_fullScreen) inputFlags |= CCntrlDirectXMain::kFlagScreenCoordinates;
  CCntrlMain* input = CreateInputSystem(instance, window, settings.m_width, settings.m_height, inputFlags);
  if (input != nullptr) input->SetSystemCursor(app);

  void* displayWindow = app->m_headlessDisplay ? nullptr : Win32GetSdlWindow(window);
  CreateDspMain(0, displayWindow, instance, app->m_displayThread);
  if (CDspMain::Instance != nullptr) {
    const CGameDisplayOffer offer = gap::OfferOf(*CDspMain::Instance, settings.m_colorFormat);
    gap::SayAll(MatchDisplayOffer(settings, app->m_adapter, offer));
    CDspMain::Instance->SelectAdapter(app->m_adapter);
    // A full-screen size the display lacks, or full screen turned off: the
    // window takes the size and style the device is made for.
    const gap::CWindowPlacement fitted = gap::PlaceWindow(settings);
    if (fitted.style != placement.style || fitted.width != placement.width || fitted.height != placement.height) {
      placement = fitted;
      SetWindowLongA(window, GWL_STYLE, placement.style);
      SetWindowPos(window, nullptr, placement.x, placement.y, placement.width, placement.height, SWP_NOZORDER);
      app->m_savedStyle = GetWindowLongA(window, GWL_STYLE);
      GetWindowRect(window, &app->m_windowRect);
      GetClientRect(window, &app->m_clientRect);
      if (input != nullptr) {
        input->SetClientSize(settings.m_width, settings.m_height);
        input->SetScreenCoordinates(settings.m_fullScreen);
      }
    }
  }
  gap::StartMaterialFamily();
  // Under the fixed step the game mixes its sound itself, a step's worth
  // each frame: what a voice or a clip does next then depends on the frames
  // run alone, not on how fast the machine draws them.
  CSndMain::Create(app->m_noSound ? CSndMain::kKindSilent : CSndMain::kKindFmodEx, window,
                   Client::TestSwitches().fixedStep);
  // The skinning and pose routines for this processor.
  const CBaseSystemInfo* machine = CBaseSystemInfo::Instance();
  app->m_skinningSet = machine != nullptr ? ChoosePoseRoutineSet(machine->m_featuresA) : 0;
  SelectPoseRoutines(app->m_skinningSet);

  if (CDspMain::Instance == nullptr) {
    app->DestroyDevices();
    return gap::StartFailure(*app, "The display could not be started: no OpenGL display device was found.");
  }
  if (!app->CanCreateDevice()) {
    app->DestroyDevices();
    return gap::StartFailure(*app, "The display could not be started: the game cannot use this display device.");
  }
  app->AdjustDisplaySettings(settings);
  if (!CDspMain::Instance->CreateDevice(gap::ToDisplayRecord(settings))) {
    const std::string text = "The display device could not be created for " + std::to_string(settings.m_width) + " x " +
                             std::to_string(settings.m_height) +
                             (settings.m_fullScreen ? " in full screen" : " in a window") +
                             ". Choose other display settings in the launcher.";
    app->DestroyDevices();
    return gap::StartFailure(*app, text);
  }
  if (CDspRenderStateCache* cache = CDspRenderStateCache::Instance) {
    cache->SetGamma(app->m_gammaCurve, app->m_gammaScale);
  }
  // The effects runtime takes its shaders and buffers from the device; the
  // visual world finds the manager made and adds its directories.
  CEftManager::Create(false, 10.0f);
  app->DrawBlackFrame();
  ShowWindow(window, SW_SHOWDEFAULT);
  // Off screen no window manager hands out the focus: the shown window is
  // the active one, as a newly shown window of the foreground program is.
  if (app->m_headlessDisplay) SendMessageA(window, WM_ACTIVATEAPP, 1, 0);

  const Client::CTestSwitches& test = Client::TestSwitches();
  if (test.fixedStep) {
    app->SetExactTimeStep(CGameApplication::kMinimumFrameTime);
    SetFrameAwaitsWorkers(true);
  }
  if (test.stopEachFrame) app->SetStopAfterEachFrame(true);
  const bool started = app->InitGame();
  if (started) {
    if ((app->m_cursorFlags & CGameApplication::kCursorFrozen) == 0) ClipCursor(&app->m_windowRect);
    CBaseStateReport::Instance().Register(app, "mouse", &gap::ReportMouse);
    while (app->RunLoopIteration()) {}
    CBaseStateReport::Instance().Unregister(app);
  }
  app->ShutdownAfterLoop();
  // InitGame has said why it failed; the run still did not start.
  return started ? 0 : gap::kStartFailureStatus;
}

LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (gap::g_application == nullptr) return DefWindowProcA(window, message, wParam, lParam);
  return gap::g_application->HandleMessage(window, message, wParam, lParam);
}

void PumpMessages() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}
