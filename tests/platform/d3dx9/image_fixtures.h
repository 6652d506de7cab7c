#pragma once
// Small images built in code for the image helper tests.
#include <cstdint>
#include <vector>

#include "platform/d3dx9/convert.h"
#include "platform/d3dx9/image.h"

namespace d3dx9_fixtures {

// A colour that differs per pixel, face and slice, with alpha varying too.
inline d3dx9::Color4 PatternColor(uint32_t x, uint32_t y, uint32_t z = 0, uint32_t face = 0) {
  return d3dx9::Color4{static_cast<float>((x * 37 + face * 50) % 256) / 255.0f,
                       static_cast<float>((y * 53 + z * 20) % 256) / 255.0f,
                       static_cast<float>((x * 11 + y * 7 + 90) % 256) / 255.0f,
                       static_cast<float>((x + y * 3 + 128 + face) % 256) / 255.0f};
}

// An image of `format` whose every level holds the pattern (quantised by the format).
inline d3dx9::Image PatternImage(d3dx9::Format format, uint32_t width, uint32_t height, uint32_t levels = 1,
                                 d3dx9::ResourceType type = d3dx9::ResourceType::kTexture, uint32_t depth = 1) {
  d3dx9::Image image;
  image.Create(type, format, width, height, depth, levels);
  for (uint32_t f = 0; f < image.Faces(); ++f) {
    for (uint32_t l = 0; l < levels; ++l) {
      const d3dx9::LevelView view = image.Level(f, l);
      std::vector<d3dx9::Color4> colors;
      for (uint32_t z = 0; z < view.depth; ++z)
        for (uint32_t y = 0; y < view.height; ++y)
          for (uint32_t x = 0; x < view.width; ++x) colors.push_back(PatternColor(x + l, y, z, f));
      d3dx9::WriteLevelColors(format, colors, view);
    }
  }
  return image;
}

}  // namespace d3dx9_fixtures
