#pragma once

#include <cstdint>

#include "platform/win32/win32_types.h"

// The system cursor: visibility counter, confinement rectangle, position and
// picture. The pictures with the resource ids 102 to 130 are drawn here (the
// program ships no cursor files); IDC_ARROW gives the system's arrow.

inline constexpr int32_t kWin32FirstGameCursorId = 102;
inline constexpr int32_t kWin32LastGameCursorId = 130;
inline constexpr int32_t kWin32CursorImageSize = 32;
#define IDC_ARROW MAKEINTRESOURCEA(32512)

// Win32 counts: the cursor shows while the count is 0 or more. Returns the
// new count.
int32_t ShowCursor(BOOL show);
// Keeps the cursor inside the rectangle (screen coordinates, right and bottom
// exclusive); null frees it.
BOOL ClipCursor(const RECT* rect);
// The current confinement, or the whole screen when there is none.
BOOL GetClipCursor(RECT* rect);
// Screen coordinates, inside the confinement rectangle.
BOOL GetCursorPos(POINT* point);
BOOL SetCursorPos(int32_t x, int32_t y);
// The same handle for every load of one id; null for ids that have no picture.
HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name);
// Shows the picture (null keeps the picture on screen); returns the previous
// one.
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
// The resource id a cursor was loaded with.
int32_t Win32GetCursorId(HCURSOR cursor);

// The picture of a game cursor id: 32 x 32 pixels 0xAARRGGBB, row by row, and
// its hot spot. False for ids outside 102 to 130.
bool Win32MakeCursorImage(int32_t id, uint32_t* pixels, int32_t& hotX, int32_t& hotY);

// Lifts a confinement set for a window being destroyed.
void Win32ForgetWindowCursorClip(HWND window);
