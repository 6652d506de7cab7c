#include "code_shared/base/string_parser.h"

#include <charconv>
#include <system_error>

#include <locale.h>
#include <stdlib.h>

namespace string_parser_detail {

// Numbers in configuration files always use '.', whatever locale the program
// runs under, so the slow path converts under a fixed "C" locale.
double ConvertLikeAtof(const char* text) {
  static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  if (cLocale == static_cast<locale_t>(nullptr)) return strtod(text, nullptr);
  return strtod_l(text, nullptr, cLocale);
}

// atof of the run [begin, end) of number characters (digits, signs, points,
// exponent letters): the longest valid prefix, 0 when there is none.
// from_chars gives the same correctly rounded value much faster; it does not
// take a leading '+', and values out of range go to the runtime.
double ConvertNumber(const char* begin, const char* end, std::string& scratch) {
  // Most numbers in the files are short decimals without an exponent: with at
  // most 15 digits and 22 decimals, one division of exact doubles is already
  // the correctly rounded result.
  {
    static constexpr double kPowersOfTen[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                                1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const char* at = begin;
    const bool negative = at < end && *at == '-';
    if (negative) ++at;
    uint64_t mantissa = 0;
    int digits = 0;
    int decimals = 0;
    for (; at < end && *at >= '0' && *at <= '9'; ++at, ++digits) {
      mantissa = mantissa * 10 + static_cast<uint64_t>(*at - '0');
    }
    if (at < end && *at == '.') {
      for (++at; at < end && *at >= '0' && *at <= '9'; ++at, ++digits, ++decimals) {
        mantissa = mantissa * 10 + static_cast<uint64_t>(*at - '0');
      }
    }
    if (digits > 0 && digits <= 15 && decimals <= 22 && (at == end || (*at != 'e' && *at != 'E'))) {
      const double value = static_cast<double>(mantissa) / kPowersOfTen[decimals];
      return negative ? -value : value;
    }
  }
  const char* from = begin;
  if (from < end && *from == '+') {
    ++from;
    if (from < end && (*from == '+' || *from == '-')) return 0.0;
  }
  double value = 0.0;
  const std::from_chars_result result = std::from_chars(from, end, value, std::chars_format::general);
  if (result.ec == std::errc()) return value;
  if (result.ec == std::errc::invalid_argument) return 0.0;
  scratch.assign(begin, end);
  return ConvertLikeAtof(scratch.c_str());
}

}  // namespace string_parser_detail

CBaseStringParser::CBaseStringParser(const std::string& text, bool shared) {
  if (shared) {
    m_data = text.data();
    m_size = text.size();
  } else {
    m_own = text;
    m_data = m_own.data();
    m_size = m_own.size();
  }
}

bool CBaseStringParser::PeekNext(char& out) const {
  if (m_cursor + 1 >= m_size) return false;
  out = m_data[m_cursor + 1];
  return true;
}

bool CBaseStringParser::PeekNextNonSpace(char& out) const {
  for (size_t at = m_cursor + 1; at < m_size; ++at) {
    if (IsPrintableChar(m_data[at])) {
      out = m_data[at];
      return true;
    }
  }
  return false;
}

bool CBaseStringParser::SkipWhitespace(bool stopAtLineEnd) {
  if (IsAtEnd()) return false;
  for (;;) {
    const char c = m_data[m_cursor];
    if (IsPrintableChar(c)) return true;
    if (stopAtLineEnd && (c == '\n' || c == '\r')) return true;
    if (!Advance()) return false;
  }
}

bool CBaseStringParser::SkipLine() {
  if (IsAtEnd()) return false;
  for (;;) {
    if (m_data[m_cursor] == '\n') return Advance();
    if (!Advance()) return false;
  }
}

bool CBaseStringParser::ReadInt(int32_t& out) {
  if (!SkipWhitespace(false)) return false;
  bool negative = false;
  if (IsChar('+') || IsChar('-')) {
    negative = IsChar('-');
    if (!Advance()) return false;
    if (!SkipWhitespace(false)) return false;
  }
  uint32_t value = 0;
  while (IsDigit()) {
    value = value * 10u + static_cast<uint32_t>(m_data[m_cursor] - '0');
    if (!Advance()) break;
  }
  out = static_cast<int32_t>(negative ? 0u - value : value);
  return true;
}

bool CBaseStringParser::ReadUInt(uint32_t& out) {
  int32_t value = 0;
  if (!ReadInt(value)) return false;
  out = static_cast<uint32_t>(value);
  return true;
}

int32_t CBaseStringParser::ReadIntOrMinusOne() {
  int32_t value = 0;
  return ReadInt(value) ? value : -1;
}

bool CBaseStringParser::ReadIdentifier(std::string& out) {
  if (!SkipWhitespace(false)) return false;
  out.clear();
  const size_t begin = m_cursor;
  while (IsIdentifierChar(Current())) {
    if (!Advance()) break;
  }
  // Identifier characters never include '\n', so the line count is unchanged.
  out.assign(m_data + begin, m_cursor - begin);
  return true;
}

bool CBaseStringParser::ReadQuotedString(std::string& out) {
  if (!IsQuoteChar(Current())) {
    if (!SkipWhitespace(false)) return false;
  }
  if (!IsQuoteChar(Current())) return false;
  if (!Advance()) return false;
  // The string is one run of the text; Advance still counts its line ends.
  const size_t begin = m_cursor;
  for (;;) {
    if (IsQuoteChar(m_data[m_cursor])) {
      out.assign(m_data + begin, m_cursor - begin);
      Advance();
      return true;
    }
    if (!Advance()) {
      out.assign(m_data + begin, m_cursor - begin);
      return true;
    }
  }
}

bool CBaseStringParser::ReadFloat(float& out) {
  m_number.clear();
  if (!SkipWhitespace(false)) return false;
  const size_t begin = m_cursor;
  while (IsNumberChar(Current())) {
    if (!Advance()) break;
  }
  out = static_cast<float>(string_parser_detail::ConvertNumber(m_data + begin, m_data + m_cursor, m_number));
  return true;
}

bool CBaseStringParser::ReadFloat2(float* out) { return ReadFloat(out[0]) && ReadFloat(out[1]); }

bool CBaseStringParser::ReadFloat3(float* out) { return ReadFloat(out[0]) && ReadFloat(out[1]) && ReadFloat(out[2]); }
