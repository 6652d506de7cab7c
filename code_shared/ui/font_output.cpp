/*
 * Measures, wraps and draws text with the glyphs of one font size variant. PrintAligned places the
 * lines, Print adds the shadow or outline copies, and PrintColored and PrintEffect step over |...|
 * codes and pass the other characters to DrawChar, which moves the position its caller holds.
 * MeasureText skips the same codes, so they take no width. Size, colours and effect are shared
 * fields read while printing, so they must be set before the call.
 */
#include "code_shared/ui/font_output.h"

#include <algorithm>

#include "code_shared/base/system_info.h"
#include "code_shared/base/text_util.h"
#include "code_shared/ui/display.h"
#include "code_shared/ui/font.h"

namespace ui_font_output {

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

bool JapaneseMode() {
  const CBaseSystemInfo* info = CBaseSystemInfo::Instance();
  return info != nullptr && info->m_language == 1;
}

// Whether the character ends the word being collected.
bool IsBreak(char16_t c, char16_t next, const std::u16string& word, bool japanese) {
  if (c <= 47) {
    // These stay in the word they touch, so a wrap cannot part them from it.
    if (c == u'"' || c == u'(' || c == u')' || c == u'\'') return false;
    // A comma or point between digits belongs to the number: "1,250" stays one word, while the
    // comma in "one, two" ends the word.
    if ((c == u',' || c == u'.') && !word.empty() && IsDigit(word.back()) && IsDigit(next)) return false;
    return true;
  }
  if (c >= u':' && c <= u'?') return true;
  // Here a word also ends once it has two characters, so lines can wrap in text without spaces.
  // Two digits in a row are still kept together.
  return japanese && word.size() >= 2 && !(IsDigit(c) && IsDigit(next));
}

}  // namespace ui_font_output

CUIFontOutputBase::CUIFontOutputBase(CUIFont* font, CUIColor color, int32_t size, uint16_t fallback)
    : Fallback(fallback), m_font(font) {
  for (CUIColorGradient& gradient : Colors) gradient = CUIColorGradient(0, color, CUIColor());
  m_variant = font != nullptr ? font->FindSize(size) : nullptr;
  CopyMetrics();
}

void CUIFontOutputBase::CopyMetrics() {
  if (m_variant == nullptr) return;
  Size = m_variant->size;
  LineHeight = m_variant->lineHeight;
  ThirdMetric = m_variant->thirdMetric;
  TabWidth = m_variant->tabWidth;
  SpaceWidth = m_variant->spaceWidth;
}

void CUIFontOutputBase::SetFontSize(int32_t size) {
  // Size is the size of the variant found, not the one asked for. If 14 is the nearest to 15,
  // asking for 15 searches again and finds the same variant.
  if (size == Size || m_font == nullptr) return;
  m_variant = m_font->FindSize(size);
  CopyMetrics();
}

const CUIGlyph* CUIFontOutputBase::GetGlyph(uint16_t character) const {
  if (m_variant == nullptr) return nullptr;
  const CUIGlyph* glyph = m_variant->GetGlyph(character);
  // A Fallback of 0 means no replacement, and a character without a glyph then takes no width and
  // draws nothing.
  if (glyph == nullptr && Fallback != 0) glyph = m_variant->GetGlyph(Fallback);
  return glyph;
}

// Gives the width of the first line only, since a line feed ends the sum; text of several lines
// has to be split first, as PrintAligned does. Glyph advances are added without kerning.
uint16_t CUIFontOutputBase::MeasureText(std::u16string_view text) const {
  int32_t width = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == u'\t') {
      width += TabWidth;
    } else if (c == u'\n') {
      break;
    } else if (c == u' ') {
      width += SpaceWidth;
    } else if (c == u'|') {
      const size_t close = text.find(u'|', i + 1);
      // An unclosed code ends the sum, just as the print methods draw nothing after it.
      if (close == std::u16string_view::npos) break;
      i = close;
    } else if (const CUIGlyph* glyph = GetGlyph(c)) {
      width += glyph->Advance();
    }
  }
  return static_cast<uint16_t>(width);
}

