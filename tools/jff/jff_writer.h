/*
 * Turns a font held as plain structs into the bytes of a font file: a header with counts, each
 * size with its metrics, glyphs and character map, and last the page names. The structs hold no
 * counts or map of their own; WriteJff derives those from the vectors, so a caller only fills
 * these.
 */
#pragma once
// Writer of interface fonts (".jff"), the format CUIFont reads. Header-only
// so that tests and fuzz seeds can build fonts with nothing but the base
// library; jff_font renders them from TrueType fonts.

#include <cstdint>
#include <string>
#include <vector>

#include "code_shared/base/memory_stream_out.h"
#include "code_shared/base/stream_out.h"

namespace Kit {

struct JffKerning {
  // The character that follows the owning glyph, not a glyph index.
  uint16_t next = 0;
  int16_t adjustment = 0;
};

struct JffGlyph {
  uint16_t character = 0;
  int16_t left = 0, top = 0, right = 0, bottom = 0;  // on the page, in texels
  int16_t leftBearing = 0;
  int16_t width = 0;
  // What is left of the advance after bearing and width: an advance of 10, a bearing of 1 and a
  // width of 7 give 2. It can be negative.
  int16_t rightAdvance = 0;
  int16_t height = 0;
  int16_t topOffset = 0;
  uint32_t page = 0;
  uint32_t glyphColor = 0xFF000000u;  // picks the page channel holding the glyph
  std::vector<JffKerning> kerning;
};

struct JffSize {
  int16_t size = 0;
  int16_t lineHeight = 0;
  int16_t thirdMetric = 0;
  int16_t tabWidth = 0;
  std::vector<JffGlyph> glyphs;  // the index map is built from their characters
};

struct JffFont {
  std::vector<JffSize> sizes;
  std::vector<std::string> pages;
};

inline std::vector<uint8_t> WriteJff(const JffFont& font) {
  CBaseMemoryStreamOut out;
  StreamWriteU32(out, 0x0046464Au);
  StreamWriteU32(out, 1);
  StreamWriteU32(out, static_cast<uint32_t>(font.sizes.size()));
  StreamWriteU32(out, static_cast<uint32_t>(font.pages.size()));
  for (const JffSize& size : font.sizes) {
    // The range starts inverted so that the first glyph sets both ends.
    uint16_t first = 0xFFFF;
    uint16_t last = 0;
    for (const JffGlyph& glyph : size.glyphs) {
      first = glyph.character < first ? glyph.character : first;
      last = glyph.character > last ? glyph.character : last;
    }
    // Without this an empty size would make last - first negative and break the map's length; with
    // it the map has one entry, 0xFFFF.
    if (size.glyphs.empty()) first = last = 0;
    StreamWriteU16(out, 0);
    StreamWriteI16(out, size.size);
    StreamWriteI16(out, size.lineHeight);
    StreamWriteI16(out, size.thirdMetric);
    StreamWriteI16(out, size.tabWidth);
    StreamWriteU16(out, static_cast<uint16_t>(size.size / 3));
    StreamWriteU16(out, first);
    StreamWriteU16(out, last);
    StreamWriteU16(out, static_cast<uint16_t>(size.glyphs.size()));
    // One slot for each character from first to last, 0xFFFF where there is no glyph: characters
    // 65 and 67 give 0, 0xFFFF, 1.
    std::vector<uint16_t> map(static_cast<size_t>(last - first) + 1, 0xFFFF);
    for (size_t i = 0; i < size.glyphs.size(); ++i) {
      const JffGlyph& g = size.glyphs[i];
      // The map holds positions in the glyph list, so the glyphs must be written in this same
      // order.
      map[g.character - first] = static_cast<uint16_t>(i);
      for (int16_t v :
           {g.left, g.top, g.right, g.bottom, g.leftBearing, g.width, g.rightAdvance, g.height, g.topOffset})
        StreamWriteI16(out, v);
      StreamWriteU16(out, 0);
      StreamWriteU32(out, g.page);
      StreamWriteU32(out, g.glyphColor);
      StreamWriteU16(out, static_cast<uint16_t>(g.kerning.size()));
      StreamWriteU16(out, 0);
      StreamWriteU32(out, 0);
      for (const JffKerning& pair : g.kerning) {
        StreamWriteU16(out, pair.next);
        StreamWriteI16(out, pair.adjustment);
      }
    }
    for (uint16_t index : map) StreamWriteU16(out, index);
  }
  for (const std::string& page : font.pages) StreamWriteString(out, page);
  const uint8_t* data = out.GetBuffer();
  return std::vector<uint8_t>(data, data + out.GetPosition());
}

}  // namespace Kit
