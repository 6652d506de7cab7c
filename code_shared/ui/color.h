#pragma once
// The interface's small value types: packed colours, two-colour gradients
// over a quad's corners, and 16-bit and float rectangles.

#include <cstdint>

// 0xAARRGGBB; little-endian in memory, so the bytes read B, G, R, A.
struct CUIColor {
  uint32_t Value = 0xFFFF00FFu;  // magenta shows a colour nobody set

  constexpr CUIColor() = default;
  constexpr CUIColor(uint32_t value) : Value(value) {}  // NOLINT: colours are written as numbers

  constexpr uint8_t A() const { return static_cast<uint8_t>(Value >> 24); }
  constexpr uint8_t R() const { return static_cast<uint8_t>(Value >> 16); }
  constexpr uint8_t G() const { return static_cast<uint8_t>(Value >> 8); }
  constexpr uint8_t B() const { return static_cast<uint8_t>(Value); }
  static constexpr CUIColor FromArgb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
    return CUIColor((a & 0xFFu) << 24 | (r & 0xFFu) << 16 | (g & 0xFFu) << 8 | (b & 0xFFu));
  }

  // Every channel, alpha included: (other * w + this * (255 - w)) / 255.
  CUIColor Lerp(CUIColor other, uint8_t weight) const;
  // Alpha becomes alpha * factor, truncated and held to 0..255.
  void ScaleAlpha(float factor);
  void SetAlpha(uint8_t alpha) { Value = (Value & 0x00FFFFFFu) | static_cast<uint32_t>(alpha) << 24; }

  constexpr bool operator==(const CUIColor&) const = default;
};

// Corner colours of a quad, corners in the order top-left, top-right,
// bottom-left, bottom-right: mode 0 all A; 1 A above B; 2 A left of B;
// 3 diagonal A, B, B, A; 4 A blended toward B by 0, 128, 128, 255.
struct CUIColorGradient {
  int32_t Mode = 0;
  CUIColor A;
  CUIColor B;

  CUIColorGradient() = default;
  CUIColorGradient(CUIColor color) : Mode(0), A(color), B(color) {}  // NOLINT: a colour is a flat gradient
  CUIColorGradient(int32_t mode, CUIColor a, CUIColor b) : Mode(mode), A(a), B(b) {}

  CUIColor GetCornerColor(int32_t corner) const;
  // Red, green and blue of both colours times the factor, held to 0..255
  // and truncated; alpha unchanged.
  void ScaleBrightness(float factor);

  bool operator==(const CUIColorGradient&) const = default;
};

// Right and bottom are exclusive in hit tests.
struct CUIRect {
  int16_t left = 0;
  int16_t top = 0;
  int16_t right = 0;
  int16_t bottom = 0;

  CUIRect() = default;
  CUIRect(int32_t l, int32_t t, int32_t r, int32_t b)
      : left(static_cast<int16_t>(l)), top(static_cast<int16_t>(t)), right(static_cast<int16_t>(r)),
        bottom(static_cast<int16_t>(b)) {}

  void SetPosSize(int32_t x, int32_t y, int32_t width, int32_t height) {
    left = static_cast<int16_t>(x);
    top = static_cast<int16_t>(y);
    right = static_cast<int16_t>(x + width);
    bottom = static_cast<int16_t>(y + height);
  }
  int32_t Width() const { return right - left; }
  int32_t Height() const { return bottom - top; }
  bool Contains(int32_t x, int32_t y) const { return x >= left && x < right && y >= top && y < bottom; }

  bool operator==(const CUIRect&) const = default;
};

struct CUIRectF {
  float left = 0.0f;
  float top = 0.0f;
  float right = 0.0f;
  float bottom = 0.0f;

  // Clips to the other rectangle; one lying wholly right of or below the
  // other stays inverted, so callers see it as empty.
  void Intersect(const CUIRectF& other);

  bool operator==(const CUIRectF&) const = default;
};

// A rectangle placed against its parent: anchor 0 measures the position
// from the parent's left (top) edge, 1 centres on the parent's centre line
// and adds the position, 2 measures from the right (bottom) edge inward.
struct CUILayoutRect {
  int32_t horizontalAnchor = 0;
  int32_t verticalAnchor = 0;
  int16_t x = 0;
  int16_t y = 0;
  int16_t width = 0;
  int16_t height = 0;

  CUIRect Resolve(const CUIRect& parent) const;
};

// Two signed 16-bit values added to every vertex of a queued item.
struct CUIPoint {
  int16_t x = 0;
  int16_t y = 0;
};
