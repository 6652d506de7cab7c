#pragma once
// The lines of the kit's text sources, read one way for every source.
//
// A '#' that begins a word (at the start of a line or after a space or a
// tab) and is not inside double quotes starts a comment, which runs to the
// end of the line; a '#' inside a word ("F#4") is text. A line's text ends
// before its comment, without the blanks and carriage return before that
// end; lines left empty or blank are not statements.

#include <string>
#include <string_view>
#include <vector>

namespace Kit {

struct SourceLine {
  int number = 0;    // from 1, as an editor counts
  std::string text;  // without its comment and its trailing blanks
  // The text's blank-separated words.
  std::vector<std::string> Words() const;
};

// The statements of a source in order: every line that holds more than a
// comment and blanks, with its number. Lines end at "\n"; a last line may
// end without one.
std::vector<SourceLine> ReadSourceLines(std::string_view source);

// The number of the source's last line, which a fault found at its end
// names (0 for an empty source).
int LastLineNumber(std::string_view source);

// "line N: reason", the form every reader names a fault of its source in.
std::string LineError(int number, std::string_view reason);

}  // namespace Kit
