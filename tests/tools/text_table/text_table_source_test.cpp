/*
 * Follows launcher texts from their source form through Kit::ParseTextTableSource and
 * Kit::TextTableBytes to CBaseText, which reads the bytes back one language at a time. The
 * remaining tests hold the limits of that path: sources the parser refuses, the largest id the
 * writer accepts, and the need for Kit::CompleteTextTable on tables built by hand, since the
 * writer returns no bytes when languages differ in size.
 */
#include <gtest/gtest.h>

#include <string>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/base/text.h"
#include "tools/text_table/text_table_writer.h"

namespace text_table_source_test {

TEST(TextTableSource, source_builds_a_table_the_engine_reads) {
  // The source mixes what the parser must even out: a carriage return, an upper-case code, uneven
  // spaces around the id and text, escapes and plain UTF-8.
  const std::string source =
      "# launcher texts\n"
      "[GER]\r\n"
      "0 = Spiel starten\n"
      "2=Zeile eins\\nZeile zwei \\u00e4\n"
      "\n"
      "[eng]\n"
      "  0 =   Start game\n"
      "1 = Größe 😀\n";
  Kit::TextTable table;
  std::string error;
  ASSERT_TRUE(Kit::ParseTextTableSource(source, table, error)) << error;
  // The highest id is shared by the languages: ger sets it to 2 although eng stops at 1, which is
  // why eng later answers id 2 with an empty text.
  EXPECT_EQ(table.highestId, 2u);
  ASSERT_EQ(table.languages.size(), 2u);
  EXPECT_EQ(table.languages[0].code, "ger");
  EXPECT_EQ(table.languages[0].records.size(), 3u);  // completed with an empty id 1

  const std::vector<uint8_t> bytes = Kit::TextTableBytes(table);
  // Each language gets its own stream, so the second reader starts at the first byte again.
  CBaseMemoryStreamIn german(bytes.data(), static_cast<uint32_t>(bytes.size()), false, false);
  const CBaseText ger(german, "ger");
  EXPECT_EQ(ger.GetString(0), u"Spiel starten");
  EXPECT_EQ(ger.GetString(1), u"");
  EXPECT_EQ(ger.GetString(2), u"Zeile eins\nZeile zwei \u00e4");
  CBaseMemoryStreamIn english(bytes.data(), static_cast<uint32_t>(bytes.size()), false, false);
  const CBaseText eng(english, "eng");
  EXPECT_EQ(eng.GetString(0), u"Start game");
  // The emoji's four UTF-8 bytes become two UTF-16 units, a surrogate pair.
  EXPECT_EQ(eng.GetString(1), u"Größe \U0001F600");
  EXPECT_EQ(eng.GetString(2), u"");
}

TEST(TextTableSource, malformed_sources_are_refused_with_the_line) {
  // 4294967295 still fits 32 bits but is refused, while 4294967296 would become 0 if truncated.
  // \xC3 is a lead byte without its continuation, and \xED\xA0\x80 encodes a surrogate, which
  // UTF-8 forbids.
  const struct {
    const char* source;
    const char* message;
  } cases[] = {
      {"0 = before any language\n", "line 1: a text before the first [language]"},
      {"[eng]\nno equals sign\n", "line 2: expected: id = text"},
      {"[eng]\n-1 = x\n", "line 2: the id is a number from 0 to 4294967294"},
      {"[eng]\n4294967295 = x\n", "line 2: the id is a number from 0 to 4294967294"},
      {"[eng]\n4294967296 = x\n", "line 2: the id is a number from 0 to 4294967294"},
      {"[eng]\n1 = bad \\q\n", "line 2: unknown escape \\q"},
      {"[eng]\n1 = bad \\u12\n", "line 2: \\u needs four hex digits"},
      {"[eng]\n1 = \xC3\n", "line 2: invalid UTF-8"},
      {"[eng]\n1 = \xED\xA0\x80\n", "line 2: invalid UTF-8"},
      {"[e1]\n", "line 1: a language code is made of letters"},
      {"[eng]\n[ENG]\n", "line 2: language eng appears twice"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    Kit::TextTable table;
    // No source here contains 99, so a parser that filled the table before failing would show.
    table.highestId = 99;
    std::string error;
    EXPECT_FALSE(Kit::ParseTextTableSource(c.source, table, error));
    EXPECT_EQ(error, c.message);
    EXPECT_EQ(table.highestId, 99u);  // untouched on failure
  }
}

TEST(TextTableSource, the_highest_id_that_wraps_the_count_is_not_written) {
  Kit::TextTable table;
  table.languages = {{"eng", {{4294967294u, u"last"}}}};
  Kit::CompleteTextTable(table);
  EXPECT_FALSE(Kit::TextTableBytes(table).empty());
  // The count is the highest id plus one, and 4294967295 + 1 wraps to 0 in 32 bits. Completion
  // still accepts the record; the writer is what refuses it.
  table.languages[0].records.push_back({4294967295u, u"beyond"});
  Kit::CompleteTextTable(table);
  EXPECT_EQ(table.highestId, 4294967295u);
  EXPECT_TRUE(Kit::TextTableBytes(table).empty());
  std::string error;
  // The table still holds the refused record, so this also checks that a successful parse replaces
  // the old highest id.
  EXPECT_TRUE(Kit::ParseTextTableSource("[eng]\n4294967294 = last\n", table, error)) << error;
  EXPECT_EQ(table.highestId, 4294967294u);
}

TEST(TextTableSource, languages_of_different_sizes_cannot_be_written_raw) {
  Kit::TextTable table;
  // ger has one record and eng none; completion evens them out.
  table.languages = {{"ger", {{0, u"a"}}}, {"eng", {}}};
  EXPECT_TRUE(Kit::TextTableBytes(table).empty());
  Kit::CompleteTextTable(table);
  EXPECT_FALSE(Kit::TextTableBytes(table).empty());
}

}  // namespace text_table_source_test
