/*
 * Checks a rendered image against a stored one, or stores it when the update variable is set. Both
 * ways first require the pixel count to fit the width and height. Comparing then decodes the PNG,
 * requires the same size and counts the pixels that differ too much.
 */
#pragma once
// Golden images of the rendering tests: a rendered image (0xAARRGGBB per
// pixel, row 0 first) is compared with a reviewed PNG under golden/ within
// a per-channel tolerance. KST_UPDATE_GOLDEN=1 writes the PNG instead (for
// review before it is committed).

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/d3dx9/image_codecs.h"

namespace golden_test {

inline std::string GoldenPath(const std::string& name) { return std::string(KST_GOLDEN_DIR) + "/" + name + ".png"; }

// The fatal assertions leave only this function, so the calling test goes on after such a failure.
inline void ExpectGolden(const std::string& name, const std::vector<uint32_t>& pixels, uint32_t width, uint32_t height,
                         int tolerance) {
  ASSERT_EQ(pixels.size(), static_cast<size_t>(width) * height);
  const std::string path = GoldenPath(name);
  const char* update = std::getenv("KST_UPDATE_GOLDEN");
  // Only the exact value 1 updates, and the test then counts as skipped, not passed.
  if (update != nullptr && std::string(update) == "1") {
    d3dx9::Image image;
    ASSERT_EQ(image.Create(d3dx9::ResourceType::kTexture, d3dx9::fmt::kX8R8G8B8, width, height, 1, 1), d3dx9::kOk);
    std::memcpy(image.Bytes().data(), pixels.data(), pixels.size() * 4);
    std::vector<uint8_t> png;
    ASSERT_EQ(d3dx9::EncodePng(image, png), d3dx9::kOk);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    GTEST_SKIP() << "wrote " << path;
  }
  std::ifstream file(path, std::ios::binary);
  ASSERT_TRUE(file) << "no golden image " << path;
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  d3dx9::Image golden;
  d3dx9::ImageInfo info;
  ASSERT_EQ(d3dx9::DecodePng(bytes.data(), bytes.size(), &golden, info), d3dx9::kOk);
  ASSERT_EQ(golden.Width(), width);
  ASSERT_EQ(golden.Height(), height);
  const d3dx9::LevelView level = golden.Level(0, 0);
  int wrong = 0;
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      uint32_t want = 0;
      // Rows are found by the pitch, which may exceed four bytes per pixel.
      std::memcpy(&want, level.data + y * level.rowPitch + 4 * x, 4);
      const uint32_t got = pixels[y * width + x];
      // Blue, green and red are compared; alpha is ignored.
      for (int shift : {0, 8, 16}) {
        const int d = static_cast<int>((got >> shift) & 0xFF) - static_cast<int>((want >> shift) & 0xFF);
        if (std::abs(d) > tolerance) {
          // Every wrong pixel is counted once, but only the first five are printed.
          if (wrong++ < 5) ADD_FAILURE() << "pixel " << x << "," << y << std::hex << ": 0x" << got << " for 0x" << want;
          break;
        }
      }
    }
  }
  EXPECT_EQ(wrong, 0) << "pixels off the golden image " << path;
}

}  // namespace golden_test
