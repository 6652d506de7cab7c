#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Small text helpers shared by the whole program. Narrow strings hold bytes
// of the program's code page, Windows-1252: case rules and widening of bytes
// above 127 follow it, whatever the host locale says, so that names compare
// and display the same on every machine. Wide strings are UTF-16. The string
// operations take the standard strings and the engine's strings alike.

// Lower-case form of one byte under the code page.
uint8_t LowerCaseByte(uint8_t byte);
// The character a byte stands for in the code page.
char16_t WidenByte(uint8_t byte);
// The code-page byte of a character the code page maps above 127; the low
// byte of any other unit.
uint8_t NarrowUnit(char16_t unit);

// Decodes the UTF-8 character at `at`, appends it to `out` (a surrogate pair
// above U+FFFF) and moves `at` past it. False, with nothing appended and `at`
// kept, for a malformed, cut or overlong sequence or a surrogate.
bool AppendUtf8Character(std::string_view text, size_t& at, std::u16string& out);
// The code-page form of UTF-8 text, such as a file name from the disk. False
// when the text is not UTF-8 or holds a character the code page lacks.
bool CodePageFromUtf8(std::string_view utf8, std::string& out);

// exact false: compares without regard to case; exact true: byte by byte as
// unsigned values. -1, 0 or 1 as a orders against b. Null counts as "".
int32_t CompareCStrings(const char* a, const char* b, bool exact);
// The same on the strings' data; an embedded NUL ends the comparison.
int32_t CompareStdStrings(std::string_view a, std::string_view b, bool exact);

// 0 for an empty string, else 1 + the line ends that have something after them.
int32_t CountLines(std::u16string_view text);

// The thousands separator of an interface language: ',' for ENG, JAP, KOR;
// '.' for GER, FRA, SPA, ITA; a space for the others.
char GroupSeparatorForLanguage(int32_t language);

namespace BaseTextDetail {
// Writes the grouped digits of `value` to `out` (room for 16) and answers
// their number; separator 0 takes the current interface language's.
size_t FormatGroupedDigits(int32_t value, char separator, char* out);
}  // namespace BaseTextDetail

// In place: every byte to lower case.
template <class Traits, class Alloc>
void MakeLowerCase(std::basic_string<char, Traits, Alloc>& text) {
  for (char& c : text) c = static_cast<char>(LowerCaseByte(static_cast<uint8_t>(c)));
}

// In place: every '/' becomes '\'.
template <class Traits, class Alloc>
void ToBackslashes(std::basic_string<char, Traits, Alloc>& text) {
  for (char& c : text) {
    if (c == '/') c = '\\';
  }
}

// `out` is replaced by one code-page byte per unit (NarrowUnit).
template <class Traits, class Alloc>
void NarrowString(std::u16string_view text, std::basic_string<char, Traits, Alloc>& out) {
  out.clear();
  out.reserve(text.size());
  for (char16_t unit : text) out.push_back(static_cast<char>(NarrowUnit(unit)));
}

// `out` is replaced by one character per byte (WidenByte). NarrowString gives
// the same bytes back.
template <class Traits, class Alloc>
void WidenString(std::string_view text, std::basic_string<char16_t, Traits, Alloc>& out) {
  out.clear();
  out.reserve(text.size());
  for (char c : text) out.push_back(WidenByte(static_cast<uint8_t>(c)));
}

// Like WidenString on a zero-terminated string (null counts as ""), followed
// by one U+0000 unit inside the string's length.
template <class Traits, class Alloc>
void AssignWideTerminated(const char* text, std::basic_string<char16_t, Traits, Alloc>& out) {
  WidenString(text != nullptr ? std::string_view(text) : std::string_view(), out);
  out.push_back(u'\0');
}

// Appends the decimal digits of `value` to `out`, grouped by three with
// `separator` between groups (1,234,567; -1,234); a separator of 0 takes the
// one of the current interface language.
template <class Traits, class Alloc>
void FormatGroupedNumber(int32_t value, std::basic_string<char, Traits, Alloc>& out, char separator) {
  char digits[16];
  out.append(digits, BaseTextDetail::FormatGroupedDigits(value, separator, digits));
}
