#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/dinput/state_source.h"
#include "platform/win32/cursor.h"
#include "platform/win32/message_box.h"
#include "platform/win32/messages.h"
#include "platform/win32/window.h"

// Last: Xlib defines names that other headers use.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace {

struct Received {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

std::vector<Received>& Log() {
  static std::vector<Received> log;
  return log;
}

// The activation messages of the log: a real X server may add moves, sizes
// and exposures of its own between them.
std::vector<Received> Activations() {
  std::vector<Received> out;
  for (const Received& r : Log())
    if (r.message == WM_ACTIVATEAPP) out.push_back(r);
  return out;
}

LRESULT RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Log().push_back({message, wParam, lParam});
  if (message == WM_CLOSE) return 1;
  return DefWindowProcA(window, message, wParam, lParam);
}

// Windows need a video driver; the tests run on SDL's offscreen driver and
// are skipped where none starts.
class WindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Nothing is drawn here; a GL driver would only add its own leaks.
    Win32SetOpenGlWindows(false);
    WNDCLASSEXA windowClass;
    windowClass.style = CS_CLASSDC;
    windowClass.lpfnWndProc = &RecordingProc;
    windowClass.lpszClassName = "QXClass";
    windowClass.hIcon = LoadIconA(nullptr, MAKEINTRESOURCEA(101));
    // Once for every fixture that derives from this one.
    if (!s_registered) s_registered = RegisterClassExA(&windowClass) != 0;
  }

  void SetUp() override {
    ASSERT_TRUE(s_registered);
    if (!Win32StartVideo()) {
      if (getenv("KST_REQUIRE_DISPLAY") != nullptr) FAIL() << "no video driver: " << SDL_GetError();
      GTEST_SKIP() << "no video driver: " << SDL_GetError();
    }
    Log().clear();
    m_window = CreateWindowExA(0, "qxclass", "Kestrano", WS_CAPTION, 10, 20, 320, 200, GetDesktopWindow(), nullptr,
                               nullptr, nullptr);
    ASSERT_NE(m_window, nullptr) << SDL_GetError();
    DrainQueue();
  }

  void TearDown() override {
    if (m_window != nullptr) DestroyWindow(m_window);
  }

  // Window creation may leave SDL events (shown, moved) behind.
  void DrainQueue() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {}
    Log().clear();
  }

  void PushWindowEvent(Uint8 kind) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = SDL_GetWindowID(static_cast<SDL_Window*>(Win32GetSdlWindow(m_window)));
    event.window.event = kind;
    SDL_PushEvent(&event);
  }

  void PushKey(SDL_Keycode key, bool repeat) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.windowID = SDL_GetWindowID(static_cast<SDL_Window*>(Win32GetSdlWindow(m_window)));
    event.key.keysym.sym = key;
    event.key.repeat = repeat ? 1 : 0;
    SDL_PushEvent(&event);
  }

  void PushText(const char* utf8) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    event.text.windowID = SDL_GetWindowID(static_cast<SDL_Window*>(Win32GetSdlWindow(m_window)));
    SDL_strlcpy(event.text.text, utf8, sizeof(event.text.text));
    SDL_PushEvent(&event);
  }

  std::vector<Received> Pump() {
    Log().clear();
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      EXPECT_EQ(message.hwnd, m_window);
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
    return Log();
  }

  static inline bool s_registered = false;
  HWND m_window = nullptr;
};

