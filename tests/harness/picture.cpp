/*
 * Works on screen pictures held as one flat list of pixels, row after row from the top: tests them
 * for one colour, cuts parts out, finds what stands out brighter than the top left pixel, and
 * reads, writes and compares them. The brightness queries share one measure, the sum of the three
 * colour bytes, and take the first pixel as the backdrop. Files go through the d3dx9 image type,
 * whose rows may be spaced wider than the picture, so both directions go by its row pitch.
 * Comparing yields counts and a picture of the differences, which can be written out like any
 * other.
 */
#include "tests/harness/picture.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/d3dx9/image_codecs.h"

namespace harness {

// An empty picture counts as uniform in every colour, since no pixel contradicts it. The whole 32
// bits are compared, so the top byte must match as well.
bool Picture::IsUniform(uint32_t color) const {
  return std::all_of(pixels.begin(), pixels.end(), [color](uint32_t pixel) { return pixel == color; });
}

Picture Picture::Crop(int32_t x, int32_t y, int32_t w, int32_t h) const {
  Picture part;
  // Both edges are clamped, not the size, so only the overlap is kept: in a picture 100 wide, x =
  // 90 with w = 20 gives left 90 and width 10, and x = -5 with w = 20 gives left 0 and width 15.
  const int32_t left = std::clamp(x, 0, width), top = std::clamp(y, 0, height);
  part.width = std::clamp(x + w, 0, width) - left;
  part.height = std::clamp(y + h, 0, height) - top;
  for (int32_t row = 0; row < part.height; ++row)
    for (int32_t column = 0; column < part.width; ++column) part.pixels.push_back(At(left + column, top + row));
  return part;
}

namespace {

// The sum runs from 0 to 765 and leaves the top byte out, so whatever that byte holds cannot make
// a pixel look brighter.
int32_t Brightness(uint32_t pixel) {
  return static_cast<int32_t>((pixel >> 16) & 0xFF) + static_cast<int32_t>((pixel >> 8) & 0xFF) +
         static_cast<int32_t>(pixel & 0xFF);
}

}  // namespace

int32_t Picture::CountBrighterThanCorner(int32_t margin) const {
  if (pixels.empty()) return 0;
  const int32_t backdrop = Brightness(pixels.front());
  // The comparison is strict: with a backdrop of 30 and a margin of 10, a pixel of 40 is not
  // counted and one of 41 is.
  return static_cast<int32_t>(std::count_if(pixels.begin(), pixels.end(),
                                            [&](uint32_t pixel) { return Brightness(pixel) > backdrop + margin; }));
}

namespace {

// Runs of lines (rows or columns) that hold a pixel brighter than the
// picture's top left one by more than `margin`; `at(line, i)` reads the
// i-th of `length` pixels along a line.
template <typename At>
std::vector<std::pair<int32_t, int32_t>> BrightRuns(const Picture& picture, int32_t lines, int32_t length,
                                                    int32_t margin, At at) {
  std::vector<std::pair<int32_t, int32_t>> runs;
  if (picture.pixels.empty()) return runs;
  const int32_t backdrop = Brightness(picture.pixels.front());
  for (int32_t line = 0; line < lines; ++line) {
    bool bright = false;
    // One bright pixel settles the line, so the scan stops there.
    for (int32_t i = 0; i < length && !bright; ++i) bright = Brightness(at(line, i)) > backdrop + margin;
    if (!bright) continue;
    if (!runs.empty() && runs.back().second == line - 1) runs.back().second = line;
    else runs.emplace_back(line, line);
  }
  return runs;
}

}  // namespace

std::vector<std::pair<int32_t, int32_t>> Picture::RowsBrighterThanCorner(int32_t margin) const {
  // The lines are rows here, so the reader gets y first and has to swap the two for At.
  return BrightRuns(*this, height, width, margin, [this](int32_t y, int32_t x) { return At(x, y); });
}

std::vector<std::pair<int32_t, int32_t>> Picture::ColumnsBrighterThanCorner(int32_t margin) const {
  return BrightRuns(*this, width, height, margin, [this](int32_t x, int32_t y) { return At(x, y); });
}

bool WritePng(const std::string& path, const Picture& picture, std::string& error) {
  // The copy below takes whole rows by width and height, so the pixel list must hold exactly that
  // many.
  if (picture.width <= 0 || picture.height <= 0 ||
      picture.pixels.size() != static_cast<size_t>(picture.width) * picture.height) {
    error = "an empty or inconsistent picture cannot be written to " + path;
    return false;
  }
  d3dx9::Image image;
  if (image.Create(d3dx9::ResourceType::kTexture, d3dx9::fmt::kX8R8G8B8, static_cast<uint32_t>(picture.width),
                   static_cast<uint32_t>(picture.height), 1, 1) != d3dx9::kOk) {
    error = "no image of " + std::to_string(picture.width) + " x " + std::to_string(picture.height);
    return false;
  }
  const d3dx9::LevelView level = image.Level(0, 0);
  for (int32_t y = 0; y < picture.height; ++y) {
    // Copied row by row because the image's row pitch need not equal four bytes times the width.
    std::memcpy(level.data + static_cast<size_t>(y) * level.rowPitch,
                &picture.pixels[static_cast<size_t>(y) * picture.width], static_cast<size_t>(picture.width) * 4);
  }
  std::vector<uint8_t> bytes;
  if (d3dx9::EncodePng(image, bytes) != d3dx9::kOk) {
    error = "the picture could not be encoded as PNG";
    return false;
  }
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // A stream that failed to open or to write stays failed, so this one test after the flush covers
  // all three steps.
  if (!file.flush()) {
    error = "cannot write " + path;
    return false;
  }
  return true;
}

bool ReadPng(const std::string& path, Picture& picture, std::string& error) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    error = "cannot open " + path;
    return false;
  }
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  d3dx9::Image image;
  d3dx9::ImageInfo info;
  if (d3dx9::DecodePng(bytes.data(), bytes.size(), &image, info) != d3dx9::kOk) {
    error = path + " is no readable PNG";
    return false;
  }
  // The loop below reads four bytes a pixel, so only the two formats laid out that way are let
  // through. Up to here the caller's picture is untouched by a failure.
  if (info.format != d3dx9::fmt::kX8R8G8B8 && info.format != d3dx9::fmt::kA8R8G8B8) {
    error = path + " is not an 8-bit RGB picture";
    return false;
  }
  picture.width = static_cast<int32_t>(info.width);
  picture.height = static_cast<int32_t>(info.height);
  picture.pixels.assign(static_cast<size_t>(info.width) * info.height, 0);
  const d3dx9::LevelView level = image.Level(0, 0);
  for (uint32_t y = 0; y < info.height; ++y) {
    for (uint32_t x = 0; x < info.width; ++x) {
      uint32_t pixel = 0;
      std::memcpy(&pixel, level.data + y * level.rowPitch + 4 * x, 4);
      // The top byte is dropped, so that a picture read from a file has the same 0x00RRGGBB form
      // whichever of the two formats it came in.
      picture.pixels[static_cast<size_t>(y) * info.width + x] = pixel & 0xFFFFFFu;
    }
  }
  return true;
}

