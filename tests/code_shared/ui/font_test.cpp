// Interface fonts: the ".jff" reader, size choice, measuring, wrapping,
// printing with colour codes, effects and alignment, and the small text
// functions.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/ui/display.h"
#include "code_shared/ui/font.h"
#include "code_shared/ui/font_output.h"
#include "tests/code_shared/display/recorder_display.h"
#include "tests/code_shared/ui/font_fixture.h"
#include "tools/jff/jff_font.h"

namespace {

std::unique_ptr<CUIFont> ReadFont(const std::vector<uint8_t>& bytes) {
  CBaseMemoryStreamIn stream(bytes.data(), static_cast<uint32_t>(bytes.size()), false, false);
  return std::make_unique<CUIFont>(stream, false);
}

TEST(UIFont, reads_what_the_writer_wrote_and_refuses_every_cut) {
  const std::vector<uint8_t> bytes = Kit::WriteJff(ui_test::SmallFont());
  std::unique_ptr<CUIFont> font = ReadFont(bytes);
  ASSERT_EQ(font->GetSizes().size(), 2u) << font->GetLoadError();
  const CUIFontSize& small = *font->GetSizes()[0];
  EXPECT_EQ(small.size, 10);
  EXPECT_EQ(small.lineHeight, 12);
  EXPECT_EQ(small.spaceWidth, 3);  // size / 3, whatever the file says
  EXPECT_EQ(small.tabWidth, 40);
  const CUIGlyph* a = small.GetGlyph(u'A');
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->Advance(), 10);
  EXPECT_EQ(a->kerning.size(), 3u);
  EXPECT_EQ(small.GetGlyph(u'C'), nullptr);  // inside the map, no glyph
  EXPECT_EQ(small.GetGlyph(u'~'), nullptr);  // beyond the last character
  EXPECT_EQ(font->GetPageNames(), (std::vector<std::string>{"interface\\fonts\\small_0.tga"}));

  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    std::vector<uint8_t> part(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
    std::unique_ptr<CUIFont> broken = ReadFont(part);
    ASSERT_TRUE(broken->GetSizes().empty()) << "cut at " << cut;
    ASSERT_FALSE(broken->GetLoadError().empty());
  }
}

// Glyph records are 36 bytes before their kerning pairs: fonts whose glyphs
// have few pairs and whose character map is short hold less than 40 bytes a
// glyph and must read all the same.
TEST(UIFont, fonts_of_any_glyph_count_read_with_and_without_kerning_pairs) {
  for (const size_t count : {1u, 20u, 95u}) {
    for (const bool kerning : {false, true}) {
      SCOPED_TRACE(std::to_string(count) + (kerning ? " glyphs with kerning" : " glyphs without kerning"));
      Kit::JffFont written;
      written.pages = {"p"};
      Kit::JffSize variant;
      variant.size = 12;
      for (size_t i = 0; i < count; ++i) {
        Kit::JffGlyph glyph;
        glyph.character = static_cast<char16_t>(u' ' + 1 + i);  // consecutive: the map is as short as can be
        glyph.width = static_cast<int16_t>(i + 1);
        if (kerning && i % 2 == 0) glyph.kerning = {{u'A', static_cast<int16_t>(-1 - static_cast<int16_t>(i))}};
        variant.glyphs.push_back(glyph);
      }
      written.sizes.push_back(variant);
      std::unique_ptr<CUIFont> font = ReadFont(Kit::WriteJff(written));
      ASSERT_EQ(font->GetSizes().size(), 1u) << font->GetLoadError();
      const CUIFontSize& read = *font->GetSizes()[0];
      ASSERT_EQ(read.glyphs.size(), count);
      for (size_t i = 0; i < count; ++i) {
        const CUIGlyph* glyph = read.GetGlyph(static_cast<char16_t>(u' ' + 1 + i));
        ASSERT_NE(glyph, nullptr) << i;
        EXPECT_EQ(glyph->width, static_cast<int16_t>(i + 1));
        const size_t pairs = kerning && i % 2 == 0 ? 1u : 0u;
        ASSERT_EQ(glyph->kerning.size(), pairs) << i;
        if (pairs == 1) {
          EXPECT_EQ(glyph->kerning[0].adjustment, -1 - static_cast<int16_t>(i));
        }
      }
      EXPECT_EQ(font->GetPageNames(), (std::vector<std::string>{"p"}));
    }
  }
}

TEST(UIFont, the_nearest_size_wins_and_ties_keep_the_earlier_variant) {
  std::unique_ptr<CUIFont> font = ReadFont(Kit::WriteJff(ui_test::SmallFont()));
  EXPECT_EQ(font->FindSize(15)->size, 10);
  EXPECT_EQ(font->FindSize(16)->size, 20);
  EXPECT_EQ(font->FindSize(-100)->size, 10);
  EXPECT_EQ(font->FindSize(400)->size, 20);
  Kit::JffFont none;
  EXPECT_EQ(ReadFont(Kit::WriteJff(none))->FindSize(10), nullptr);
}

