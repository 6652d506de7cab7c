#pragma once
// A small font made by the kit's writer: sizes 10 and 20, the letters A, B
// and x, the digits, ',' and '.', on one page. Every glyph is 8 wide with a
// bearing of 1 on each side (advance 10 at size 10, 20 at size 20); A
// followed by B closes up by 2.

#include <vector>

#include "tools/jff/jff_writer.h"

namespace ui_test {

inline Kit::JffFont SmallFont() {
  Kit::JffFont font;
  font.pages = {"interface\\fonts\\small_0.tga"};
  for (int16_t size : {10, 20}) {
    Kit::JffSize variant;
    variant.size = size;
    variant.lineHeight = static_cast<int16_t>(size + 2);
    variant.thirdMetric = 7;
    variant.tabWidth = static_cast<int16_t>(4 * size);
    const int16_t scale = static_cast<int16_t>(size / 10);
    std::vector<char16_t> characters = {u',', u'.'};
    for (char16_t c = u'0'; c <= u'9'; ++c) characters.push_back(c);
    for (char16_t c : {u'A', u'B', u'x'}) characters.push_back(c);
    int16_t x = 0;
    for (char16_t c : characters) {
      Kit::JffGlyph glyph;
      glyph.character = c;
      glyph.left = x;
      glyph.top = 0;
      glyph.right = static_cast<int16_t>(x + 8 * scale);
      glyph.bottom = static_cast<int16_t>(12 * scale);
      glyph.leftBearing = scale;
      glyph.width = static_cast<int16_t>(8 * scale);
      glyph.rightAdvance = scale;
      glyph.height = static_cast<int16_t>(12 * scale);
      glyph.topOffset = static_cast<int16_t>(-6 * scale);
      glyph.glyphColor = 0xFF000000u;
      if (c == u'A') glyph.kerning = {{u'x', -1}, {u'B', -2}, {u'B', -5}};
      variant.glyphs.push_back(glyph);
      x = static_cast<int16_t>(x + 8 * scale);
    }
    font.sizes.push_back(variant);
  }
  return font;
}

}  // namespace ui_test