TEST_F(WindowTest, CreationSendsCreateAndReportsTheClientArea) {
  DestroyWindow(m_window);
  Log().clear();
  m_window = CreateWindowExA(0, "QXClass", "t", WS_CAPTION, 0, 0, 640, 480, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(m_window, nullptr);
  ASSERT_FALSE(Log().empty());
  EXPECT_EQ(Log().front().message, WM_CREATE);
  RECT client;
  ASSERT_TRUE(GetClientRect(m_window, &client));
  EXPECT_EQ(client.right, 640);
  EXPECT_EQ(client.bottom, 480);
  EXPECT_EQ(GetWindowLongA(m_window, GWL_STYLE), WS_CAPTION);
  EXPECT_EQ(GetAncestor(m_window, GA_PARENT), GetDesktopWindow());
  EXPECT_EQ(CreateWindowExA(0, "NoSuchClass", "t", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);

  // Showing activates the application once, whatever the driver reports.
  DrainQueue();
  EXPECT_FALSE(ShowWindow(m_window, SW_SHOWDEFAULT));
  EXPECT_TRUE(ShowWindow(m_window, SW_SHOWDEFAULT));
  ASSERT_EQ(Activations().size(), 1u);
  EXPECT_EQ(Activations()[0].wParam, 1u);
  Log().clear();
  PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
  Pump();
  ASSERT_EQ(Activations().size(), 0u) << "already active";
  EXPECT_TRUE(Win32IsApplicationActive());
  EXPECT_NE(GetWindowLongA(m_window, GWL_STYLE) & WS_VISIBLE, 0);
  PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
  Pump();
  // A real X server may hand the window its focus late, after the pushed
  // loss: the loss still comes first.
  ASSERT_GE(Activations().size(), 1u);
  EXPECT_EQ(Activations()[0].wParam, 0u);
}

TEST_F(WindowTest, ThePumpDeliversCloseActivationKeysAndCharacters) {
  PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
  PushKey(SDLK_BACKSPACE, false);
  PushKey(SDLK_LEFT, true);
  PushKey(SDLK_CAPSLOCK, false);          // no virtual key the program uses
  PushText("a\xc3\xa9\xf0\x9f\x98\x80");  // a, e acute, an emoji outside the BMP
  PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
  PushWindowEvent(SDL_WINDOWEVENT_CLOSE);

  const std::vector<Received> got = Pump();
  ASSERT_EQ(got.size(), 9u);
  EXPECT_EQ(got[0].message, WM_ACTIVATEAPP);
  EXPECT_EQ(got[0].wParam, 1u);
  EXPECT_EQ(got[1].message, WM_KEYDOWN);
  EXPECT_EQ(got[1].wParam, VK_BACK);
  EXPECT_EQ(got[1].lParam & (1 << 30), 0);
  EXPECT_EQ(got[2].message, WM_KEYDOWN);
  EXPECT_EQ(got[2].wParam, VK_LEFT);
  EXPECT_NE(got[2].lParam & (1 << 30), 0);
  const WPARAM units[] = {u'a', 0x00E9, 0xD83D, 0xDE00};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(got[3 + i].message, WM_CHAR);
    EXPECT_EQ(got[3 + i].wParam, units[i]);
  }
  EXPECT_EQ(got[7].message, WM_ACTIVATEAPP);
  EXPECT_EQ(got[7].wParam, 0u);
  EXPECT_EQ(got[8].message, WM_CLOSE);
  // The procedure kept the window on close.
  EXPECT_TRUE(IsWindow(m_window));
}

TEST_F(WindowTest, EveryTypingKeyComesDownBeforeItsCharacters) {
  // The line editor starts a field over at a key, before the characters of
  // that key: keys typing punctuation or letters of another layout must come
  // down as well (as the key at their place).
  const struct {
    SDL_Keycode key;
    SDL_Scancode place;
    const char* text;
    UINT virtualKey;
    WPARAM character;
  } cases[] = {
      {0x0444, SDL_SCANCODE_A, "\xd1\x84", 'A', 0x0444},                // Cyrillic ef
      {0x00E4, SDL_SCANCODE_APOSTROPHE, "\xc3\xa4", VK_OEM_7, 0x00E4},  // a umlaut
      {SDLK_COMMA, SDL_SCANCODE_COMMA, ",", VK_OEM_COMMA, u','},
      {SDLK_AMPERSAND, SDL_SCANCODE_1, "&", '1', u'&'},  // French digit row
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.windowID = SDL_GetWindowID(static_cast<SDL_Window*>(Win32GetSdlWindow(m_window)));
    event.key.keysym.sym = c.key;
    event.key.keysym.scancode = c.place;
    SDL_PushEvent(&event);
    PushText(c.text);
    const std::vector<Received> got = Pump();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].message, WM_KEYDOWN);
    EXPECT_EQ(got[0].wParam, c.virtualKey);
    EXPECT_EQ(got[1].message, WM_CHAR);
    EXPECT_EQ(got[1].wParam, c.character);
  }
}

TEST_F(WindowTest, WindowChangesArriveAsMoveSizeSetCursorAndClose) {
  SDL_Event event{};
  event.type = SDL_WINDOWEVENT;
  event.window.windowID = SDL_GetWindowID(static_cast<SDL_Window*>(Win32GetSdlWindow(m_window)));
  event.window.event = SDL_WINDOWEVENT_MOVED;
  event.window.data1 = 30;
  event.window.data2 = -4;
  SDL_PushEvent(&event);
  event.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
  event.window.data1 = 640;
  event.window.data2 = 360;
  SDL_PushEvent(&event);
  PushWindowEvent(SDL_WINDOWEVENT_ENTER);
  event = SDL_Event{};
  event.type = SDL_QUIT;
  SDL_PushEvent(&event);

  const std::vector<Received> got = Pump();
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0].message, WM_MOVE);
  EXPECT_EQ(static_cast<int16_t>(LOWORD(got[0].lParam)), 30);
  EXPECT_EQ(static_cast<int16_t>(HIWORD(got[0].lParam)), -4);
  EXPECT_EQ(got[1].message, WM_SIZE);
  EXPECT_EQ(got[1].wParam, SIZE_RESTORED);
  EXPECT_EQ(LOWORD(got[1].lParam), 640);
  EXPECT_EQ(HIWORD(got[1].lParam), 360);
  EXPECT_EQ(got[2].message, WM_SETCURSOR);
  EXPECT_EQ(got[3].message, WM_CLOSE) << "a quit request asks the window to close";
}

