#pragma once
// A named element style: a font with its font output, colours by state,
// images by slot, sounds by slot, alignment and placement offsets. Styles
// are created by the desktop, filled once from the interface templates and
// shared by every element that names them.

#include <array>
#include <cstdint>
#include <map>
#include <memory>

#include "code_shared/ui/color.h"
#include "code_shared/ui/font_output.h"

class CDspTexture;
class CUIDisplay;
class CUIFont;

// State ids: 1 text, 2 text hovered, 3 text disabled, 4 text pressed,
// 5 text shadow, 9 image and background, 10 hovered, 11 disabled,
// 12 pressed, 13 frame, 14 frame disabled, 15-17 extra text colours.
// Button image slots: 0 normal, 1 disabled, 2 pressed, 3 hovered, 4-7 the
// same for the overlay; image views use slot 0.
class CUIElementStyle {
 public:
  static constexpr int kSoundSlots = 14;

  CUIElementStyle(CUIFont* font, CUIDisplay* display);

  // The state's gradient, or a shared magenta one when the state has none.
  const CUIColorGradient& GetStateGradient(int32_t state) const;
  // States 15-17 also become the font output's extra text colours 1-3.
  void SetStateGradient(int32_t state, const CUIColorGradient& gradient);
  // Null (and the rectangle untouched) for an empty slot.
  CDspTexture* GetImage(int32_t slot, CUIRect& source) const;
  void SetImage(int32_t slot, CDspTexture* texture, const CUIRect& source);
  // The shadow mode, offset and the state 5 gradient go to the font output.
  void SetShadow(int32_t mode, int16_t x, int16_t y);

  CUIFont* GetFont() const { return m_font; }
  CUIFontOutput& GetFontOutput() { return m_output; }

  int16_t TextSize = 14;
  int16_t LineSpacing = 0;
  int32_t HorizontalAlignment = 0;
  int32_t VerticalAlignment = 1;
  std::array<int32_t, kSoundSlots> Sounds;
  int16_t PressedOffsetX = 2, PressedOffsetY = 2, PressedGrowX = 0, PressedGrowY = 0;
  int16_t HoverOffsetX = 0, HoverOffsetY = 0, HoverGrowX = 0, HoverGrowY = 0;
  int16_t BorderX = 2, BorderY = 2;
  int16_t ShadowX = 0, ShadowY = 0;

 private:
  struct Image {
    CDspTexture* texture = nullptr;
    CUIRect source;
  };

  CUIFont* m_font = nullptr;
  CUIFontOutput m_output;
  std::map<int32_t, CUIColorGradient> m_gradients;
  std::map<int32_t, Image> m_images;
};
