#include "tools/jff/jff_font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdint>
#include <memory>

#include "code_shared/base/text_util.h"

namespace Kit {

namespace jff_font_detail {

constexpr int kPadding = 1;

// Places a w x h box on the page; false when the page is full.
bool Place(JffPage& page, int w, int h, int& outX, int& outY) {
  if (page.x + w + kPadding > JffPage::kSize) {
    page.x = kPadding;
    page.y += page.rowHeight + kPadding;
    page.rowHeight = 0;
  }
  if (page.y + h + kPadding > JffPage::kSize) return false;
  outX = page.x;
  outY = page.y;
  page.x += w + kPadding;
  page.rowHeight = std::max(page.rowHeight, h);
  return true;
}

struct FaceCloser {
  void operator()(FT_Face face) const { FT_Done_Face(face); }
};
struct LibraryCloser {
  void operator()(FT_Library library) const { FT_Done_FreeType(library); }
};

// The font's kerning between the glyphs of one size, in whole pixels: each
// glyph lists the characters after which the pen moves by other than the
// glyph's advance.
void AddKerning(FT_Face face, JffSize& variant) {
  if (!FT_HAS_KERNING(face)) return;
  std::vector<FT_UInt> indices;
  for (const JffGlyph& glyph : variant.glyphs) indices.push_back(FT_Get_Char_Index(face, glyph.character));
  for (size_t left = 0; left < variant.glyphs.size(); ++left) {
    for (size_t right = 0; right < variant.glyphs.size(); ++right) {
      FT_Vector delta{};
      if (FT_Get_Kerning(face, indices[left], indices[right], FT_KERNING_DEFAULT, &delta) != 0) continue;
      // Grid-fitted: whole pixels in 26.6.
      const long pixels = delta.x / 64;
      if (pixels == 0 || pixels < INT16_MIN || pixels > INT16_MAX) continue;
      variant.glyphs[left].kerning.push_back({variant.glyphs[right].character, static_cast<int16_t>(pixels)});
    }
  }
}

}  // namespace jff_font_detail

int JffPage::UsedHeight() const {
  int height = 16;
  while (height < y + rowHeight + jff_font_detail::kPadding) height *= 2;
  return height;
}

bool RenderJffFont(const std::string& fontPath, const std::string& pageName, const std::vector<int>& sizes,
                   JffFont& font, JffPage& page, std::string& error) {
  using namespace jff_font_detail;
  FT_Library rawLibrary = nullptr;
  if (FT_Init_FreeType(&rawLibrary) != 0) {
    error = "FreeType does not start";
    return false;
  }
  const std::unique_ptr<FT_LibraryRec_, LibraryCloser> library(rawLibrary);
  FT_Face rawFace = nullptr;
  if (FT_New_Face(library.get(), fontPath.c_str(), 0, &rawFace) != 0) {
    error = "cannot read the font " + fontPath;
    return false;
  }
  const std::unique_ptr<FT_FaceRec_, FaceCloser> face(rawFace);
  font = JffFont();
  font.pages.push_back(pageName);
  for (const int size : sizes) {
    if (size <= 0 || size > 200 || FT_Set_Pixel_Sizes(face.get(), 0, static_cast<FT_UInt>(size)) != 0) {
      error = "bad size " + std::to_string(size);
      return false;
    }
    JffSize variant;
    variant.size = static_cast<int16_t>(size);
    variant.lineHeight = static_cast<int16_t>(face->size->metrics.height >> 6);
    variant.thirdMetric = static_cast<int16_t>(face->size->metrics.ascender >> 6);
    // The baseline lies an eighth of the size below the pen's y. The text
    // output centres a line by putting the pen a quarter of the size below
    // the middle of its box, so capitals then stand centred in a button; a
    // line aligned to the top rises at most an eighth of the size above it.
    const int baseline = size / 8;
    for (int code = 33; code < 256; ++code) {
      if (code == 127 || (code >= 128 && code < 160 && WidenByte(static_cast<uint8_t>(code)) == code)) continue;
      const char16_t character = WidenByte(static_cast<uint8_t>(code));
      const FT_UInt index = FT_Get_Char_Index(face.get(), character);
      if (index == 0 || FT_Load_Glyph(face.get(), index, FT_LOAD_RENDER) != 0) continue;
      const FT_GlyphSlot slot = face->glyph;
      const int w = static_cast<int>(slot->bitmap.width);
      const int h = static_cast<int>(slot->bitmap.rows);
      int px = 0;
      int py = 0;
      if (!Place(page, w, h, px, py)) {
        error = "the page is full";
        return false;
      }
      for (int row = 0; row < h; ++row)
        for (int col = 0; col < w; ++col)
          page.alpha[static_cast<size_t>((py + row) * JffPage::kSize + px + col)] =
              slot->bitmap.buffer[row * slot->bitmap.pitch + col];
      JffGlyph glyph;
      glyph.character = character;
      glyph.left = static_cast<int16_t>(px);
      glyph.top = static_cast<int16_t>(py);
      glyph.right = static_cast<int16_t>(px + w);
      glyph.bottom = static_cast<int16_t>(py + h);
      glyph.leftBearing = static_cast<int16_t>(slot->bitmap_left);
      glyph.width = static_cast<int16_t>(w);
      glyph.rightAdvance = static_cast<int16_t>((slot->advance.x >> 6) - slot->bitmap_left - w);
      glyph.height = static_cast<int16_t>(h);
      glyph.topOffset = static_cast<int16_t>(baseline - slot->bitmap_top);
      variant.glyphs.push_back(glyph);
    }
    const FT_UInt spaceIndex = FT_Get_Char_Index(face.get(), ' ');
    variant.tabWidth = static_cast<int16_t>(size * 2);
    if (spaceIndex != 0 && FT_Load_Glyph(face.get(), spaceIndex, FT_LOAD_DEFAULT) == 0)
      variant.tabWidth = static_cast<int16_t>(4 * (face->glyph->advance.x >> 6));
    std::sort(variant.glyphs.begin(), variant.glyphs.end(),
              [](const JffGlyph& a, const JffGlyph& b) { return a.character < b.character; });
    AddKerning(face.get(), variant);
    font.sizes.push_back(std::move(variant));
  }
  return true;
}

std::vector<uint8_t> JffPageTga(const JffPage& page) {
  const int height = page.UsedHeight();
  std::vector<uint8_t> out(18, 0);
  out[2] = 2;  // uncompressed true colour
  out[12] = JffPage::kSize & 0xFF;
  out[13] = JffPage::kSize >> 8;
  out[14] = static_cast<uint8_t>(height & 0xFF);
  out[15] = static_cast<uint8_t>(height >> 8);
  out[16] = 32;
  out[17] = 0x28;  // rows from the top, 8 alpha bits
  const size_t texels = static_cast<size_t>(JffPage::kSize) * static_cast<size_t>(height);
  out.reserve(out.size() + texels * 4);
  for (size_t i = 0; i < texels; ++i) {
    out.push_back(0xFF);
    out.push_back(0xFF);
    out.push_back(0xFF);
    out.push_back(page.alpha[i]);
  }
  return out;
}

}  // namespace Kit
