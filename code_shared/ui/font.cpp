/*
 * Parses a bitmap font from a stream, then answers lookups by size and by character. Reading runs
 * front to back: header, variants with their glyphs and index maps, page names. Counts are checked
 * against the bytes left, where the stream can tell, and the first failure ends the read with a
 * message. The parsed parts stay in locals until the end, so a failed read leaves the font without
 * variants.
 */
#include "code_shared/ui/font.h"

#include <cstdlib>

#include "code_shared/base/stream_in.h"
#include "code_shared/display/texture.h"
#include "code_shared/display/texture_registry.h"
#include "code_shared/fs/file_input.h"

namespace ui_font {

constexpr int32_t kReadSeverity = 1;  // a missing font is reported, not fatal
constexpr uint32_t kGlyphBytes = 36;  // the fixed part of a glyph record
constexpr uint32_t kVariantBytes = 18;

// Carries a failure flag that stays false once cleared, so a run of fields can be read first and
// ok tested once afterwards.
struct Reader {
  CBaseStreamIn& stream;
  bool ok = true;

  uint64_t Remaining() { return stream.Remaining(); }
  bool Has(uint64_t bytes) {
    const uint64_t left = stream.Remaining();
    // A stream that cannot tell its remaining length passes this test; a count too large for it is
    // then caught by the failed read.
    if (left != CBaseStreamIn::kUnknownRemaining && left < bytes) ok = false;
    return ok;
  }
  uint16_t U16() {
    uint16_t v = 0;
    StreamReadU16(stream, v);
    ok = ok && !stream.HasFailed();
    return v;
  }
  int16_t I16() { return static_cast<int16_t>(U16()); }
  uint32_t U32() {
    uint32_t v = 0;
    StreamReadU32(stream, v);
    ok = ok && !stream.HasFailed();
    return v;
  }
};

bool ReadGlyph(Reader& in, CUIGlyph& glyph) {
  if (!in.Has(kGlyphBytes)) return false;
  glyph.source.left = in.I16();
  glyph.source.top = in.I16();
  glyph.source.right = in.I16();
  glyph.source.bottom = in.I16();
  glyph.leftBearing = in.I16();
  glyph.width = in.I16();
  glyph.rightAdvance = in.I16();
  glyph.height = in.I16();
  glyph.topOffset = in.I16();
  in.U16();
  glyph.page = in.U32();
  glyph.glyphColor = CUIColor(in.U32());
  const uint16_t pairs = in.U16();
  in.U16();
  in.U32();
  // A pair takes 4 bytes, so 10 pairs need 40 more. The test comes before the resize, so no room
  // is made for pairs the file cannot hold.
  if (!in.ok || !in.Has(4ull * pairs)) return false;
  glyph.kerning.resize(pairs);
  for (CUIKerningPair& pair : glyph.kerning) {
    pair.next = in.U16();
    pair.adjustment = in.I16();
  }
  return in.ok;
}

bool ReadVariant(Reader& in, CUIFontSize& variant, std::string& error) {
  if (!in.Has(kVariantBytes)) {
    error = "size variant cut short";
    return false;
  }
  in.U16();
  variant.size = in.I16();
  variant.lineHeight = in.I16();
  variant.thirdMetric = in.I16();
  variant.tabWidth = in.I16();
  in.U16();
  variant.spaceWidth = static_cast<int16_t>(variant.size / 3);
  variant.firstCharacter = in.U16();
  variant.lastCharacter = in.U16();
  const uint16_t glyphCount = in.U16();
  if (variant.lastCharacter < variant.firstCharacter) {
    error = "size variant with its last character before its first";
    return false;
  }
  // Each glyph holds at least its fixed part: refuse counts the file cannot hold.
  if (!in.ok || !in.Has(static_cast<uint64_t>(glyphCount) * kGlyphBytes)) {
    error = "glyph count beyond the file";
    return false;
  }
  variant.glyphs.resize(glyphCount);
  for (CUIGlyph& glyph : variant.glyphs) {
    if (!ReadGlyph(in, glyph)) {
      error = "glyph record cut short";
      return false;
    }
  }
  // Both ends count, so characters 32 to 126 take 95 entries. The full range 0 to 65535 takes
  // 65536, which a uint16_t cannot hold.
  const uint32_t mapSize = static_cast<uint32_t>(variant.lastCharacter) - variant.firstCharacter + 1;
  if (!in.Has(2ull * mapSize)) {
    error = "index map cut short";
    return false;
  }
  variant.indexMap.resize(mapSize);
  for (uint16_t& index : variant.indexMap) {
    index = in.U16();
    // An index past the glyphs is as good as none.
    if (index != 0xFFFF && index >= glyphCount) index = 0xFFFF;
  }
  if (!in.ok) error = "index map cut short";
  return in.ok;
}

}  // namespace ui_font