// Collects characters into a word until a break character, places the word, then appends the break
// character itself without testing whether it fits. If that makes remaining negative, the next
// word wraps. The result is the widest line measured up to the end of its last word, so trailing
// spaces do not count.
int16_t CUIFontOutputBase::WrapText(int16_t maxWidth, std::u16string_view source, std::u16string& result) const {
  result.clear();
  const bool japanese = ui_font_output::JapaneseMode();
  int16_t remaining = maxWidth;
  int16_t widest = 0;
  std::u16string word;
  auto placeWord = [&] {
    if (word.empty()) return;
    const auto w = static_cast<int16_t>(MeasureText(word));
    remaining = static_cast<int16_t>(remaining - w);
    // The second test is true when the word starts a full, unused line; a word wider than maxWidth
    // then stays there instead of leaving an empty line above it. With maxWidth 100 and 30 left, a
    // word of 40 gives -10 and fails both tests, so it moves to a new line with 60 left.
    if (remaining >= 0 || static_cast<int16_t>(remaining + w) == maxWidth) {
      widest = std::max(widest, static_cast<int16_t>(maxWidth - remaining));
    } else {
      result.push_back(u'\n');
      remaining = static_cast<int16_t>(maxWidth - w);
      widest = std::max(widest, w);
    }
    result += word;
    word.clear();
  };
  for (size_t i = 0; i < source.size(); ++i) {
    const char16_t c = source[i];
    const char16_t next = i + 1 < source.size() ? source[i + 1] : u'\0';
    if (!ui_font_output::IsBreak(c, next, word, japanese)) {
      word.push_back(c);
      continue;
    }
    placeWord();
    result.push_back(c);
    remaining = static_cast<int16_t>(remaining - static_cast<int16_t>(MeasureText(std::u16string_view(&c, 1))));
    if (c == u'\n') remaining = maxWidth;
  }
  placeWord();
  return widest;
}

CUIFontOutput::CUIFontOutput(CUIDisplay* display, CUIFont* font, int32_t size, uint16_t fallback)
    : CUIFontOutputBase(font, CUIColor(0xFFFFFFFFu), size, fallback), m_display(display) {}

// Returns true only for a line feed, so that the caller can put x back to its line start, which is
// not known here. The position moves even without a display.
bool CUIFontOutput::DrawChar(const CUIColorGradient& gradient, char16_t character, char16_t next, int32_t& x,
                             int32_t& y) {
  if (character == u'\t') {
    x += TabWidth;
    return false;
  }
  if (character == u'\n') {
    y += LineHeight;
    return true;
  }
  if (character == u' ') {
    x += SpaceWidth;
    return false;
  }
  if (character < 32) return false;
  const CUIGlyph* glyph = GetGlyph(character);
  if (glyph == nullptr) return false;
  x += glyph->leftBearing;
  const int32_t top = y + glyph->topOffset;
  if (m_display != nullptr) {
    m_display->DrawGlyph(m_font->GetPage(glyph->page), CUIRect(x, top, x + glyph->width, top + glyph->height),
                         glyph->source, gradient, glyph->glyphColor, LayerOffset, CUIPoint{});
  }
  // Together with the left bearing this adds up to the glyph's Advance: bearings of 1 and 1 around
  // a width of 8 move x by 10. A kerning pair of -2 for the next character makes it 8.
  x += glyph->width + glyph->rightAdvance;
  for (const CUIKerningPair& pair : glyph->kerning) {
    if (pair.next == next) {
      x += pair.adjustment;
      break;
    }
  }
  return false;
}

void CUIFontOutput::PrintColored(std::u16string_view text, int32_t x, int32_t y) {
  const int32_t startX = x;
  uint32_t colour = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == u'|') {
      size_t k = i + 1;
      for (; k < text.size() && text[k] != u'|'; ++k) {
        if ((text[k] == u'C' || text[k] == u'c') && k + 1 < text.size() && text[k + 1] != u'|') {
          // In |C2| the character after C selects Colors[2]. The cast to unsigned turns characters
          // below '0' into huge values, so the upper limit of 3 covers both ends of the range.
          colour = std::min<uint32_t>(static_cast<uint32_t>(static_cast<int32_t>(text[k + 1]) - u'0'), 3u);
          ++k;
        }
      }
      i = k;
      continue;
    }
    const char16_t next = i + 1 < text.size() ? text[i + 1] : u'\0';
    if (DrawChar(Colors[colour], c, next, x, y)) x = startX;
  }
}

