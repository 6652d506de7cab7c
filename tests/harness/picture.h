#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace harness {

// A picture of the screen: 0x00RRGGBB per pixel, the top row first.
struct Picture {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint32_t> pixels;

  uint32_t At(int32_t x, int32_t y) const { return pixels[static_cast<size_t>(y) * width + x]; }
  // True when every pixel has that colour.
  bool IsUniform(uint32_t color) const;
  // The part of the picture in the rectangle (held inside the picture).
  Picture Crop(int32_t x, int32_t y, int32_t width, int32_t height) const;
  // Pixels whose red + green + blue exceed the top left pixel's by more than
  // `margin`: what was drawn brighter than a backdrop starting in the corner.
  int32_t CountBrighterThanCorner(int32_t margin) const;
  // The runs of rows, first and last, that hold such a pixel: lines of text
  // over a plain backdrop, each its own run when they stand apart.
  std::vector<std::pair<int32_t, int32_t>> RowsBrighterThanCorner(int32_t margin) const;
  // The same runs across the columns: words and symbols along a line.
  std::vector<std::pair<int32_t, int32_t>> ColumnsBrighterThanCorner(int32_t margin) const;
};

bool WritePng(const std::string& path, const Picture& picture, std::string& error);
bool ReadPng(const std::string& path, Picture& picture, std::string& error);

// How close a picture must come to its golden: pixels whose red, green or
// blue differ by more than `tolerance` count as different, and at most
// `allowedPixels` may.
struct GoldenTolerance {
  int32_t tolerance = 2;
  uint64_t allowedPixels = 0;
};

struct Comparison {
  bool sameSize = false;
  uint64_t differentPixels = 0;
  int32_t largestDifference = 0;
  // The first different pixel.
  int32_t firstX = -1;
  int32_t firstY = -1;
  // The golden dimmed to a quarter, with the different pixels in full red.
  Picture difference;
};
Comparison Compare(const Picture& actual, const Picture& golden, int32_t tolerance);

}  // namespace harness