Comparison Compare(const Picture& actual, const Picture& golden, int32_t tolerance) {
  Comparison result;
  result.sameSize =
      actual.width == golden.width && actual.height == golden.height && actual.pixels.size() == golden.pixels.size();
  // Pictures of different sizes leave the counts at zero and the difference picture empty, so
  // sameSize has to be looked at before differentPixels.
  if (!result.sameSize) return result;
  result.difference.width = golden.width;
  result.difference.height = golden.height;
  result.difference.pixels.resize(golden.pixels.size());
  for (size_t i = 0; i < golden.pixels.size(); ++i) {
    const uint32_t want = golden.pixels[i];
    const uint32_t got = actual.pixels[i];
    int32_t largest = 0;
    // The shifts pick blue, green and red in turn; the pixel is judged by its worst channel, not
    // by the sum.
    for (const int shift : {0, 8, 16}) {
      largest = std::max(largest, std::abs(static_cast<int32_t>((got >> shift) & 0xFF) -
                                           static_cast<int32_t>((want >> shift) & 0xFF)));
    }
    result.largestDifference = std::max(result.largestDifference, largest);
    if (largest > tolerance) {
      // The count is still zero only at the first different pixel. Its index is turned back into a
      // place: index 25 in a picture 10 wide is x 5, y 2.
      if (result.differentPixels++ == 0) {
        result.firstX = static_cast<int32_t>(i % static_cast<size_t>(golden.width));
        result.firstY = static_cast<int32_t>(i / static_cast<size_t>(golden.width));
      }
      result.difference.pixels[i] = 0xFF0000u;
    } else {
      // The shift moves the low bits of one channel into the top of the next, and the mask clears
      // them: a channel of 0x80 becomes 0x20.
      result.difference.pixels[i] = (want >> 2) & 0x3F3F3Fu;
    }
  }
  return result;
}

}  // namespace harness