// Walks the text as PrintColored does but ignores colour codes and uses one gradient, so each copy
// keeps the same spacing as the coloured text.
void CUIFontOutput::PrintEffect(std::u16string_view text, int32_t x, int32_t y) {
  const int32_t startX = x;
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == u'|') {
      const size_t close = text.find(u'|', i + 1);
      if (close == std::u16string_view::npos) return;
      i = close;
      continue;
    }
    const char16_t next = i + 1 < text.size() ? text[i + 1] : u'\0';
    if (DrawChar(EffectColor, c, next, x, y)) x = startX;
  }
}

void CUIFontOutput::Print(std::u16string_view text, int32_t x, int32_t y) {
  if (m_variant == nullptr) return;
  const int32_t dx = EffectX;
  const int32_t dy = EffectY;
  // Mode 1 prints one shifted copy and mode 2 four diagonal ones, which form an outline. The
  // coloured text is printed last in each mode.
  if (EffectMode == 1) {
    PrintEffect(text, x + dx, y + dy);
  } else if (EffectMode == 2) {
    PrintEffect(text, x + dx, y + dy);
    PrintEffect(text, x - dx, y - dy);
    PrintEffect(text, x + dx, y - dy);
    PrintEffect(text, x - dx, y + dy);
  }
  PrintColored(text, x, y);
}

void CUIFontOutput::PrintAligned(std::u16string_view text, const CUIRect& rect, int32_t horizontal, int32_t vertical) {
  if (m_variant == nullptr) return;
  const auto lines = static_cast<int16_t>(CountLines(text));
  int16_t y = 0;
  switch (vertical) {
    case 0: y = static_cast<int16_t>(rect.top + Size / 2); break;
    case 1:
      // Centres the block of lines, then moves down by a quarter of the size. For a rectangle from
      // 0 to 40, size 14, line height 16 and two lines, this is 20 + 3 - 8 = 15, and the second
      // line follows at 31.
      y = static_cast<int16_t>((rect.top + rect.bottom) / 2 + Size / 4 -
                               static_cast<int16_t>(LineHeight * lines - LineHeight) / 2);
      break;
    case 2: y = static_cast<int16_t>(rect.bottom + Size - static_cast<int16_t>(LineHeight * lines)); break;
    default: break;
  }
  // Left-aligned text goes out in one call, because the print methods return x to the same start
  // at each line feed. The other alignments need a start for each line.
  if (horizontal == 0) {
    Print(text, rect.left, y);
    return;
  }
  if (horizontal != 1 && horizontal != 2) return;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find(u'\n', start);
    const size_t stop = end == std::u16string_view::npos ? text.size() : end;
    m_line.assign(text.substr(start, stop - start));
    if (!m_line.empty()) {
      const auto w = static_cast<int16_t>(MeasureText(m_line));
      const auto x = static_cast<int16_t>(horizontal == 1 ? rect.right - w : (rect.left + rect.right) / 2 - w / 2);
      Print(m_line, x, y);
    }
    // Empty lines print nothing but still move y, so blank rows keep their height.
    y = static_cast<int16_t>(y + LineHeight);
    if (end == std::u16string_view::npos) break;
    start = end + 1;
  }
}

void CUIFontOutput::PrintAlignedAnsi(std::string_view text, const CUIRect& rect, int32_t horizontal, int32_t vertical) {
  std::u16string wide;
  WidenString(text, wide);
  PrintAligned(wide, rect, horizontal, vertical);
}

// The grouping is done in narrow text and the outcome widened, so the separator is a plain char.
void FormatNumberWide(int32_t value, std::u16string& result, char separator) {
  std::string digits;
  FormatGroupedNumber(value, digits, separator);
  WidenString(digits, result);
}
