/*
 * Converts single 4x4 blocks between the DXT formats and 16 RGBA pixels stored row by row. A block
 * holds two end points and a small index per pixel into a palette blended from them; DXT1 is just
 * a colour block, the others put 8 bytes of alpha in front of it. The encoder builds its palettes
 * with the same functions as the decoder, so it measures errors against the values that decoding
 * will give. No state is kept between calls.
 */
#include "platform/d3dx9/dxt.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace d3dx9 {

namespace dxt_codec {

// Repeating the top bits in the low ones spreads the range fully: 31 becomes 248 | 7 = 255 and 16
// becomes 128 | 4 = 132, while 0 stays 0.
void Expand565(uint16_t c, int out[3]) {
  const int r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
  out[0] = (r << 3) | (r >> 2);
  out[1] = (g << 2) | (g >> 4);
  out[2] = (b << 3) | (b >> 2);
}

// Rounds to the nearest step, for inputs from 0 to 255: 128 in red gives (128 * 31 + 127) / 255 =
// 16.
uint16_t Pack565(const int rgb[3]) {
  const int r = (rgb[0] * 31 + 127) / 255, g = (rgb[1] * 63 + 127) / 255, b = (rgb[2] * 31 + 127) / 255;
  return static_cast<uint16_t>((r << 11) | (g << 5) | b);
}

// Four colours (or three plus transparent black) from the two end points.
void ColorPalette(uint16_t c0, uint16_t c1, bool allowThreeColor, uint8_t palette[4][4]) {
  int a[3], b[3];
  Expand565(c0, a);
  Expand565(c1, b);
  for (int k = 0; k < 3; ++k) {
    palette[0][k] = static_cast<uint8_t>(a[k]);
    palette[1][k] = static_cast<uint8_t>(b[k]);
    // The order of the end points is itself the mode switch. Without allowThreeColor the order is
    // ignored and four colours result. End points of 255 and 0 blend to 170 and 85.
    if (c0 > c1 || !allowThreeColor) {
      palette[2][k] = static_cast<uint8_t>((2 * a[k] + b[k] + 1) / 3);
      palette[3][k] = static_cast<uint8_t>((a[k] + 2 * b[k] + 1) / 3);
    } else {
      palette[2][k] = static_cast<uint8_t>((a[k] + b[k] + 1) / 2);
      palette[3][k] = 0;
    }
  }
  palette[0][3] = palette[1][3] = palette[2][3] = 255;
  palette[3][3] = (c0 > c1 || !allowThreeColor) ? 255 : 0;
}

// a0 > a1 selects six blends between the ends: 255 and 0 give 219 first and 36 last. Otherwise,
// equal ends included, there are four blends plus fixed 0 and 255.
void AlphaPalette(uint8_t a0, uint8_t a1, uint8_t palette[8]) {
  palette[0] = a0;
  palette[1] = a1;
  if (a0 > a1) {
    for (int i = 1; i < 7; ++i) palette[i + 1] = static_cast<uint8_t>(((7 - i) * a0 + i * a1 + 3) / 7);
  } else {
    for (int i = 1; i < 5; ++i) palette[i + 1] = static_cast<uint8_t>(((5 - i) * a0 + i * a1 + 2) / 5);
    palette[6] = 0;
    palette[7] = 255;
  }
}

// Low byte first, whatever the byte order of the machine or the alignment of p.
uint16_t Read16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

void Write16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

// Squared distance over the colour only; alpha is left out. Its maximum, 3 * 255 * 255 = 195075,
// stays below the 1 << 30 used as a starting value.
int ColorDistance(const uint8_t* a, const uint8_t* b) {
  const int dr = a[0] - b[0], dg = a[1] - b[1], db = a[2] - b[2];
  return dr * dr + dg * dg + db * db;
}

// Writes 8 bytes: two end points, then 16 two-bit indices. Only with dxt1 does alpha matter, as a
// cut at 128.
void EncodeColor(const uint8_t rgba[16][4], bool dxt1, uint8_t* out) {
  bool transparent = false;
  // End points: the extreme pixels along the principal axis of the colours.
  float mean[3] = {0, 0, 0};
  int count = 0;
  for (int i = 0; i < 16; ++i) {
    // Transparent pixels are kept out of the mean, the axis and the end points, since their colour
    // will not be shown.
    if (dxt1 && rgba[i][3] < 128) {
      transparent = true;
      continue;
    }
    for (int k = 0; k < 3; ++k) mean[k] += rgba[i][k];
    ++count;
  }
  int lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
  // With no opaque pixel both end points stay black and every index becomes 3, the transparent
  // entry.
  if (count > 0) {
    for (float& m : mean) m /= static_cast<float>(count);
    float cov[6] = {0, 0, 0, 0, 0, 0};  // xx xy xz yy yz zz
    for (int i = 0; i < 16; ++i) {
      if (dxt1 && rgba[i][3] < 128) continue;
      const float d[3] = {rgba[i][0] - mean[0], rgba[i][1] - mean[1], rgba[i][2] - mean[2]};
      cov[0] += d[0] * d[0];
      cov[1] += d[0] * d[1];
      cov[2] += d[0] * d[2];
      cov[3] += d[1] * d[1];
      cov[4] += d[1] * d[2];
      cov[5] += d[2] * d[2];
    }
    // Start from the covariance column of the widest channel: a fixed start
    // such as (1, 1, 1) can be orthogonal to the answer.
    const float columns[3][3] = {{cov[0], cov[1], cov[2]}, {cov[1], cov[3], cov[4]}, {cov[2], cov[4], cov[5]}};
    const int widest = cov[0] >= cov[3] && cov[0] >= cov[5] ? 0 : (cov[3] >= cov[5] ? 1 : 2);
    float axis[3] = {columns[widest][0], columns[widest][1], columns[widest][2]};
    // Power iteration: repeated multiplication by the covariance turns the axis towards the
    // direction of greatest spread. Dividing by the largest component keeps the values in range. A
    // block of one colour has zero covariance and leaves at once with a zero axis.
    for (int iteration = 0; iteration < 8; ++iteration) {
      const float next[3] = {cov[0] * axis[0] + cov[1] * axis[1] + cov[2] * axis[2],
                             cov[1] * axis[0] + cov[3] * axis[1] + cov[4] * axis[2],
                             cov[2] * axis[0] + cov[4] * axis[1] + cov[5] * axis[2]};
      const float length = std::max({std::fabs(next[0]), std::fabs(next[1]), std::fabs(next[2])});
      if (length <= 0.0f) break;
      for (int k = 0; k < 3; ++k) axis[k] = next[k] / length;
    }
    float minDot = 1e30f, maxDot = -1e30f;
    for (int i = 0; i < 16; ++i) {
      if (dxt1 && rgba[i][3] < 128) continue;
      const float dot = rgba[i][0] * axis[0] + rgba[i][1] * axis[1] + rgba[i][2] * axis[2];
      // With a zero axis every dot is 0, so the first pixel counted becomes both lo and hi.
      if (dot < minDot) {
        minDot = dot;
        for (int k = 0; k < 3; ++k) lo[k] = rgba[i][k];
      }
      if (dot > maxDot) {
        maxDot = dot;
        for (int k = 0; k < 3; ++k) hi[k] = rgba[i][k];
      }
    }
  }
  uint16_t c0 = Pack565(hi), c1 = Pack565(lo);
  // Four-colour blocks need c0 > c1, three-colour blocks c0 <= c1.
  if (transparent) {
    // For example, white and black end points beside a transparent pixel are stored as c0 =
    // 0x0000, c1 = 0xFFFF, which selects the palette with a transparent entry.
    if (c0 > c1) std::swap(c0, c1);
  } else if (c0 < c1) {
    std::swap(c0, c1);
  }
  uint8_t palette[4][4];
  ColorPalette(c0, c1, dxt1, palette);
  const bool fourColor = c0 > c1 || !dxt1;
  uint32_t indices = 0;
  for (int i = 0; i < 16; ++i) {
    uint32_t best = 0;
    if (transparent && rgba[i][3] < 128) {
      // Equal end points skip the search and leave index 0. In DXT1 they also mean three-colour
      // mode, where index 3 would make an opaque pixel transparent.
      best = 3;
    } else if (c0 != c1) {
      int bestDistance = 1 << 30;
      // Three choices keep opaque dark pixels away from entry 3, whose colour is black but whose
      // alpha is 0.
      const uint32_t choices = fourColor ? 4u : 3u;
      for (uint32_t p = 0; p < choices; ++p) {
        const int d = ColorDistance(rgba[i], palette[p]);
        if (d < bestDistance) {
          bestDistance = d;
          best = p;
        }
      }
    }
    indices |= best << (2 * i);
  }
  Write16(out, c0);
  Write16(out + 2, c1);
  for (int k = 0; k < 4; ++k) out[4 + k] = static_cast<uint8_t>(indices >> (8 * k));
}

// Writing the highest alpha first selects the mode with eight blended values whenever the alphas
// differ. If all are equal, the search is skipped and index 0 returns that exact value.
void EncodeAlpha5(const uint8_t rgba[16][4], uint8_t* out) {
  uint8_t lo = 255, hi = 0;
  for (int i = 0; i < 16; ++i) {
    lo = std::min(lo, rgba[i][3]);
    hi = std::max(hi, rgba[i][3]);
  }
  out[0] = hi;
  out[1] = lo;
  uint8_t palette[8];
  AlphaPalette(hi, lo, palette);
  uint64_t bits = 0;
  for (int i = 0; i < 16; ++i) {
    uint32_t best = 0;
    int bestDistance = 1 << 30;
    for (uint32_t p = 0; p < 8 && hi != lo; ++p) {
      const int d = std::abs(static_cast<int>(rgba[i][3]) - palette[p]);
      if (d < bestDistance) {
        bestDistance = d;
        best = p;
      }
    }
    bits |= static_cast<uint64_t>(best) << (3 * i);
  }
  // 16 indices of 3 bits fill exactly 48 bits, written as 6 bytes, lowest first.
  for (int k = 0; k < 6; ++k) out[2 + k] = static_cast<uint8_t>(bits >> (8 * k));
}

}  // namespace dxt_codec