TEST(MessageBox, TheTextAlwaysGoesToStandardError) {
  // No dialog to wait for, wherever the test runs.
  const char* driver = getenv("SDL_VIDEODRIVER");
  const std::string savedDriver = driver != nullptr ? driver : "";
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  testing::internal::CaptureStderr();
  EXPECT_EQ(MessageBoxW(nullptr, u"Physik überall", u"Fehler", MB_OK), IDOK);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Fehler: Physik \xc3\xbc"
            "berall\n");
  if (driver != nullptr) {
    setenv("SDL_VIDEODRIVER", savedDriver.c_str(), 1);
  } else {
    unsetenv("SDL_VIDEODRIVER");
  }
  EXPECT_EQ(Win32Utf8FromUtf16(u"\xD83D\xDE00 \xD800"), "\xf0\x9f\x98\x80 \xef\xbf\xbd");
}

TEST(Messages, VirtualKeysFollowTheKeyNotItsPosition) {
  const struct {
    SDL_Keycode key;
    UINT virtualKey;
  } cases[] = {
      {SDLK_a, 'A'},
      {SDLK_z, 'Z'},
      {SDLK_0, '0'},
      {SDLK_RETURN, VK_RETURN},
      {SDLK_KP_ENTER, VK_RETURN},
      {SDLK_TAB, VK_TAB},
      {SDLK_ESCAPE, VK_ESCAPE},
      {SDLK_UP, VK_UP},
      {SDLK_DOWN, VK_DOWN},
      {SDLK_RIGHT, VK_RIGHT},
      {SDLK_HOME, VK_HOME},
      {SDLK_END, VK_END},
      {SDLK_INSERT, VK_INSERT},
      {SDLK_DELETE, VK_DELETE},
      {SDLK_F12, VK_F1 + 11},
      {SDLK_KP_7, VK_NUMPAD0 + 7},
      {SDLK_CAPSLOCK, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(Win32VirtualKeyFromSdlKey(c.key), c.virtualKey);
  }
}

TEST_F(WindowTest, QuitEndsGetMessageAndDefaultCloseDestroysTheWindow) {
  PostQuitMessage(3);
  MSG message;
  EXPECT_EQ(GetMessageA(&message, nullptr, 0, 0), 0);
  EXPECT_EQ(message.message, WM_QUIT);
  EXPECT_EQ(message.wParam, 3u);

  PostMessageA(m_window, WM_USER, 7, 8);
  ASSERT_EQ(GetMessageA(&message, nullptr, 0, 0), 1);
  EXPECT_EQ(message.message, WM_USER);

  EXPECT_EQ(DefWindowProcA(m_window, WM_NCHITTEST, 0, 0), HTCLIENT);
  DefWindowProcA(m_window, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(m_window));
  EXPECT_EQ(Log().back().message, WM_DESTROY);
  m_window = nullptr;
}

// The mouse's motion as the game reads it: the pointer moved by the X
// server's test extension, as the window tests and an absolute pointer do.
class FrozenCursorTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr || std::string(driver) != "x11") GTEST_SKIP() << "no X server to move the pointer on";
    m_display = XOpenDisplay(nullptr);
    ASSERT_NE(m_display, nullptr);
    int event = 0, error = 0, major = 0, minor = 0;
    ASSERT_TRUE(XTestQueryExtension(m_display, &event, &error, &major, &minor));
    ASSERT_EQ(DinputGetStateSource()->Acquire(DinputDeviceKind::kMouse), DI_OK);
    // Shown and raised: SDL reports the pointer's moves over its windows.
    ShowWindow(m_window, SW_SHOW);
    SDL_RaiseWindow(static_cast<SDL_Window*>(Win32GetSdlWindow(m_window)));
  }
  void TearDown() override {
    ClipCursor(nullptr);
    if (m_display != nullptr) {
      DinputGetStateSource()->Unacquire(DinputDeviceKind::kMouse);
      XCloseDisplay(m_display);
    }
    WindowTest::TearDown();
  }
  void MovePointer(int32_t x, int32_t y) {
    XTestFakeMotionEvent(m_display, -1, x, y, CurrentTime);
    XSync(m_display, False);
  }
  // The motion read once the pointer's moves arrived (every move here
  // changes x, so the first read with x motion holds it).
  LONG MotionX() {
    DIMOUSESTATE2 state{};
    for (int32_t tries = 0; tries < 200 && state.lX == 0; ++tries) {
      SDL_Delay(5);
      Pump();
      EXPECT_EQ(DinputGetStateSource()->ReadMouse(state), DI_OK);
    }
    return state.lX;
  }
  // Waits for the moves under way and drops their motion.
  void Settle() {
    DIMOUSESTATE2 state{};
    for (int32_t quiet = 0; quiet < 5;) {
      SDL_Delay(5);
      Pump();
      DinputGetStateSource()->ReadMouse(state);
      quiet = state.lX == 0 && state.lY == 0 ? quiet + 1 : 0;
    }
  }
  Display* m_display = nullptr;
};

