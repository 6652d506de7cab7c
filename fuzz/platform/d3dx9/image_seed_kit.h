#pragma once
// Seed files for the image reader fuzz targets, written by our own encoders.
#include <cstdint>
#include <vector>

#include "platform/d3dx9/convert.h"
#include "platform/d3dx9/image.h"
#include "platform/d3dx9/image_file.h"

namespace image_seed_kit {

inline d3dx9::Image Pattern(d3dx9::Format format, uint32_t width, uint32_t height, uint32_t levels = 1,
                            d3dx9::ResourceType type = d3dx9::ResourceType::kTexture, uint32_t depth = 1) {
  d3dx9::Image image;
  if (image.Create(type, format, width, height, depth, levels) != d3dx9::kOk) return image;
  for (uint32_t f = 0; f < image.Faces(); ++f) {
    for (uint32_t l = 0; l < levels; ++l) {
      const d3dx9::LevelView view = image.Level(f, l);
      std::vector<d3dx9::Color4> colors;
      for (uint32_t z = 0; z < view.depth; ++z)
        for (uint32_t y = 0; y < view.height; ++y)
          for (uint32_t x = 0; x < view.width; ++x)
            colors.push_back(d3dx9::Color4{(x * 31 % 256) / 255.0f, (y * 17 % 256) / 255.0f,
                                           ((x + y + z + f) * 7 % 256) / 255.0f, ((x ^ y) * 13 % 256) / 255.0f});
      d3dx9::WriteLevelColors(format, colors, view);
    }
  }
  return image;
}

inline std::vector<uint8_t> File(d3dx9::FileFormat kind, const d3dx9::Image& image) {
  std::vector<uint8_t> bytes;
  d3dx9::EncodeImage(kind, image, bytes);
  return bytes;
}

// What every target does with an input: header only, then a full decode, and
// for small results a conversion, which reads every decoded byte.
template <typename Decode>
int Exercise(const uint8_t* data, size_t size, Decode decode) {
  d3dx9::ImageInfo info;
  decode(data, size, nullptr, info);
  d3dx9::Image image;
  if (decode(data, size, &image, info) == d3dx9::kOk && image.Bytes().size() <= (1u << 20)) {
    d3dx9::Image converted;
    d3dx9::ConvertImage(image, d3dx9::fmt::kA8R8G8B8, converted);
  }
  return 0;
}

}  // namespace image_seed_kit
