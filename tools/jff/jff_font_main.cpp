// jff_font FONT.ttf OUTPUT.jff PAGE_NAME PAGE.tga SIZE [SIZE...]
//
// Renders the printable characters of Windows-1252 (as Unicode) from a
// TrueType font at each size through FreeType, packs their coverage into the
// alpha channel of one page (a 32-bit TGA, white), and writes the font file
// that names the page PAGE_NAME (the name the game looks it up by).

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "code_shared/base/text_util.h"
#include "tools/jff/jff_writer.h"

namespace {

constexpr int kPageSize = 1024;
constexpr int kPadding = 1;

struct Page {
  std::vector<uint8_t> alpha = std::vector<uint8_t>(kPageSize * kPageSize, 0);
  int x = kPadding;
  int y = kPadding;
  int rowHeight = 0;

  // Places a w x h box; false when the page is full.
  bool Place(int w, int h, int& outX, int& outY) {
    if (x + w + kPadding > kPageSize) {
      x = kPadding;
      y += rowHeight + kPadding;
      rowHeight = 0;
    }
    if (y + h + kPadding > kPageSize) return false;
    outX = x;
    outY = y;
    x += w + kPadding;
    rowHeight = std::max(rowHeight, h);
    return true;
  }
};

// The page is cut to the rows in use, rounded up to a power of two.
bool WriteTga(const std::string& path, const Page& page) {
  int height = 16;
  while (height < page.y + page.rowHeight + kPadding) height *= 2;
  std::vector<uint8_t> out(18, 0);
  out[2] = 2;  // uncompressed true colour
  out[12] = kPageSize & 0xFF;
  out[13] = kPageSize >> 8;
  out[14] = static_cast<uint8_t>(height & 0xFF);
  out[15] = static_cast<uint8_t>(height >> 8);
  out[16] = 32;
  out[17] = 0x28;  // rows from the top, 8 alpha bits
  const size_t texels = static_cast<size_t>(kPageSize) * static_cast<size_t>(height);
  out.reserve(out.size() + texels * 4);
  for (size_t i = 0; i < texels; ++i) {
    const uint8_t a = page.alpha[i];
    out.push_back(0xFF);
    out.push_back(0xFF);
    out.push_back(0xFF);
    out.push_back(a);
  }
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
  return static_cast<bool>(file);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 6) {
    std::fprintf(stderr, "usage: jff_font FONT.ttf OUTPUT.jff PAGE_NAME PAGE.tga SIZE [SIZE...]\n");
    return 2;
  }
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, argv[1], 0, &face) != 0) {
    std::fprintf(stderr, "jff_font: cannot read the font %s\n", argv[1]);
    return 1;
  }
  Page page;
  Kit::JffFont font;
  font.pages.push_back(argv[3]);
  for (int a = 5; a < argc; ++a) {
    const int size = std::atoi(argv[a]);
    if (size <= 0 || size > 200 || FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size)) != 0) {
      std::fprintf(stderr, "jff_font: bad size %s\n", argv[a]);
      return 1;
    }
    Kit::JffSize variant;
    variant.size = static_cast<int16_t>(size);
    variant.lineHeight = static_cast<int16_t>(face->size->metrics.height >> 6);
    variant.thirdMetric = static_cast<int16_t>(face->size->metrics.ascender >> 6);
    const int ascender = static_cast<int>(face->size->metrics.ascender >> 6);
    // The pen's y is the middle of the em box: the baseline lies this far below it.
    const int baseline = ascender - size / 2;
    for (int code = 33; code < 256; ++code) {
      if (code == 127 || (code >= 128 && code < 160 && WidenByte(static_cast<uint8_t>(code)) == code)) continue;
      const char16_t character = WidenByte(static_cast<uint8_t>(code));
      const FT_UInt index = FT_Get_Char_Index(face, character);
      if (index == 0 || FT_Load_Glyph(face, index, FT_LOAD_RENDER) != 0) continue;
      const FT_GlyphSlot slot = face->glyph;
      const int w = static_cast<int>(slot->bitmap.width);
      const int h = static_cast<int>(slot->bitmap.rows);
      int px = 0;
      int py = 0;
      if (!page.Place(w, h, px, py)) {
        std::fprintf(stderr, "jff_font: the page is full\n");
        return 1;
      }
      for (int row = 0; row < h; ++row)
        for (int col = 0; col < w; ++col)
          page.alpha[static_cast<size_t>((py + row) * kPageSize + px + col)] =
              slot->bitmap.buffer[row * slot->bitmap.pitch + col];
      Kit::JffGlyph glyph;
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
    const FT_UInt spaceIndex = FT_Get_Char_Index(face, ' ');
    variant.tabWidth = static_cast<int16_t>(size * 2);
    if (spaceIndex != 0 && FT_Load_Glyph(face, spaceIndex, FT_LOAD_DEFAULT) == 0)
      variant.tabWidth = static_cast<int16_t>(4 * (face->glyph->advance.x >> 6));
    std::sort(variant.glyphs.begin(), variant.glyphs.end(),
              [](const Kit::JffGlyph& a, const Kit::JffGlyph& b) { return a.character < b.character; });
    font.sizes.push_back(std::move(variant));
  }
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  const std::vector<uint8_t> bytes = Kit::WriteJff(font);
  std::ofstream out(argv[2], std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out || !WriteTga(argv[4], page)) {
    std::fprintf(stderr, "jff_font: cannot write the output\n");
    return 1;
  }
  return 0;
}
