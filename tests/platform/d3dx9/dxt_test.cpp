/*
 * Checks the DXT block decoder against blocks written by hand, and the encoder by decoding what it
 * produces. ColorHalf lays out the colour bytes that the three formats share, and the tests add
 * alpha bytes in front of it for DXT3 and DXT5. Decoded pixels are in row order, four bytes each:
 * red, green, blue, alpha. The last test goes through whole images whose size is not a multiple of
 * four.
 */
#include <cstring>

#include <gtest/gtest.h>

#include "platform/d3dx9/convert.h"
#include "platform/d3dx9/dxt.h"
#include "image_fixtures.h"

namespace {

using d3dx9::fmt::kDXT1;
using d3dx9::fmt::kDXT3;
using d3dx9::fmt::kDXT5;

// Colour half of a block: red end point, blue end point, one index row per pixel row.
void ColorHalf(uint16_t c0, uint16_t c1, const uint8_t rows[4], uint8_t* out) {
  // End points are 16-bit 5-6-5 colours stored low byte first. Each row byte holds four 2-bit
  // indices with the leftmost pixel in the lowest bits, so 0xE4, binary 11 10 01 00, reads as 0,
  // 1, 2, 3.
  out[0] = static_cast<uint8_t>(c0);
  out[1] = static_cast<uint8_t>(c0 >> 8);
  out[2] = static_cast<uint8_t>(c1);
  out[3] = static_cast<uint8_t>(c1 >> 8);
  std::memcpy(out + 4, rows, 4);
}

void ExpectPixel(const uint8_t rgba[4], int r, int g, int b, int a) {
  EXPECT_EQ(rgba[0], r);
  EXPECT_EQ(rgba[1], g);
  EXPECT_EQ(rgba[2], b);
  EXPECT_EQ(rgba[3], a);
}

TEST(DxtDecode, four_colour_dxt1_block_gives_end_points_and_thirds) {
  uint8_t block[8];
  const uint8_t rows[4] = {0xE4, 0xE4, 0x00, 0xFF};  // row: indices 0,1,2,3 / 0,1,2,3 / all 0 / all 3
  // The first end point is the larger number, which selects four-colour mode in DXT1. Index 2 is
  // two parts red and one part blue: 2 * 255 / 3 = 170 and 255 / 3 = 85. Index 3 is the reverse.
  ColorHalf(0xF800, 0x001F, rows, block);
  uint8_t rgba[16][4];
  ASSERT_TRUE(d3dx9::DecodeDxtBlock(kDXT1, block, rgba));
  ExpectPixel(rgba[0], 255, 0, 0, 255);
  ExpectPixel(rgba[1], 0, 0, 255, 255);
  ExpectPixel(rgba[2], 170, 0, 85, 255);
  ExpectPixel(rgba[3], 85, 0, 170, 255);
  ExpectPixel(rgba[8], 255, 0, 0, 255);
  ExpectPixel(rgba[15], 85, 0, 170, 255);
}

TEST(DxtDecode, three_colour_dxt1_block_has_a_midpoint_and_transparent_black) {
  uint8_t block[8];
  const uint8_t rows[4] = {0xE4, 0, 0, 0};
  ColorHalf(0x001F, 0xF800, rows, block);  // c0 <= c1
  uint8_t rgba[16][4];
  ASSERT_TRUE(d3dx9::DecodeDxtBlock(kDXT1, block, rgba));
  ExpectPixel(rgba[0], 0, 0, 255, 255);
  ExpectPixel(rgba[1], 255, 0, 0, 255);
  // The midpoint is 255 / 2 = 127.5 in both channels, rounded up to 128. Index 3 has no colour in
  // this mode and gives zero in all four channels.
  ExpectPixel(rgba[2], 128, 0, 128, 255);
  ExpectPixel(rgba[3], 0, 0, 0, 0);
}

TEST(DxtDecode, dxt3_uses_explicit_four_bit_alpha_and_always_four_colours) {
  // Each byte holds two alphas, low half first: 0x10 is 0 for pixel 0 and 1 for pixel 1, so pixel
  // i gets alpha i. Multiplying by 17 stretches 0 to 15 over 0 to 255.
  uint8_t block[16] = {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE};
  const uint8_t rows[4] = {0xE4, 0, 0, 0};
  ColorHalf(0x001F, 0xF800, rows, block + 8);  // c0 <= c1 still means four colours here
  uint8_t rgba[16][4];
  ASSERT_TRUE(d3dx9::DecodeDxtBlock(kDXT3, block, rgba));
  for (int i = 0; i < 16; ++i) EXPECT_EQ(rgba[i][3], i * 17) << i;
  ExpectPixel(rgba[2], 85, 0, 170, 0x22);
  ExpectPixel(rgba[3], 170, 0, 85, 0x33);
}

TEST(DxtDecode, dxt5_interpolates_alpha_in_both_modes) {
  uint8_t rgba[16][4];
  uint8_t block[16] = {};
  const uint8_t rows[4] = {0, 0, 0, 0};
  ColorHalf(0xFFFF, 0x0000, rows, block + 8);
  // Eight-value mode: 255, 0 and six steps between; indices 0..7 in the first pixels.
  block[0] = 255;
  block[1] = 0;
  uint64_t bits = 0;
  // Pixel i takes the three bits from bit 3 * i upward. The 48 index bits are then stored low byte
  // first after the two alpha end points.
  for (uint64_t i = 0; i < 8; ++i) bits |= i << (3 * i);
  for (int k = 0; k < 6; ++k) block[2 + k] = static_cast<uint8_t>(bits >> (8 * k));
  ASSERT_TRUE(d3dx9::DecodeDxtBlock(kDXT5, block, rgba));
  // Index 2 is (6 * 255 + 1 * 0) / 7, about 218.6, so 219; index 7 is 255 / 7, about 36.4, so 36.
  const int eight[8] = {255, 0, 219, 182, 146, 109, 73, 36};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(rgba[i][3], eight[i]) << i;
  // Six-value mode (a0 <= a1): four steps, then 0 and 255.
  block[0] = 0;
  block[1] = 255;
  ASSERT_TRUE(d3dx9::DecodeDxtBlock(kDXT5, block, rgba));
  // The index bits are unchanged; swapping the end points alone switches the mode. Index 2 is now
  // (4 * 0 + 1 * 255) / 5 = 51.
  const int six[8] = {0, 255, 51, 102, 153, 204, 0, 255};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(rgba[i][3], six[i]) << i;
  ExpectPixel(rgba[0], 255, 255, 255, 0);
}

TEST(DxtEncode, flat_blocks_of_565_colours_come_back_exactly) {
  for (const auto format : {kDXT1, kDXT3, kDXT5}) {
    uint8_t in[16][4], out[16][4];
    for (auto& p : in) {
      p[0] = 255;
      p[1] = 130;  // 6-bit exact: 32 * 4 + 2
      p[2] = 0;
      p[3] = 255;
    }
    // Sized for the 16-byte formats; DXT1 fills just the first 8 bytes.
    uint8_t block[16];
    ASSERT_TRUE(d3dx9::EncodeDxtBlock(format, in, block));
    ASSERT_TRUE(d3dx9::DecodeDxtBlock(format, block, out));
    EXPECT_EQ(std::memcmp(in, out, sizeof in), 0) << format;
  }
}

TEST(DxtEncode, dxt1_keeps_cut_out_pixels_transparent_and_others_close) {
  uint8_t in[16][4], out[16][4];
  for (int i = 0; i < 16; ++i) {
    in[i][0] = static_cast<uint8_t>(i * 16);
    in[i][1] = static_cast<uint8_t>(255 - i * 16);
    in[i][2] = 64;
    // Pixels 0, 5, 10 and 15 are cut out. DXT1 can express that only in three-colour mode, which
    // leaves three colours for twelve different opaque pixels, hence the wide tolerance of 48.
    // Colour is not compared where alpha is 0, since those pixels decode to black.
    in[i][3] = i % 5 == 0 ? 0 : 255;
  }
  uint8_t block[8];
  ASSERT_TRUE(d3dx9::EncodeDxtBlock(kDXT1, in, block));
  ASSERT_TRUE(d3dx9::DecodeDxtBlock(kDXT1, block, out));
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(out[i][3], in[i][3]) << i;
    if (in[i][3] == 0) continue;
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(out[i][k], in[i][k], 48) << i;
  }
}

TEST(DxtEncode, odd_sized_levels_decode_only_the_pixels_inside) {
  // 5 x 5 DXT1 has 2 x 2 blocks of 8 bytes; DXT5 the same blocks of 16.
  EXPECT_EQ(d3dx9::RowBytes(kDXT1, 5) * d3dx9::RowCount(kDXT1, 5), 32u);
  EXPECT_EQ(d3dx9::RowBytes(kDXT5, 5) * d3dx9::RowCount(kDXT5, 5), 64u);
  const d3dx9::Image image = d3dx9_fixtures::PatternImage(kDXT5, 5, 5);
  std::vector<d3dx9::Color4> colors;
  ASSERT_TRUE(d3dx9::ReadLevelColors(kDXT5, image.Level(0, 0), colors));
  // The four blocks cover 8 x 8 = 64 pixels, but only the 5 x 5 inside the level come back, packed
  // with a row length of 5.
  ASSERT_EQ(colors.size(), 25u);
  for (uint32_t y = 0; y < 5; ++y)
    for (uint32_t x = 0; x < 5; ++x)
      EXPECT_NEAR(colors[y * 5 + x].a, d3dx9_fixtures::PatternColor(x, y).a, 0.02f) << x << "," << y;
}

}  // namespace
