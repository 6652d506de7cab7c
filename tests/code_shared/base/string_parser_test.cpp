// The character rules of the tokenizer and the script parser, in one table:
// every configuration reader of the game depends on them, quirks included.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "code_shared/base/keyword.h"
#include "code_shared/base/script_parser.h"
#include "code_shared/base/string_parser.h"

namespace string_parser_test {

// Each entry selects one branch of RunCall. Some pairs share a parser method and differ in its
// flag: the two whitespace entries both end in SkipWhitespace, and OpenParenthesis and OpenCurly
// both end in OpenBlock. A new entry needs its own branch there, otherwise it ends at the final
// return and reports false.
enum class Call {
  ReadInt,
  ReadUInt,
  ReadIntOrMinusOne,
  ReadIdentifier,
  ReadQuotedString,
  ReadFloat,
  SkipWhitespaceStopAtLineEnd,
  SkipWhitespace,
  SkipLine,
  PeekNext,
  PeekNextNonSpace,
  // Script parser operations.
  SkipComments,
  OpenParenthesis,
  OpenCurly,
  CloseParenthesis,
  SkipComma,
  HasMoreOnLine,
  ReadName,
  ReadCurlyBlock,
  ReadKeyword,
};

// The entry with number -1 closes the list and is no keyword itself: the text "end" gives -1, just
// as "unknown" does.
const CBaseKeyword kTable[] = {{"material", 0}, {"wheel", 1}, {"end", -1}};

// One call with its expected outcome. The value is compared for failing calls too, so a row also
// fixes what a failed read leaves in its destination.
struct Step {
  Call call;
  bool ok;
  std::string value;  // the read value as text; empty for calls without one
};

// One text and the calls made on it in order by a single parser, so each step starts where the one
// before it stopped.
struct Case {
  const char* name;
  std::string text;
  std::vector<Step> steps;
  // Counted in bytes from 0, so a parser that has used up the text "12" stands at 2.
  size_t cursor;  // after the last step
  int32_t line;
};

// Nine significant digits are enough to tell any two different floats apart, while short values
// stay readable: 77.0f gives "77" and -0.25f gives "-0.25". The longest result, with sign, point
// and exponent, is far below 32 characters.
std::string FloatText(float value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.9g", static_cast<double>(value));
  return buffer;
}

// Runs one call; the value read (or the destination left unchanged) as text.
bool RunCall(CUtlScriptParser& parser, Call call, std::string& value) {
  // Calls that read nothing leave this empty, which is what their rows expect.
  value.clear();
  switch (call) {
    case Call::ReadInt: {
      // 77 occurs in no row's text, so it separates a failure that left the destination alone ("-"
      // gives false and 77) from a success that stored 0 ("abc" gives true and 0).
      int32_t out = 77;
      const bool ok = parser.ReadInt(out);
      value = std::to_string(out);
      return ok;
    }
    case Call::ReadUInt: {
      uint32_t out = 77;
      const bool ok = parser.ReadUInt(out);
      value = std::to_string(out);
      return ok;
    }
    // This call has no success flag, so the step always counts as ok and the value carries the
    // outcome: -1 for an empty text, but 0 for "abc", where there is text without digits.
    case Call::ReadIntOrMinusOne: value = std::to_string(parser.ReadIntOrMinusOne()); return true;
    case Call::ReadIdentifier: {
      std::string out = "unchanged";
      // Success does not mean that something was read: on "=value" the result is true, the word is
      // empty and the cursor stays at 0. A loop that waits for a failure would therefore not move
      // on from such a character.
      const bool ok = parser.ReadIdentifier(out);
      value = out;
      return ok;
    }
    case Call::ReadQuotedString: {
      std::string out = "unchanged";
      // Blanks before the opening quote are passed even when the call then fails: "  x\"" leaves
      // the cursor at 2, on the x.
      const bool ok = parser.ReadQuotedString(out);
      value = out;
      return ok;
    }
    case Call::ReadFloat: {
      float out = 77.0f;
      // The whole run of number characters is consumed, but just its longest valid prefix is
      // converted: "1.5.3" gives 1.5 with the cursor at 5, behind the second point. A run without
      // a valid prefix, such as "+-3", gives 0 and still succeeds.
      const bool ok = parser.ReadFloat(out);
      value = FloatText(out);
      return ok;
    }
    case Call::SkipWhitespaceStopAtLineEnd: return parser.SkipWhitespace(true);
    case Call::SkipWhitespace: return parser.SkipWhitespace(false);
    case Call::SkipLine: return parser.SkipLine();
    case Call::PeekNext:
    case Call::PeekNextNonSpace: {
      char out = '?';
      const bool ok = call == Call::PeekNext ? parser.PeekNext(out) : parser.PeekNextNonSpace(out);
      value = std::string(1, out);
      return ok;
    }
    case Call::SkipComments: return parser.SkipComments();
    // True stands for parentheses and false for curly brackets, here as well as in CloseBlock and
    // ReadBlock.
    case Call::OpenParenthesis: return parser.OpenBlock(true);
    case Call::OpenCurly: return parser.OpenBlock(false);
    // Runs forward to the next closing bracket and steps behind it without counting the ones
    // opened on the way. In "a, (b)) c" that is the bracket at 5, so the cursor ends at 6 with the
    // outer one still ahead.
    case Call::CloseParenthesis: return parser.CloseBlock(true);
    case Call::SkipComma: return parser.SkipComma();
    // A pure look ahead, so cursor and line stay. The kind of line end matters after a blank: "
    // \n6" gives true because the 6 is seen, " \r\n6" gives false.
    case Call::HasMoreOnLine: return parser.HasMoreOnLine();
    case Call::ReadName: {
      std::string out = "unchanged";
      const bool ok = parser.ReadName(out);
      value = out;
      return ok;
    }
    case Call::ReadCurlyBlock: {
      // The mark at the front shows that ReadBlock appends to its destination instead of replacing
      // it, and that a failed read keeps what it had collected.
      std::string out = "<";
      // Needs the opening bracket consumed already, so rows run OpenCurly first. Unlike CloseBlock
      // it counts nested brackets and stops on the matching one without consuming it: in "{ a { b
      // } c } d" the cursor ends at 12, on the last bracket.
      const bool ok = parser.ReadBlock(out, false);
      value = out;
      return ok;
    }
    case Call::ReadKeyword: {
      std::string out = "unchanged";
      // The word is passed on by reference and copied after ReadKeyword has returned, so the text
      // shows the word that was read. At the end of the text the result is "-1:", which means the
      // destination was emptied and not left at "unchanged".
      value = std::to_string(parser.ReadKeyword(kTable, out)) + ":" + out;
      return true;
    }
  }
  // Reached just for a value without a branch, since every branch above returns.
  return false;
}

// Built on the first call and kept for the rest of the run, so the returned reference stays valid.
const std::vector<Case>& Cases() {
  using C = Call;
  // Rows hold results that follow from counting bytes. In "2147483648 4294967296" the first number
  // wraps to -2147483648 and the second, 2 to the power of 32, to 0; the cursor ends at 10 + 1 +
  // 10 = 21. A text that goes on with a hex digit after a \x escape has to be split into two
  // literals, as in the row with \xFF and 7, because the escape would otherwise take in the 7.
  static const std::vector<Case> cases = {
      // Integers.
      {"digits at the end of the text are read although the last Advance fails",
       "12",
       {{C::ReadInt, true, "12"}, {C::ReadInt, false, "77"}},
       2,
       1},
      {"a lone minus at the end fails", "-", {{C::ReadInt, false, "77"}}, 1, 1},
      {"a lone plus at the end fails", "  +", {{C::ReadInt, false, "77"}}, 3, 1},
      {"no digits succeed with 0 without moving", "abc", {{C::ReadInt, true, "0"}}, 0, 1},
      {"no digits are not -1", "abc", {{C::ReadIntOrMinusOne, true, "0"}}, 0, 1},
      {"an empty text gives -1", "", {{C::ReadIntOrMinusOne, true, "-1"}}, 0, 1},
      {"blanks and line ends may follow the sign", "- \n 5x", {{C::ReadInt, true, "-5"}}, 5, 2},
      {"ten digits wrap to all bits set", "4294967295", {{C::ReadUInt, true, "4294967295"}}, 10, 1},
      {"minus one is all bits set unsigned", "-1", {{C::ReadUInt, true, "4294967295"}}, 2, 1},
      {"overflow wraps", "2147483648 4294967296", {{C::ReadInt, true, "-2147483648"}, {C::ReadInt, true, "0"}}, 21, 1},
      {"high bytes are blanks",
       "\xA0\xFF"
       "7",
       {{C::ReadInt, true, "7"}},
       3,
       1},
      // Identifiers.
      {"a byte above 0x7F ends an identifier and is then skipped as a blank",
       "Gr\xE4n",
       {{C::ReadIdentifier, true, "Gr"}, {C::SkipWhitespace, true, ""}, {C::ReadIdentifier, true, "n"}},
       4,
       1},
      {"an identifier may be empty and does not move", "=value", {{C::ReadIdentifier, true, ""}}, 0, 1},
      {"identifiers hold digits and underscores", " 3d_model.x", {{C::ReadIdentifier, true, "3d_model"}}, 9, 1},
      {"only blanks fail an identifier", " \n ", {{C::ReadIdentifier, false, "unchanged"}}, 3, 2},
      // Quoted strings.
      {"either quote closes a string", "'abc\" d", {{C::ReadQuotedString, true, "abc"}}, 5, 1},
      {"an unterminated string is accepted", "\"abc", {{C::ReadQuotedString, true, "abc"}}, 4, 1},
      {"a line end inside quotes belongs to the string", "\"a\nb\"", {{C::ReadQuotedString, true, "a\nb"}}, 5, 2},
      {"no quote fails on the first printable character", "  x\"", {{C::ReadQuotedString, false, "unchanged"}}, 2, 1},
      {"an opening quote that ends the text fails", "'", {{C::ReadQuotedString, false, "unchanged"}}, 1, 1},
      {"no escape sequences", "\"a\\\"b", {{C::ReadQuotedString, true, "a\\"}}, 4, 1},
      // Floats.
      {"an exponent without digits is ignored", "1e", {{C::ReadFloat, true, "1"}}, 2, 1},
      {"a leading point", ".5", {{C::ReadFloat, true, "0.5"}}, 2, 1},
      {"two signs give 0", "+-3", {{C::ReadFloat, true, "0"}}, 3, 1},
      {"the longest valid prefix counts", "1.5.3", {{C::ReadFloat, true, "1.5"}}, 5, 1},
      {"a minus inside stops the value", "3-4", {{C::ReadFloat, true, "3"}}, 3, 1},
      {"a bare exponent gives 0", "e5", {{C::ReadFloat, true, "0"}}, 2, 1},
      {"no number characters give 0 with success", " x", {{C::ReadFloat, true, "0"}}, 1, 1},
      {"a full float with exponent", " -2.5E-1,", {{C::ReadFloat, true, "-0.25"}}, 8, 1},
      {"only blanks fail a float", "  ", {{C::ReadFloat, false, "77"}}, 2, 1},
      // Blanks, lines and peeking.
      {"skipping blanks can stop at a carriage return", "  \r\nX", {{C::SkipWhitespaceStopAtLineEnd, true, ""}}, 2, 1},
      {"skipping blanks crosses line ends", "  \r\nX", {{C::SkipWhitespace, true, ""}}, 4, 2},
      {"skipping blanks fails at the end", " \n", {{C::SkipWhitespace, false, ""}}, 2, 2},
      {"skipping a line lands after its line end", "ab\ncd", {{C::SkipLine, true, ""}}, 3, 2},
      {"skipping the last line fails", "ab\n", {{C::SkipLine, false, ""}}, 3, 2},
      {"peeking on the last character fails", "a", {{C::PeekNext, false, "?"}}, 0, 1},
      {"peeking shows the next character", "ab", {{C::PeekNext, true, "b"}}, 0, 1},
      {"peeking for a printable character skips blanks", "a \n b", {{C::PeekNextNonSpace, true, "b"}}, 0, 1},
      {"peeking ignores the current character", "a  ", {{C::PeekNextNonSpace, false, "?"}}, 0, 1},

      // Comments.
      {"a block comment between words",
       "x /* a */ y",
       {{C::ReadIdentifier, true, "x"}, {C::SkipWhitespace, true, ""}, {C::SkipComments, true, ""}},
       10,
       1},
      {"the closing slash of a block comment can open a line comment",
       "/* a *//b\nc",
       {{C::SkipComments, true, ""}},
       10,
       2},
      {"a star after a block comment opens another one",
       "/* a */*b*/ c",
       {{C::SkipComments, true, ""}, {C::ReadIdentifier, true, "c"}},
       13,
       1},
      {"a block comment ending the text with a lone star fails", "/* a *", {{C::SkipComments, false, ""}}, 5, 1},
      {"an unterminated block comment fails", "/* a ", {{C::SkipComments, false, ""}}, 5, 1},
      {"a line comment on the last line fails", "// only", {{C::SkipComments, false, ""}}, 7, 1},
      {"comments are skipped only from a slash", " a", {{C::SkipComments, true, ""}}, 0, 1},
      {"a lone slash is dropped", "/ a", {{C::SkipComments, true, ""}}, 2, 1},
      // Brackets and commas.
      {"an opening bracket after another character fails", "  =(", {{C::OpenParenthesis, false, ""}}, 2, 1},
      {"an opening bracket as the last character fails", " (", {{C::OpenParenthesis, false, ""}}, 2, 1},
      {"opening a bracket consumes it", " \n( 1", {{C::OpenParenthesis, true, ""}}, 3, 2},
      {"closing ignores nesting", "a, (b)) c", {{C::CloseParenthesis, true, ""}}, 6, 1},
      {"closing without a bracket fails at the end", "a, b", {{C::CloseParenthesis, false, ""}}, 4, 1},
      {"a comma is consumed", " , x", {{C::SkipComma, true, ""}}, 2, 1},
      {"another character before a comma fails", " x,", {{C::SkipComma, false, ""}}, 1, 1},
      {"a comment is not skipped before a comma", "/**/,", {{C::SkipComma, false, ""}}, 0, 1},
      {"typed reads do not skip comments", "/* 1 */ 2", {{C::ReadInt, true, "0"}}, 0, 1},
      // Blocks.
      {"a block is copied up to its matching bracket",
       "{ a { b } c } d",
       {{C::OpenCurly, true, ""}, {C::ReadCurlyBlock, true, "< a { b } c "}},
       12,
       1},
      {"a slash that opens no comment is dropped in a block",
       "{a/b}",
       {{C::OpenCurly, true, ""}, {C::ReadCurlyBlock, true, "<ab"}},
       4,
       1},
      {"a dropped slash takes the blanks after it",
       "{a / b}",
       {{C::OpenCurly, true, ""}, {C::ReadCurlyBlock, true, "<a b"}},
       6,
       1},
      {"a comment in a block goes with the blanks after it",
       "{ a /* c */ b\n}",
       {{C::OpenCurly, true, ""}, {C::ReadCurlyBlock, true, "< a b\n"}},
       14,
       2},
      {"brackets inside quotes count",
       "{ \"}\" }",
       {{C::OpenCurly, true, ""}, {C::ReadCurlyBlock, true, "< \""}},
       3,
       1},
      {"an unclosed block keeps what was collected",
       "{ a",
       {{C::OpenCurly, true, ""}, {C::ReadCurlyBlock, false, "< a"}},
       3,
       1},
      // Names and keywords.
      {"a name follows blanks and comments", "  // c\n name", {{C::ReadName, true, "name"}}, 12, 2},
      {"a keyword is found without regard to case", " MATERIAL(", {{C::ReadKeyword, true, "0:MATERIAL"}}, 9, 1},
      {"an unknown keyword gives -1 and is still read", "unknown rest", {{C::ReadKeyword, true, "-1:unknown"}}, 7, 1},
      {"the end entry of a table is never found", "end", {{C::ReadKeyword, true, "-1:end"}}, 3, 1},
      {"no keyword at the end of the text", "  ", {{C::ReadKeyword, true, "-1:"}}, 2, 1},
      // Looking along the line.
      {"more on the line after a blank", " 5", {{C::HasMoreOnLine, true, ""}}, 0, 1},
      {"nothing more on a line end", "\n6", {{C::HasMoreOnLine, false, ""}}, 0, 1},
      {"a blank before a lone line end looks at the next line", " \n6", {{C::HasMoreOnLine, true, ""}}, 0, 1},
      {"a blank before a carriage return ends the line", " \r\n6", {{C::HasMoreOnLine, false, ""}}, 0, 1},
      {"a line comment is looked through",
       "x // c\n 6",
       {{C::ReadIdentifier, true, "x"}, {C::HasMoreOnLine, true, ""}},
       1,
       1},
      {"nothing more at the end of the text",
       "x  ",
       {{C::ReadIdentifier, true, "x"}, {C::HasMoreOnLine, false, ""}},
       1,
       1},
  };
  return cases;
}

// Runs every row on a parser of its own, so no row depends on another. The two traces name the row
// and the step of a failure, and the expectations do not abort, so one run lists every broken
// rule.
TEST(StringParser, every_rule_of_the_table_holds) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    CUtlScriptParser parser(c.text);
    for (size_t i = 0; i < c.steps.size(); ++i) {
      SCOPED_TRACE("step " + std::to_string(i));
      std::string value;
      // Has to come before the comparison of the value, because this call fills it.
      EXPECT_EQ(RunCall(parser, c.steps[i].call, value), c.steps[i].ok);
      EXPECT_EQ(value, c.steps[i].value);
    }
    // Checked once, after the last step. Failed calls may have moved the cursor too: "  =(" fails
    // to open a bracket and still ends at 2.
    EXPECT_EQ(parser.GetCursor(), c.cursor);
    EXPECT_EQ(parser.GetLine(), c.line);
  }
}

