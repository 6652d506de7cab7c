#pragma once
// What each of the eleven preview and fog-of-war shader classes should
// compute, on the processor, from the registers their owners upload, and a
// small rasteriser that draws their triangles with Direct3D's pixel centres
// and alpha blending, so that the GPU's picture can be compared with them.

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "code_shared/math/vector3.h"

namespace preview_reference {

struct F4 {
  float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;
  float operator[](int i) const { return i == 0 ? x : i == 1 ? y : i == 2 ? z : w; }
};

// The vertex register file: c0-c2 world rows, c3-c6 view-projection, then
// what the owner uploads.
struct Registers {
  std::array<F4, 256> c{};
  void Set(int first, const float* values, int count);
};

// Clip position and the outputs a pixel program reads: texture u, v and a
// colour (r, g, b, a).
struct VertexOut {
  F4 clip;
  float u = 0.0f, v = 0.0f;
  F4 color{1.0f, 1.0f, 1.0f, 1.0f};
};

// A packed vertex element as the blend-weight input reads it: bytes B, G,
// R, A become (R, G, B, A) / 255.
F4 ReadPacked(const uint8_t* bytes);
F4 ReadPackedColor(uint32_t packed);

VertexOut WorldCursorVertex(const Registers& r, const CMatVector3& position, float u, float v, uint32_t color);
F4 WorldCursorPixel(const F4& texel, const F4& color);
VertexOut CurveVertex(const Registers& r, const uint8_t* element);
F4 CurvePixel(const F4& texel, const F4& c0);
VertexOut AimingVertex(const Registers& r, const CMatVector3& position);
F4 AimingPixel(const F4& color);
VertexOut ArrowVertex(const Registers& r, const uint8_t* element);
F4 ArrowPixel(const F4& texel, const F4& color);
VertexOut FogOfWarVertex(const F4& transform, const CMatVector3& position, float u, float v);
F4 FogOfWarPixel(const F4& texel, const F4& c0);
F4 BlendedPixel(const F4& c0);

// A 32-bit image (B, G, R, A bytes) sampled as the device does with linear
// filtering at level 0; u and v wrap or clamp.
struct Texture {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> pixels;
  bool wrapU = false;
  bool wrapV = false;
  F4 Sample(float u, float v) const;
};

// Draws triangles into a float picture over a background, blending
// source-alpha over inverse source-alpha, and remembers where coverage is
// certain (the centre and the four corners of a pixel agree).
class Raster {
 public:
  Raster(uint32_t width, uint32_t height, const F4& background);
  using PixelProgram = std::function<F4(const VertexOut& interpolated)>;
  void DrawTriangle(const VertexOut& a, const VertexOut& b, const VertexOut& c, const PixelProgram& pixel, bool blend);
  const F4& At(uint32_t x, uint32_t y) const { return m_colors[y * m_width + x]; }
  // True where the outline of everything drawn passes through the pixel.
  bool IsEdge(uint32_t x, uint32_t y) const {
    const uint8_t samples = m_samples[y * m_width + x];
    return samples != 0 && samples != 31;
  }
  bool IsCovered(uint32_t x, uint32_t y) const { return m_covered[y * m_width + x] != 0; }

 private:
  uint32_t m_width;
  uint32_t m_height;
  std::vector<F4> m_colors;
  std::vector<uint8_t> m_samples;
  std::vector<uint8_t> m_covered;
};

// Compares a GPU picture (0xAARRGGBB) with the reference away from edges:
// the count of compared pixels off by more than `tolerance` in red, green
// or blue.
struct Comparison {
  int compared = 0;
  int covered = 0;
  int wrong = 0;
};
Comparison Compare(const Raster& reference, const std::vector<uint32_t>& pixels, uint32_t width, uint32_t height,
                   int tolerance);

}  // namespace preview_reference
