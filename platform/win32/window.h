#pragma once

#include <string>

#include "platform/win32/win32_types.h"

// Window classes and windows over SDL windows. A window's rectangle is its
// client area: windows made here have no frame of their own that the program
// could measure, so AdjustWindowRect changes nothing and GetWindowRect and
// the client area coincide on screen. The video subsystem is started on first
// use. Main thread only.

inline constexpr UINT CS_CLASSDC = 0x0040;
inline constexpr LONG WS_OVERLAPPED = 0;
inline constexpr LONG WS_POPUP = static_cast<LONG>(0x80000000u);
inline constexpr LONG WS_VISIBLE = 0x10000000;
inline constexpr LONG WS_CAPTION = 0x00C00000;
inline constexpr LONG WS_SYSMENU = 0x00080000;
inline constexpr int32_t GWL_STYLE = -16;
inline constexpr int32_t GWL_EXSTYLE = -20;
inline constexpr int32_t CW_USEDEFAULT = static_cast<int32_t>(0x80000000u);
inline constexpr int32_t SW_HIDE = 0;
inline constexpr int32_t SW_SHOWNORMAL = 1;
inline constexpr int32_t SW_SHOW = 5;
inline constexpr int32_t SW_SHOWDEFAULT = 10;
inline constexpr UINT SWP_NOSIZE = 0x0001;
inline constexpr UINT SWP_NOMOVE = 0x0002;
inline constexpr UINT SWP_NOZORDER = 0x0004;
inline constexpr UINT SWP_SHOWWINDOW = 0x0040;
inline constexpr UINT SWP_HIDEWINDOW = 0x0080;
inline constexpr int32_t SM_CXSCREEN = 0;
inline constexpr int32_t SM_CYSCREEN = 1;
inline constexpr UINT GA_PARENT = 1;
inline HWND const HWND_NOTOPMOST = reinterpret_cast<HWND>(static_cast<intptr_t>(-2));

struct WNDCLASSEXA {
  UINT cbSize = sizeof(WNDCLASSEXA);
  UINT style = 0;
  WNDPROC lpfnWndProc = nullptr;
  int32_t cbClsExtra = 0;
  int32_t cbWndExtra = 0;
  HINSTANCE hInstance = nullptr;
  HICON hIcon = nullptr;
  HCURSOR hCursor = nullptr;
  HBRUSH hbrBackground = nullptr;
  LPCSTR lpszMenuName = nullptr;
  LPCSTR lpszClassName = nullptr;
  HICON hIconSm = nullptr;
};

// Zero when the class has no name, no window procedure or exists already.
ATOM RegisterClassExA(const WNDCLASSEXA* windowClass);
BOOL UnregisterClassA(LPCSTR className, HINSTANCE instance);

// Sends WM_CREATE before it returns; a window procedure answering -1 there
// makes the creation fail. Null when the class is unknown or no video driver
// starts. WS_POPUP makes a borderless window; it stays hidden until
// ShowWindow unless WS_VISIBLE is given.
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR title, LONG style, int32_t x, int32_t y, int32_t width,
                     int32_t height, HWND parent, HMENU menu, HINSTANCE instance, void* parameter);
BOOL DestroyWindow(HWND window);
BOOL IsWindow(HWND window);
BOOL ShowWindow(HWND window, int32_t command);
LONG GetWindowLongA(HWND window, int32_t index);
LONG SetWindowLongA(HWND window, int32_t index, LONG value);
BOOL SetWindowPos(HWND window, HWND insertAfter, int32_t x, int32_t y, int32_t width, int32_t height, UINT flags);
BOOL GetWindowRect(HWND window, RECT* rect);
BOOL GetClientRect(HWND window, RECT* rect);
BOOL ClientToScreen(HWND window, POINT* point);
BOOL ScreenToClient(HWND window, POINT* point);
BOOL AdjustWindowRect(RECT* rect, LONG style, BOOL menu);
BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase);
int32_t GetSystemMetrics(int32_t index);
HWND GetDesktopWindow();
HWND GetAncestor(HWND window, UINT flags);
HICON LoadIconA(HINSTANCE instance, LPCSTR name);
HBRUSH CreateSolidBrush(DWORD color);
BOOL DeleteObject(void* object);

// The SDL_Window behind a window (for the display's device), or null.
void* Win32GetSdlWindow(HWND window);
// The window of an SDL window id, or null.
HWND Win32FindWindowBySdlId(uint32_t id);
WNDPROC Win32GetWindowProc(HWND window);
// The live windows in order of creation; null past the last.
HWND Win32GetWindowAt(size_t index);
// Whether windows created from now on can be drawn with OpenGL (on by
// default, the display needs it). Programs and tests that never draw turn it
// off and so never load a GL driver.
void Win32SetOpenGlWindows(bool on);
// Starts SDL's video subsystem when it is not running; false when no video
// driver can start.
bool Win32StartVideo();
// Why the last window or video call failed, in the window library's words.
std::string Win32LastWindowError();
