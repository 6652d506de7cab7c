#pragma once

#include <cstdint>

// A float RGB colour, nominally 0 to 1 per channel. Magenta by default so that
// a colour nobody set shows up on screen. Packed form: 32 bits with the bytes
// blue, green, red, alpha in memory (0xAARRGGBB as a number).
struct CMatColor {
  float r = 1.0f;
  float g = 0.0f;
  float b = 1.0f;

  CMatColor() = default;
  CMatColor(float r_, float g_, float b_) : r(r_), g(g_), b(b_) {}

  // Channels from the packed bytes (times 1/255); alpha is ignored.
  void FromPacked(uint32_t packed);
  // Each channel limited to at most 1, times 255, truncated; channels are
  // expected to be 0 or more (there is no lower limit).
  uint32_t ToPacked(uint8_t alpha) const;

  CMatColor operator*(float s) const { return CMatColor(r * s, g * s, b * s); }
};

// Scales 3 bytes (4 when withFourth is set) so that the largest becomes 255
// (integer arithmetic, truncated). Returns the largest byte before scaling;
// when it is 0 the bytes are left alone.
uint8_t NormalizeColorBytes(uint8_t* bytes, bool withFourth);
