/*
 * Parses the binary interface templates and builds windows from them. Read fills a scratch object
 * and moves its tables over only after every section was accepted, so a rejected stream leaves the
 * tables empty and an error text behind. LoadResources then registers sounds, fonts and textures
 * with the desktop, adds the styles and fills the table of resolved images. Apply hands that table
 * to the visitor, so LoadResources has to run first if images are to be found. The other lookups
 * by id need only the parsed tables.
 */
#include "code_shared/ui/templates.h"

#include <algorithm>

#include "code_shared/base/progress.h"
#include "code_shared/base/stream_in.h"
#include "code_shared/base/text_util.h"
#include "code_shared/fs/file_input.h"
#include "code_shared/ui/desktop.h"
#include "code_shared/ui/element_style.h"

namespace ui_templates {

constexpr int32_t kReadSeverity = 1;
// The keyboard-variant selector of the system: nothing sets it but 0.
constexpr int32_t kKeyboardVariant = 0;
// Hostile files must not nest elements deeper than the stack can take.
constexpr int kMaxDepth = 64;

// The least bytes an entry of each kind takes, to refuse counts the file
// cannot hold before anything is allocated.
constexpr uint64_t kElementBytes = 75;
// Id, name length and font id take 12 bytes, the fixed settings 15 and the three 16-bit list
// counts 6: 33 with an empty name and empty lists.
constexpr uint64_t kStyleBytes = 33;
// Id, name length, element count and hotkey count, four bytes each.
constexpr uint64_t kLayoutBytes = 16;
// Message, parameter and three key codes, four bytes each.
constexpr uint64_t kHotkeyBytes = 20;

// The read methods return bare values, so a short read shows only in the stream's failure flag.
// Callers may read several fields in a row but must test Ok before they rely on a count.
struct Reader {
  CBaseStreamIn& stream;
  std::string error;

  // Keeps the first message, so the innermost cause survives when outer levels fail in turn. The
  // constant false lets callers return the call itself.
  bool Fail(const std::string& what) {
    if (error.empty()) error = what;
    return false;
  }
  bool Ok() const { return error.empty() && !stream.HasFailed(); }
  // With 100 bytes left, three styles of 33 bytes pass (99) and four do not (132). The 64-bit
  // product cannot overflow for a 32-bit count and these small units. A stream of unknown length
  // passes any count, so the reading loops must also stop on failure.
  bool Holds(uint64_t count, uint64_t unit, const char* what) {
    const uint64_t left = stream.Remaining();
    if (left != CBaseStreamIn::kUnknownRemaining && count * unit > left)
      return Fail(std::string(what) + ": count beyond the file");
    return true;
  }
  uint8_t U8() {
    uint8_t v = 0;
    StreamReadU8(stream, v);
    return v;
  }
  int16_t I16() {
    int16_t v = 0;
    StreamReadI16(stream, v);
    return v;
  }
  uint16_t U16() {
    uint16_t v = 0;
    StreamReadU16(stream, v);
    return v;
  }
  int32_t I32() {
    int32_t v = 0;
    StreamReadI32(stream, v);
    return v;
  }
  std::string String() {
    std::string s;
    StreamReadString(stream, s);
    return s;
  }
  std::string LowerString() {
    std::string s = String();
    MakeLowerCase(s);
    return s;
  }
  CUIColor Color() {
    // Separate declarators are evaluated left to right. Reading the bytes inside the call's
    // argument list would leave their order unspecified.
    const uint32_t r = U8(), g = U8(), b = U8(), a = U8();
    return CUIColor::FromArgb(a, r, g, b);
  }
  CUIRect Rect() {
    const int16_t l = I16(), t = I16(), r = I16(), b = I16();
    return CUIRect(l, t, r, b);
  }
};

// Reads one element and, depth first, its children. The order of the statements is the file
// format, so none may be moved. Top elements have depth 0; depth 64 is still accepted and 65 is
// refused.
bool ReadElement(Reader& in, CUIWindowTemplate& e, int depth) {
  if (depth > kMaxDepth) return in.Fail("window layouts: elements nested too deep");
  e.layer = in.U8();
  e.options = static_cast<uint32_t>(in.I32());
  e.styleId = in.I32();
  e.imageId = in.I32();
  e.kind = in.U8();
  e.alignment = in.U8();
  const uint16_t sounds = in.U16();
  if (!in.Holds(sounds, 6, "element sounds")) return false;
  for (uint16_t i = 0; i < sounds; ++i) {
    // The slot is read into a local first because two reads within one argument list could run in
    // either order.
    const int16_t slot = in.I16();
    e.sounds.emplace_back(slot, in.I32());
  }
  e.name = in.String();
  e.layout.horizontalAnchor = in.U8();
  e.layout.verticalAnchor = in.U8();
  e.layout.x = in.I16();
  e.layout.y = in.I16();
  e.layout.width = in.I16();
  e.layout.height = in.I16();
  e.textId = in.I32();
  e.textTable = in.I32();
  e.message = in.I32();
  e.messageUnused = in.I32();
  e.parameter = in.I32();
  e.parameterUnused = in.I32();
  e.toolTipId = in.I32();
  e.toolTipTable = in.I32();
  e.altToolTipId = in.I32();
  e.altToolTipTable = in.I32();
  // As unsigned, a negative count becomes huge, and Holds refuses it whenever the remaining length
  // is known.
  const auto children = static_cast<uint32_t>(in.I32());
  if (!in.Ok()) return in.Fail("window layouts: element cut short");
  if (!in.Holds(children, kElementBytes, "element children")) return false;
  for (uint32_t i = 0; i < children; ++i) {
    auto child = std::make_unique<CUIWindowTemplate>();
    if (!ReadElement(in, *child, depth + 1)) return false;
    e.children.push_back(std::move(child));
  }
  return in.Ok();
}

}  // namespace ui_templates

