#include "tools/jff/jff_font.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/ui/font.h"

namespace {

constexpr const char* kFontFolder = "/usr/share/fonts/truetype/dejavu/";

// The adjustment the font gives the pen between the two characters, as the
// game reads it back; 0 when the first has no pair for the second.
int16_t KerningOf(const CUIFontSize& size, char16_t first, char16_t second) {
  const CUIGlyph* glyph = size.GetGlyph(first);
  if (glyph == nullptr) return 0;
  for (const CUIKerningPair& pair : glyph->kerning) {
    if (pair.next == second) return pair.adjustment;
  }
  return 0;
}

TEST(JffFont, TheTrueTypeFontsKerningComesThroughToTheGame) {
  const struct {
    const char* font;
    int size;
    bool kerned;
  } cases[] = {
      {"DejaVuSans.ttf", 16, true},
      {"DejaVuSans.ttf", 32, true},
      {"DejaVuSansMono.ttf", 16, false},  // a fixed-width font has no kerning
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.font) + " at " + std::to_string(c.size));
    Kit::JffFont written;
    Kit::JffPage page;
    std::string error;
    ASSERT_TRUE(
        Kit::RenderJffFont(std::string(kFontFolder) + c.font, "fonts\\main_0.tga", {c.size}, written, page, error))
        << error;
    const std::vector<uint8_t> bytes = Kit::WriteJff(written);
    CBaseMemoryStreamIn stream(bytes.data(), static_cast<uint32_t>(bytes.size()), false, false);
    CUIFont font(stream, false);
    ASSERT_EQ(font.GetSizes().size(), 1u) << font.GetLoadError();
    const CUIFontSize& read = *font.GetSizes()[0];
    size_t pairs = 0;
    for (const CUIGlyph& glyph : read.glyphs) pairs += glyph.kerning.size();
    if (!c.kerned) {
      EXPECT_EQ(pairs, 0u);
      continue;
    }
    // "AV" and "To" close up, the more the larger the size; pairs of no
    // adjustment are left out.
    EXPECT_LT(KerningOf(read, u'A', u'V'), 0);
    EXPECT_LE(KerningOf(read, u'T', u'o'), -(c.size / 16));
    for (const CUIGlyph& glyph : read.glyphs) {
      for (const CUIKerningPair& pair : glyph.kerning) EXPECT_NE(pair.adjustment, 0);
    }
    EXPECT_GT(pairs, 100u);
  }
}

TEST(JffFont, AFontThatCannotBeReadOrABadSizeIsRefusedWithTheReason) {
  Kit::JffFont font;
  Kit::JffPage page;
  std::string error;
  EXPECT_FALSE(Kit::RenderJffFont("/no/such/font.ttf", "p", {16}, font, page, error));
  EXPECT_NE(error.find("cannot read the font /no/such/font.ttf"), std::string::npos) << error;
  EXPECT_FALSE(Kit::RenderJffFont(std::string(kFontFolder) + "DejaVuSans.ttf", "p", {0}, font, page, error));
  EXPECT_EQ(error, "bad size 0");
}

}  // namespace
