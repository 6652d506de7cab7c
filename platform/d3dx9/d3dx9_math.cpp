/*
 * Converts arrays between 32-bit and 16-bit floats one element at a time, and builds a plane whose
 * d makes the given point satisfy its equation: point (0,0,5) with normal (0,0,1) gives d = -5.
 */
#include "platform/d3dx9/d3dx9_math.h"

#include "platform/d3dx9/half.h"

D3DXFLOAT16* D3DXFloat32To16Array(D3DXFLOAT16* out, const float* in, std::uint32_t count) {
  for (std::uint32_t i = 0; i < count; ++i) out[i].value = d3dx9::FloatToHalf(in[i]);
  return out;
}

float* D3DXFloat16To32Array(float* out, const D3DXFLOAT16* in, std::uint32_t count) {
  for (std::uint32_t i = 0; i < count; ++i) out[i] = d3dx9::HalfToFloat(in[i].value);
  return out;
}

D3DXPLANE* D3DXPlaneFromPointNormal(D3DXPLANE* out, const D3DXVECTOR3* point, const D3DXVECTOR3* normal) {
  out->a = normal->x;
  out->b = normal->y;
  out->c = normal->z;
  out->d = -(point->x * normal->x + point->y * normal->y + point->z * normal->z);
  return out;
}
