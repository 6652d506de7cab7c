/*
 * Keeps a table of window classes and a list of live windows, and carries out window calls on the
 * SDL window behind each handle. RegisterClassExA stores a class under its lower-case name;
 * CreateWindowExA looks it up, makes the SDL window, lists the new object and then sends
 * WM_CREATE. The list owns the windows and decides which handles are valid: calls given a handle
 * check it with IsLive before touching it. m_style is the record of visibility, so changes to it
 * and to the SDL window go together. DestroyWindow runs the window procedure first and frees the
 * object last.
 */
#include "platform/win32/window.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32/cursor.h"
#include "platform/win32/messages.h"

struct Win32Window {
  SDL_Window* m_sdl = nullptr;  // null for the desktop
  uint32_t m_sdlId = 0;
  WNDPROC m_proc = nullptr;
  HINSTANCE m_instance = nullptr;
  LONG m_style = 0;
  LONG m_exStyle = 0;
};

struct Win32Icon {
  uintptr_t m_id = 0;
};

struct Win32Brush {
  DWORD m_color = 0;
};

namespace window {

// m_name owns a copy of the class name, because the caller's string may not outlive the
// registration call.
struct ClassEntry {
  WNDCLASSEXA m_class;
  std::string m_name;
};

std::map<std::string, ClassEntry>& Classes() {
  static std::map<std::string, ClassEntry> classes;
  return classes;
}

// Owning pointers keep each window at a fixed address while the vector grows or shrinks, so a
// handle stays good until its window is destroyed.
std::vector<std::unique_ptr<Win32Window>>& Windows() {
  static std::vector<std::unique_ptr<Win32Window>> windows;
  return windows;
}

// Folds ASCII letters only, independent of the locale, so "MainWnd" and "MAINWND" find the same
// class. Null gives an empty name.
std::string LowerName(LPCSTR name) {
  std::string lower = name != nullptr ? name : "";
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

// Compares addresses without dereferencing the handle, so null or an already destroyed window may
// be passed. The desktop window is not in the list and counts as not live.
bool IsLive(HWND window) {
  for (const auto& entry : Windows()) {
    if (entry.get() == window) return true;
  }
  return false;
}

// Brings the SDL window in line with the whole style word. WS_POPUP wins over WS_CAPTION, and a
// style without WS_VISIBLE hides the window.
void ApplyStyle(Win32Window& window) {
  if (window.m_sdl == nullptr) return;
  const bool popup = (window.m_style & WS_POPUP) != 0;
  SDL_SetWindowBordered(window.m_sdl, !popup && (window.m_style & WS_CAPTION) != 0 ? SDL_TRUE : SDL_FALSE);
  if ((window.m_style & WS_VISIBLE) != 0) {
    SDL_ShowWindow(window.m_sdl);
  } else {
    SDL_HideWindow(window.m_sdl);
  }
}

// The program's icon (the shipped program has no icon files): a disc with
// a ring, 32 x 32.
void SetIconPicture(SDL_Window* sdl) {
  constexpr int kSize = 32;
  uint32_t pixels[kSize * kSize];
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      // Distances are in half pixels from the centre, which lies between pixels 15 and 16: x = 0
      // gives -31, 15 gives -1, 16 gives 1. Radius 30 is therefore 15 pixels, and the ring runs
      // from 10 to 13. A corner has 31 * 31 * 2 = 1922, beyond 900, and stays transparent.
      const int dx = 2 * x - (kSize - 1);
      const int dy = 2 * y - (kSize - 1);
      const int distance = dx * dx + dy * dy;
      uint32_t colour = 0;
      if (distance <= 30 * 30) colour = 0xFF3A5A2Au;
      if (distance <= 26 * 26 && distance >= 20 * 20) colour = 0xFFD8C890u;
      if (distance <= 8 * 8) colour = 0xFFD8C890u;
      pixels[y * kSize + x] = colour;
    }
  }
  // The surface borrows the pixels array instead of copying it, so it must be freed before this
  // function returns.
  SDL_Surface* surface =
      SDL_CreateRGBSurfaceWithFormatFrom(pixels, kSize, kSize, 32, kSize * 4, SDL_PIXELFORMAT_ARGB8888);
  if (surface == nullptr) return;
  SDL_SetWindowIcon(sdl, surface);
  SDL_FreeSurface(surface);
}

