/*
 * Parses the text source into a table. A bracketed line opens a language, and each "id = text"
 * line adds a record to the language opened last, its text turned into UTF-16 by DecodeText. The
 * result grows in a local table that is completed and moved to the caller at the end, so a failed
 * parse leaves the caller's table as it was.
 */
#include <cctype>
#include <cstdint>
#include <string>

#include "code_shared/base/text_util.h"
#include "tools/kit_files/source_lines.h"
#include "tools/text_table/text_table_writer.h"

namespace Kit {
namespace {

// On failure `out` may hold the part decoded so far, so it is of use only when the answer is true.
bool DecodeText(const std::string& text, std::u16string& out, std::string& problem) {
  out.clear();
  size_t at = 0;
  while (at < text.size()) {
    if (text[at] != '\\') {
      // This call has to move `at` past the character, as the loop does not do so itself.
      if (!AppendUtf8Character(text, at, out)) {
        problem = "invalid UTF-8";
        return false;
      }
      continue;
    }
    if (at + 1 >= text.size()) {
      problem = "'\\' at the end of the line";
      return false;
    }
    const char escape = text[at + 1];
    at += 2;
    switch (escape) {
      case 'n': out.push_back(u'\n'); break;
      case 'r': out.push_back(u'\r'); break;
      case 't': out.push_back(u'\t'); break;
      case '\\': out.push_back(u'\\'); break;
      case 'u': {
        if (at + 4 > text.size()) {
          problem = "\\u needs four hex digits";
          return false;
        }
        uint32_t unit = 0;
        for (size_t i = 0; i < 4; ++i) {
          const char c = text[at + i];
          if (!std::isxdigit(static_cast<unsigned char>(c))) {
            problem = "\\u needs four hex digits";
            return false;
          }
          unit = unit * 16 + static_cast<uint32_t>(
                                 std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (std::tolower(c) - 'a' + 10));
        }
        out.push_back(static_cast<char16_t>(unit));
        at += 4;
        break;
      }
      default: problem = std::string("unknown escape \\") + escape; return false;
    }
  }
  return true;
}

std::string TrimBlanks(const std::string& text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && (text[begin] == ' ' || text[begin] == '\t')) ++begin;
  while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
  return text.substr(begin, end - begin);
}

}  // namespace

bool ParseTextTableSource(const std::string& source, TextTable& table, std::string& error) {
  TextTable result;
  for (const SourceLine& entry : ReadSourceLines(source)) {
    const std::string& line = entry.text;
    const std::string trimmed = TrimBlanks(line);
    const auto fail = [&](const std::string& problem) {
      error = LineError(entry.number, problem);
      return false;
    };
    if (trimmed[0] == '[') {
      // The size test refuses "[]", which has no code between the brackets.
      if (trimmed.back() != ']' || trimmed.size() < 3) return fail("a language is written [code]");
      TextTableLanguage language;
      language.code = trimmed.substr(1, trimmed.size() - 2);
      for (char& c : language.code) {
        if (!std::isalpha(static_cast<unsigned char>(c))) return fail("a language code is made of letters");
        // Lower-cased before the comparison below, so [ENG] after [eng] counts as a repeat.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      }
      for (const auto& other : result.languages) {
        if (other.code == language.code) return fail("language " + language.code + " appears twice");
      }
      result.languages.push_back(std::move(language));
      continue;
    }
    if (result.languages.empty()) return fail("a text before the first [language]");
    // Only the first '=' separates, so the text may contain more of them.
    const size_t equals = line.find('=');
    if (equals == std::string::npos) return fail("expected: id = text");
    const std::string idText = TrimBlanks(line.substr(0, equals));
    // The length and digit tests come before stoull and keep it from throwing: ten digits reach
    // 9999999999 at most, which fits 64 bits. Leading zeros count towards the ten.
    if (idText.empty() || idText.size() > 10 || idText.find_first_not_of("0123456789") != std::string::npos ||
        std::stoull(idText) >= UINT32_MAX) {
      // The table stores its highest id + 1 as a 32-bit count.
      return fail("the id is a number from 0 to 4294967294");
    }
    std::string raw = line.substr(equals + 1);
    const size_t textBegin = raw.find_first_not_of(" \t");
    // A line such as "12 =" is accepted and gives id 12 an empty text.
    raw = textBegin == std::string::npos ? std::string() : raw.substr(textBegin);
    TextTableRecord record;
    record.id = static_cast<uint32_t>(std::stoull(idText));
    std::string problem;
    if (!DecodeText(raw, record.text, problem)) return fail(problem);
    // A repeated id is kept here; CompleteTextTable then lets the later record win.
    result.languages.back().records.push_back(std::move(record));
  }
  // Gives all languages the same number of records, which WriteTextTable insists on.
  CompleteTextTable(result);
  table = std::move(result);
  return true;
}

}  // namespace Kit
