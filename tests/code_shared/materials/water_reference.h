#pragma once
// What each of the four water shader classes should compute, on the
// processor: the mask vertex and pixel classes and the surface vertex and
// pixel classes, from the same registers the water material uploads (the
// template's block derived here from its settings, not taken from the
// template) and the textures as functions. Tests compare these with the GPU.

#include <cstdint>
#include <functional>

class CDspContext;
class CDspMaterialDynamicData;
class CMtlWaterTemplate;

namespace water_reference {

struct F4 {
  float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;
  float operator[](int i) const { return i == 0 ? x : i == 1 ? y : i == 2 ? z : w; }
};

constexpr int kBlockRegisters = 20;

// The registers the water classes read.
struct Inputs {
  F4 view[11];   // c0-c10: world rows, clip rows, eye, fog, fog colour, view-depth row
  F4 timeBlock;  // (time, sum of wave amplitudes - YOffset, fade deep, 0)
  F4 block[kBlockRegisters];
  F4 grid;           // per-draw vector 1
  F4 texScale;       // per-draw vector 0
  F4 reflection;     // reflection slot scales against the view's
  F4 surface;        // (wave transparency, foam scale, mean height, 0)
  F4 envDistortion;  // (environment 1, 2, distortion 1, 2)
  F4 fresnel;
  F4 specular;
  F4 lightDirection;  // towards the light
  F4 lightColor;
  F4 ambient;
};

// The template's shader block from its settings.
void DeriveBlock(const CMtlWaterTemplate& water, F4 (&block)[kBlockRegisters]);
// `viewConstants` are the view's 11 registers as drawn (c0-c2 the world rows).
Inputs MakeInputs(const float* viewConstants, const CMtlWaterTemplate& water, const CDspContext& context,
                  const CDspMaterialDynamicData& data, const F4& reflection);

// One vertex: its grid index (grid register y >= 0) or its position.
struct Vertex {
  float gridIndex = 0.0f;
  F4 position;
};

F4 MaskVertex(const Inputs& in, const Vertex& vertex);
F4 MaskPixel(uint32_t flags);

// The surface vertex class's outputs besides the clip position, all floats
// so that a rasteriser can interpolate them as one array.
struct SurfaceVaryings {
  float world[3];
  float view[3];
  float tex[2];
  float fog[4];
  float screen[4];
  float rippleA[4];
  float rippleB[4];
  float height;
  float behind[4];
};
constexpr int kVaryingFloats = static_cast<int>(sizeof(SurfaceVaryings) / sizeof(float));

F4 SurfaceVertex(const Inputs& in, const Vertex& vertex, SurfaceVaryings& out);

using Sample2D = std::function<F4(float u, float v)>;
struct Textures {
  Sample2D detail0, detail1, refraction, reflection;
  std::function<F4(float x, float y, float z)> environment;
};
F4 SurfacePixel(const Inputs& in, const SurfaceVaryings& v, const Textures& textures);

}  // namespace water_reference
