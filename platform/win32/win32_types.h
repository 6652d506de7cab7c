/*
 * Supplies the integer widths, handle types, message structures and word-packing macros shared by
 * the window and folder code. Fixed-width aliases keep LONG and DWORD at 32 bits even where the
 * platform's long is wider.
 */
#pragma once

#include <cstdint>

// The handful of Win32 types, constants and macros the program is written
// against. Handles are pointers to this layer's own objects.

using BOOL = int32_t;
using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using LONG = int32_t;
using UINT = uint32_t;
using ATOM = uint16_t;
using HRESULT = int32_t;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using LPCSTR = const char*;

inline constexpr BOOL TRUE = 1;
inline constexpr BOOL FALSE = 0;

// Separate incomplete types let the compiler reject one kind of handle passed for another, while
// their contents stay with the code that defines them.
struct Win32Window;
struct Win32Cursor;
struct Win32Icon;
struct Win32Brush;
struct Win32Instance;
struct Win32RegistryKey;
using HWND = Win32Window*;
using HCURSOR = Win32Cursor*;
using HICON = Win32Icon*;
using HBRUSH = Win32Brush*;
using HINSTANCE = Win32Instance*;
using HMENU = void*;
using HKEY = Win32RegistryKey*;

// right and bottom lie one past the last pixel, so the width is right - left.
struct RECT {
  LONG left = 0;
  LONG top = 0;
  LONG right = 0;
  LONG bottom = 0;
};

struct POINT {
  LONG x = 0;
  LONG y = 0;
};

struct MSG {
  HWND hwnd = nullptr;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  DWORD time = 0;
  POINT pt;
};

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

// Resource ids travel as small integers in a name pointer.
#define MAKEINTRESOURCEA(id) (reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(static_cast<WORD>(id))))
#define MAKEINTRESOURCE(id) MAKEINTRESOURCEA(id)
// Null also passes this test, so callers check for it separately.
#define IS_INTRESOURCE(name) ((reinterpret_cast<uintptr_t>(name) >> 16) == 0)
// Both halves are cut to 16 bits before joining, so a negative low cannot spill into high: (-1, 2)
// gives 0x0002FFFF.
#define MAKELPARAM(low, high) \
  (static_cast<LPARAM>(       \
      static_cast<DWORD>((static_cast<WORD>(low)) | (static_cast<DWORD>(static_cast<WORD>(high)) << 16))))
#define LOWORD(value) (static_cast<WORD>(static_cast<uintptr_t>(value) & 0xFFFF))
// The result is unsigned: a packed -1 comes back as 65535 until it is cast to a signed 16-bit
// type.
#define HIWORD(value) (static_cast<WORD>((static_cast<uintptr_t>(value) >> 16) & 0xFFFF))

inline constexpr LONG ERROR_SUCCESS = 0;
inline constexpr LONG ERROR_FILE_NOT_FOUND = 2;
inline constexpr LONG ERROR_ACCESS_DENIED = 5;
inline constexpr LONG ERROR_INVALID_HANDLE = 6;
inline constexpr LONG ERROR_INVALID_PARAMETER = 87;
inline constexpr LONG ERROR_MORE_DATA = 234;
