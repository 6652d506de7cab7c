// The PNG decoding itself happens inside libpng, which is not instrumented:
// byte-level fuzzing of PNG files sees no coverage past the signature and
// gets few inputs through the checksums. This target fuzzes our code around
// libpng instead: the input chooses a file's layout (colour type, bit depth,
// size, interlacing, palette and transparency), libpng writes a valid file of
// it, and our decoder must read every such file back, at the right size and
// format, with the right samples where they are plain to compute.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/d3dx9/image_codecs.h"
#include "tests/platform/d3dx9/png_fixture_writer.h"

namespace {

struct Kind {
  int colorType;
  int bitDepth;
};
constexpr Kind kKinds[] = {
    {PNG_COLOR_TYPE_GRAY, 1},        {PNG_COLOR_TYPE_GRAY, 2},       {PNG_COLOR_TYPE_GRAY, 4},
    {PNG_COLOR_TYPE_GRAY, 8},        {PNG_COLOR_TYPE_GRAY, 16},      {PNG_COLOR_TYPE_GRAY_ALPHA, 8},
    {PNG_COLOR_TYPE_GRAY_ALPHA, 16}, {PNG_COLOR_TYPE_RGB, 8},        {PNG_COLOR_TYPE_RGB, 16},
    {PNG_COLOR_TYPE_RGB_ALPHA, 8},   {PNG_COLOR_TYPE_RGB_ALPHA, 16}, {PNG_COLOR_TYPE_PALETTE, 1},
    {PNG_COLOR_TYPE_PALETTE, 2},     {PNG_COLOR_TYPE_PALETTE, 4},    {PNG_COLOR_TYPE_PALETTE, 8},
};

uint8_t Sample(uint32_t x, uint32_t y, uint32_t c) { return static_cast<uint8_t>(x * 40 + y * 70 + c * 30); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8) return 0;
  const Kind kind = kKinds[data[0] % (sizeof(kKinds) / sizeof(kKinds[0]))];
  png_fixture_writer::PngLayout layout;
  layout.colorType = kind.colorType;
  layout.bitDepth = kind.bitDepth;
  layout.width = 1 + ((data[1] | (data[2] << 8)) % 300);
  layout.height = 1 + ((data[3] | (data[4] << 8)) % 300);
  layout.interlaced = (data[5] & 1) != 0;
  if (kind.colorType == PNG_COLOR_TYPE_PALETTE) {
    const uint32_t entries = 1 + data[6] % (1u << kind.bitDepth);
    for (uint32_t i = 0; i < entries; ++i) {
      layout.palette.push_back(
          png_color{static_cast<png_byte>(i * 7), static_cast<png_byte>(i * 13), static_cast<png_byte>(255 - i)});
    }
    for (uint32_t i = 0; i < data[7] % (entries + 1); ++i) layout.transparency.push_back(static_cast<uint8_t>(i * 50));
  } else if (kind.colorType == PNG_COLOR_TYPE_GRAY && kind.bitDepth <= 8) {
    layout.grayTransparent = (data[5] & 2) != 0;
  }
  const std::vector<uint8_t> file = png_fixture_writer::Write(layout);
  if (file.empty()) std::abort();  // the layout is always a valid one

  d3dx9::ImageInfo info;
  if (d3dx9::DecodePng(file.data(), file.size(), nullptr, info) != d3dx9::kOk) std::abort();
  d3dx9::Image image;
  if (d3dx9::DecodePng(file.data(), file.size(), &image, info) != d3dx9::kOk) std::abort();
  if (image.Width() != layout.width || image.Height() != layout.height || info.width != layout.width ||
      info.height != layout.height || image.GetFormat() != info.format) {
    std::abort();
  }
  // Eight-bit grey and colour: every sample is known.
  const d3dx9::LevelView level = image.Level(0, 0);
  if (kind.bitDepth == 8 && kind.colorType != PNG_COLOR_TYPE_PALETTE && !layout.grayTransparent) {
    for (uint32_t y = 0; y < layout.height; ++y) {
      const uint8_t* row = level.data + size_t{y} * level.rowPitch;
      for (uint32_t x = 0; x < layout.width; ++x) {
        switch (kind.colorType) {
          case PNG_COLOR_TYPE_GRAY:
            if (row[x] != Sample(x, y, 0)) std::abort();
            break;
          case PNG_COLOR_TYPE_GRAY_ALPHA:
            if (row[x * 2] != Sample(x, y, 0) || row[x * 2 + 1] != Sample(x, y, 1)) std::abort();
            break;
          default: {
            const uint8_t* pixel = row + x * 4;
            const bool alpha = kind.colorType == PNG_COLOR_TYPE_RGB_ALPHA;
            if (pixel[0] != Sample(x, y, 2) || pixel[1] != Sample(x, y, 1) || pixel[2] != Sample(x, y, 0) ||
                pixel[3] != (alpha ? Sample(x, y, 3) : 0xFF)) {
              std::abort();
            }
          }
        }
      }
    }
  }
  return 0;
}