TEST(UIFontOutput, measures_the_first_line_without_markup_or_kerning) {
  std::unique_ptr<CUIFont> font = ReadFont(Kit::WriteJff(ui_test::SmallFont()));
  CUIFontOutputBase out(font.get(), CUIColor(0xFFFFFFFFu), 10, 0);
  struct Case {
    const char16_t* text;
    uint16_t width;
  } cases[] = {
      {u"AB", 20}, {u"A\nBBB", 10}, {u"A|C2|B", 20}, {u"A B", 23}, {u"A\tB", 60}, {u"A?B", 20}, {u"A|C2", 10}, {u"", 0},
  };
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(out.MeasureText(cases[i].text), cases[i].width) << "case " << i;
  CUIFontOutputBase withFallback(font.get(), CUIColor(0xFFFFFFFFu), 10, u'x');
  EXPECT_EQ(withFallback.MeasureText(u"A?B"), 30);

  out.SetFontSize(20);
  EXPECT_EQ(out.Size, 20);
  EXPECT_EQ(out.MeasureText(u"AB"), 40);
  out.LineHeight = 99;
  out.SetFontSize(20);  // the same size keeps the override
  EXPECT_EQ(out.LineHeight, 99);
}

TEST(UIFontOutput, wrapping_keeps_numbers_and_long_words_whole) {
  std::unique_ptr<CUIFont> font = ReadFont(Kit::WriteJff(ui_test::SmallFont()));
  CUIFontOutputBase out(font.get(), CUIColor(0xFFFFFFFFu), 10, 0);
  std::u16string result;
  // "12,000" is 60 wide and "3.5" 30: neither breaks at its separator.
  EXPECT_EQ(out.WrapText(65, u"12,000 3.5", result), 60);
  EXPECT_EQ(result, u"12,000 \n3.5");
  // A single word wider than the line stays on its own line.
  EXPECT_EQ(out.WrapText(25, u"AAAAA x", result), 50);
  EXPECT_EQ(result, u"AAAAA \nx");
  EXPECT_EQ(out.WrapText(25, u"x AAAAA x", result), 50);
  EXPECT_EQ(result, u"x \nAAAAA \nx");
  // A newline in the source starts the count again.
  EXPECT_EQ(out.WrapText(25, u"xx\nxx", result), 20);
  EXPECT_EQ(result, u"xx\nxx");
}

class UIFontPrint : public dsp_test::RecorderDisplay {
 protected:
  void SetUp() override {
    RecorderDisplay::SetUp();
    ASSERT_TRUE(Open());
    m_font = ReadFont(Kit::WriteJff(ui_test::SmallFont()));
    m_display = std::make_unique<CUIDisplay>(200, 10, 0, 0);
  }
  void TearDown() override {
    m_display.reset();
    RecorderDisplay::TearDown();
  }
  // The quads queued so far: top-left corner and colour of each.
  struct Quad {
    int x, y;
    uint32_t color;
  };
  std::vector<Quad> Quads() const {
    std::vector<Quad> quads;
    const CUIFontVertex* v = m_display->GetTextVertices();
    uint32_t count = 0;
    for (const auto& batch : m_display->GetTextBatches()) count += batch.vertexCount;
    for (uint32_t i = 0; v != nullptr && i < count; i += 4) quads.push_back({v[i].x, v[i].y, v[i].color.Value});
    return quads;
  }

  std::unique_ptr<CUIFont> m_font;
  std::unique_ptr<CUIDisplay> m_display;
};

TEST_F(UIFontPrint, colour_codes_pick_gradients_and_kerning_moves_the_pen) {
  CUIFontOutput out(m_display.get(), m_font.get(), 10, 0);
  for (int i = 0; i < 4; ++i) out.Colors[i] = CUIColorGradient(CUIColor(0xFF000000u + static_cast<uint32_t>(i)));
  out.Print(u"AB|C2|A|c9|x|C1", 100, 50);
  const std::vector<Quad> quads = Quads();
  ASSERT_EQ(quads.size(), 4u);
  // A at pen 100 (+1 bearing); B after A's advance 10 and the first A-B pair (-2).
  EXPECT_EQ(quads[0].x, 101);
  EXPECT_EQ(quads[0].y, 44);
  EXPECT_EQ(quads[1].x, 109);
  EXPECT_EQ(quads[0].color, 0xFF000000u);
  EXPECT_EQ(quads[1].color, 0xFF000000u);
  EXPECT_EQ(quads[2].color, 0xFF000002u);
  EXPECT_EQ(quads[3].color, 0xFF000003u);  // C9 is held to 3
}

TEST_F(UIFontPrint, an_outline_draws_four_copies_before_the_text) {
  CUIFontOutput out(m_display.get(), m_font.get(), 10, 0);
  out.EffectMode = 2;
  out.EffectColor = CUIColorGradient(CUIColor(0xFF111111u));
  out.EffectX = 2;
  out.EffectY = 3;
  out.Print(u"x", 0, 100);
  const std::vector<Quad> quads = Quads();
  ASSERT_EQ(quads.size(), 5u);
  const int expected[5][2] = {{3, 97}, {-1, 91}, {3, 91}, {-1, 97}, {1, 94}};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(quads[static_cast<size_t>(i)].x, expected[i][0]) << i;
    EXPECT_EQ(quads[static_cast<size_t>(i)].y, expected[i][1]) << i;
    EXPECT_EQ(quads[static_cast<size_t>(i)].color, i < 4 ? 0xFF111111u : 0xFFFFFFFFu) << i;
  }
}