bool& OpenGlWindows() {
  static bool on = true;
  return on;
}

}  // namespace window

void Win32SetOpenGlWindows(bool on) { window::OpenGlWindows() = on; }

// SDL keeps its last message until another replaces it or it is cleared, so ask straight after the
// failing call.
std::string Win32LastWindowError() {
  const char* error = SDL_GetError();
  return error != nullptr && error[0] != '\0' ? error : "no reason given";
}

bool Win32StartVideo() {
  if (SDL_WasInit(SDL_INIT_VIDEO) != 0) return true;
  // The program decides itself what a click on the close box does.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  // Read while the video subsystem starts, so it has to be set before SDL_InitSubSystem; "0" keeps
  // the screen saver off.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "0");
  return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}

// The name must be a real string, since a resource id packed into the pointer could not be read as
// text. The first class registered gets 0xC001.
ATOM RegisterClassExA(const WNDCLASSEXA* windowClass) {
  if (windowClass == nullptr || windowClass->lpszClassName == nullptr || windowClass->lpfnWndProc == nullptr) return 0;
  if (IS_INTRESOURCE(windowClass->lpszClassName)) return 0;
  const std::string key = window::LowerName(windowClass->lpszClassName);
  if (key.empty() || window::Classes().count(key) != 0) return 0;
  window::ClassEntry entry{*windowClass, windowClass->lpszClassName};
  // The copied structure would otherwise keep pointing at the caller's string.
  entry.m_class.lpszClassName = nullptr;
  window::Classes().emplace(key, entry);
  return static_cast<ATOM>(0xC000 + window::Classes().size());
}

// Windows already made from the class go on working, as each holds its own copy of the window
// procedure.
BOOL UnregisterClassA(LPCSTR className, HINSTANCE) {
  if (className == nullptr || IS_INTRESOURCE(className)) return FALSE;
  return window::Classes().erase(window::LowerName(className)) != 0 ? TRUE : FALSE;
}

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR title, LONG style, int32_t x, int32_t y, int32_t width,
                     int32_t height, HWND, HMENU, HINSTANCE instance, void*) {
  if (className == nullptr || IS_INTRESOURCE(className)) return nullptr;
  const auto found = window::Classes().find(window::LowerName(className));
  if (found == window::Classes().end()) return nullptr;
  if (!Win32StartVideo()) return nullptr;

  // The window starts hidden whatever the style says, so that WM_CREATE is handled before anything
  // appears on screen.
  Uint32 flags = SDL_WINDOW_HIDDEN;
  if ((style & WS_POPUP) != 0) flags |= SDL_WINDOW_BORDERLESS;
  // Each coordinate is judged alone, so one may be left to SDL while the other is fixed.
  const int sdlX = x == CW_USEDEFAULT ? static_cast<int>(SDL_WINDOWPOS_UNDEFINED) : x;
  const int sdlY = y == CW_USEDEFAULT ? static_cast<int>(SDL_WINDOWPOS_UNDEFINED) : y;
  // Sizes of zero or less become 1; only CW_USEDEFAULT selects 640 x 480.
  const int sdlWidth = std::max(1, width == CW_USEDEFAULT ? 640 : width);
  const int sdlHeight = std::max(1, height == CW_USEDEFAULT ? 480 : height);
  // The display draws into the window with OpenGL; a driver without GL still
  // gets a window, for tests and message handling.
  SDL_Window* sdl = nullptr;
  if (window::OpenGlWindows()) {
    sdl = SDL_CreateWindow(title != nullptr ? title : "", sdlX, sdlY, sdlWidth, sdlHeight, flags | SDL_WINDOW_OPENGL);
  }
  if (sdl == nullptr) sdl = SDL_CreateWindow(title != nullptr ? title : "", sdlX, sdlY, sdlWidth, sdlHeight, flags);
  if (sdl == nullptr) return nullptr;

  auto created = std::make_unique<Win32Window>();
  created->m_sdl = sdl;
  created->m_sdlId = SDL_GetWindowID(sdl);
  created->m_proc = found->second.m_class.lpfnWndProc;
  created->m_instance = instance;
  created->m_style = style;
  created->m_exStyle = static_cast<LONG>(exStyle);
  if (found->second.m_class.hIcon != nullptr) window::SetIconPicture(sdl);
  HWND handle = created.get();
  // Listed before WM_CREATE is sent, because the window procedure may already call functions that
  // accept live windows only.
  window::Windows().push_back(std::move(created));

  // A refusal goes through DestroyWindow, so the window procedure still receives WM_DESTROY for a
  // window it turned down.
  if (handle->m_proc(handle, WM_CREATE, 0, 0) == -1) {
    DestroyWindow(handle);
    return nullptr;
  }
  if ((style & WS_VISIBLE) != 0) {
    SDL_ShowWindow(sdl);
    Win32ActivateApplication(handle);
  }
  return handle;
}

