/*
 * Converts colours between float channels and packed bytes, and stretches byte colours to full
 * brightness.
 */
#include "code_shared/math/color.h"

#include "code_shared/math/scalar.h"

namespace color_cpp {

// 1/255 in single precision.
constexpr float kByteToUnit = 0.003921569f;

uint32_t PackChannel(float value) {
  // Truncation makes 0.5 become 127, not 128; the mask keeps a channel from spilling into its
  // neighbours.
  const float limited = value > 1.0f ? 1.0f : value;
  return static_cast<uint32_t>(TruncateToInt(limited * 255.0f)) & 0xFFu;
}

}  // namespace color_cpp

void CMatColor::FromPacked(uint32_t packed) {
  r = static_cast<float>((packed >> 16) & 0xFFu) * color_cpp::kByteToUnit;
  g = static_cast<float>((packed >> 8) & 0xFFu) * color_cpp::kByteToUnit;
  b = static_cast<float>(packed & 0xFFu) * color_cpp::kByteToUnit;
}

uint32_t CMatColor::ToPacked(uint8_t alpha) const {
  return (static_cast<uint32_t>(alpha) << 24) | (color_cpp::PackChannel(r) << 16) | (color_cpp::PackChannel(g) << 8) |
         color_cpp::PackChannel(b);
}

uint8_t NormalizeColorBytes(uint8_t* bytes, bool withFourth) {
  const int count = withFourth ? 4 : 3;
  uint8_t largest = 0;
  for (int i = 0; i < count; ++i) {
    if (bytes[i] > largest) largest = bytes[i];
  }
  if (largest != 0) {
    // Bytes 50, 100, 200 become 63, 127, 255. The product is computed as int, so it cannot
    // overflow a byte, and the returned largest value lets a caller undo the scaling
    // approximately.
    for (int i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(bytes[i] * 255 / largest);
  }
  return largest;
}
