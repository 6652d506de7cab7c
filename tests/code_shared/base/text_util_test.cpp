/*
 * Checks the text helpers: comparing, changing case, converting between Windows-1252, UTF-16 and
 * UTF-8, counting lines and grouping digits. Most tests run small tables of inputs and expected
 * results. The helpers differ in how they treat their output, and the tests fix this by starting
 * with a filled string: conversions replace it, a refused conversion leaves it alone, and number
 * formatting appends to it. One test goes through the shared system record, whose language it must
 * restore.
 */
#include <gtest/gtest.h>

#include <string>

#include "code_shared/base/small_object_stl_allocator.h"
#include "code_shared/base/system_info.h"
#include "code_shared/base/text_util.h"

namespace text_util_test {

// Reduces a result to -1, 0 or 1, so the tests rely on its sign and not on its size: -32 gives 0 -
// 1 = -1.
int Sign(int v) { return (v > 0) - (v < 0); }

TEST(TextUtil, compare_orders_with_or_without_case) {
  struct Case {
    const char* a;
    const char* b;
    bool exact;
    int sign;
  };
  // Bytes count as unsigned: \xE9 sorts behind "e", although as a signed char it would be
  // negative. Exact comparison puts "abc" behind "ABD" because 'a' is 97 and 'A' is 65.
  const Case cases[] = {
      {"abc", "ABD", false, -1}, {"abc", "ABD", true, 1},    {"abc", "ABC", false, 0}, {"abc", "ABC", true, 1},
      {"ab", "abc", false, -1},  {"abc", "ab", true, 1},     {"", "", true, 0},        {"\xE9", "\xC9", false, 0},
      {"\xE9", "e", true, 1},    {"\x9A", "\x8A", false, 0}, {"a", "\xE0", false, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    EXPECT_EQ(Sign(CompareCStrings(c.a, c.b, c.exact)), c.sign);
    EXPECT_EQ(Sign(CompareStdStrings(c.a, c.b, c.exact)), c.sign);
  }
  // An embedded NUL ends the comparison.
  EXPECT_EQ(CompareStdStrings(std::string("ab\0x", 4), std::string("ab\0y", 4), true), 0);
}

TEST(TextUtil, lower_case_follows_the_code_page_and_backslashes_replace_slashes) {
  // Adding 0x20 to each high byte would not do: \xD7 is no letter and stays, and \x9F becomes
  // \xFF.
  std::string text = "MiXeD \xC9\xD7\xDE\x8C\x9F";
  MakeLowerCase(text);
  EXPECT_EQ(text, "mixed \xE9\xD7\xFE\x9C\xFF");

  std::string path = "a/b\\c/";
  ToBackslashes(path);
  EXPECT_EQ(path, "a\\b\\c\\");
}

TEST(TextUtil, count_lines_ignores_a_trailing_line_end) {
  // Each line end closes a line, and text behind the last one counts as one more: "a\nb" gives 2,
  // and so does "\n\n".
  const std::pair<std::u16string, int32_t> cases[] = {
      {u"", 0}, {u"a", 1}, {u"a\n", 1}, {u"a\nb", 2}, {u"\n\n", 2}, {u"\n", 1}, {u"a\n\nb\n", 3},
  };
  for (const auto& [text, lines] : cases) EXPECT_EQ(CountLines(text), lines);
}

TEST(TextUtil, widening_follows_windows1252_and_narrowing_gives_every_byte_back) {
  std::u16string wide;
  // \x80 and \x9F map to characters far from their byte values, while \x81 has no character
  // assigned and keeps its number. That makes the way back possible for every byte.
  WidenString("A\xE9\x80\x9F\x81", wide);
  EXPECT_EQ(wide, (std::u16string{u'A', 0x00E9, 0x20AC, 0x0178, 0x0081}));

  std::string all;
  // Starts at 1, so the zero byte is left out of the round trip.
  for (int b = 1; b < 256; ++b) all.push_back(static_cast<char>(b));
  WidenString(all, wide);
  std::string back = "not emptied";
  NarrowString(wide, back);
  EXPECT_EQ(back, all);

  // Units outside the code page keep their low byte.
  NarrowString(u"\u4E2D\uFFE9", back);
  EXPECT_EQ(back, "\x2D\xE9");
}

TEST(TextUtil, utf8_names_turn_into_the_code_page_or_are_refused) {
  const struct {
    const char* utf8;
    bool ok;
    const char* codePage;
  } cases[] = {
      {"plain.txt", true, "plain.txt"},
      {"\u00C9t\u00E9", true, "\xC9t\xE9"},
      {"\u20AC\u0152\u017E", true, "\x80\x8C\x9E"},  // the bytes 0x80-0x9F
      {"\u0416", false, ""},                         // not in the code page
      {"\xC3", false, ""},                           // cut short
      {"\xC0\xAF", false, ""},                       // overlong
      {"\xED\xA0\x80", false, ""},                   // a surrogate
      {"\xE9t\xE9", false, ""},                      // code-page bytes are not UTF-8
  };
  for (const auto& c : cases) {
    std::string out = "kept";
    EXPECT_EQ(CodePageFromUtf8(c.utf8, out), c.ok) << c.utf8;
    // A refused name leaves the output as it was, so "kept" is expected and the empty text in the
    // row is not used.
    EXPECT_EQ(out, c.ok ? c.codePage : "kept") << c.utf8;
  }
}

TEST(TextUtil, assign_wide_terminated_appends_one_nul_unit) {
  std::u16string wide = u"old";
  AssignWideTerminated("ab", wide);
  ASSERT_EQ(wide.size(), 3u);
  // The length of 3 takes the NUL into the expected string.
  EXPECT_EQ(wide, std::u16string(u"ab\0", 3));
}

TEST(TextUtil, format_grouped_number_groups_by_three) {
  // The sign does not count as a digit, so -999 gets no separator. INT32_MIN is included because
  // its magnitude, 2147483648, does not fit into an int32_t.
  const std::pair<int32_t, const char*> cases[] = {
      {0, "0"},
      {999, "999"},
      {1000, "1,000"},
      {-1234, "-1,234"},
      {-999, "-999"},
      {1234567, "1,234,567"},
      {100000, "100,000"},
      {INT32_MIN, "-2,147,483,648"},
      {INT32_MAX, "2,147,483,647"},
  };
  for (const auto& [value, text] : cases) {
    std::string out;
    FormatGroupedNumber(value, out, ',');
    EXPECT_EQ(out, text);
  }
  std::string appended = "$";
  FormatGroupedNumber(1000, appended, '.');
  EXPECT_EQ(appended, "$1.000");
}

TEST(TextUtil, separator_follows_the_interface_language) {
  // Indexed by the language number, 0 to 12.
  const char expected[13] = {',', ',', '.', '.', '.', ' ', '.', ' ', ' ', ' ', ' ', ',', ' '};
  for (int32_t language = 0; language < 13; ++language) {
    EXPECT_EQ(GroupSeparatorForLanguage(language), expected[language]) << language;
  }
}

TEST(TextUtil, separator_zero_takes_the_current_interface_language) {
  // Another test may have left a record in place. It is destroyed at the end just if it was
  // created here; otherwise its language is put back.
  const bool created = CBaseSystemInfo::Instance() == nullptr;
  if (created) CBaseSystemInfo::Create();
  CBaseSystemInfo* info = CBaseSystemInfo::Instance();
  ASSERT_NE(info, nullptr);
  const int32_t saved = info->m_language;
  const std::pair<int32_t, const char*> cases[] = {{12, "1 000"}, {2, "1.000"}, {0, "1,000"}};
  for (const auto& [language, text] : cases) {
    info->m_language = language;
    std::string out;
    FormatGroupedNumber(1000, out, 0);
    EXPECT_EQ(out, text) << language;
  }
  info->m_language = saved;
  if (created) CBaseSystemInfo::Destroy();
}

TEST(TextUtil, engine_strings_work_like_standard_ones) {
  CBaseString text = "A/B";
  MakeLowerCase(text);
  ToBackslashes(text);
  EXPECT_EQ(std::string_view(text), "a\\b");
  CBaseWideString wide;
  WidenString(text, wide);
  CBaseString back;
  NarrowString(wide, back);
  EXPECT_EQ(back, text);
  // The string still holds "a\\b" from the conversion above, and the number is added behind it.
  FormatGroupedNumber(-12345, back, ',');
  EXPECT_EQ(std::string_view(back), "a\\b-12,345");
}

}  // namespace text_util_test
