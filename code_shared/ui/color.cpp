/*
 * Does the arithmetic behind the interface's colours and rectangles. Colour work takes the packed
 * value apart with Channel, computes each byte alone and packs it again; ScaleChannel holds its
 * result to a byte so that it cannot spill into the neighbouring channel. Layout runs Place once
 * per axis to turn an anchored position into edges.
 */
#include "code_shared/ui/color.h"

#include <algorithm>

namespace ui_color {

uint32_t Channel(uint32_t value, int shift) { return (value >> shift) & 0xFFu; }

uint32_t ScaleChannel(uint32_t channel, float factor) {
  const float scaled = static_cast<float>(channel) * factor;
  // NaN and negatives end at 0, large values at 255.
  if (!(scaled > 0.0f)) return 0;
  if (scaled >= 255.0f) return 255;
  return static_cast<uint32_t>(scaled);
}

}  // namespace ui_color

// Weight 0 gives this colour and 255 the other; at 128, a channel going from 0 to 255 becomes 128.
// The two weights add up to 255, so a mixed channel still fits its byte.
CUIColor CUIColor::Lerp(CUIColor other, uint8_t weight) const {
  const uint32_t w = weight;
  uint32_t result = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const uint32_t mixed =
        (ui_color::Channel(other.Value, shift) * w + ui_color::Channel(Value, shift) * (255u - w)) / 255u;
    result |= mixed << shift;
  }
  return CUIColor(result);
}

void CUIColor::ScaleAlpha(float factor) { SetAlpha(static_cast<uint8_t>(ui_color::ScaleChannel(A(), factor))); }

CUIColor CUIColorGradient::GetCornerColor(int32_t corner) const {
  switch (Mode) {
    case 1: return corner < 2 ? A : B;
    case 2: return (corner & 1) == 0 ? A : B;
    case 3: return corner == 0 || corner == 3 ? A : B;
    case 4: {
      static constexpr uint8_t kWeights[4] = {0, 128, 128, 255};
      // The mask keeps the index inside the table for any corner value.
      return A.Lerp(B, kWeights[corner & 3]);
    }
    default: return A;
  }
}

void CUIColorGradient::ScaleBrightness(float factor) {
  for (CUIColor* color : {&A, &B}) {
    const uint32_t v = color->Value;
    color->Value = (v & 0xFF000000u) | ui_color::ScaleChannel(ui_color::Channel(v, 16), factor) << 16 |
                   ui_color::ScaleChannel(ui_color::Channel(v, 8), factor) << 8 |
                   ui_color::ScaleChannel(ui_color::Channel(v, 0), factor);
  }
}

// A rectangle wholly left of the other ends with zero width: 0..10 against 20..30 gives 20..20.
// One wholly right ends inverted: 40..50 gives 40..30.
void CUIRectF::Intersect(const CUIRectF& other) {
  left = std::max(left, other.left);
  right = std::max(std::min(right, other.right), other.left);
  top = std::max(top, other.top);
  bottom = std::max(std::min(bottom, other.bottom), other.top);
}

namespace ui_color {

// In a parent from 0 to 100, size 30 and offset 5 give 5, 40 and 65 for anchors 0, 1 and 2. Any
// other anchor yields 0, wherever the parent lies.
int32_t Place(int32_t anchor, int32_t low, int32_t high, int32_t size, int32_t offset) {
  switch (anchor) {
    case 0: return low + offset;
    case 1: return (low + high) / 2 - size / 2 + offset;
    case 2: return high - size - offset;
    default: return 0;
  }
}

}  // namespace ui_color

CUIRect CUILayoutRect::Resolve(const CUIRect& parent) const {
  const int32_t left = ui_color::Place(horizontalAnchor, parent.left, parent.right, width, x);
  const int32_t top = ui_color::Place(verticalAnchor, parent.top, parent.bottom, height, y);
  return CUIRect(left, top, left + width, top + height);
}
