#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Character-level tokenizer over a narrow text in memory; every text
// configuration file of the game is walked with it (usually through
// CUtlScriptParser). Each read skips leading blanks, consumes one item and
// answers with a success flag; on failure the destination is unchanged, but
// the cursor may have moved past blanks or a sign.
//
// Characters are compared as signed bytes: every byte from 0x80 to 0xFF
// counts as a blank, so accented letters end identifiers.
//
// Not synchronised; one parser is read forward once by one thread.
class CBaseStringParser {
 public:
  // Shared: the parser reads `text` in place and never frees it; the caller
  // keeps that string alive and unchanged for the parser's whole life.
  // Otherwise the parser reads a private copy.
  CBaseStringParser(const std::string& text, bool shared);
  virtual ~CBaseStringParser() = default;

  CBaseStringParser(const CBaseStringParser&) = delete;
  CBaseStringParser& operator=(const CBaseStringParser&) = delete;

  bool IsAtEnd() const { return m_cursor >= m_size; }
  // The character at the cursor; 0 at the end of the text.
  char Current() const { return m_cursor < m_size ? m_data[m_cursor] : '\0'; }
  bool IsChar(char c) const { return m_cursor < m_size && m_data[m_cursor] == c; }
  bool IsSpace() const { return m_cursor < m_size && IsBlankChar(m_data[m_cursor]); }
  bool IsAlpha() const { return m_cursor < m_size && IsLetterChar(m_data[m_cursor]); }
  bool IsDigit() const { return m_cursor < m_size && IsDigitChar(m_data[m_cursor]); }

  // Moves one character on (counting the line when leaving a '\n'). False
  // when the cursor was already at the end or has now reached it; the
  // character just left has still been used by the caller.
  bool Advance() {
    if (m_cursor >= m_size) return false;
    if (m_data[m_cursor] == '\n') ++m_line;
    ++m_cursor;
    return m_cursor < m_size;
  }

  // The character after the cursor; false (out unchanged) at the end or on
  // the last character.
  bool PeekNext(char& out) const;
  // The first printable character after the cursor (the current one is not
  // looked at); false when none follows.
  bool PeekNextNonSpace(char& out) const;

  // True when a printable character (or, when asked, a line end) is current.
  bool SkipWhitespace(bool stopAtLineEnd);
  // True when text remains after the next '\n'; the cursor is then past it.
  bool SkipLine();

  // Optional sign (blanks may follow it), then decimal digits with wrapping
  // 32-bit arithmetic. No digits still succeeds with 0 and leaves the cursor
  // where it is: a caller looping on ReadInt checks progress itself.
  bool ReadInt(int32_t& out);
  // ReadInt reinterpreted; '-1' gives 4294967295.
  bool ReadUInt(uint32_t& out);
  int32_t ReadIntOrMinusOne();
  // Letters, digits and '_'; may be empty (then the cursor does not move).
  bool ReadIdentifier(std::string& out);
  // Either quote closes a string opened by either; no escapes; an
  // unterminated string is accepted up to the end of the text.
  bool ReadQuotedString(std::string& out);
  // The longest run of digits, signs, points and exponent letters, converted
  // like the C runtime's atof with '.' as decimal separator whatever the
  // locale: "1.5.3" gives 1.5, "e5" and an empty run give 0 with success.
  bool ReadFloat(float& out);
  // Two or three ReadFloats into consecutive floats; false at the first
  // failure, the values already read stay stored.
  bool ReadFloat2(float* out);
  bool ReadFloat3(float* out);

  // Line of the cursor, from 1; callers put it in their error messages.
  int32_t GetLine() const { return m_line; }
  // Offset of the cursor in the text.
  size_t GetCursor() const { return m_cursor; }

  static bool IsBlankChar(char c) { return static_cast<int8_t>(c) < 33; }
  static bool IsPrintableChar(char c) { return static_cast<int8_t>(c) >= 33; }
  static bool IsLetterChar(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
  static bool IsDigitChar(char c) { return c >= '0' && c <= '9'; }
  static bool IsIdentifierChar(char c) { return IsLetterChar(c) || IsDigitChar(c) || c == '_'; }
  static bool IsNumberChar(char c) {
    return IsDigitChar(c) || c == '-' || c == '.' || c == '+' || c == 'e' || c == 'E';
  }
  static bool IsQuoteChar(char c) { return c == '"' || c == '\''; }

 protected:
  // For readers that look ahead and come back (CUtlScriptParser::HasMoreOnLine).
  void RestorePosition(size_t cursor, int32_t line) {
    m_cursor = cursor;
    m_line = line;
  }

 private:
  std::string m_own;  // the private copy when not shared
  const char* m_data = nullptr;
  size_t m_size = 0;
  size_t m_cursor = 0;
  int32_t m_line = 1;
  std::string m_number;  // scratch of ReadFloat
};
