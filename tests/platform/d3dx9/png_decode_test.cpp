/*
 * Decodes PNG files made by the fixture writer, in colour types and depths beyond 8-bit RGB. The
 * first test checks which pixel format each layout becomes, the second where single samples end up
 * in memory. Expected values come from Sample, which works out the same pattern as the writer on
 * its own; the two formulas have to change together.
 */
#include <cstring>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/d3dx9/image_file.h"
#include "png_fixture_writer.h"

namespace {

using namespace d3dx9;
using png_fixture_writer::PngLayout;

// At (4, 2) in channel 0 the sum is 160 + 140 = 300: kept whole at 16 bits, and 300 - 256 = 44 at
// 8 bits.
uint32_t Sample(uint32_t x, uint32_t y, uint32_t c, uint32_t bits) {
  return (x * 40 + y * 70 + c * 30) & ((1u << bits) - 1);
}

PngLayout Layout(uint32_t width, uint32_t height, int colorType, int bitDepth, bool interlaced = false) {
  PngLayout layout;
  layout.width = width;
  layout.height = height;
  layout.colorType = colorType;
  layout.bitDepth = bitDepth;
  layout.interlaced = interlaced;
  return layout;
}

// Works on a copy, so a layout can be wrapped in place within the case table.
PngLayout Keyed(PngLayout layout) {
  layout.grayTransparent = true;
  return layout;
}

PngLayout Paletted(std::vector<png_color> palette, std::vector<uint8_t> transparency) {
  // Five 4-bit pixels take 20 bits, so each row ends in a half-used byte.
  PngLayout layout = Layout(5, 3, PNG_COLOR_TYPE_PALETTE, 4);
  layout.palette = std::move(palette);
  layout.transparency = std::move(transparency);
  return layout;
}

struct PngCase {
  const char* what;
  PngLayout layout;
  Format format;
};

TEST(PngDecode, each_colour_type_and_depth_maps_to_its_format) {
  const std::vector<png_color> palette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
  const PngCase cases[] = {
      {"grey 8", Layout(5, 3, PNG_COLOR_TYPE_GRAY, 8), fmt::kL8},
      {"grey 1", Layout(5, 3, PNG_COLOR_TYPE_GRAY, 1), fmt::kL8},
      {"grey 16", Layout(5, 3, PNG_COLOR_TYPE_GRAY, 16), fmt::kL16},
      {"grey 8 keyed", Keyed(Layout(5, 3, PNG_COLOR_TYPE_GRAY, 8)), fmt::kA8L8},
      {"grey alpha 8", Layout(5, 3, PNG_COLOR_TYPE_GRAY_ALPHA, 8), fmt::kA8L8},
      {"grey alpha 16", Layout(5, 3, PNG_COLOR_TYPE_GRAY_ALPHA, 16), fmt::kA16B16G16R16},
      {"rgb 16", Layout(5, 3, PNG_COLOR_TYPE_RGB, 16), fmt::kA16B16G16R16},
      {"rgb 8 interlaced", Layout(5, 3, PNG_COLOR_TYPE_RGB, 8, true), fmt::kX8R8G8B8},
      {"palette 4", Paletted(palette, {}), fmt::kX8R8G8B8},
      {"palette 4 with alpha", Paletted(palette, {255, 128, 0}), fmt::kA8R8G8B8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<uint8_t> file = png_fixture_writer::Write(c.layout);
    // The writer returns an empty file when libpng fails, and this keeps such a failure from being
    // blamed on the decoder.
    ASSERT_FALSE(file.empty());
    Image image;
    ImageInfo info;
    ASSERT_EQ(DecodeImage(file.data(), file.size(), image, info), kOk);
    EXPECT_EQ(info.format, c.format);
    EXPECT_EQ(image.GetFormat(), c.format);
    // Rows must be packed without padding; for L16 that is 5 x 3 x 2 = 30 bytes.
    ASSERT_EQ(image.Bytes().size(), size_t{5} * 3 * BytesPerBlockOrPixel(c.format));
  }
}

TEST(PngDecode, samples_land_in_the_right_bytes) {
  // Finds a pixel of level 0, taking rows as tightly packed. The pointer leads into the image and
  // is stale once the image is decoded into again.
  const auto at = [](const Image& image, uint32_t x, uint32_t y) {
    return image.Bytes().data() + (size_t{y} * image.Width() + x) * BytesPerBlockOrPixel(image.GetFormat());
  };
  Image image;
  ImageInfo info;
  // Grey with a key: alpha 0 exactly where the grey sample is 0.
  auto file = png_fixture_writer::Write(Keyed(Layout(5, 3, PNG_COLOR_TYPE_GRAY, 8)));
  ASSERT_EQ(DecodeImage(file.data(), file.size(), image, info), kOk);
  for (uint32_t y = 0; y < 3; ++y)
    for (uint32_t x = 0; x < 5; ++x) {
      EXPECT_EQ(at(image, x, y)[0], Sample(x, y, 0, 8));
      // Within 5 x 3 only the pixel (0, 0) has the sample 0, so it alone turns transparent.
      EXPECT_EQ(at(image, x, y)[1], Sample(x, y, 0, 8) == 0 ? 0 : 255);
    }
  // 16-bit grey is stored little-endian.
  file = png_fixture_writer::Write(Layout(5, 3, PNG_COLOR_TYPE_GRAY, 16));
  ASSERT_EQ(DecodeImage(file.data(), file.size(), image, info), kOk);
  uint16_t v;
  std::memcpy(&v, at(image, 4, 2), 2);
  // The sample is 300, or 0x012C. Its two bytes differ, so a missing swap from PNG's big-endian
  // order would show.
  EXPECT_EQ(v, Sample(4, 2, 0, 16));
  // 16-bit RGB gets red first and an opaque alpha.
  file = png_fixture_writer::Write(Layout(5, 3, PNG_COLOR_TYPE_RGB, 16));
  ASSERT_EQ(DecodeImage(file.data(), file.size(), image, info), kOk);
  uint16_t rgba[4];
  std::memcpy(rgba, at(image, 3, 1), 8);
  // Red is 190 and blue 250 at this pixel, so swapped channels can't pass.
  EXPECT_EQ(rgba[0], Sample(3, 1, 0, 16));
  EXPECT_EQ(rgba[2], Sample(3, 1, 2, 16));
  EXPECT_EQ(rgba[3], 0xFFFF);
  // Interlaced and plain files give the same pixels.
  Image plain;
  // 7 x 5 gives each of the seven Adam7 passes some pixels; a 5 x 3 image has no fifth row and
  // would leave the third pass empty.
  file = png_fixture_writer::Write(Layout(7, 5, PNG_COLOR_TYPE_RGB, 8, true));
  ASSERT_EQ(DecodeImage(file.data(), file.size(), image, info), kOk);
  file = png_fixture_writer::Write(Layout(7, 5, PNG_COLOR_TYPE_RGB, 8));
  ASSERT_EQ(DecodeImage(file.data(), file.size(), plain, info), kOk);
  EXPECT_EQ(image.Bytes(), plain.Bytes());
  EXPECT_EQ(at(plain, 2, 1)[2], Sample(2, 1, 0, 8));  // red is byte 2 of X8R8G8B8
  // Palette entries with their tRNS alpha.
  file = png_fixture_writer::Write(Paletted({{255, 0, 0}, {0, 255, 0}, {0, 0, 255}}, {255, 128, 0}));
  ASSERT_EQ(DecodeImage(file.data(), file.size(), image, info), kOk);
  const uint32_t index = Sample(1, 0, 0, 4) % 3;  // 40 & 15 = 8 -> entry 2
  // Entry 2 is pure blue, and blue is byte 0. Its alpha is 0 yet the colour must survive, so the
  // decoder may not multiply colour by alpha.
  EXPECT_EQ(at(image, 1, 0)[0], index == 2 ? 255 : 0);
  EXPECT_EQ(at(image, 1, 0)[3], index == 0 ? 255 : (index == 1 ? 128 : 0));
}

}  // namespace
