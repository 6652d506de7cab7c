/*
 * Holds a style's colours, images and shadow offsets, and copies some of them into the style's own
 * font output. The constructor puts the defaults in first, so later setters replace or add
 * entries, and the getters answer for a gap with a shared gradient or null.
 */
#include "code_shared/ui/element_style.h"

namespace ui_element_style {

const CUIColorGradient kMissing(0, CUIColor(0xFFFF00FFu), CUIColor(0xFFFF00FFu));

}  // namespace ui_element_style

CUIElementStyle::CUIElementStyle(CUIFont* font, CUIDisplay* display) : m_font(font), m_output(display, font, 14, 0) {
  Sounds.fill(-1);
  LineSpacing = m_output.LineHeight;
  const struct {
    int32_t state;
    uint32_t color;
  } defaults[] = {{0, 0xFF808080u},  {1, 0xFFE0E0E0u},  {2, 0xFFFFFFFFu}, {3, 0xA0606060u},
                  {15, 0xFF00FFFFu}, {16, 0xFF00FFFFu}, {17, 0xFF00FFFFu}};
  for (const auto& d : defaults) SetStateGradient(d.state, CUIColorGradient(CUIColor(d.color)));
  m_output.Colors[0] = GetStateGradient(1);
}

const CUIColorGradient& CUIElementStyle::GetStateGradient(int32_t state) const {
  auto it = m_gradients.find(state);
  return it != m_gradients.end() ? it->second : ui_element_style::kMissing;
}

void CUIElementStyle::SetStateGradient(int32_t state, const CUIColorGradient& gradient) {
  m_gradients[state] = gradient;
  // State 16 lands in Colors[2]. Index 0 is not reached here; the constructor fills it from state
  // 1.
  if (state >= 15 && state <= 17) m_output.Colors[state - 14] = gradient;
}

CDspTexture* CUIElementStyle::GetImage(int32_t slot, CUIRect& source) const {
  auto it = m_images.find(slot);
  if (it == m_images.end() || it->second.texture == nullptr) return nullptr;
  source = it->second.source;
  return it->second.texture;
}

void CUIElementStyle::SetImage(int32_t slot, CDspTexture* texture, const CUIRect& source) {
  m_images[slot] = Image{texture, source};
}

void CUIElementStyle::SetShadow(int32_t mode, int16_t x, int16_t y) {
  ShadowX = x;
  ShadowY = y;
  // Mode 0 records the offsets but leaves the font output's effect as it was.
  if (mode == 0) return;
  m_output.EffectMode = mode;
  m_output.EffectX = x;
  m_output.EffectY = y;
  // The gradient is copied now, so state 5 has to be set before this call.
  m_output.EffectColor = GetStateGradient(5);
}
