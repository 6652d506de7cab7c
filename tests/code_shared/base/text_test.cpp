/*
 * Checks the reading of binary text tables, which hold the strings of several languages by id.
 * Tables are built in memory with the writer from the tools, optionally cut or patched, and read
 * back through ReadTable. Two kinds of missing text are kept apart throughout: an id within the
 * table but without a record gives an empty string, while an id beyond it, or one lost to damage,
 * gives "<invalid text>". IsComplete tells whether the table was read without damage.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/base/text.h"
#include "tools/text_table/text_table_writer.h"

namespace text_test {

// Three languages, German first as in the launcher's table; eng lacks id 2.
Kit::TextTable ThreeLanguages() {
  Kit::TextTable table;
  // Higher than any id used below, so ids 3 and 4 exist without a record in any language, and the
  // count becomes 4 + 1 = 5.
  table.highestId = 4;
  table.languages = {
      {"ger", {{0, u"Start"}, {1, u"Beenden"}, {2, u"Größe"}}},
      {"eng", {{0, u"Start"}, {1, u"Quit"}}},
      {"fra", {{1, u"Quitter"}, {0, u"Démarrer"}}},
  };
  Kit::CompleteTextTable(table);
  return table;
}

// The stream ends with this function, and some callers pass a temporary for the bytes, so the
// returned text has to own its strings.
CBaseText ReadTable(const std::vector<uint8_t>& bytes, const std::string& language, bool swap = false) {
  CBaseMemoryStreamIn stream(bytes.data(), static_cast<uint32_t>(bytes.size()), false, swap);
  return CBaseText(stream, language);
}

TEST(Text, reads_the_wanted_language_lower_cased_and_falls_back_to_the_first) {
  const std::vector<uint8_t> bytes = Kit::TextTableBytes(ThreeLanguages());

  const CBaseText english = ReadTable(bytes, "ENG");
  EXPECT_TRUE(english.IsComplete());
  EXPECT_EQ(english.GetCount(), 5u);
  EXPECT_EQ(english.GetString(1), u"Quit");
  EXPECT_EQ(english.GetString(2), u"");  // no eng record
  EXPECT_EQ(english.GetString(4), u"");  // up to the highest id, no record anywhere
  EXPECT_EQ(english.GetString(5), u"<invalid text>");
  EXPECT_EQ(english.GetString(0xFFFFFFFFu), u"<invalid text>");

  EXPECT_EQ(ReadTable(bytes, "fra").GetString(0), u"Démarrer");
  const CBaseText fallback = ReadTable(bytes, "kor");
  EXPECT_EQ(fallback.GetString(1), u"Beenden");
  EXPECT_EQ(fallback.GetString(2), u"Größe");
  // An empty language name matches nothing and takes the first language as well.
  EXPECT_EQ(ReadTable(bytes, "").GetString(1), u"Beenden");
}

TEST(Text, a_single_language_is_always_chosen) {
  Kit::TextTable table;
  table.languages = {{"eng", {{0, u"only"}}}};
  const std::vector<uint8_t> bytes = Kit::TextTableBytes(table);
  // The table has no "ger", yet its one language is used instead of failing.
  EXPECT_EQ(ReadTable(bytes, "ger").GetString(0), u"only");
  EXPECT_EQ(ReadTable(bytes, "eng").GetString(0), u"only");
}

TEST(Text, later_record_of_an_id_wins_and_ids_beyond_the_table_are_dropped) {
  Kit::TextTable table;
  table.highestId = 1;
  table.languages = {{"eng", {{1, u"first"}, {1, u"second"}, {7, u"beyond"}, {0, u"zero"}}}};
  const CBaseText text = ReadTable(Kit::TextTableBytes(table), "eng");
  // Dropping id 7 is no damage: with 1 as the highest id the table has two entries, and the extra
  // record is passed over.
  EXPECT_TRUE(text.IsComplete());
  EXPECT_EQ(text.GetCount(), 2u);
  EXPECT_EQ(text.GetString(1), u"second");
  EXPECT_EQ(text.GetString(0), u"zero");
  EXPECT_EQ(text.GetString(7), u"<invalid text>");
}

TEST(Text, swapped_stream_reverses_the_numbers_but_not_the_text_units) {
  const std::vector<uint8_t> bytes = Kit::TextTableBytes(ThreeLanguages(), true);
  // The lowest byte comes last in this order, so the 3 stands at index 3 behind three zero bytes.
  EXPECT_EQ(bytes[3], 3);  // N = 3 stored big-endian
  const CBaseText text = ReadTable(bytes, "ger", true);
  EXPECT_TRUE(text.IsComplete());
  EXPECT_EQ(text.GetString(2), u"Größe");
}

TEST(Text, empty_table_and_empty_stream) {
  // A text built without a stream has no entries, so even id 0 is out of range.
  EXPECT_EQ(CBaseText().GetCount(), 0u);
  EXPECT_EQ(CBaseText().GetString(0), u"<invalid text>");

  const std::vector<uint8_t> nothing;
  const CBaseText text = ReadTable(nothing, "eng");
  EXPECT_FALSE(text.IsComplete());
  EXPECT_EQ(text.GetString(0), u"<invalid text>");
}

TEST(Text, truncated_table_keeps_what_was_read_and_marks_the_rest_invalid) {
  const std::vector<uint8_t> bytes = Kit::TextTableBytes(ThreeLanguages());
  // Runs through every length from 0 up to one byte short of the whole table.
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    SCOPED_TRACE(cut);
    // An exact-size copy, so that any over-read shows under the sanitizers.
    const std::vector<uint8_t> part(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
    // fra's records come last, so every cut falls before the end of them.
    const CBaseText text = ReadTable(part, "fra");
    EXPECT_FALSE(text.IsComplete());
    const std::u16string& first = text.GetString(0);
    // The string is there in full or not at all; a cut in its middle must not show a shortened
    // text.
    EXPECT_TRUE(first == u"Démarrer" || first == u"<invalid text>");
    // Id 3 has no record, and in a whole table it would give an empty string. After a cut it
    // cannot be told from a lost one, so it counts as invalid.
    EXPECT_EQ(text.GetString(3), u"<invalid text>");
  }
}

TEST(Text, corrupt_counts_and_offsets_give_invalid_text_without_large_allocations) {
  const std::vector<uint8_t> good = Kit::TextTableBytes(ThreeLanguages());
  // Overwrites one 32-bit number in a fresh copy, so each case has a single damaged field. N is at
  // 0, H at 4, L at 8 and the first code's length at 12; the three letters of "ger" fill 16 to 18,
  // which puts the offset at 19.
  const auto patched = [&](size_t at, uint32_t value) {
    std::vector<uint8_t> bytes = good;
    std::memcpy(bytes.data() + at, &value, 4);
    return bytes;
  };
  // The first language's offset (after N, H, L, the code length and "ger").
  const CBaseText outside = ReadTable(patched(19, 0x7FFFFFF0u), "ger");
  EXPECT_FALSE(outside.IsComplete());
  EXPECT_EQ(outside.GetString(0), u"<invalid text>");

  const CBaseText manyRecords = ReadTable(patched(0, 0xFFFFFFFFu), "ger");
  EXPECT_FALSE(manyRecords.IsComplete());
  EXPECT_EQ(manyRecords.GetString(3), u"<invalid text>");

  const CBaseText manyLanguages = ReadTable(patched(8, 0xFFFFFFFFu), "ger");
  EXPECT_FALSE(manyLanguages.IsComplete());

  const CBaseText longCode = ReadTable(patched(12, 0xFFFFFFFFu), "ger");
  EXPECT_FALSE(longCode.IsComplete());
  EXPECT_EQ(longCode.GetString(0), u"<invalid text>");

  // A huge highest id costs nothing: entries are kept by id.
  const CBaseText hugeId = ReadTable(patched(4, 0xFFFFFFFEu), "ger");
  EXPECT_TRUE(hugeId.IsComplete());
  // The highest id plus one, here the largest count that 32 bits can hold.
  EXPECT_EQ(hugeId.GetCount(), 0xFFFFFFFFu);
  EXPECT_EQ(hugeId.GetString(2), u"Größe");
  EXPECT_EQ(hugeId.GetString(0xFFFFFFF0u), u"");

  // H + 1 would wrap to 0: the table is reported damaged, every id invalid.
  const CBaseText wrapped = ReadTable(patched(4, 0xFFFFFFFFu), "ger");
  EXPECT_FALSE(wrapped.IsComplete());
  EXPECT_EQ(wrapped.GetCount(), 0u);
  EXPECT_EQ(wrapped.GetString(0), u"<invalid text>");
}

}  // namespace text_test