TEST_F(UIFontPrint, right_aligned_lines_print_separately_and_count_empty_lines) {
  CUIFontOutput out(m_display.get(), m_font.get(), 10, 0);
  out.Colors[2] = CUIColorGradient(CUIColor(0xFF000002u));
  // Lines: "|C2|xx", "", "x"; vertical 0 starts at top + size / 2.
  out.PrintAligned(u"|C2|xx\n\nx", CUIRect(0, 0, 100, 100), 1, 0);
  const std::vector<Quad> quads = Quads();
  ASSERT_EQ(quads.size(), 3u);
  EXPECT_EQ(quads[0].x, 81);  // 100 - 20 + bearing
  EXPECT_EQ(quads[0].y, 5 - 6);
  EXPECT_EQ(quads[0].color, 0xFF000002u);
  EXPECT_EQ(quads[2].x, 91);
  EXPECT_EQ(quads[2].y, 5 + 2 * 12 - 6);
  EXPECT_EQ(quads[2].color, 0xFFFFFFFFu);  // every line starts with gradient 0

  m_display->Clear();
  // Centred, vertical middle of one line: (0 + 100) / 2 + 10 / 4.
  out.PrintAligned(u"xx", CUIRect(0, 0, 100, 100), 2, 1);
  ASSERT_EQ(Quads().size(), 2u);
  EXPECT_EQ(Quads()[0].x, 41);
  EXPECT_EQ(Quads()[0].y, 52 - 6);
  m_display->Clear();
  out.PrintAligned(u"xx", CUIRect(0, 0, 100, 100), 3, 0);
  EXPECT_TRUE(Quads().empty());
}

// The demo's fonts as the kit renders them: a capital printed in the
// middle of a box stands in its middle, whatever the size; printed at the
// top of a box it rises at most an eighth of the size above it (two
// pixels at the small sizes, where the eighth rounds down).
TEST_F(UIFontPrint, capitals_of_the_demo_fonts_stand_centred_in_their_box) {
  for (const char* face : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSansMono.ttf"}) {
    for (const int size : {12, 16, 24, 44}) {
      SCOPED_TRACE(std::string(face) + " at " + std::to_string(size));
      Kit::JffFont written;
      Kit::JffPage page;
      std::string error;
      ASSERT_TRUE(Kit::RenderJffFont(std::string("/usr/share/fonts/truetype/dejavu/") + face, "p", {size}, written,
                                     page, error))
          << error;
      const std::unique_ptr<CUIFont> font = ReadFont(Kit::WriteJff(written));
      const CUIGlyph* capital = font->GetSizes()[0]->GetGlyph(u'H');
      ASSERT_NE(capital, nullptr);
      CUIFontOutput out(m_display.get(), font.get(), size, 0);
      for (const int boxHeight : {size + 6, 2 * size, 3 * size}) {
        m_display->Clear();
        const CUIRect box(0, 100, 200, 100 + boxHeight);
        out.PrintAligned(u"H", box, 2, 1);
        ASSERT_EQ(Quads().size(), 1u);
        const int top = Quads()[0].y;
        const int aboveTheCapital = top - box.top;
        const int belowTheCapital = box.bottom - (top + capital->height);
        EXPECT_LE(std::abs(aboveTheCapital - belowTheCapital), 2 + size / 12) << "box " << boxHeight;
      }
      m_display->Clear();
      out.PrintAligned(u"H", CUIRect(0, 100, 200, 100 + 2 * size), 0, 0);
      ASSERT_EQ(Quads().size(), 1u);
      EXPECT_GE(Quads()[0].y, 100 - std::max(2, size / 8));
      EXPECT_LE(Quads()[0].y, 100 + size / 8);
    }
  }
}

TEST(UIText, placeholders_and_grouped_numbers) {
  const std::map<int32_t, std::u16string> values = {{1, u"X"}, {12, u"twelve"}};
  struct Case {
    const char16_t* source;
    const char16_t* result;
  } cases[] = {
      {u"a{{b}}c{1}", u"a{b}cX"}, {u"{7}z", u"z"},  {u"{12}", u"twelve"},
      {u"x}y{", u"x}y{"},         {u"ab{1", u"ab"}, {u"", u""},
  };
  std::u16string result;
  for (const Case& c : cases) {
    ExpandPlaceholders(c.source, values, result);
    EXPECT_EQ(result, c.result);
  }
  FormatNumberWide(-1234567, result, '.');
  EXPECT_EQ(result, u"-1.234.567");
  FormatNumberWide(12000, result, ' ');
  EXPECT_EQ(result, u"12 000");
}

}  // namespace
