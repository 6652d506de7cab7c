/*
 * Converts text between Windows-1252 bytes, UTF-16 and UTF-8, compares it with or without case,
 * counts lines and groups digits. The single-byte functions carry the code page rules, and the
 * comparisons and conversions build on them. UTF-8 reaches the code page through UTF-16, with each
 * unit narrowed and widened again as a check. No state is kept between calls; only digit grouping
 * may read some, the current interface language.
 */
#include "code_shared/base/text_util.h"

#include <cstdio>
#include <utility>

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

// Positions past an end read as 0, so a prefix orders first: "ab" against "abc" meets 0 against
// 'c' and gives -1. Testing ca alone is enough to stop, because folding turns no other byte into
// 0, so equal values mean both ended.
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
  // The small letters sit 0x20 higher, 0xC4 to 0xE4. 0xD7 is the multiplication sign and has no
  // case.
  if (byte >= 0xC0 && byte <= 0xDE && byte != 0xD7) return static_cast<uint8_t>(byte + 0x20);
  switch (byte) {
    case 0x8A:  // S caron
    case 0x8C:  // OE
    case 0x8E:  // Z caron
      return static_cast<uint8_t>(byte + 0x10);
    case 0x9F:  // Y diaeresis
      return 0xFF;
    default: return byte;
  }
}

char16_t WidenByte(uint8_t byte) {
  if (byte >= 0x80 && byte < 0xA0) return text_util_cpp::kHighControls[byte - 0x80];
  return byte;
}

uint8_t NarrowUnit(char16_t unit) {
  // Lower units skip the search and keep their number. A larger unit not in the table loses its
  // high byte: 0x0100 becomes 0.
  if (unit >= 0x100) {
    for (int i = 0; i < 32; ++i) {
      if (text_util_cpp::kHighControls[i] == unit) return static_cast<uint8_t>(0x80 + i);
    }
  }
  return static_cast<uint8_t>(unit & 0xFF);
}

bool AppendUtf8Character(std::string_view text, size_t& at, std::u16string& out) {
  if (at >= text.size()) return false;
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
  const uint8_t lead = byte(at);
  uint32_t code = 0;
  size_t length = 0;
  if (lead < 0x80) {
    code = lead;
    length = 1;
  } else if ((lead & 0xE0) == 0xC0) {
    code = lead & 0x1Fu;
    length = 2;
  } else if ((lead & 0xF0) == 0xE0) {
    code = lead & 0x0Fu;
    length = 3;
  } else if ((lead & 0xF8) == 0xF0) {
    code = lead & 0x07u;
    length = 4;
  } else {
    return false;
  }
  if (length > text.size() - at) return false;
  for (size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return false;
    code = (code << 6) | (byte(at + i) & 0x3Fu);
  }
  // Smallest code each length may carry: C0 80 decodes to 0, below 0x80, and is refused as
  // overlong.
  static constexpr uint32_t kMinimum[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < kMinimum[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
  // U+1F600 leaves 0xF600, which splits into 0xD83D and 0xDE00.
  if (code >= 0x10000) {
    code -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
  } else {
    out.push_back(static_cast<char16_t>(code));
  }
  at += length;
  return true;
}

bool CodePageFromUtf8(std::string_view utf8, std::string& out) {
  std::u16string units;
  for (size_t at = 0; at < utf8.size();) {
    if (!AppendUtf8Character(utf8, at, units)) return false;
  }
  std::string result;
  result.reserve(units.size());
  for (char16_t unit : units) {
    const uint8_t byte = NarrowUnit(unit);
    // Narrowing can lose information, so the byte must widen back to the same unit. U+0080 fails:
    // its byte 0x80 widens to 0x20AC. `out` is untouched on failure.
    if (WidenByte(byte) != unit) return false;
    result.push_back(static_cast<char>(byte));
  }
  out = std::move(result);
  return true;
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
  // The last unit is left out, so a closing line end adds no line: "a\nb\n" gives 2.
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
    default: return ' ';
  }
}

namespace BaseTextDetail {

// The longest result, such as -2,147,483,648, takes 14 characters. No terminator is written, so
// callers must use the returned length.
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
    // A separator goes before places 2, 5 and 8, but not before the first digit, so -123456 gives
    // -123,456 and not -,123,456. The sign leaves k alone.
    if (k < digits - 1 && k % 3 == 2) out[written++] = separator;
    out[written++] = c;
    if (c != '-') --k;
  }
  return written;
}

}  // namespace BaseTextDetail
