#pragma once

#include "platform/win32/win32_types.h"

// The message queue. SDL's events are turned into the window messages the
// program handles, in the order they arrive:
//   window close box             WM_CLOSE
//   focus gained / lost          WM_ACTIVATEAPP (wParam 1 / 0), on a change of
//                                the application's activation only
//   window moved                 WM_MOVE (lParam: x, y of the client area)
//   window resized               WM_SIZE (SIZE_RESTORED, lParam: width, height)
//   pointer enters the window    WM_SETCURSOR
//   key pressed (and repeats)    WM_KEYDOWN (wParam: virtual key; lParam bit 30
//                                set for a repeat); a typing key without a
//                                virtual key of its own (punctuation, letters
//                                of other layouts) takes that of its place on
//                                a US keyboard, so that every typing key comes
//                                down before its characters; other keys
//                                without a virtual key send nothing
//   text typed                   WM_CHAR, one message per UTF-16 unit
//   quit request (signal)        WM_CLOSE to every window
// Characters come only from SDL's text input, so TranslateMessage adds none.

inline constexpr UINT WM_NULL = 0x0000;
inline constexpr UINT WM_CREATE = 0x0001;
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_MOVE = 0x0003;
inline constexpr UINT WM_SIZE = 0x0005;
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_QUIT = 0x0012;
inline constexpr UINT WM_ACTIVATEAPP = 0x001C;
inline constexpr UINT WM_SETCURSOR = 0x0020;
inline constexpr UINT WM_WINDOWPOSCHANGED = 0x0047;
inline constexpr UINT WM_NCHITTEST = 0x0084;
inline constexpr UINT WM_KEYDOWN = 0x0100;
inline constexpr UINT WM_KEYUP = 0x0101;
inline constexpr UINT WM_CHAR = 0x0102;
inline constexpr UINT WM_USER = 0x0400;
inline constexpr UINT PM_NOREMOVE = 0;
inline constexpr UINT PM_REMOVE = 1;
inline constexpr WPARAM SIZE_RESTORED = 0;
inline constexpr LRESULT HTCLIENT = 1;

inline constexpr UINT VK_BACK = 0x08;
inline constexpr UINT VK_TAB = 0x09;
inline constexpr UINT VK_RETURN = 0x0D;
inline constexpr UINT VK_SHIFT = 0x10;
inline constexpr UINT VK_CONTROL = 0x11;
inline constexpr UINT VK_MENU = 0x12;
inline constexpr UINT VK_PAUSE = 0x13;
inline constexpr UINT VK_ESCAPE = 0x1B;
inline constexpr UINT VK_SPACE = 0x20;
inline constexpr UINT VK_PRIOR = 0x21;
inline constexpr UINT VK_NEXT = 0x22;
inline constexpr UINT VK_END = 0x23;
inline constexpr UINT VK_HOME = 0x24;
inline constexpr UINT VK_LEFT = 0x25;
inline constexpr UINT VK_UP = 0x26;
inline constexpr UINT VK_RIGHT = 0x27;
inline constexpr UINT VK_DOWN = 0x28;
inline constexpr UINT VK_INSERT = 0x2D;
inline constexpr UINT VK_DELETE = 0x2E;
inline constexpr UINT VK_NUMPAD0 = 0x60;
inline constexpr UINT VK_MULTIPLY = 0x6A;
inline constexpr UINT VK_ADD = 0x6B;
inline constexpr UINT VK_SUBTRACT = 0x6D;
inline constexpr UINT VK_DECIMAL = 0x6E;
inline constexpr UINT VK_DIVIDE = 0x6F;
inline constexpr UINT VK_F1 = 0x70;
inline constexpr UINT VK_NUMLOCK = 0x90;
inline constexpr UINT VK_APPS = 0x5D;
inline constexpr UINT VK_OEM_1 = 0xBA;
inline constexpr UINT VK_OEM_PLUS = 0xBB;
inline constexpr UINT VK_OEM_COMMA = 0xBC;
inline constexpr UINT VK_OEM_MINUS = 0xBD;
inline constexpr UINT VK_OEM_PERIOD = 0xBE;
inline constexpr UINT VK_OEM_2 = 0xBF;
inline constexpr UINT VK_OEM_3 = 0xC0;
inline constexpr UINT VK_OEM_4 = 0xDB;
inline constexpr UINT VK_OEM_5 = 0xDC;
inline constexpr UINT VK_OEM_6 = 0xDD;
inline constexpr UINT VK_OEM_7 = 0xDE;
inline constexpr UINT VK_OEM_102 = 0xE2;

// Takes the first message (for `window` when it is not null; in the range
// first..last unless both are 0), after turning waiting SDL events into
// messages. FALSE when there is none.
BOOL PeekMessageA(MSG* message, HWND window, UINT first, UINT last, UINT remove);
// Waits for a message: 1, or 0 for WM_QUIT; -1 when none can arrive (the
// queue is empty and no video subsystem runs).
BOOL GetMessageA(MSG* message, HWND window, UINT first, UINT last);
BOOL TranslateMessage(const MSG* message);
// Calls the window procedure of the message's window; 0 for messages without
// a live window (WM_QUIT).
LRESULT DispatchMessageA(const MSG* message);
// Queues a message; any thread.
BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int32_t exitCode);
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The default handling: WM_CLOSE destroys the window, WM_NCHITTEST answers
// HTCLIENT, everything else 0.
LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The virtual key of an SDL key code, or 0 for keys the program has no use for.
UINT Win32VirtualKeyFromSdlKey(int32_t sdlKeycode);
// The application's activation. Focus changes that SDL reports and the first
// showing of a window (which activates it, as on Windows, also where the
// video driver reports no focus) send WM_ACTIVATEAPP only when the state
// changes.
bool Win32IsApplicationActive();
void Win32ActivateApplication(HWND window);
// Forgets the activation when the last window is gone (no message).
void Win32ResetApplicationActive();
// Drops queued messages of a window being destroyed.
void Win32ForgetWindowMessages(HWND window);