// Returns 0 for a format that is not block compressed.
uint32_t DxtBlockBytes(Format format) {
  if (format == fmt::kDXT1) return 8;
  return IsBlockFormat(format) ? 16u : 0u;
}

// Returns false and leaves rgba untouched when the format is not a block format.
bool DecodeDxtBlock(Format format, const uint8_t* block, uint8_t rgba[16][4]) {
  using namespace dxt_codec;
  if (!IsBlockFormat(format)) return false;
  const bool dxt1 = format == fmt::kDXT1;
  const uint8_t* color = dxt1 ? block : block + 8;
  uint8_t palette[4][4];
  ColorPalette(Read16(color), Read16(color + 2), dxt1, palette);
  for (int i = 0; i < 16; ++i) {
    // Each index byte holds one row, leftmost pixel in the low bits: pixel 6 uses bits 4 and 5 of
    // color[5].
    const int index = (color[4 + i / 4] >> (2 * (i % 4))) & 3;
    std::memcpy(rgba[i], palette[index], 4);
  }
  if (format == fmt::kDXT2 || format == fmt::kDXT3) {
    for (int i = 0; i < 16; ++i) {
      // Two pixels share a byte, the even one in the low half. Multiplying by 17 maps 0..15 onto
      // 0..255, so 8 becomes 136. This replaces the 255 that came from the colour palette.
      const int a = (block[i / 2] >> (4 * (i % 2))) & 15;
      rgba[i][3] = static_cast<uint8_t>(a * 17);
    }
  } else if (format == fmt::kDXT4 || format == fmt::kDXT5) {
    uint8_t alpha[8];
    AlphaPalette(block[0], block[1], alpha);
    uint64_t bits = 0;
    for (int k = 0; k < 6; ++k) bits |= static_cast<uint64_t>(block[2 + k]) << (8 * k);
    for (int i = 0; i < 16; ++i) rgba[i][3] = alpha[(bits >> (3 * i)) & 7];
  }
  return true;
}

bool EncodeDxtBlock(Format format, const uint8_t rgba[16][4], uint8_t* block) {
  using namespace dxt_codec;
  if (!IsBlockFormat(format)) return false;
  if (format == fmt::kDXT1) {
    EncodeColor(rgba, true, block);
    return true;
  }
  if (format == fmt::kDXT2 || format == fmt::kDXT3) {
    for (int i = 0; i < 8; ++i) {
      // Rounds to 4 bits: alpha 128 gives (1920 + 127) / 255 = 8, which decodes to 136.
      const int a0 = (rgba[2 * i][3] * 15 + 127) / 255, a1 = (rgba[2 * i + 1][3] * 15 + 127) / 255;
      block[i] = static_cast<uint8_t>(a0 | (a1 << 4));
    }
  } else {
    EncodeAlpha5(rgba, block);
  }
  // Passing false makes pixels of any alpha count towards the colours, as their alpha is stored
  // separately in the first 8 bytes.
  EncodeColor(rgba, false, block + 8);
  return true;
}

}  // namespace d3dx9