TEST(StringParser, shared_parser_reads_the_callers_text_in_place) {
  const std::string text = " 42 \"x\"";
  // With true the parser reads the caller's own characters, so the text has to outlive it.
  // Declaring the text first ensures that, as locals are destroyed in reverse order.
  CBaseStringParser parser(text, true);
  int32_t value = 0;
  std::string quoted;
  EXPECT_TRUE(parser.ReadInt(value));
  EXPECT_TRUE(parser.ReadQuotedString(quoted));
  EXPECT_EQ(value, 42);
  EXPECT_EQ(quoted, "x");
  // The closing quote is the last character; reading the string consumes it too.
  EXPECT_TRUE(parser.IsAtEnd());
}

TEST(StringParser, private_copy_outlives_the_callers_text) {
  // The string object lives on the heap, so the reset below releases its characters even if they
  // are short enough to be stored inside the object. With false the parser must have taken its
  // copy by then.
  auto text = std::make_unique<std::string>("alpha beta");
  CBaseStringParser parser(*text, false);
  text.reset();
  std::string word;
  EXPECT_TRUE(parser.ReadIdentifier(word));
  EXPECT_TRUE(parser.ReadIdentifier(word));
  // The second read replaces the first word; appending would give "alphabeta".
  EXPECT_EQ(word, "beta");
}

