#pragma once
// Measuring, wrapping and printing text in one font: CUIFontOutputBase holds
// the state of a text style (size variant, four colour gradients picked by
// "|Cn|" codes, a shadow or outline effect) and measures and wraps;
// CUIFontOutput turns characters into glyph quads on an interface display.

#include <cstdint>
#include <string>
#include <string_view>

#include "code_shared/ui/color.h"

class CUIDisplay;
class CUIFont;
class CUIFontSize;
struct CUIGlyph;

class CUIFontOutputBase {
 public:
  CUIFontOutputBase(CUIFont* font, CUIColor color, int32_t size, uint16_t fallback);
  virtual ~CUIFontOutputBase() = default;

  // Picks the nearest variant when the size differs from the current one
  // (otherwise an earlier line-height override survives).
  void SetFontSize(int32_t size);
  // The current variant's glyph, else the fallback character's; null when
  // neither exists.
  const CUIGlyph* GetGlyph(uint16_t character) const;
  // The width of the first line; markup between bars is not measured and
  // kerning is not applied.
  uint16_t MeasureText(std::u16string_view text) const;
  // Breaks the source into lines no wider than maxWidth where it can and
  // answers the widest line.
  int16_t WrapText(int16_t maxWidth, std::u16string_view source, std::u16string& result) const;

  const CUIFontSize* GetSize() const { return m_variant; }
  CUIFont* GetFont() const { return m_font; }

  int16_t Size = 0;
  int16_t LineHeight = 0;
  int16_t ThirdMetric = 0;
  int16_t TabWidth = 0;
  int16_t SpaceWidth = 0;
  CUIColorGradient Colors[4];
  uint8_t LayerOffset = 0;
  int32_t EffectMode = 0;  // 0 none, 1 shadow, 2 outline
  CUIColorGradient EffectColor{0, CUIColor(), CUIColor()};
  int16_t EffectX = 1;
  int16_t EffectY = 1;
  uint16_t Fallback = 0;

 protected:
  CUIFont* m_font = nullptr;
  const CUIFontSize* m_variant = nullptr;

 private:
  void CopyMetrics();
};

class CUIFontOutput : public CUIFontOutputBase {
 public:
  CUIFontOutput(CUIDisplay* display, CUIFont* font, int32_t size, uint16_t fallback);

  // Draws the effect copies first, then the text in its colours.
  void Print(std::u16string_view text, int32_t x, int32_t y);
  // Horizontal 0 left, 1 right, 2 centred; vertical 0 top, 1 middle,
  // 2 bottom. Right and centred text is printed line by line.
  void PrintAligned(std::u16string_view text, const CUIRect& rect, int32_t horizontal, int32_t vertical);
  // Widens the bytes one character each (Windows-1252) first.
  void PrintAlignedAnsi(std::string_view text, const CUIRect& rect, int32_t horizontal, int32_t vertical);

  CUIDisplay* GetDisplay() const { return m_display; }

 private:
  // Answers true when the character ended a line.
  bool DrawChar(const CUIColorGradient& gradient, char16_t character, char16_t next, int32_t& x, int32_t& y);
  void PrintColored(std::u16string_view text, int32_t x, int32_t y);
  void PrintEffect(std::u16string_view text, int32_t x, int32_t y);

  CUIDisplay* m_display = nullptr;
  std::u16string m_line;
};

// "{{" and "}}" give braces; "{n}" gives the value stored under n (nothing
// when there is none); a field without its closing brace ends the text.
template <class Map>
void ExpandPlaceholders(std::u16string_view source, const Map& values, std::u16string& result);

// The grouped digits of the value, widened; separator 0 takes the interface
// language's.
void FormatNumberWide(int32_t value, std::u16string& result, char separator);

template <class Map>
void ExpandPlaceholders(std::u16string_view source, const Map& values, std::u16string& result) {
  result.clear();
  size_t i = 0;
  while (i < source.size()) {
    const char16_t c = source[i];
    const bool hasNext = i + 1 < source.size();
    if (c == u'{' && hasNext && source[i + 1] == u'{') {
      result.push_back(u'{');
      i += 2;
    } else if (c == u'}' && hasNext && source[i + 1] == u'}') {
      result.push_back(u'}');
      i += 2;
    } else if (c == u'{' && hasNext) {
      const size_t close = source.find(u'}', i + 1);
      if (close == std::u16string_view::npos) return;
      int32_t number = 0;
      for (size_t k = i + 1; k < close; ++k)
        number = static_cast<int32_t>(static_cast<uint32_t>(number) * 10u + static_cast<uint32_t>(source[k] - u'0'));
      const auto found = values.find(number);
      if (found != values.end()) result += found->second;
      i = close + 1;
    } else {
      result.push_back(c);
      ++i;
    }
  }
}