TEST_F(FrozenCursorTest, AFrozenCursorReportsTheDistanceAndDirectionMoved) {
  RECT area;
  ASSERT_TRUE(GetWindowRect(m_window, &area));
  const POINT middle{(area.left + area.right) / 2, (area.top + area.bottom) / 2};
  MovePointer(middle.x, middle.y);
  Settle();
  // The cursor frozen where it is, as the camera's drags freeze it.
  const RECT frozen{middle.x, middle.y, middle.x + 1, middle.y + 1};
  ClipCursor(&frozen);
  Settle();
  struct Move {
    int32_t x;
    LONG motion;
  };
  // Right, further right, then left past the frozen place.
  for (const Move& move : {Move{20, 20}, Move{50, 30}, Move{-40, -90}}) {
    MovePointer(middle.x + move.x, middle.y);
    EXPECT_EQ(MotionX(), move.motion) << "to " << move.x;
  }
  POINT cursor;
  ASSERT_TRUE(GetCursorPos(&cursor));
  EXPECT_EQ(cursor.x, middle.x) << "the cursor stays frozen";
  // Freed, the pointer is back where it froze, and that is no motion.
  ClipCursor(&area);
  Settle();
  int x = 0, y = 0;
  SDL_GetGlobalMouseState(&x, &y);
  EXPECT_EQ(x, middle.x);
  EXPECT_EQ(y, middle.y);
  MovePointer(middle.x + 7, middle.y);
  EXPECT_EQ(MotionX(), 7) << "the first move after the freeze";
}

TEST(Cursor, ShowCountsAndClipConfinesThePosition) {
  const int32_t start = ShowCursor(TRUE);
  EXPECT_EQ(ShowCursor(FALSE), start - 1);
  EXPECT_EQ(ShowCursor(FALSE), start - 2);
  ShowCursor(TRUE);

  const RECT frozen{100, 50, 101, 51};
  ClipCursor(&frozen);
  RECT clip;
  ASSERT_TRUE(GetClipCursor(&clip));
  EXPECT_EQ(clip.left, 100);
  EXPECT_EQ(clip.bottom, 51);
  POINT position;
  ASSERT_TRUE(GetCursorPos(&position));
  EXPECT_EQ(position.x, 100);
  EXPECT_EQ(position.y, 50);
  ClipCursor(nullptr);
}

TEST(Cursor, EveryGameCursorIdHasItsOwnPicture) {
  std::vector<std::vector<uint32_t>> pictures;
  for (int32_t id = kWin32FirstGameCursorId; id <= kWin32LastGameCursorId; ++id) {
    SCOPED_TRACE(id);
    HCURSOR cursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(id));
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(cursor, LoadCursorA(nullptr, MAKEINTRESOURCEA(id)));
    EXPECT_EQ(Win32GetCursorId(cursor), id);
    std::vector<uint32_t> pixels(kWin32CursorImageSize * kWin32CursorImageSize);
    int32_t hotX = -1;
    int32_t hotY = -1;
    ASSERT_TRUE(Win32MakeCursorImage(id, pixels.data(), hotX, hotY));
    EXPECT_NE(pixels[hotY * kWin32CursorImageSize + hotX] >> 24, 0u) << "the hot spot is drawn";
    for (const auto& other : pictures) EXPECT_NE(other, pixels);
    pictures.push_back(pixels);
  }
  EXPECT_EQ(LoadCursorA(nullptr, MAKEINTRESOURCEA(101)), nullptr);
  EXPECT_EQ(LoadCursorA(nullptr, MAKEINTRESOURCEA(131)), nullptr);
  EXPECT_NE(LoadCursorA(nullptr, IDC_ARROW), nullptr);
  HCURSOR shown = LoadCursorA(nullptr, MAKEINTRESOURCEA(104));
  SetCursor(shown);
  EXPECT_EQ(GetCursor(), shown);
}

}  // namespace
