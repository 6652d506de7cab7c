/*
 * Checks the conversion between packed pixel bytes and float colours, and the size arithmetic for
 * rows, blocks and mip chains. Unpacking is tested against known byte patterns, and packing by a
 * round trip over the colour formats numbered below 128 as well as a few exact values.
 */
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "platform/d3dx9/format.h"

namespace {

using namespace d3dx9;

// The uncompressed colour formats, with one pixel's bytes and the colour they hold.
struct KnownPixel {
  Format format;
  // In memory order, lowest address first, so the low byte of a multi-byte pixel leads.
  std::vector<uint8_t> bytes;
  Color4 color;
};

TEST(PixelFormats, known_pixels_unpack_to_known_colours) {
  // A8R8G8B8 is stored as blue, green, red, alpha, and the R5G6B5 bytes 00 F8 form 0xF800, pure
  // red. A missing alpha reads as 1, luminance fills red, green and blue alike, and A8 gives
  // black. Signed bytes divide by 127: 0x81 is -127 and gives -1.
  const KnownPixel cases[] = {
      {fmt::kA8R8G8B8, {0x00, 0x80, 0xFF, 0x40}, {1.0f, 128 / 255.0f, 0.0f, 64 / 255.0f}},
      {fmt::kX8R8G8B8, {0xFF, 0x00, 0x00, 0x00}, {0.0f, 0.0f, 1.0f, 1.0f}},
      {fmt::kR8G8B8, {0x01, 0x02, 0xFF}, {1.0f, 2 / 255.0f, 1 / 255.0f, 1.0f}},
      {fmt::kR5G6B5, {0x00, 0xF8}, {1.0f, 0.0f, 0.0f, 1.0f}},
      {fmt::kR5G6B5, {0xE0, 0x07}, {0.0f, 1.0f, 0.0f, 1.0f}},
      {fmt::kA1R5G5B5, {0x1F, 0x80}, {0.0f, 0.0f, 1.0f, 1.0f}},
      {fmt::kA1R5G5B5, {0x1F, 0x00}, {0.0f, 0.0f, 1.0f, 0.0f}},
      {fmt::kA4R4G4B4, {0x0F, 0xF0}, {0.0f, 0.0f, 1.0f, 1.0f}},
      {fmt::kA8B8G8R8, {0xFF, 0x00, 0x00, 0xFF}, {1.0f, 0.0f, 0.0f, 1.0f}},
      {fmt::kL8, {0x80}, {128 / 255.0f, 128 / 255.0f, 128 / 255.0f, 1.0f}},
      {fmt::kA8L8, {0xFF, 0x00}, {1.0f, 1.0f, 1.0f, 0.0f}},
      {fmt::kA8, {0x7F}, {0.0f, 0.0f, 0.0f, 127 / 255.0f}},
      {fmt::kL16, {0xFF, 0xFF}, {1.0f, 1.0f, 1.0f, 1.0f}},
      {fmt::kG16R16, {0xFF, 0xFF, 0x00, 0x00}, {1.0f, 0.0f, 1.0f, 1.0f}},
      {fmt::kV8U8, {0x81, 0x7F}, {-1.0f, 1.0f, 1.0f, 1.0f}},
      {fmt::kV8U8, {0x80, 0x00}, {-1.0f, 0.0f, 1.0f, 1.0f}},  // -128 clamps to -1
      {fmt::kR16F, {0x00, 0x3C}, {1.0f, 1.0f, 1.0f, 1.0f}},
      {fmt::kG16R16F, {0x00, 0xC0, 0x00, 0x38}, {-2.0f, 0.5f, 1.0f, 1.0f}},
      {fmt::kR32F, {0x00, 0x00, 0x80, 0x3F}, {1.0f, 1.0f, 1.0f, 1.0f}},
  };
  for (const auto& c : cases) {
    Color4 color;
    ASSERT_TRUE(UnpackPixels(c.format, c.bytes.data(), 1, &color)) << c.format;
    EXPECT_FLOAT_EQ(color.r, c.color.r) << c.format;
    EXPECT_FLOAT_EQ(color.g, c.color.g) << c.format;
    EXPECT_FLOAT_EQ(color.b, c.color.b) << c.format;
    EXPECT_FLOAT_EQ(color.a, c.color.a) << c.format;
  }
}

TEST(PixelFormats, every_colour_format_packs_back_the_bytes_it_unpacked) {
  // Bytes that pack and unpack cleanly: X formats need their unused bits set,
  // float formats need values that are numbers.
  for (Format format = 1; format < 128; ++format) {
    const FormatInfo* info = FindFormatInfo(format);
    // Numbers without a format have no info and are skipped. Block formats have no single-pixel
    // layout, and depth formats hold no colour.
    if (!info || info->kind == FormatKind::kBlock || info->kind == FormatKind::kDepth) continue;
    const uint32_t bytes = info->bitsPerPixel / 8;
    std::vector<uint8_t> pixels(bytes * 64);
    // The byte cast wraps the value at 256. As 29 is odd, the pattern repeats only after 256
    // bytes, which gives each format varied input.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 29 + 3);
    // Normalise through one pack so unused bits and float encodings settle.
    std::vector<Color4> colors(64);
    ASSERT_TRUE(UnpackPixels(format, pixels.data(), 64, colors.data()));
    for (auto& c : colors) {
      // Keep floats finite and in range for the signed and unsigned kinds.
      for (float* v : {&c.r, &c.g, &c.b, &c.a})
        if (!(*v == *v) || *v > 1e4f || *v < -1e4f) *v = 0.25f;
    }
    std::vector<uint8_t> first(pixels.size()), second(pixels.size());
    ASSERT_TRUE(PackPixels(format, colors.data(), 64, first.data()));
    ASSERT_TRUE(UnpackPixels(format, first.data(), 64, colors.data()));
    ASSERT_TRUE(PackPixels(format, colors.data(), 64, second.data()));
    // The second pack is compared with the first, not with the raw input, whose unused bits need
    // not survive.
    EXPECT_EQ(first, second) << "format " << format;
  }
}

TEST(PixelFormats, luminance_packs_with_rec709_weights_and_x_formats_set_unused_bits) {
  uint8_t l = 0;
  const Color4 green{0.0f, 1.0f, 0.0f, 1.0f};
  ASSERT_TRUE(PackPixels(fmt::kL8, &green, 1, &l));
  EXPECT_EQ(l, 182);  // 0.7154 x 255
  uint8_t x[4];
  // Alpha is 0 on purpose: the unused byte must come out as 0xFF whatever the colour says. 0.5 *
  // 255 = 127.5 rounds up to 128.
  const Color4 half{0.5f, 0.5f, 0.5f, 0.0f};
  ASSERT_TRUE(PackPixels(fmt::kX8R8G8B8, &half, 1, x));
  EXPECT_EQ(x[3], 0xFF);
  EXPECT_EQ(x[0], 128);
}

TEST(PixelFormats, sizes_follow_pixels_or_four_by_four_blocks) {
  EXPECT_EQ(RowBytes(fmt::kA8R8G8B8, 7), 28u);
  EXPECT_EQ(RowBytes(fmt::kR8G8B8, 3), 9u);
  // Five pixels need two blocks of 8 bytes, and a single pixel still takes a whole 16-byte DXT3
  // block. RowCount likewise counts rows of blocks for these formats. An unknown format yields 0
  // bytes.
  EXPECT_EQ(RowBytes(fmt::kDXT1, 5), 16u);
  EXPECT_EQ(RowBytes(fmt::kDXT3, 1), 16u);
  EXPECT_EQ(RowCount(fmt::kDXT5, 5), 2u);
  EXPECT_EQ(RowCount(fmt::kL8, 5), 5u);
  EXPECT_EQ(RowBytes(fmt::kA32B32G32R32F, 2), 32u);
  EXPECT_EQ(RowBytes(12345, 2), 0u);
  EXPECT_FALSE(IsConvertible(fmt::kD24S8));
  EXPECT_EQ(FullChainLength(256, 128), 9u);
  EXPECT_EQ(FullChainLength(1, 1), 1u);
  // The largest dimension decides, depth included: 16, 8, 4, 2, 1 makes five levels.
  EXPECT_EQ(FullChainLength(4, 4, 16), 5u);
}

}  // namespace
