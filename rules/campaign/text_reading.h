#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "code_shared/base/keyword.h"
#include "code_shared/base/script_parser.h"

namespace Logic::KS {

// Collects the problems of one configuration text, each with its line;
// `Issue` has the fields line and message. A null list collects nothing.
template <class Issue>
class CTextIssueSink {
 public:
  explicit CTextIssueSink(std::vector<Issue>* issues) : m_issues(issues) {}
  void Add(int32_t line, std::string message) {
    if (m_issues != nullptr) m_issues->push_back({line, std::move(message)});
  }

 private:
  std::vector<Issue>* m_issues;
};

// Blanks, then the wanted character, consumed. Unlike CloseBlock this never
// looks past other text for it.
inline bool ExpectTextChar(CUtlScriptParser& parser, char wanted) {
  if (!parser.SkipWhitespace(false) || !parser.IsChar(wanted)) return false;
  parser.Advance();
  return true;
}

// The start of a top-level entry "Keyword(": the keyword must be the table's
// code 0 and '(' must follow. Any other word skips the rest of its line; a
// keyword without '(' is passed over. Both are noted with the line.
enum class ETextEntryStart { kEntry, kSkipped, kEnd };

template <class Issue>
ETextEntryStart BeginTextEntry(CUtlScriptParser& parser, const CBaseKeyword* table, const std::string& keyword,
                               CTextIssueSink<Issue>& sink) {
  const int32_t line = parser.GetLine();
  std::string word;
  parser.ReadIdentifier(word);
  if (LookupKeyword(word, table) != 0) {
    sink.Add(line, word.empty() ? "unexpected character" : "unknown word " + word);
    return parser.SkipLine() ? ETextEntryStart::kSkipped : ETextEntryStart::kEnd;
  }
  if (!parser.OpenBlock(true)) {
    sink.Add(line, keyword + " without (");
    return ETextEntryStart::kSkipped;
  }
  return ETextEntryStart::kEntry;
}

// After an entry's arguments: ')' and '{', then the block's text without
// comments, the cursor past its closing brace. False, noted, when the entry
// has no block; a block that never closes is noted and kept as far as it goes.
// `blockLine` receives the line the block starts on.
template <class Issue>
bool ReadTextEntryBlock(CUtlScriptParser& parser, int32_t line, const std::string& entry, CTextIssueSink<Issue>& sink,
                        std::string& block, int32_t& blockLine) {
  if (!ExpectTextChar(parser, ')') || !ExpectTextChar(parser, '{')) {
    sink.Add(line, entry + " without ) or {");
    return false;
  }
  blockLine = parser.GetLine();
  if (parser.ReadBlock(block, false)) {
    parser.Advance();
  } else {
    sink.Add(line, entry + " without a closing }");
  }
  return true;
}

// The next keyword of a block read one keyword at a time: blanks and lines
// starting with '/' are passed over. False at the end of the block, and,
// noted, at a character that can start neither a word nor a comment: the
// rest of the block is then not read. `line` receives the word's line,
// counted from `firstLine`.
template <class Issue>
bool NextBlockWord(CUtlScriptParser& parser, int32_t firstLine, const std::string& where, CTextIssueSink<Issue>& sink,
                   std::string& word, int32_t& line) {
  while (parser.SkipWhitespace(false)) {
    line = firstLine + parser.GetLine() - 1;
    if (parser.IsChar('/')) {
      if (!parser.SkipLine()) return false;
      continue;
    }
    word.clear();
    parser.ReadIdentifier(word);
    if (!word.empty()) return true;
    sink.Add(line, "unexpected character in " + where + "; the rest is ignored");
    return false;
  }
  return false;
}

}  // namespace Logic::KS
