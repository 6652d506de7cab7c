#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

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

}  // namespace Logic::KS
