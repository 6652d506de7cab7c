/*
 * Turns message box and debug output calls into text on standard error, followed by an SDL dialog
 * where a display seems to be present. The wide variant converts its strings to UTF-8 and goes
 * through the narrow one, so the fallbacks and return codes are decided in one place.
 */
#include "platform/win32/message_box.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/win32/window.h"

namespace message_box {

// Goes by the environment alone: a driver named offscreen or dummy wins over a set DISPLAY, and a
// variable that is set but empty counts as missing.
bool DisplayAtHand() {
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  if (driver != nullptr && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) return false;
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x11 != nullptr && x11[0] != '\0') || (wayland != nullptr && wayland[0] != '\0');
}

// Expects a code up to 0x10FFFF. U+20AC takes the three-byte branch and gives E2 82 AC.
void AppendUtf8(std::string& out, uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

}  // namespace message_box

std::string Win32Utf8FromUtf16(const char16_t* text) {
  std::string out;
  if (text == nullptr) return out;
  for (size_t i = 0; text[i] != 0; ++i) {
    uint32_t code = text[i];
    // Looking one unit ahead stays inside the string, since at worst that unit is the terminator,
    // which fails the test. D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    if (code >= 0xD800 && code <= 0xDBFF && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      code = 0x10000 + ((code - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (code >= 0xD800 && code <= 0xDFFF) {
      code = 0xFFFD;
    }
    message_box::AppendUtf8(out, code);
  }
  return out;
}

int32_t MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  const char* shownText = text != nullptr ? text : "";
  const char* shownCaption = caption != nullptr ? caption : "Error";
  std::fprintf(stderr, "%s: %s\n", shownCaption, shownText);
  std::fflush(stderr);
  if (!message_box::DisplayAtHand()) return IDOK;
  Uint32 flags = SDL_MESSAGEBOX_INFORMATION;
  // The icon is a number in bits 4 to 7, not a set of flags: 0x30 (warning) contains the bit of
  // 0x10 (error), so the whole field is compared.
  if ((type & 0xF0) == MB_ICONERROR) {
    flags = SDL_MESSAGEBOX_ERROR;
  } else if ((type & 0xF0) == MB_ICONWARNING) {
    flags = SDL_MESSAGEBOX_WARNING;
  }
  // The text is on standard error already; a box that cannot be shown (no
  // X server behind DISPLAY, no window manager) is said there too, never
  // passed off as seen.
  if (SDL_ShowSimpleMessageBox(flags, shownCaption, shownText, static_cast<SDL_Window*>(Win32GetSdlWindow(owner))) !=
      0) {
    std::fprintf(stderr, "(the message box could not be shown: %s)\n", SDL_GetError());
    std::fflush(stderr);
    return 0;
  }
  return IDOK;
}

int32_t MessageBoxW(HWND owner, const char16_t* text, const char16_t* caption, UINT type) {
  const std::string narrowText = Win32Utf8FromUtf16(text);
  const std::string narrowCaption = Win32Utf8FromUtf16(caption);
  // A null caption is handed on as null, so that the default title applies instead of an empty
  // one.
  return MessageBoxA(owner, narrowText.c_str(), caption != nullptr ? narrowCaption.c_str() : nullptr, type);
}

void OutputDebugStringA(LPCSTR text) {
  if (text == nullptr) return;
  std::fputs(text, stderr);
}