// WM_DESTROY is sent while the handle is still live, so the window procedure can use it. Messages
// and the cursor clip are dropped before the object is freed, as both are tied to this handle.
BOOL DestroyWindow(HWND window) {
  if (!window::IsLive(window)) return FALSE;
  window->m_proc(window, WM_DESTROY, 0, 0);
  Win32ForgetWindowMessages(window);
  Win32ForgetWindowCursorClip(window);
  auto& windows = window::Windows();
  // Looked up only after the window procedure has run: a window created there could move the
  // vector's storage and invalidate an earlier iterator.
  const auto it =
      std::find_if(windows.begin(), windows.end(), [window](const auto& entry) { return entry.get() == window; });
  SDL_DestroyWindow(window->m_sdl);
  // Frees the object; the handle must not be dereferenced after this.
  windows.erase(it);
  if (windows.empty()) Win32ResetApplicationActive();
  return TRUE;
}

BOOL IsWindow(HWND window) { return window::IsLive(window) ? TRUE : FALSE; }

// Returns whether the window was visible before, not whether the call worked. The application is
// activated only on the change from hidden to visible, so showing a visible window again does not
// repeat it.
BOOL ShowWindow(HWND window, int32_t command) {
  if (!window::IsLive(window)) return FALSE;
  const bool wasVisible = (window->m_style & WS_VISIBLE) != 0;
  if (command == SW_HIDE) {
    window->m_style &= ~WS_VISIBLE;
    SDL_HideWindow(window->m_sdl);
  } else {
    window->m_style |= WS_VISIBLE;
    SDL_ShowWindow(window->m_sdl);
    if (!wasVisible) Win32ActivateApplication(window);
  }
  return wasVisible ? TRUE : FALSE;
}

LONG GetWindowLongA(HWND window, int32_t index) {
  if (!window::IsLive(window)) return 0;
  if (index == GWL_STYLE) return window->m_style;
  if (index == GWL_EXSTYLE) return window->m_exStyle;
  return 0;
}

// Returns the old value, or 0 for a dead window or unknown index. A new GWL_STYLE replaces every
// bit, so leaving out WS_VISIBLE hides the window; GWL_EXSTYLE is only stored.
LONG SetWindowLongA(HWND window, int32_t index, LONG value) {
  if (!window::IsLive(window)) return 0;
  LONG previous = 0;
  if (index == GWL_STYLE) {
    previous = window->m_style;
    window->m_style = value;
    window::ApplyStyle(*window);
  } else if (index == GWL_EXSTYLE) {
    previous = window->m_exStyle;
    window->m_exStyle = value;
  }
  return previous;
}

BOOL SetWindowPos(HWND window, HWND, int32_t x, int32_t y, int32_t width, int32_t height, UINT flags) {
  if (!window::IsLive(window)) return FALSE;
  if ((flags & SWP_NOMOVE) == 0) SDL_SetWindowPosition(window->m_sdl, x, y);
  if ((flags & SWP_NOSIZE) == 0) SDL_SetWindowSize(window->m_sdl, std::max(1, width), std::max(1, height));
  // Goes through ShowWindow so that the WS_VISIBLE bit and activation follow. With both flags set
  // the window ends up hidden.
  if ((flags & SWP_SHOWWINDOW) != 0) ShowWindow(window, SW_SHOW);
  if ((flags & SWP_HIDEWINDOW) != 0) ShowWindow(window, SW_HIDE);
  return TRUE;
}

