#pragma once
// Half floats and planes, shaped like the helper library's math calls.
#include <cstdint>

struct D3DXFLOAT16 {
  std::uint16_t value = 0;
};

struct D3DXVECTOR3 {
  float x = 0, y = 0, z = 0;
};

// The plane a x + b y + c z + d = 0.
struct D3DXPLANE {
  float a = 0, b = 0, c = 0, d = 0;
};

// Convert `count` values (round to nearest even; infinities and NaNs kept).
// Both answer `out`.
D3DXFLOAT16* D3DXFloat32To16Array(D3DXFLOAT16* out, const float* in, std::uint32_t count);
float* D3DXFloat16To32Array(float* out, const D3DXFLOAT16* in, std::uint32_t count);

// The plane through `point` with normal `normal` (not normalised):
// (n.x, n.y, n.z, -dot(point, n)). Answers `out`.
D3DXPLANE* D3DXPlaneFromPointNormal(D3DXPLANE* out, const D3DXVECTOR3* point, const D3DXVECTOR3* normal);