// The character selects a map slot, and the slot holds the glyph's index: with firstCharacter 32,
// 'A' (65) reads slot 33. The result is null outside the range or for a slot of 0xFFFF. The
// pointer leads into glyphs, so it lasts only while that vector is unchanged.
const CUIGlyph* CUIFontSize::GetGlyph(uint16_t character) const {
  if (character < firstCharacter || character > lastCharacter) return nullptr;
  const size_t slot = static_cast<size_t>(character - firstCharacter);
  if (slot >= indexMap.size()) return nullptr;
  const uint16_t index = indexMap[slot];
  return index != 0xFFFF && index < glyphs.size() ? &glyphs[index] : nullptr;
}

CUIFont::CUIFont(const std::string& path) {
  CFsFileInput input(path, ui_font::kReadSeverity);
  if (!Read(input, true)) m_loadError = path + ": " + m_loadError;
}

CUIFont::CUIFont(CBaseStreamIn& stream, bool loadPages) { Read(stream, loadPages); }

CUIFont::~CUIFont() = default;

bool CUIFont::Read(CBaseStreamIn& stream, bool loadPages) {
  ui_font::Reader in{stream};
  in.U32();
  in.U32();
  const uint32_t sizeCount = in.U32();
  const uint32_t pageCount = in.U32();
  if (!in.ok) {
    m_loadError = "header cut short";
    return false;
  }
  // A variant takes at least its 18 fixed bytes and a page name at least its 4-byte length, so 2
  // variants and 3 pages need 48 bytes or more. The 64-bit sum keeps large counts from wrapping.
  if (!in.Has(static_cast<uint64_t>(sizeCount) * ui_font::kVariantBytes + 4ull * pageCount)) {
    m_loadError = "counts beyond the file";
    return false;
  }
  std::vector<std::unique_ptr<CUIFontSize>> sizes;
  for (uint32_t i = 0; i < sizeCount; ++i) {
    auto variant = std::make_unique<CUIFontSize>();
    if (!ui_font::ReadVariant(in, *variant, m_loadError)) return false;
    sizes.push_back(std::move(variant));
  }
  std::vector<std::string> names;
  for (uint32_t i = 0; i < pageCount; ++i) {
    std::string name;
    StreamReadString(stream, name);
    if (stream.HasFailed()) {
      m_loadError = "page name cut short";
      return false;
    }
    names.push_back(std::move(name));
  }
  // Only a whole file is taken.
  m_sizes = std::move(sizes);
  m_pageNames = std::move(names);
  // Pages are made in the order of the names, which lets a glyph's page number index them. When
  // none are made, GetPage returns null.
  if (loadPages && CDspTextures::Instance != nullptr) {
    for (const std::string& name : m_pageNames)
      m_pages.push_back(std::make_unique<CDspStdTexture>(name, 0, 384u, static_cast<CDspTextureFormat>(26)));
  }
  return true;
}

const CUIFontSize* CUIFont::FindSize(int32_t size) const {
  const CUIFontSize* best = nullptr;
  int32_t bestDifference = 0;
  for (const auto& variant : m_sizes) {
    const int32_t difference = std::abs(variant->size - size);
    // The strict comparison settles ties: with variants 12 and 16 in that order, a request for 14
    // is 2 away from both and keeps 12.
    if (best == nullptr || difference < bestDifference) {
      best = variant.get();
      bestDifference = difference;
    }
  }
  return best;
}

// Page numbers in glyphs are stored as read, without a check against the page count, so the bound
// is tested here.
CDspTexture* CUIFont::GetPage(uint32_t index) const { return index < m_pages.size() ? m_pages[index].get() : nullptr; }