// A 640 x 480 window at (100, 50) gives {100, 50, 740, 530}.
BOOL GetWindowRect(HWND window, RECT* rect) {
  if (rect == nullptr || !window::IsLive(window)) return FALSE;
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  SDL_GetWindowPosition(window->m_sdl, &x, &y);
  SDL_GetWindowSize(window->m_sdl, &width, &height);
  *rect = RECT{x, y, x + width, y + height};
  return TRUE;
}

BOOL GetClientRect(HWND window, RECT* rect) {
  if (rect == nullptr || !window::IsLive(window)) return FALSE;
  int width = 0;
  int height = 0;
  SDL_GetWindowSize(window->m_sdl, &width, &height);
  *rect = RECT{0, 0, width, height};
  return TRUE;
}

// The window position is also the client origin, so adding it is enough: with the window at (100,
// 50), (10, 10) becomes (110, 60). ScreenToClient subtracts the same offset.
BOOL ClientToScreen(HWND window, POINT* point) {
  if (point == nullptr || !window::IsLive(window)) return FALSE;
  int x = 0;
  int y = 0;
  SDL_GetWindowPosition(window->m_sdl, &x, &y);
  point->x += x;
  point->y += y;
  return TRUE;
}

BOOL ScreenToClient(HWND window, POINT* point) {
  if (point == nullptr || !window::IsLive(window)) return FALSE;
  int x = 0;
  int y = 0;
  SDL_GetWindowPosition(window->m_sdl, &x, &y);
  point->x -= x;
  point->y -= y;
  return TRUE;
}

BOOL AdjustWindowRect(RECT* rect, LONG, BOOL) { return rect != nullptr ? TRUE : FALSE; }

BOOL InvalidateRect(HWND, const RECT*, BOOL) { return TRUE; }

// Measures the first display and starts video if needed. 0 stands for an unknown index as well as
// for a failure.
int32_t GetSystemMetrics(int32_t index) {
  if (index != SM_CXSCREEN && index != SM_CYSCREEN) return 0;
  if (!Win32StartVideo()) return 0;
  SDL_DisplayMode mode{};
  if (SDL_GetDesktopDisplayMode(0, &mode) != 0) return 0;
  return index == SM_CXSCREEN ? mode.w : mode.h;
}

// A placeholder without an SDL window; calls that require a live window refuse it.
HWND GetDesktopWindow() {
  static Win32Window desktop;
  return &desktop;
}

// The desktop is the parent of each live window, since CreateWindowExA ignores the parent it is
// given.
HWND GetAncestor(HWND window, UINT flags) {
  if (!window::IsLive(window) || flags != GA_PARENT) return nullptr;
  return GetDesktopWindow();
}

HICON LoadIconA(HINSTANCE, LPCSTR name) {
  if (name == nullptr || !IS_INTRESOURCE(name)) return nullptr;
  // Map entries keep their addresses as others are added, so a handle stays valid and the same id
  // returns the same one. CreateWindowExA only tests whether the class has an icon; the id does
  // not choose the picture.
  static std::map<uintptr_t, Win32Icon> icons;
  const uintptr_t id = reinterpret_cast<uintptr_t>(name);
  Win32Icon& icon = icons[id];
  icon.m_id = id;
  return &icon;
}

HBRUSH CreateSolidBrush(DWORD color) { return new Win32Brush{color}; }

// Accepts only brushes from CreateSolidBrush, each at most once. Icons belong to the map in
// LoadIconA and must not be passed here.
BOOL DeleteObject(void* object) {
  if (object == nullptr) return FALSE;
  delete static_cast<Win32Brush*>(object);
  return TRUE;
}

void* Win32GetSdlWindow(HWND window) { return window::IsLive(window) ? window->m_sdl : nullptr; }

// Leads from the window id in an SDL event back to the handle, using the id stored at creation.
HWND Win32FindWindowBySdlId(uint32_t id) {
  for (const auto& entry : window::Windows()) {
    if (entry->m_sdlId == id) return entry.get();
  }
  return nullptr;
}

WNDPROC Win32GetWindowProc(HWND window) { return window::IsLive(window) ? window->m_proc : nullptr; }

// Destroying a window moves later ones down by one index, so a loop that may destroy windows
// cannot simply count upwards.
HWND Win32GetWindowAt(size_t index) {
  return index < window::Windows().size() ? window::Windows()[index].get() : nullptr;
}
