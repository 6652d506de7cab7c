#pragma once
// Light-map images for the tests: pixels (B, G, R, A) and their PGF bytes
// made by the kit's writer.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tools/light_scene/light_scene_writer.h"

namespace light_map_fixture {

// A w x h image of one pixel value repeated, varied slightly per pixel so
// that the blocks are not all alike.
inline std::vector<uint8_t> Pixels(uint32_t w, uint32_t h, uint8_t b, uint8_t g, uint8_t r, uint8_t a) {
  std::vector<uint8_t> pixels;
  for (uint32_t i = 0; i < w * h; ++i) {
    const uint8_t step = static_cast<uint8_t>(i % 3);
    pixels.insert(pixels.end(), {static_cast<uint8_t>(b - (b >= step ? step : 0)), g, r, a});
  }
  return pixels;
}

inline std::vector<uint8_t> Encode(const std::vector<uint8_t>& pixels, uint32_t w, uint32_t h, uint32_t channels = 4,
                                   uint32_t quality = 0) {
  std::vector<uint8_t> out;
  std::string error;
  EXPECT_TRUE(Kit::LightScene::EncodeImage(pixels, w, h, channels, quality, out, error)) << error;
  return out;
}

// PGF bytes whose header reads but whose data is cut off.
inline std::vector<uint8_t> Corrupt() {
  std::vector<uint8_t> bytes = Encode(Pixels(8, 8, 10, 20, 30, 255), 8, 8);
  bytes.resize(bytes.size() / 2);
  return bytes;
}

}  // namespace light_map_fixture
