/*
 * Cuts a text source into numbered statements: each line loses its comment, then its trailing
 * blanks, and is dropped when nothing is left. Dropped lines still count, so error messages point
 * at the right line.
 */
#include "tools/kit_files/source_lines.h"

#include <algorithm>
#include <sstream>

namespace Kit {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// Where the line's comment begins; the line's size when it has none.
size_t CommentStart(std::string_view line) {
  // Quote state starts afresh on each line, so an unclosed quote hides a '#' only up to that
  // line's end.
  bool quoted = false;
  for (size_t at = 0; at < line.size(); ++at) {
    if (line[at] == '"') {
      quoted = !quoted;
    } else if (line[at] == '#' && !quoted && (at == 0 || IsBlank(line[at - 1]))) {
      return at;
    }
  }
  return line.size();
}

}  // namespace

std::vector<std::string> SourceLine::Words() const {
  // Quotes do not group words here: "a b" in quotes gives two.
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

std::vector<SourceLine> ReadSourceLines(std::string_view source) {
  std::vector<SourceLine> lines;
  int number = 0;
  size_t start = 0;
  while (start < source.size()) {
    size_t end = source.find('\n', start);
    if (end == std::string_view::npos) end = source.size();
    ++number;
    std::string_view line = source.substr(start, end - start);
    // After a last line without a newline this is size + 1, which also ends the loop.
    start = end + 1;
    line = line.substr(0, CommentStart(line));
    while (!line.empty() && IsBlank(line.back())) line.remove_suffix(1);
    if (line.find_first_not_of(" \t\r") == std::string_view::npos) continue;
    lines.push_back(SourceLine{number, std::string(line)});
  }
  return lines;
}

int LastLineNumber(std::string_view source) {
  // "a\nb" has one newline and an open last line, so 2; "a\n" gives 1.
  const auto ends = std::count(source.begin(), source.end(), '\n');
  return static_cast<int>(ends) + (!source.empty() && source.back() != '\n' ? 1 : 0);
}

std::string LineError(int number, std::string_view reason) {
  return "line " + std::to_string(number) + ": " + std::string(reason);
}

}  // namespace Kit