TEST(StringParser, vector_reads_keep_the_values_read_before_a_failure) {
  CBaseStringParser parser("1.5 -2", false);
  float values[3] = {9.0f, 9.0f, 9.0f};
  // The text runs out after two numbers. The third slot keeps its 9, and the two values already
  // stored are not taken back.
  EXPECT_FALSE(parser.ReadFloat3(values));
  EXPECT_EQ(values[0], 1.5f);
  EXPECT_EQ(values[1], -2.0f);
  EXPECT_EQ(values[2], 9.0f);

  CBaseStringParser pair("0.1 0.2", false);
  float two[2] = {};
  EXPECT_TRUE(pair.ReadFloat2(two));
  EXPECT_EQ(two[0], 0.1f);  // rounded from double to single precision
  EXPECT_EQ(two[1], 0.2f);
}

// Floats must come out exactly as the runtime's atof gives them (then rounded
// to single precision), whatever path the conversion takes.
TEST(StringParser, floats_match_the_runtime_conversion_bit_for_bit) {
  // Chosen for the edges of the conversion: a zero with a sign, exponents beyond the range of
  // double in both directions, the smallest normal float, and whole numbers one above a power of
  // two (16777217 for float, 9007199254740993 for double) that lie halfway between two
  // representable values.
  std::vector<std::string> numbers = {"0",
                                      "-0",
                                      "0.1",
                                      "3.14159265358979",
                                      "123456789012345.6",
                                      "1e400",
                                      "-1e400",
                                      "1e-400",
                                      "1.17549435e-38",
                                      "16777217",
                                      "0.30000001192092896",
                                      "9007199254740993",
                                      "1.",
                                      "-.5",
                                      "00000000000000000001.5"};
  // The fixed seed gives the same numbers in each run. The code takes remainders of the raw output
  // because the standard fixes that sequence, but not the results of its distribution classes.
  std::mt19937 generator(12345);
  const auto digits = [&](int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out.push_back(static_cast<char>('0' + generator() % 10));
    return out;
  };
  for (int i = 0; i < 20000; ++i) {
    std::string number = (generator() % 4 == 0) ? "-" : "";
    number += digits(1 + static_cast<int>(generator() % 12));
    // The count after the point may be 0, so forms such as "12." occur as well.
    if (generator() % 3 != 0) number += "." + digits(static_cast<int>(generator() % 14));
    // The cast comes before the subtraction to keep it signed: a remainder of 5 gives the exponent
    // -35 instead of a huge unsigned number.
    if (generator() % 5 == 0) number += "e" + std::to_string(static_cast<int>(generator() % 80) - 40);
    numbers.push_back(number);
  }
  for (const std::string& number : numbers) {
    CBaseStringParser parser(number, true);
    float value = 0.0f;
    ASSERT_TRUE(parser.ReadFloat(value));
    // Converting to double first and then to float rounds twice, which can differ in the last bit
    // from a direct strtof.
    const float expected = static_cast<float>(std::strtod(number.c_str(), nullptr));
    // Compares the bits because == treats 0 and -0 as equal. The assertion stops at the first
    // mismatch and prints its number.
    ASSERT_EQ(std::memcmp(&value, &expected, sizeof value), 0) << number;
  }
}

TEST(StringParser, character_queries_are_false_at_the_end) {
  CBaseStringParser parser("a", false);
  EXPECT_TRUE(parser.IsAlpha());
  // Stepping off the last character does move the cursor, to 1, but returns false because no
  // character is left. The second call below finds the parser at the end already and leaves it at
  // 1.
  EXPECT_FALSE(parser.Advance());
  EXPECT_TRUE(parser.IsAtEnd());
  EXPECT_FALSE(parser.IsAlpha());
  EXPECT_FALSE(parser.IsDigit());
  EXPECT_FALSE(parser.IsSpace());
  EXPECT_FALSE(parser.IsChar('a'));
  EXPECT_FALSE(parser.Advance());
  EXPECT_EQ(parser.GetCursor(), 1u);
}

}  // namespace string_parser_test
