#pragma once

#include <string>

#include "platform/win32/win32_types.h"

inline constexpr UINT MB_OK = 0x00000000;
inline constexpr UINT MB_ICONERROR = 0x00000010;
inline constexpr UINT MB_ICONWARNING = 0x00000030;
inline constexpr UINT MB_ICONINFORMATION = 0x00000040;
inline constexpr int32_t IDOK = 1;

// Writes "caption: text" to standard error, then shows a dialog when a
// display is at hand (not under the offscreen or dummy video drivers, nor
// without DISPLAY or WAYLAND_DISPLAY), and waits for it. Returns IDOK, or 0
// when the dialog could not be shown (said on standard error as well).
int32_t MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
int32_t MessageBoxW(HWND owner, const char16_t* text, const char16_t* caption, UINT type);
// Debugger output: standard error.
void OutputDebugStringA(LPCSTR text);

// UTF-8 of UTF-16 text (a lone surrogate becomes U+FFFD).
std::string Win32Utf8FromUtf16(const char16_t* text);
