// Reads an interface font from arbitrary bytes and measures and wraps text
// in each of its sizes, so that glyph look-ups, index maps and kerning
// pairs of a hostile file are all walked.
#include <cstdint>
#include <string>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/ui/font.h"
#include "code_shared/ui/font_output.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > UINT32_MAX) return 0;
  CBaseMemoryStreamIn stream(data, static_cast<uint32_t>(size), false, false);
  CUIFont font(stream, false);
  const std::u16string text = u"AB x|C2|12,000\t3.5 \u00E9\u20AC\nzz";
  for (const auto& variant : font.GetSizes()) {
    CUIFontOutputBase out(&font, CUIColor(0xFFFFFFFFu), variant->size, u'?');
    out.MeasureText(text);
    std::u16string wrapped;
    out.WrapText(40, text, wrapped);
    for (uint32_t c = 0; c < 0x110; ++c) {
      const CUIGlyph* glyph = out.GetGlyph(static_cast<uint16_t>(c));
      if (glyph != nullptr && glyph->page != 0xFFFFFFFFu) font.GetPage(glyph->page);
    }
  }
  return 0;
}
