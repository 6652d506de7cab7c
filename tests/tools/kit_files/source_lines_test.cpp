/*
 * Pins down how source text becomes numbered lines, from raw string through the reader to words
 * and error messages. The first test compares number and text for a table of line endings,
 * comments and blanks; the second follows the number into an error message and checks the number
 * given to the last line.
 */
#include "tools/kit_files/source_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using Lines = std::vector<std::pair<int, std::string>>;

// Pairs each line's number with its text, so one vector comparison catches a wrong number, a wrong
// text and a line too many or too few.
Lines Read(const std::string& source) {
  Lines lines;
  for (const Kit::SourceLine& line : Kit::ReadSourceLines(source)) lines.emplace_back(line.number, line.text);
  return lines;
}

TEST(SourceLinesTest, EveryEdgeOfALineIsReadOneWay) {
  struct Case {
    const char* name;
    std::string source;
    Lines lines;
  };
  // Skipped lines still count: three blank ones put "size 1 1" at 4. A '#' opens a comment only at
  // the line's start or after a blank, and outside quotes; the blanks before it go too.
  const Case cases[] = {
      {"empty", "", {}},
      {"comment at the line's end", "size 4 4   # a square\n", {{1, "size 4 4"}}},
      {"comment at the start", "# a comment\nrect 1 2\n", {{2, "rect 1 2"}}},
      {"indented comment", "  \t# a comment\nrect 1 2\n", {{2, "rect 1 2"}}},
      {"blank and whitespace lines count", "\n   \n\t\nsize 1 1\n\n", {{4, "size 1 1"}}},
      {"CRLF", "size 1 1\r\nrect 0 0\r\n\r\n", {{1, "size 1 1"}, {2, "rect 0 0"}}},
      {"CRLF after a comment", "size 1 1 # one\r\n", {{1, "size 1 1"}}},
      {"last line without newline", "size 1 1\nrect 0 0", {{1, "size 1 1"}, {2, "rect 0 0"}}},
      {"last line a comment without newline", "size 1 1\n# end", {{1, "size 1 1"}}},
      {"a '#' inside a word is text", "F#4+C#5:2 Bb3\n", {{1, "F#4+C#5:2 Bb3"}}},
      {"a '#' right after a word is text", "name#7 x\n", {{1, "name#7 x"}}},
      {"a '#' inside quotes is text",
       "line a b \"Yes? # not a comment\" # a comment\n",
       {{1, "line a b \"Yes? # not a comment\""}}},
      {"leading blanks are kept", "  part 1\n", {{1, "  part 1"}}},
      {"a tab before a comment", "end\t# block\n", {{1, "end"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(Read(c.source), c.lines) << c.name;
}

TEST(SourceLinesTest, WordsAndErrorsNameTheLine) {
  const std::vector<Kit::SourceLine> lines = Kit::ReadSourceLines("# header\n\nrect 1\t2  3 # box\n");
  // Stops here on a wrong count, since lines[0] is read below.
  ASSERT_EQ(lines.size(), 1u);
  // A tab or a run of blanks separates words once, giving no empty word.
  EXPECT_EQ(lines[0].Words(), (std::vector<std::string>{"rect", "1", "2", "3"}));
  EXPECT_EQ(Kit::LineError(lines[0].number, "rect needs a colour"), "line 3: rect needs a colour");
  // A fault found at the end names the last line, blank or not.
  for (const auto& [source, last] : std::vector<std::pair<std::string, int>>{
           {"", 0}, {"\n", 1}, {"a", 1}, {"a\n", 1}, {"a\nb", 2}, {"a\n\n# end\n", 3}, {"a\r\n\r\n", 2}})
    EXPECT_EQ(Kit::LastLineNumber(source), last) << source;
}

}  // namespace
