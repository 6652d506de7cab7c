// The plain DXT encoder and the factory. Every step is integer arithmetic on
// a stack work block; nothing is allocated per call or per block.

#include <cstdlib>

#include "code_shared/display/create_dxt.h"
#include "code_shared/display/create_dxt_detail.h"

CICmCreateDXT* CICmCreateDXT::Create(bool useSse2, bool useMmx) {
  if (useSse2) return new CICmCreateDXTSS2();
  if (useMmx) return new CICmCreateDXTMMX();
  return new CICmCreateDXTC();
}

namespace DxtDetail {

// Needs maxAlpha >= minAlpha, as b - a is unsigned. t[0] is the lowest threshold; t[1] to t[6]
// descend, each a DXT5 level plus about half a step. For 0 and 140, mid is 10 and t is 10, 130,
// 110, 90, 70, 50, 30.
void AlphaThresholds(uint32_t minAlpha, uint32_t maxAlpha, uint32_t t[7]) {
  const uint32_t a = minAlpha;
  const uint32_t b = maxAlpha;
  const uint32_t mid = (b - a) / 14;
  t[0] = a + mid;
  t[1] = (6 * b + a) / 7 + mid;
  t[2] = (5 * b + 2 * a) / 7 + mid;
  t[3] = (4 * b + 3 * a) / 7 + mid;
  t[4] = (3 * b + 4 * a) / 7 + mid;
  t[5] = (2 * b + 5 * a) / 7 + mid;
  t[6] = (b + 6 * a) / 7 + mid;
}

// Counts the thresholds at or above x. With those for 0 to 140, x = 100 is under 130 and 110, so n
// is 3, the level 100. Above all seven n stays 1, below them it wraps from 8 to 0; the last line
// swaps these two into DXT5's order, 0 for the maximum and 1 for the minimum.
uint32_t AlphaIndex(uint32_t x, const uint32_t t[7]) {
  uint32_t n = 1;
  for (int k = 0; k < 7; ++k) n += x <= t[k] ? 1u : 0u;
  n &= 7;
  return n < 2 ? n ^ 1 : n;
}

// Pixel 0 takes the lowest three bits. The 48 bits need a 64-bit word, and pixel 2 straddles bytes
// 0 and 1.
void WriteAlphaIndices(uint8_t* out, const uint8_t index[16]) {
  uint64_t bits = 0;
  for (int k = 0; k < 16; ++k) bits |= uint64_t(index[k] & 7) << (3 * k);
  for (int k = 0; k < 6; ++k) out[k] = uint8_t(bits >> (8 * k));
}

void WriteColorIndices(uint8_t* out, const uint8_t index[16]) {
  uint32_t bits = 0;
  for (int k = 0; k < 16; ++k) bits |= uint32_t(index[k] & 3) << (2 * k);
  for (int k = 0; k < 4; ++k) out[k] = uint8_t(bits >> (8 * k));
}

uint16_t To565(const uint8_t bgr[3]) { return uint16_t((bgr[2] / 8) << 11 | (bgr[1] / 4) << 5 | (bgr[0] / 8)); }

void WriteEndPoints(uint8_t* out, const uint8_t maxColor[4], const uint8_t minColor[4]) {
  const uint16_t c0 = To565(maxColor);
  const uint16_t c1 = To565(minColor);
  out[0] = uint8_t(c0);
  out[1] = uint8_t(c0 >> 8);
  out[2] = uint8_t(c1);
  out[3] = uint8_t(c1 >> 8);
}

// Fills the low bits from the top ones, as a decoder widens 5:6:5, so that distances are measured
// to the decoded colours: blue 241 keeps 240, adds 241 >> 5 = 7 and gives 247.
void Palette(const uint8_t maxColor[4], const uint8_t minColor[4], uint8_t palette[4][4]) {
  for (int ch = 0; ch < 3; ++ch) {
    const uint32_t keep = ch == 1 ? 0xFC : 0xF8;
    const uint32_t shift = ch == 1 ? 6 : 5;
    const uint32_t c0 = (maxColor[ch] & keep) | (maxColor[ch] >> shift);
    const uint32_t c1 = (minColor[ch] & keep) | (minColor[ch] >> shift);
    palette[0][ch] = uint8_t(c0);
    palette[1][ch] = uint8_t(c1);
    palette[2][ch] = uint8_t((2 * c0 + c1) / 3);
    palette[3][ch] = uint8_t((c0 + 2 * c1) / 3);
  }
  for (int k = 0; k < 4; ++k) palette[k][3] = 0;
}

// Distances 30, 0, 20, 10 give bit1 = 0 and bit0 = 1, so index 1. Four equal distances give 0,
// which matters in DXT1: equal end points select its three-colour mode, where index 3 is black.
uint32_t ColorIndex(uint32_t d0, uint32_t d1, uint32_t d2, uint32_t d3) {
  const uint32_t bit1 = ((d2 < d1 && d2 < d0) || (d3 < d0 && d3 < d1)) ? 1u : 0u;
  const uint32_t bit0 = (d3 < d0 && d3 < d2) ? 1u : 0u;
  return bit1 << 1 | bit0;
}

}  // namespace DxtDetail

