#pragma once
// Measures the GL tests take of a picture read back from the device: where
// a world point lands, and how bright a spot is.
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "code_shared/math/matrix44.h"
#include "code_shared/math/vector3.h"

namespace gl_level {

// The pixel where a world point lands in a picture of that size.
inline std::pair<int, int> PixelOf(const CMatMatrix44& viewProjection, const CMatVector3& point, uint32_t width,
                                   uint32_t height) {
  const CMatMatrix44& m = viewProjection;
  const float x = point.x * m.m00 + point.y * m.m10 + point.z * m.m20 + m.m30;
  const float y = point.x * m.m01 + point.y * m.m11 + point.z * m.m21 + m.m31;
  const float w = point.x * m.m03 + point.y * m.m13 + point.z * m.m23 + m.m33;
  return {static_cast<int>((x / w * 0.5f + 0.5f) * static_cast<float>(width)),
          static_cast<int>((0.5f - y / w * 0.5f) * static_cast<float>(height))};
}

// The mean brightness (0 to 255) of the square of that radius about a
// pixel, the parts outside the picture left out.
inline float Brightness(const std::vector<uint32_t>& pixels, uint32_t width, uint32_t height, std::pair<int, int> at,
                        int radius) {
  float sum = 0.0f;
  int count = 0;
  for (int y = at.second - radius; y <= at.second + radius; ++y) {
    for (int x = at.first - radius; x <= at.first + radius; ++x) {
      if (x < 0 || y < 0 || x >= static_cast<int>(width) || y >= static_cast<int>(height)) continue;
      const uint32_t p = pixels[static_cast<size_t>(y) * width + static_cast<size_t>(x)];
      sum += static_cast<float>((p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF)) / 3.0f;
      ++count;
    }
  }
  return count > 0 ? sum / static_cast<float>(count) : 0.0f;
}

}  // namespace gl_level
