/*
 * Models a template file as plain structs and serialises it in one forward pass. WriteCui goes
 * through the lists of a CuiFile, writing each count before its entries, and uses the helpers in
 * cui_detail for colours and for the recursive element tree. It writes no section tags or section
 * sizes, so the order and width of the writes are the format itself: changing one shifts
 * everything behind it. The member defaults matter as well, because they are written for whatever
 * the builder of the structs leaves unset.
 */
#pragma once
// Writer of interface template files ("interface.cui"), the format
// CUITemplates reads: eight sections in fixed order, each a 32-bit count and
// its entries. Header-only so that tests and fuzz seeds can build template
// files with nothing but the base library; `cui` builds them from a text
// source.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "code_shared/base/memory_stream_out.h"
#include "code_shared/base/stream_out.h"

namespace Kit {

struct CuiColor {
  uint8_t r = 255, g = 0, b = 255, a = 255;
  // Takes the channels from the top byte down: 0x80102030 gives a = 0x80, r = 0x10, g = 0x20 and b
  // = 0x30. The casts drop the higher bits left by each shift.
  static CuiColor FromArgb(uint32_t argb) {
    return CuiColor{static_cast<uint8_t>(argb >> 16), static_cast<uint8_t>(argb >> 8), static_cast<uint8_t>(argb),
                    static_cast<uint8_t>(argb >> 24)};
  }
};

// An id of -1 is special: WriteCui then writes the id alone and leaves out both strings.
struct CuiName {
  int32_t id = 0;
  std::string name, second;
};
struct CuiGradient {
  int32_t id = 0;
  uint8_t mode = 0;
  CuiColor a, b;
};
struct CuiNamedFile {
  int32_t id = 0;
  std::string name, file;
};
struct CuiImage {
  int32_t id = 0, texture = 0;
  int16_t left = 0, top = 0, right = 0, bottom = 0;
};
// The three lists are written with 16-bit counts, so each can hold at most 65535 entries.
struct CuiStyle {
  int32_t id = 0;
  std::string name;
  int32_t font = 0;
  int16_t size = 14, spacing = 16;
  uint8_t horizontal = 0, vertical = 1, shadow = 0;
  int16_t shadowX = 0, shadowY = 0, borderX = 2, borderY = 2;
  struct State {
    int32_t state = 0;
    CuiColor a, b;
    uint8_t mode = 0;
  };
  std::vector<State> states;
  std::vector<std::pair<int32_t, int32_t>> images;  // slot, image id
  std::vector<std::pair<int16_t, int32_t>> sounds;  // slot, sound id
};
// A tree node that owns its children by value, so copying an element copies its whole subtree.
// Members are declared roughly in the order in which they are written, but the writer's order is
// the one that counts.
struct CuiElement {
  uint8_t layer = 0;
  uint32_t options = 0;
  int32_t style = 0, image = -1;
  uint8_t kind = 1, alignment = 3;
  std::vector<std::pair<int16_t, int32_t>> sounds;
  std::string name;
  uint8_t hAnchor = 0, vAnchor = 0;
  int16_t x = 0, y = 0, width = 0, height = 0;
  int32_t text = -1, textTable = -1, message = 0, parameter = 0;
  int32_t toolTip = -1, toolTipTable = -1, altToolTip = -1, altToolTipTable = -1;
  std::vector<CuiElement> children;
};
struct CuiLayout {
  int32_t id = 0;
  std::string name;
  std::vector<CuiElement> elements;
  struct Hotkey {
    int32_t message = 0, parameter = 0;
    // All three are written for each hotkey, used or not, so the record has a fixed size of five
    // 32-bit values.
    int32_t keys[3] = {-1, -1, -1};
  };
  std::vector<Hotkey> hotkeys;
};
// The lists are declared in section order, fonts before textures. Cross-references, such as a
// style's font or an image's texture, are plain ids that nothing here checks.
struct CuiFile {
  std::vector<CuiName> names;
  std::vector<std::pair<int32_t, std::string>> sounds;
  std::vector<CuiGradient> gradients;
  std::vector<CuiNamedFile> fonts, textures;
  std::vector<CuiImage> images;
  std::vector<CuiStyle> styles;
  std::vector<CuiLayout> layouts;
};

namespace cui_detail {

// The order in the file is r, g, b, a, unlike the AARRGGBB of the text source: 80102030 becomes
// the bytes 10 20 30 80.
inline void Color(CBaseStreamOut& out, const CuiColor& c) {
  for (uint8_t v : {c.r, c.g, c.b, c.a}) StreamWriteU8(out, v);
}

// Writes the tree depth first: a node's own fields, its child count, then each child complete with
// its descendants. A reader can therefore rebuild the tree from the counts alone.
inline void Element(CBaseStreamOut& out, const CuiElement& e) {
  StreamWriteU8(out, e.layer);
  StreamWriteU32(out, e.options);
  StreamWriteI32(out, e.style);
  StreamWriteI32(out, e.image);
  StreamWriteU8(out, e.kind);
  StreamWriteU8(out, e.alignment);
  // This count is 16 bits wide, while the child count further down has 32.
  StreamWriteU16(out, static_cast<uint16_t>(e.sounds.size()));
  for (const auto& s : e.sounds) {
    StreamWriteI16(out, s.first);
    StreamWriteI32(out, s.second);
  }
  StreamWriteString(out, e.name);
  StreamWriteU8(out, e.hAnchor);
  StreamWriteU8(out, e.vAnchor);
  for (int16_t v : {e.x, e.y, e.width, e.height}) StreamWriteI16(out, v);
  // Ten 32-bit values. The zeros after message and after parameter are fixed words of the record
  // with no member in CuiElement; without them the tooltip values would move forward.
  for (int32_t v :
       {e.text, e.textTable, e.message, 0, e.parameter, 0, e.toolTip, e.toolTipTable, e.altToolTip, e.altToolTipTable})
    StreamWriteI32(out, v);
  StreamWriteU32(out, static_cast<uint32_t>(e.children.size()));
  for (const CuiElement& child : e.children) Element(out, child);
}

}  // namespace cui_detail

// Builds the whole file in memory. An empty CuiFile still gives eight zero counts, 32 bytes in
// all, because no section is skipped.
inline std::vector<uint8_t> WriteCui(const CuiFile& f) {
  CBaseMemoryStreamOut out;
  StreamWriteU32(out, static_cast<uint32_t>(f.names.size()));
  for (const CuiName& n : f.names) {
    StreamWriteI32(out, n.id);
    // The entry still counts towards the number written above; only its strings are absent.
    // Writing empty strings instead would change the record's length.
    if (n.id == -1) continue;
    StreamWriteString(out, n.name);
    StreamWriteString(out, n.second);
  }
  StreamWriteU32(out, static_cast<uint32_t>(f.sounds.size()));
  for (const auto& s : f.sounds) {
    StreamWriteI32(out, s.first);
    StreamWriteString(out, s.second);
  }
  StreamWriteU32(out, static_cast<uint32_t>(f.gradients.size()));
  for (const CuiGradient& g : f.gradients) {
    StreamWriteI32(out, g.id);
    StreamWriteU8(out, g.mode);
    cui_detail::Color(out, g.a);
    cui_detail::Color(out, g.b);
  }
  // The order of the two pointers is the section order: all fonts, then all textures, each with
  // its own count.
  for (const auto* table : {&f.fonts, &f.textures}) {
    StreamWriteU32(out, static_cast<uint32_t>(table->size()));
    for (const CuiNamedFile& e : *table) {
      StreamWriteI32(out, e.id);
      StreamWriteString(out, e.name);
      StreamWriteString(out, e.file);
    }
  }
  StreamWriteU32(out, static_cast<uint32_t>(f.images.size()));
  for (const CuiImage& i : f.images) {
    StreamWriteI32(out, i.id);
    StreamWriteI32(out, i.texture);
    for (int16_t v : {i.left, i.top, i.right, i.bottom}) StreamWriteI16(out, v);
  }
  StreamWriteU32(out, static_cast<uint32_t>(f.styles.size()));
  for (const CuiStyle& s : f.styles) {
    StreamWriteI32(out, s.id);
    StreamWriteString(out, s.name);
    StreamWriteI32(out, s.font);
    StreamWriteI16(out, s.size);
    StreamWriteI16(out, s.spacing);
    StreamWriteU8(out, s.horizontal);
    StreamWriteU8(out, s.vertical);
    StreamWriteU8(out, s.shadow);
    for (int16_t v : {s.shadowX, s.shadowY, s.borderX, s.borderY}) StreamWriteI16(out, v);
    // The states, images and sounds of a style follow its fixed fields, each list behind its own
    // 16-bit count.
    StreamWriteU16(out, static_cast<uint16_t>(s.states.size()));
    for (const CuiStyle::State& st : s.states) {
      StreamWriteI32(out, st.state);
      cui_detail::Color(out, st.a);
      cui_detail::Color(out, st.b);
      StreamWriteU8(out, st.mode);
    }
    StreamWriteU16(out, static_cast<uint16_t>(s.images.size()));
    for (const auto& i : s.images) {
      StreamWriteI32(out, i.first);
      StreamWriteI32(out, i.second);
    }
    StreamWriteU16(out, static_cast<uint16_t>(s.sounds.size()));
    for (const auto& so : s.sounds) {
      StreamWriteI16(out, so.first);
      StreamWriteI32(out, so.second);
    }
  }
  StreamWriteU32(out, static_cast<uint32_t>(f.layouts.size()));
  for (const CuiLayout& l : f.layouts) {
    StreamWriteI32(out, l.id);
    StreamWriteString(out, l.name);
    StreamWriteU32(out, static_cast<uint32_t>(l.elements.size()));
    for (const CuiElement& e : l.elements) cui_detail::Element(out, e);
    // Hotkeys come after the complete element trees of the layout, even where the source mixed the
    // two.
    StreamWriteU32(out, static_cast<uint32_t>(l.hotkeys.size()));
    for (const auto& h : l.hotkeys) {
      StreamWriteI32(out, h.message);
      StreamWriteI32(out, h.parameter);
      for (int32_t k : h.keys) StreamWriteI32(out, k);
    }
  }
  // Nothing above moves the stream back, so the position is also the number of bytes written. The
  // bytes are copied because the buffer belongs to the local stream.
  return std::vector<uint8_t>(out.GetBuffer(), out.GetBuffer() + out.GetPosition());
}

}  // namespace Kit