CUITemplates::CUITemplates(const std::string& fileName) {
  CFsFileInput input(fileName, ui_templates::kReadSeverity);
  input.SetSwap(false);
  // Read names only the section; the file name is known here alone.
  if (!Read(input)) m_loadError = fileName + ": " + m_loadError;
}

CUITemplates::CUITemplates(CBaseStreamIn& stream) { Read(stream); }

CUITemplates::~CUITemplates() = default;

// A failure does not return at once: it clears ok or makes n -1, which skips the later loops and
// counts and falls through to the single error exit at the end. A repeated id replaces the earlier
// entry, except in the layouts.
bool CUITemplates::Read(CBaseStreamIn& stream) {
  ui_templates::Reader in{stream, {}};
  CUITemplates t;
  // Reads a section's entry count and checks it against the least size of one entry. The 64-bit
  // result leaves room for -1 as failure beside every 32-bit count.
  auto count = [&](uint64_t unit, const char* what) -> int64_t {
    const auto n = static_cast<uint32_t>(in.I32());
    if (!in.Ok()) {
      in.Fail(std::string(what) + ": cut short");
      return -1;
    }
    return in.Holds(n, unit, what) ? static_cast<int64_t>(n) : -1;
  };
  bool ok = true;
  // The least entry is four bytes, since an id of -1 stands alone with no strings after it.
  int64_t n = count(4, "names");
  for (int64_t i = 0; ok && i < n; ++i) {
    const int32_t id = in.I32();
    if (id == -1) continue;
    std::string name = in.String();
    std::string second = in.String();
    t.m_names[id] = {std::move(name), std::move(second)};
  }
  ok = ok && n >= 0 && in.Ok();
  n = ok ? count(8, "sounds") : -1;
  for (int64_t i = 0; ok && i < n; ++i) {
    const int32_t id = in.I32();
    t.m_sounds[id] = in.String();
  }
  ok = ok && n >= 0 && in.Ok();
  // Id, mode byte and two colours of four bytes make 13.
  n = ok ? count(13, "colour gradients") : -1;
  for (int64_t i = 0; ok && i < n; ++i) {
    const int32_t id = in.I32();
    const int32_t mode = in.U8();
    const CUIColor a = in.Color();
    const CUIColor b = in.Color();
    t.m_gradients[id] = CUIColorGradient(mode, a, b);
  }
  ok = ok && n >= 0 && in.Ok();
  // Both sections share one entry format and must be read in this order. Names are lowered because
  // they serve as lookup keys later; file names keep their case.
  for (auto* table : {&t.m_fonts, &t.m_textures}) {
    n = ok ? count(12, table == &t.m_fonts ? "fonts" : "textures") : -1;
    for (int64_t i = 0; ok && i < n; ++i) {
      const int32_t id = in.I32();
      std::string name = in.LowerString();
      std::string file = in.String();
      (*table)[id] = {std::move(name), std::move(file)};
    }
    ok = ok && n >= 0 && in.Ok();
  }
  n = ok ? count(16, "images") : -1;
  for (int64_t i = 0; ok && i < n; ++i) {
    const int32_t id = in.I32();
    const int32_t texture = in.I32();
    t.m_images[id] = {texture, in.Rect()};
  }
  ok = ok && n >= 0 && in.Ok();
  n = ok ? count(ui_templates::kStyleBytes, "element styles") : -1;
  for (int64_t i = 0; ok && i < n; ++i) {
    const int32_t id = in.I32();
    CUIStyleTemplate style;
    style.name = in.LowerString();
    style.fontId = in.I32();
    style.textSize = in.I16();
    style.lineSpacing = in.I16();
    style.horizontal = in.U8();
    style.vertical = in.U8();
    style.shadowMode = in.U8();
    style.shadowX = in.I16();
    style.shadowY = in.I16();
    style.borderX = in.I16();
    style.borderY = in.I16();
    const uint16_t gradients = in.U16();
    if (!in.Ok() || !in.Holds(gradients, 13, "style gradients")) ok = false;
    for (uint16_t k = 0; ok && k < gradients; ++k) {
      const int32_t state = in.I32();
      const CUIColor a = in.Color();
      const CUIColor b = in.Color();
      // The mode byte follows the two colours here, while in the gradient section it precedes
      // them.
      style.gradients.emplace_back(state, CUIColorGradient(in.U8(), a, b));
    }
    // Once ok is false nothing more is read, and a count of 0 skips the loop.
    const uint16_t images = ok ? in.U16() : 0;
    if (ok && (!in.Ok() || !in.Holds(images, 8, "style images"))) ok = false;
    for (uint16_t k = 0; ok && k < images; ++k) {
      const int32_t slot = in.I32();
      style.images.emplace_back(slot, in.I32());
    }
    const uint16_t sounds = ok ? in.U16() : 0;
    if (ok && (!in.Ok() || !in.Holds(sounds, 6, "style sounds"))) ok = false;
    for (uint16_t k = 0; ok && k < sounds; ++k) {
      const int16_t slot = in.I16();
      style.sounds.emplace_back(slot, in.I32());
    }
    ok = ok && in.Ok();
    // The name is copied before the style is moved from; the other order would store a moved-from
    // name.
    t.m_styleNames[id] = style.name;
    t.m_styles[id] = std::move(style);
  }
  ok = ok && n >= 0 && in.Ok();
  n = ok ? count(ui_templates::kLayoutBytes, "window layouts") : -1;
  for (int64_t i = 0; ok && i < n; ++i) {
    const int32_t id = in.I32();
    // The name is not kept, but its bytes must be consumed to reach the element count.
    in.String();
    CUILayoutTemplate& layout = t.m_layouts[id];  // a repeated id appends
    const auto elements = static_cast<uint32_t>(in.I32());
    if (!in.Ok() || !in.Holds(elements, ui_templates::kElementBytes, "window layouts")) {
      ok = false;
      break;
    }
    for (uint32_t k = 0; ok && k < elements; ++k) {
      auto element = std::make_unique<CUIWindowTemplate>();
      ok = ui_templates::ReadElement(in, *element, 0);
      layout.elements.push_back(std::move(element));
    }
    const auto hotkeys = ok ? static_cast<uint32_t>(in.I32()) : 0u;
    if (ok && (!in.Ok() || !in.Holds(hotkeys, ui_templates::kHotkeyBytes, "hotkeys"))) ok = false;
    for (uint32_t k = 0; ok && k < hotkeys; ++k) {
      CUILayoutTemplate::Hotkey hotkey;
      hotkey.message = in.I32();
      hotkey.parameter = in.I32();
      int32_t codes[3];
      // All three codes are consumed, even those not used, so that the next hotkey starts at the
      // right byte.
      for (int32_t& code : codes) code = in.I32();
      hotkey.key = codes[0];
      for (int index = 1; index < 3; ++index)
        if (codes[index] != -1 && index == ui_templates::kKeyboardVariant) hotkey.key = codes[index];
      // A hotkey whose key is -1 is left out of the layout.
      if (hotkey.key != -1) layout.hotkeys.push_back(hotkey);
    }
    ok = ok && in.Ok();
  }
  ok = ok && n >= 0 && in.Ok();
  if (!ok) {
    // A stream that failed without a message from Fail gets this general text.
    m_loadError = in.error.empty() ? "cut short" : in.error;
    return false;
  }
  m_names = std::move(t.m_names);
  m_sounds = std::move(t.m_sounds);
  m_gradients = std::move(t.m_gradients);
  m_fonts = std::move(t.m_fonts);
  m_textures = std::move(t.m_textures);
  m_images = std::move(t.m_images);
  m_styles = std::move(t.m_styles);
  m_styleNames = std::move(t.m_styleNames);
  m_layouts = std::move(t.m_layouts);
  return true;
}

