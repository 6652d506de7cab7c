#include "code_shared/base/text_util.h"

#include <cstdio>

#include "code_shared/base/system_info.h"

namespace text_util_cpp {

// Windows-1252 characters of the bytes 0x80 to 0x9F; the five bytes the code
// page leaves undefined stand for the C1 control of the same number, so that
// every byte survives a widen and narrow round trip. 0xA0 to 0xFF are the
// Latin-1 characters of the same number.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  //
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  //
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  //
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

int32_t CompareBytes(const char* a, size_t na, const char* b, size_t nb, bool exact) {
  for (size_t i = 0;; ++i) {
    const uint8_t ca = i < na ? static_cast<uint8_t>(a[i]) : 0;
    const uint8_t cb = i < nb ? static_cast<uint8_t>(b[i]) : 0;
    const uint8_t la = exact ? ca : LowerCaseByte(ca);
    const uint8_t lb = exact ? cb : LowerCaseByte(cb);
    if (la != lb) return la < lb ? -1 : 1;
    if (ca == 0) return 0;
  }
}

}  // namespace text_util_cpp

uint8_t LowerCaseByte(uint8_t byte) {
  if (byte >= 'A' && byte <= 'Z') return static_cast<uint8_t>(byte + 0x20);
  if (byte >= 0xC0 && byte <= 0xDE && byte != 0xD7) return static_cast<uint8_t>(byte + 0x20);
  switch (byte) {
    case 0x8A:  // S caron
    case 0x8C:  // OE
    case 0x8E:  // Z caron
      return static_cast<uint8_t>(byte + 0x10);
    case 0x9F:  // Y diaeresis
      return 0xFF;
    default:
      return byte;
  }
}

char16_t WidenByte(uint8_t byte) {
  if (byte >= 0x80 && byte < 0xA0) return text_util_cpp::kHighControls[byte - 0x80];
  return byte;
}

uint8_t NarrowUnit(char16_t unit) {
  if (unit >= 0x100) {
    for (int i = 0; i < 32; ++i) {
      if (text_util_cpp::kHighControls[i] == unit) return static_cast<uint8_t>(0x80 + i);
    }
  }
  return static_cast<uint8_t>(unit & 0xFF);
}

int32_t CompareCStrings(const char* a, const char* b, bool exact) {
  // SIZE_MAX bounds: the NUL ends both strings first.
  return text_util_cpp::CompareBytes(a ? a : "", SIZE_MAX, b ? b : "", SIZE_MAX, exact);
}

int32_t CompareStdStrings(std::string_view a, std::string_view b, bool exact) {
  return text_util_cpp::CompareBytes(a.data(), a.size(), b.data(), b.size(), exact);
}

int32_t CountLines(std::u16string_view text) {
  if (text.empty()) return 0;
  int32_t lines = 1;
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] == u'\n') ++lines;
  }
  return lines;
}

char GroupSeparatorForLanguage(int32_t language) {
  switch (language) {
    case 0:   // ENG
    case 1:   // JAP
    case 11:  // KOR
      return ',';
    case 2:  // GER
    case 3:  // FRA
    case 4:  // SPA
    case 6:  // ITA
      return '.';
    default:
      return ' ';
  }
}

namespace BaseTextDetail {

size_t FormatGroupedDigits(int32_t value, char separator, char* out) {
  if (separator == 0) {
    const CBaseSystemInfo* info = CBaseSystemInfo::Instance();
    separator = GroupSeparatorForLanguage(info != nullptr ? info->m_language : 0);
  }
  char buffer[200];
  const int length = std::snprintf(buffer, sizeof(buffer), "%d", static_cast<int>(value));
  int digits = 0;
  for (int i = 0; i < length; ++i) {
    if (buffer[i] != '-') ++digits;
  }
  size_t written = 0;
  int k = digits - 1;  // place of the next digit counted from the right
  for (int i = 0; i < length; ++i) {
    const char c = buffer[i];
    if (k < digits - 1 && k % 3 == 2) out[written++] = separator;
    out[written++] = c;
    if (c != '-') --k;
  }
  return written;
}

}  // namespace BaseTextDetail
