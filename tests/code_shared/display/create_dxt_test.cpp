/*
 * Tests a DXT1 and DXT5 compressor in its plain, MMX and SSE2 variants. Single blocks with
 * hand-worked end points and indices pin down the exact output for each variant, and larger images
 * then require the variants to agree byte for byte with the plain one. A last check decodes
 * compressed blocks and bounds the error against the source. Pixels are stored as blue, green,
 * red, alpha, and image sides are multiples of four. Image generators take the random engine by
 * reference, so the order of calls decides the pictures.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "code_shared/display/create_dxt.h"
#include "platform/d3dx9/dxt.h"

namespace {

struct Variant {
  const char* name;
  bool sse2;
  bool mmx;
};
// The plain variant must stay first, since the comparison test takes entry 0 as its reference.
constexpr Variant kVariants[] = {{"plain", false, false}, {"mmx", false, true}, {"sse2", true, false}};

std::vector<uint8_t> Compress(const Variant& v, const std::vector<uint8_t>& pixels, uint32_t w, uint32_t h, bool alpha,
                              uint32_t* written = nullptr) {
  std::unique_ptr<CICmCreateDXT> dxt(CICmCreateDXT::Create(v.sse2, v.mmx));
  // The extra bytes hold 0xCD as a guard. The byte just past the expected size is checked after
  // compression, then the guard is cut off so that results compare by content alone.
  std::vector<uint8_t> out(CICmCreateDXT::OutputSize(w, h, alpha) + 16, 0xCD);
  const uint32_t n = dxt->Compress(pixels.data(), out.data(), w, h, alpha);
  if (written) *written = n;
  EXPECT_EQ(out[CICmCreateDXT::OutputSize(w, h, alpha)], 0xCD) << v.name << ": wrote past the end";
  out.resize(CICmCreateDXT::OutputSize(w, h, alpha));
  return out;
}

std::vector<uint8_t> Block(std::initializer_list<uint32_t> argb) {  // 16 pixels as 0xAARRGGBB
  std::vector<uint8_t> px;
  for (uint32_t c : argb) {
    // The lowest byte goes first, so 0xAARRGGBB lands in memory as blue, green, red, alpha.
    for (int k = 0; k < 4; ++k) px.push_back(uint8_t(c >> (8 * k)));
  }
  px.resize(64, 0);
  return px;
}

std::vector<uint8_t> Fill(uint32_t argb) {
  std::vector<uint8_t> px;
  for (int k = 0; k < 16; ++k) {
    for (int b = 0; b < 4; ++b) px.push_back(uint8_t(argb >> (8 * b)));
  }
  return px;
}

// A colour block is two 16-bit end points followed by 32 bits of indices, two per pixel with pixel
// 0 lowest. The offset is 0 for DXT1 and 8 for DXT5, where the alpha block comes first.
uint32_t ColorIndices(const std::vector<uint8_t>& block, size_t offset) {
  return uint32_t(block[offset + 4]) | uint32_t(block[offset + 5]) << 8 | uint32_t(block[offset + 6]) << 16 |
         uint32_t(block[offset + 7]) << 24;
}

uint64_t AlphaIndices(const std::vector<uint8_t>& block) {
  uint64_t bits = 0;
  // The six bytes after the two alpha end points form one 48-bit number with three bits per pixel,
  // pixel 0 lowest.
  for (int k = 0; k < 6; ++k) bits |= uint64_t(block[2 + k]) << (8 * k);
  return bits;
}

class CreateDxtTest : public ::testing::TestWithParam<Variant> {};

TEST_P(CreateDxtTest, SingleBlockCases) {
  const Variant& v = GetParam();
  uint32_t written = 0;
  // One colour, one alpha: equal end points, colour index 0, alpha index 1.
  auto out = Compress(v, Fill(0x80336699), 4, 4, true, &written);
  EXPECT_EQ(written, 16u);
  EXPECT_EQ(out[0], 0x80);
  EXPECT_EQ(out[1], 0x80);
  EXPECT_EQ(AlphaIndices(out), 0x249249249249ull);  // sixteen 3-bit ones
  // Dropping the low bits gives 6, 25 and 19, which pack to 0x3333.
  const uint16_t c565 = uint16_t((0x33 / 8) << 11 | (0x66 / 4) << 5 | (0x99 / 8));
  EXPECT_EQ(out[8] | out[9] << 8, c565);
  EXPECT_EQ(out[10] | out[11] << 8, c565);
  EXPECT_EQ(ColorIndices(out, 8), 0u);

  out = Compress(v, Fill(0x80336699), 4, 4, false, &written);
  EXPECT_EQ(written, 8u);
  EXPECT_EQ(out[0] | out[1] << 8, c565);
  EXPECT_EQ(ColorIndices(out, 0), 0u);

  // Differences below 5:6:5 precision vanish in the masking.
  auto fine = Fill(0xFF336699);
  fine[4 * 5 + 0] = 0x9F;  // blue 0x99 -> 0x9F, same top five bits
  fine[4 * 7 + 1] = 0x67;  // green 0x66 -> 0x67, same top six bits
  EXPECT_EQ(Compress(v, fine, 4, 4, false), Compress(v, Fill(0xFF336699), 4, 4, false));

  // Alpha 0 and 255 only: inset 7 gives 248 and 7; 255 takes index 0, 0 index 1.
  std::vector<uint32_t> argb(16);
  // Pixels 0, 3, 6 and so on are opaque and the rest fully transparent, while the colour stays the
  // same, so only the alpha block has a range to cover.
  for (int k = 0; k < 16; ++k) argb[k] = (k % 3 == 0 ? 0xFF000000u : 0u) | 0x00404040u;
  out = Compress(v,
                 Block({argb[0], argb[1], argb[2], argb[3], argb[4], argb[5], argb[6], argb[7], argb[8], argb[9],
                        argb[10], argb[11], argb[12], argb[13], argb[14], argb[15]}),
                 4, 4, true);
  EXPECT_EQ(out[0], 248);
  EXPECT_EQ(out[1], 7);
  const uint64_t bits = AlphaIndices(out);
  for (int k = 0; k < 16; ++k) EXPECT_EQ((bits >> (3 * k)) & 7, k % 3 == 0 ? 0u : 1u) << "pixel " << k;

  // Black and white: end points white and black, every pixel on its own end.
  out =
      Compress(v,
               Block({0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF, 0xFF000000, 0xFF000000, 0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF,
                      0xFFFFFFFF, 0xFFFFFFFF, 0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000, 0xFFFFFFFF, 0xFFFFFFFF}),
               4, 4, false);
  // max 0xF8/0xFC inset by 7 -> 0xF1/0xF5, min 0 -> 7; 5:6:5 of (241,245,241) and (7,7,7).
  EXPECT_EQ(out[0] | out[1] << 8, (241 / 8) << 11 | (245 / 4) << 5 | (241 / 8));
  EXPECT_EQ(out[2] | out[3] << 8, (7 / 8) << 11 | (7 / 4) << 5 | (7 / 8));
  // Index 0 is the light end and 1 the dark one. The first row, white, black, white, black, gives
  // 00, 01, 00, 01 from the lowest bits up, which is 0x44, the lowest byte.
  EXPECT_EQ(ColorIndices(out, 0), 0x05501144u);
}

std::vector<uint8_t> RandomImage(std::mt19937& rng, uint32_t w, uint32_t h) {
  // Widening before the product keeps large sizes from overflowing 32 bits.
  std::vector<uint8_t> px(size_t(w) * h * 4);
  for (auto& b : px) b = uint8_t(rng());
  return px;
}

// A photograph-like picture: smooth shading, edges and grain, alpha a soft mask.
std::vector<uint8_t> PhotoImage(std::mt19937& rng, uint32_t w, uint32_t h) {
  std::vector<uint8_t> px(size_t(w) * h * 4);
  std::normal_distribution<float> grain(0.0f, 4.0f);
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) {
      const float fx = float(x) / float(w);
      const float fy = float(y) / float(h);
      // The horizon waves between 0.3 and 0.5 of the height, which puts a hard edge inside many
      // blocks.
      const float sky = fy < 0.4f + 0.1f * std::sin(fx * 9.0f) ? 1.0f : 0.0f;
      const float base[3] = {sky * (200 - 80 * fy) + (1 - sky) * (40 + 60 * fx),
                             sky * (150 - 40 * fy) + (1 - sky) * (90 + 50 * std::sin(fx * 20)),
                             sky * (90 + 60 * fy) + (1 - sky) * (60 + 40 * fy)};
      uint8_t* p = &px[(size_t(y) * w + x) * 4];
      // Grain can push a value outside 0 to 255, and converting such a float to uint8_t is
      // undefined, so the clamp has to come first.
      for (int c = 0; c < 3; ++c) p[c] = uint8_t(std::clamp(base[c] + grain(rng), 0.0f, 255.0f));
      const float r = std::hypot(fx - 0.5f, fy - 0.5f);
      // Alpha falls from 255 at the centre to 0 at half the image size away, apart from grain.
      p[3] = uint8_t(std::clamp(255.0f * (1.0f - 2.0f * r) + grain(rng), 0.0f, 255.0f));
    }
  }
  return px;
}

TEST(CreateDxtVariants, ByteIdenticalOnRandomAndPhotographicImages) {
  std::mt19937 rng(1234);
  struct Case {
    uint32_t w, h;
    bool photo;
  };
  for (const Case& c :
       {Case{4, 4, false}, Case{64, 32, false}, Case{36, 100, false}, Case{256, 128, true}, Case{100, 60, true}}) {
    const auto px = c.photo ? PhotoImage(rng, c.w, c.h) : RandomImage(rng, c.w, c.h);
    for (bool alpha : {false, true}) {
      const auto plain = Compress(kVariants[0], px, c.w, c.h, alpha);
      // The loop includes the plain variant itself, which also checks that a second run gives the
      // same bytes.
      for (const Variant& v : kVariants) {
        EXPECT_EQ(Compress(v, px, c.w, c.h, alpha), plain)
            << v.name << " " << c.w << "x" << c.h << (alpha ? " DXT5" : " DXT1");
      }
    }
  }
  // Every block of two random colours per block, alpha extremes included:
  // the range edges of the packed divisions.
  std::vector<uint8_t> px(256 * 256 * 4);
  for (size_t block = 0; block < px.size() / 64; ++block) {
    const uint32_t a = rng(), b = rng();
    for (int k = 0; k < 16; ++k) {
      uint32_t c = (rng() & 1) ? a : b;
      // Pixel 0 is forced opaque and pixel 1 transparent, so each block spans the full alpha range
      // whatever the random colours are.
      if (k == 0) c |= 0xFF000000u;
      if (k == 1) c &= 0x00FFFFFFu;
      for (int byte = 0; byte < 4; ++byte) {
        const size_t bx = block % 64, by = block / 64;
        // Blocks lie 64 to a row. Pixel 5 of block 65 is column 1, row 1 of block (1, 1), so it
        // goes to x = 5, y = 5.
        px[((by * 4 + k / 4) * 256 + bx * 4 + k % 4) * 4 + byte] = uint8_t(c >> (8 * byte));
      }
    }
  }
  for (bool alpha : {false, true}) {
    const auto plain = Compress(kVariants[0], px, 256, 256, alpha);
    for (const Variant& v : kVariants) EXPECT_EQ(Compress(v, px, 256, 256, alpha), plain) << v.name;
  }
}

TEST_P(CreateDxtTest, DecodesCloseToTheSource) {
  std::mt19937 rng(77);
  const uint32_t w = 64, h = 64;
  const auto px = PhotoImage(rng, w, h);
  std::unique_ptr<CICmCreateDXT> dxt(CICmCreateDXT::Create(GetParam().sse2, GetParam().mmx));
  // One byte per pixel is the DXT5 size; DXT1 needs half. The second call overwrites the first
  // result, so the loop below decodes DXT5 blocks.
  std::vector<uint8_t> out(w * h);
  // One object compresses image after image.
  ASSERT_EQ(dxt->Compress(px.data(), out.data(), w, h, false), w * h / 2);
  ASSERT_EQ(dxt->Compress(px.data(), out.data(), w, h, true), w * h);
  double error = 0;
  for (uint32_t by = 0; by < h / 4; ++by) {
    for (uint32_t bx = 0; bx < w / 4; ++bx) {
      uint8_t rgba[16][4];
      ASSERT_TRUE(d3dx9::DecodeDxtBlock(d3dx9::fmt::kDXT5, &out[(by * (w / 4) + bx) * 16], rgba));
      for (int k = 0; k < 16; ++k) {
        const uint8_t* src = &px[((by * 4 + k / 4) * w + bx * 4 + k % 4) * 4];
        // The decoder returns red first while the source stores blue first, so channels 0 and 2
        // are crossed.
        const int diffs[4] = {rgba[k][0] - src[2], rgba[k][1] - src[1], rgba[k][2] - src[0], rgba[k][3] - src[3]};
        for (int d : diffs) error += double(d) * d;
      }
    }
  }
  // The mean runs over all four channels of each pixel, alpha included.
  const double rms = std::sqrt(error / (w * h * 4));
  EXPECT_LT(rms, 12.0);
}

// The names become part of the test names, so they have to be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Variants, CreateDxtTest, ::testing::ValuesIn(kVariants),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