int32_t CUITemplates::FindTemplateId(const std::string& name) const {
  for (const auto& entry : m_names)
    if (entry.second.first == name) return entry.first;
  return -1;
}

size_t CUITemplates::GetElementCount(int32_t id) const {
  auto it = m_layouts.find(id);
  return it != m_layouts.end() ? it->second.elements.size() : 0;
}

// Looks at the top elements only, not at their children. An unknown id or an empty layout gives 0.
uint8_t CUITemplates::GetMaxLayer(int32_t id) const {
  auto it = m_layouts.find(id);
  uint8_t highest = 0;
  if (it != m_layouts.end())
    for (const auto& element : it->second.elements) highest = std::max(highest, element->layer);
  return highest;
}

CUIColorGradient CUITemplates::GetColorGradient(int32_t id) const {
  auto it = m_gradients.find(id);
  return it != m_gradients.end() ? it->second : CUIColorGradient(0, CUIColor(0xFFFF00FFu), CUIColor(0xFFFF00FFu));
}

// Finds nothing until LoadResources has run. The pointer leads into m_resolved, which
// LoadResources clears, so it must not be kept across another load.
const CUITemplatesVisitor::ResolvedImage* CUITemplates::FindImage(int32_t id) const {
  auto it = m_resolved.find(id);
  return it != m_resolved.end() ? &it->second : nullptr;
}

