/*
 * Tests the settings text format at two levels: single values parsed and formatted, then whole
 * documents parsed, searched, changed and serialized. DwordOf and Dword translate between numbers
 * and the bytes a value holds. Serialized documents are compared as complete text, so line order
 * and spelling count too.
 */
#include "platform/win32/settings_document.h"

#include <gtest/gtest.h>

#include "platform/win32/registry.h"

namespace {

uint32_t DwordOf(const Win32SettingsDocument::Value* value) {
  // A missing value, another type or a wrong size gives 0xDEADBEEF, which no test here expects, so
  // the comparison fails without reading past the data.
  if (value == nullptr || value->m_type != REG_DWORD || value->m_data.size() != 4) return 0xDEADBEEF;
  return static_cast<uint32_t>(value->m_data[0]) | (static_cast<uint32_t>(value->m_data[1]) << 8) |
         (static_cast<uint32_t>(value->m_data[2]) << 16) | (static_cast<uint32_t>(value->m_data[3]) << 24);
}

// Splits the number lowest byte first, the order in which DwordOf joins it: 1280 is 0x500 and
// becomes {0, 5, 0, 0}.
Win32SettingsDocument::Value Dword(uint32_t v) {
  return {REG_DWORD,
          {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
           static_cast<uint8_t>(v >> 24)}};
}

TEST(SettingsValueText, ParsesEveryWrittenAndHandWrittenForm) {
  struct Case {
    const char* text;
    bool valid;
    uint32_t type;
    std::vector<uint8_t> data;
  };
  // The rows sit on both sides of each limit: 4294967295 fits 32 bits and one more is refused,
  // while -1 wraps to the same four 255 bytes. A hex byte may have one digit (7) but not three
  // (100).
  const Case cases[] = {
      {"dword:0000000a", true, REG_DWORD, {10, 0, 0, 0}},
      {"DWORD:FFFFFFFF", true, REG_DWORD, {255, 255, 255, 255}},
      {"  1280 ", true, REG_DWORD, {0x00, 0x05, 0, 0}},
      {"-1", true, REG_DWORD, {255, 255, 255, 255}},
      {"0x10", true, REG_DWORD, {16, 0, 0, 0}},
      {"4294967295", true, REG_DWORD, {255, 255, 255, 255}},
      {"\"a\\\"b\\\\c\"", true, REG_SZ, {'a', '"', 'b', '\\', 'c'}},
      {"hex:01, ff,7", true, REG_BINARY, {1, 255, 7}},
      {"hex:", true, REG_BINARY, {}},
      {"4294967296", false, 0, {}},
      {"dword:123456789", false, 0, {}},
      {"12abc", false, 0, {}},
      {"\"unterminated", false, 0, {}},
      {"\"text\" trailing", false, 0, {}},
      {"hex:100", false, 0, {}},
      {"", false, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto value = Win32ParseSettingsValue(c.text);
    ASSERT_EQ(value.has_value(), c.valid);
    if (!c.valid) continue;
    EXPECT_EQ(value->m_type, c.type);
    EXPECT_EQ(value->m_data, c.data);
    // What is written reads back the same.
    const auto again = Win32ParseSettingsValue(Win32FormatSettingsValue(*value));
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->m_data, c.data);
  }
}

TEST(SettingsDocument, FindsValuesBySectionAndNameWithoutRegardToCase) {
  // The text mixes line endings and quoted and bare names. A value before the first section is
  // found under the empty section name, and @ under the empty value name.
  const auto document = Win32SettingsDocument::Parse(
      "top=1\n"
      "[Display]\r\n"
      "\"Resolution_W\"=dword:00000500\n"
      "vsynch = 0\n"
      "@=7\n"
      "[gamesettings]\n"
      "music_volume=dword:00000032\n");
  EXPECT_EQ(DwordOf(document.Find("display", "resolution_w")), 1280u);
  EXPECT_EQ(DwordOf(document.Find("DISPLAY", "VSYNCH")), 0u);
  EXPECT_EQ(DwordOf(document.Find("display", "")), 7u);
  EXPECT_EQ(DwordOf(document.Find("gamesettings", "music_volume")), 50u);
  EXPECT_EQ(DwordOf(document.Find("", "top")), 1u);
  EXPECT_EQ(document.Find("display", "music_volume"), nullptr);
  EXPECT_EQ(document.Find("missing", "top"), nullptr);
}

TEST(SettingsDocument, KeepsCommentsAndMalformedLinesWhenValuesChange) {
  const std::string text =
      "; written by hand\n"
      "[display]\n"
      "fullscreen=yes please\n"
      "=5\n"
      "garbage without equals\n"
      "adapter=2\n"
      "\n"
      "[launcher]\n"
      "\"language\"=\"german\"\n";
  auto document = Win32SettingsDocument::Parse(text);
  document.Set("display", "adapter", Dword(3));
  // A new value goes after the last line of its section that isn't blank, so the empty line still
  // separates the sections; 75 is written as 4b. An unknown section is appended at the end.
  document.Set("display", "refreshrate", Dword(75));
  document.Set("new", "value", Dword(1));
  EXPECT_EQ(document.Serialize(),
            "; written by hand\n"
            "[display]\n"
            "fullscreen=yes please\n"
            "=5\n"
            "garbage without equals\n"
            "\"adapter\"=dword:00000003\n"
            "\"refreshrate\"=dword:0000004b\n"
            "\n"
            "[launcher]\n"
            "\"language\"=\"german\"\n"
            "[new]\n"
            "\"value\"=dword:00000001\n");
  // The malformed value is no value, so a read of it falls back.
  EXPECT_EQ(document.Find("display", "fullscreen"), nullptr);
}

TEST(SettingsDocument, RemovesOnlyTheNamedValue) {
  auto document = Win32SettingsDocument::Parse("[a]\nx=1\ny=2\n");
  EXPECT_TRUE(document.Remove("A", "X"));
  EXPECT_FALSE(document.Remove("a", "x"));
  // The y line was not changed, yet it comes out quoted and as a dword: well-formed values are
  // written in the formatter's own spelling.
  EXPECT_EQ(document.Serialize(), "[a]\n\"y\"=dword:00000002\n");
}

}  // namespace
