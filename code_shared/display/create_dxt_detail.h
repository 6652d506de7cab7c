#pragma once
// Steps of the DXT encoder that the variants share: threshold and palette
// set-up per block and the packing of indices into the block.

#include <cstddef>
#include <cstdint>

namespace DxtDetail {

// The seven alpha thresholds from the block's inset alpha range.
void AlphaThresholds(uint32_t minAlpha, uint32_t maxAlpha, uint32_t t[7]);
// Index of the nearest of the eight DXT5 alpha levels.
uint32_t AlphaIndex(uint32_t x, const uint32_t t[7]);
void WriteAlphaIndices(uint8_t* out, const uint8_t index[16]);
void WriteColorIndices(uint8_t* out, const uint8_t index[16]);
// Colour 0 (maximum) then colour 1 (minimum) as little-endian 5:6:5.
void WriteEndPoints(uint8_t* out, const uint8_t maxColor[4], const uint8_t minColor[4]);
// The four palette entries (blue, green, red, 0) from the inset end points.
void Palette(const uint8_t maxColor[4], const uint8_t minColor[4], uint8_t palette[4][4]);
uint32_t ColorIndex(uint32_t d0, uint32_t d1, uint32_t d2, uint32_t d3);

using BlockEncoder = void (*)(const uint8_t* pixels, uint32_t rowBytes, bool alpha, uint8_t* out);

// Block rows top to bottom, blocks left to right; `cursor` advances over the
// output. Returns the bytes written.
inline uint32_t CompressBlocks(const uint8_t* pixels, uint8_t*& cursor, uint32_t width, uint32_t height, bool alpha,
                               BlockEncoder encode) {
  uint8_t* const start = cursor;
  const uint32_t blockBytes = alpha ? 16 : 8;
  for (uint32_t y = 0; y + 4 <= height; y += 4) {
    for (uint32_t x = 0; x + 4 <= width; x += 4) {
      encode(pixels + (size_t(y) * width + x) * 4, width * 4, alpha, cursor);
      cursor += blockBytes;
    }
  }
  return uint32_t(cursor - start);
}

}  // namespace DxtDetail