// Fonts and textures go in before the styles, which look them up on the desktop. A font or texture
// that fails makes the result false but does not stop the rest; broken references in styles and
// images are skipped without affecting the result.
bool CUITemplates::LoadResources(CUIDesktop& desktop, const std::string& dataPath, CBaseProgress* progress) {
  m_resolved.clear();
  const size_t total = m_sounds.size() + m_textures.size() + m_fonts.size();
  // Each resource advances by an equal share: 10 sounds, 25 textures and 15 fonts give 0.02 each.
  // The test avoids dividing by zero when there are none.
  const float step = total > 0 ? 1.0f / static_cast<float>(total) : 0.0f;
  auto advance = [&] {
    if (progress != nullptr) progress->Advance(step, true);
  };
  bool ok = true;
  for (const auto& sound : m_sounds) {
    desktop.AddSound(sound.first, sound.second);
    advance();
  }
  for (const auto& font : m_fonts) {
    // The call stands left of && so that it still runs after an earlier failure.
    ok = desktop.AddFont(dataPath + font.second.second, font.second.first) && ok;
    advance();
  }
  for (const auto& texture : m_textures) {
    ok = desktop.AddTexture(texture.second.second, texture.second.first) && ok;
    advance();
  }
  for (const auto& entry : m_styles) {
    const CUIStyleTemplate& definition = entry.second;
    auto font = m_fonts.find(definition.fontId);
    // Without its font the whole style is skipped, not just its text settings.
    if (font == m_fonts.end() || desktop.FindFont(font->second.first) == nullptr) continue;
    CUIElementStyle* style = desktop.AddFontStyle(definition.name, font->second.first);
    style->TextSize = definition.textSize;
    style->LineSpacing = definition.lineSpacing;
    style->HorizontalAlignment = definition.horizontal;
    style->VerticalAlignment = definition.vertical;
    for (const auto& gradient : definition.gradients) style->SetStateGradient(gradient.first, gradient.second);
    // Follows image id to texture id to texture name to the loaded texture. A break anywhere in
    // that chain leaves the slot as it was.
    for (const auto& image : definition.images) {
      auto found = m_images.find(image.second);
      if (found == m_images.end()) continue;
      auto texture = m_textures.find(found->second.first);
      if (texture == m_textures.end()) continue;
      if (CDspTexture* known = desktop.FindTexture(texture->second.first))
        style->SetImage(image.first, known, found->second.second);
    }
    if (definition.shadowMode != 0) style->SetShadow(definition.shadowMode, definition.shadowX, definition.shadowY);
    style->BorderX = definition.borderX;
    style->BorderY = definition.borderY;
    // The slot comes from the file and indexes a fixed array, so values outside it are dropped.
    for (const auto& sound : definition.sounds)
      if (sound.first >= 0 && sound.first < CUIElementStyle::kSoundSlots)
        style->Sounds[static_cast<size_t>(sound.first)] = sound.second;
  }
  for (const auto& image : m_images) {
    auto texture = m_textures.find(image.second.first);
    if (texture == m_textures.end()) continue;
    if (CDspTexture* known = desktop.FindTexture(texture->second.first))
      m_resolved[image.first] = {known, image.second.second};
  }
  return ok;
}

// An unknown id or a null parent is refused before anything is created. The visitor receives only
// the top elements and reaches the children through them; the hotkeys all go to the parent itself.
// A layout without elements still answers true.
bool CUITemplates::Apply(int32_t id, CUITemplatesVisitor& visitor, CUIWindow* parent, uint8_t baseLayer) const {
  auto it = m_layouts.find(id);
  if (it == m_layouts.end() || parent == nullptr) return false;
  for (const auto& element : it->second.elements)
    visitor.CreateElement(*element, m_styleNames, m_resolved, parent, baseLayer);
  for (const auto& hotkey : it->second.hotkeys)
    parent->AddHotkey(hotkey.key, hotkey.message, -1, false, hotkey.parameter);
  return true;
}