namespace {

void EncodeBlockPlain(const uint8_t* pixels, uint32_t rowBytes, bool alpha, uint8_t* out) {
  using namespace DxtDetail;
  // Step 1: the work block at 5:6:5 colour precision.
  uint8_t block[16][4];
  for (int row = 0; row < 4; ++row) {
    const uint8_t* src = pixels + row * rowBytes;
    for (int col = 0; col < 4; ++col) {
      uint8_t* p = block[row * 4 + col];
      p[0] = src[col * 4 + 0] & 0xF8;
      p[1] = src[col * 4 + 1] & 0xFC;
      p[2] = src[col * 4 + 2] & 0xF8;
      p[3] = src[col * 4 + 3];
    }
  }
  // Step 2: bounding box pulled inwards by 1/32 of its extent.
  uint8_t minColor[4] = {255, 255, 255, 255};
  uint8_t maxColor[4] = {0, 0, 0, 0};
  for (const auto& p : block) {
    for (int ch = 0; ch < 4; ++ch) {
      if (p[ch] < minColor[ch]) minColor[ch] = p[ch];
      if (p[ch] > maxColor[ch]) maxColor[ch] = p[ch];
    }
  }
  for (int ch = 0; ch < 4; ++ch) {
    // A range of 0 to 248 gives inset 7 and end points 7 and 241; a range under 32 is not pulled
    // in. The maximum stays at or above the minimum.
    const int inset = (maxColor[ch] - minColor[ch]) >> 5;
    minColor[ch] = uint8_t(minColor[ch] + inset);
    maxColor[ch] = uint8_t(maxColor[ch] - inset);
  }
  uint8_t index[16];
  if (alpha) {
    // The larger alpha goes first, which selects DXT5's eight-level mode.
    out[0] = maxColor[3];
    out[1] = minColor[3];
    uint32_t t[7];
    AlphaThresholds(minColor[3], maxColor[3], t);
    for (int k = 0; k < 16; ++k) index[k] = uint8_t(AlphaIndex(block[k][3], t));
    WriteAlphaIndices(out + 2, index);
    out += 8;
  }
  WriteEndPoints(out, maxColor, minColor);
  uint8_t palette[4][4];
  Palette(maxColor, minColor, palette);
  for (int k = 0; k < 16; ++k) {
    uint32_t d[4];
    for (int e = 0; e < 4; ++e) {
      d[e] = 0;
      for (int ch = 0; ch < 3; ++ch) d[e] += uint32_t(std::abs(int(block[k][ch]) - int(palette[e][ch])));
    }
    index[k] = uint8_t(ColorIndex(d[0], d[1], d[2], d[3]));
  }
  WriteColorIndices(out + 4, index);
}

}  // namespace

uint32_t CICmCreateDXTC::Compress(const uint8_t* pixels, uint8_t* out, uint32_t width, uint32_t height, bool alpha) {
  // CompressBlocks advances m_out by reference, so each call has to set it to the start again.
  m_out = out;
  return DxtDetail::CompressBlocks(pixels, m_out, width, height, alpha, EncodeBlockPlain);
}
