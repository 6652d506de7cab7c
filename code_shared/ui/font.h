#pragma once
// Bitmap fonts (".jff"): several size variants of one typeface, each
// describing its glyphs as rectangles on shared page textures, with
// bearings, advance and kerning pairs.
//
// File layout (little-endian): u32, u32 (not used); u32 size count; u32 page
// count; the size variants; the page names (u32 length + bytes each).
// Variant: u16 (not used); i16 size, line height, third metric, tab width;
// u16 (replaced: the space width is size / 3); u16 first and last
// character; u16 glyph count; the glyphs; (last - first + 1) u16 glyph
// indices, 0xFFFF for none. Glyph: i16 source left, top, right, bottom;
// i16 left bearing, width, right advance, height, top offset; u16; u32 page;
// u32 glyph colour; u16 kerning count; u16; 4 bytes; kerning pairs of
// (u16 next character, i16 adjustment).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "code_shared/ui/color.h"

class CBaseStreamIn;
class CDspTexture;

struct CUIKerningPair {
  uint16_t next = 0;
  int16_t adjustment = 0;
};

struct CUIGlyph {
  CUIRect source;
  int16_t leftBearing = 0;
  int16_t width = 0;
  int16_t rightAdvance = 0;
  int16_t height = 0;
  int16_t topOffset = 0;
  uint32_t page = 0;
  CUIColor glyphColor;
  std::vector<CUIKerningPair> kerning;

  int32_t Advance() const { return leftBearing + width + rightAdvance; }
};

class CUIFontSize {
 public:
  const CUIGlyph* GetGlyph(uint16_t character) const;

  int16_t size = 0;
  int16_t lineHeight = 0;
  int16_t thirdMetric = 0;
  int16_t tabWidth = 0;
  int16_t spaceWidth = 0;
  uint16_t firstCharacter = 0;
  uint16_t lastCharacter = 0;
  std::vector<CUIGlyph> glyphs;
  std::vector<uint16_t> indexMap;
};

class CUIFont {
 public:
  // Reads "path" through the file layer and loads its page textures (when
  // the texture registry exists). A file that cannot be read leaves the font
  // without variants; GetLoadError says why.
  explicit CUIFont(const std::string& path);
  // Reads from a stream; with loadPages false no texture is made.
  CUIFont(CBaseStreamIn& stream, bool loadPages);
  virtual ~CUIFont();
  CUIFont(const CUIFont&) = delete;
  CUIFont& operator=(const CUIFont&) = delete;

  // The variant of the nearest size; ties keep the earlier one. Null for a
  // font without variants.
  const CUIFontSize* FindSize(int32_t size) const;

  const std::vector<std::unique_ptr<CUIFontSize>>& GetSizes() const { return m_sizes; }
  const std::vector<std::string>& GetPageNames() const { return m_pageNames; }
  // Null for a page index the font does not have.
  CDspTexture* GetPage(uint32_t index) const;
  const std::string& GetLoadError() const { return m_loadError; }

 private:
  bool Read(CBaseStreamIn& stream, bool loadPages);

  std::vector<std::unique_ptr<CUIFontSize>> m_sizes;
  std::vector<std::unique_ptr<CDspTexture>> m_pages;
  std::vector<std::string> m_pageNames;
  std::string m_loadError;
};
