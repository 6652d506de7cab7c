/*
 * Describes vertex layouts as bit masks and maps their parts to Direct3D 9 declaration elements.
 * One table gives each component its flag, name, byte size, type, usage and usage index; the row
 * accessors expose it, and DspGetVertexSize adds up the sizes of a mask. The remaining functions
 * translate small type and usage numbers into Direct3D values, independently of the table.
 */
#include "code_shared/display/vertex_format.h"

namespace dsp_vertex_format {

using namespace DspVertexFormat;

// The size must match the declared type, since vertex sizes are summed from it. Rows such as Tex1,
// Tex1x3, Tex1x4 and Tex1Short share TEXCOORD 0, so one layout should use only one of them; a
// Direct3D 9 declaration cannot repeat a usage and index pair. The scalars take indices 4 and 5,
// clear of the texture coordinates at 0 to 3. SHORT2N components arrive in the shader divided by
// 32767.
const CDspVertexFormatRow kRows[] = {
    {XYZW, "XYZW", 16, D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_POSITION, 0},
    {XYZ, "XYZ", 12, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0},
    {XY, "XY", 8, D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_POSITION, 0},
    {XYShort, "XY Short", 4, D3DDECLTYPE_SHORT2N, D3DDECLUSAGE_POSITION, 0},
    {Normal, "Normal", 12, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_NORMAL, 0},
    {Diffuse, "Diffuse", 4, D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 0},
    {Specular, "Specular", 4, D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 1},
    {Tex1, "Tex1", 8, D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD, 0},
    {Tex2, "Tex2", 8, D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD, 1},
    {Tex3, "Tex3", 8, D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD, 2},
    {Tex4, "Tex4", 8, D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD, 3},
    {Tex1x3, "Tex1x3", 12, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_TEXCOORD, 0},
    {Tex1x4, "Tex1x4", 16, D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_TEXCOORD, 0},
    {Tex2x4, "Tex2x4", 16, D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_TEXCOORD, 1},
    {Tex3x4, "Tex3x4", 16, D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_TEXCOORD, 2},
    {Tex4x4, "Tex4x4", 16, D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_TEXCOORD, 3},
    {Tex1Short, "Tex1 Short", 4, D3DDECLTYPE_SHORT2N, D3DDECLUSAGE_TEXCOORD, 0},
    {Tex2Short, "Tex2 Short", 4, D3DDECLTYPE_SHORT2N, D3DDECLUSAGE_TEXCOORD, 1},
    {Tex3Short, "Tex3 Short", 4, D3DDECLTYPE_SHORT2N, D3DDECLUSAGE_TEXCOORD, 2},
    {OneScalar, "1Scalar", 4, D3DDECLTYPE_FLOAT1, D3DDECLUSAGE_TEXCOORD, 4},
    {TwoScalars, "2Scalars", 8, D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD, 5},
    {BlendWeight0, "BlendWeight0", 4, D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_BLENDWEIGHT, 0},
    {BlendWeight1, "BlendWeight1", 4, D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_BLENDWEIGHT, 1},
    {BlendIndices, "BlendIndices", 4, D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_BLENDINDICES, 0},
    {Tangent, "Tangent", 12, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_TANGENT, 0},
    {Binormal, "Binormal", 12, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_BINORMAL, 0},
};

}  // namespace dsp_vertex_format

const CDspVertexFormatRow* DspVertexFormatRows() { return dsp_vertex_format::kRows; }

// Derived from the array itself, so adding a row needs no change here.
uint32_t DspVertexFormatRowCount() {
  return static_cast<uint32_t>(sizeof dsp_vertex_format::kRows / sizeof dsp_vertex_format::kRows[0]);
}

// Walks the rows in table order and adds the size of each one whose flag bits are all present.
// With separate flags, XYZ, Normal and Tex1 give 12 + 12 + 8 = 32 bytes. Bits that match no row
// add nothing.
uint32_t DspGetVertexSize(uint32_t mask) {
  uint32_t size = 0;
  for (const CDspVertexFormatRow& row : dsp_vertex_format::kRows) {
    if ((mask & row.flag) == row.flag) {
      size += row.size;
      // Claimed bits are removed so that a later row sharing them is not counted again; this makes
      // the row order significant.
      mask &= ~row.flag;
    }
  }
  return size;
}

// Must stay in step with DspElementTypeSize: type 2 is FLOAT3 here and 12 bytes there. An unknown
// type gives UNUSED here and size 0 there.
D3DDECLTYPE DspElementTypeToD3D(int32_t type) {
  switch (type) {
    case 0: return D3DDECLTYPE_FLOAT1;
    case 1: return D3DDECLTYPE_FLOAT2;
    case 2: return D3DDECLTYPE_FLOAT3;
    case 3: return D3DDECLTYPE_FLOAT4;
    case 4: return D3DDECLTYPE_D3DCOLOR;
    default: return D3DDECLTYPE_UNUSED;
  }
}

uint32_t DspElementTypeSize(int32_t type) {
  switch (type) {
    case 0: return 4;
    case 1: return 8;
    case 2: return 12;
    case 3: return 16;
    case 4: return 4;
    default: return 0;
  }
}

D3DDECLUSAGE DspElementUsageToD3D(int32_t usage) {
  // The order is the program's own, so a usage number cannot simply be cast: 1 means NORMAL here,
  // whereas Direct3D's value 1 is BLENDWEIGHT.
  static const D3DDECLUSAGE kUsages[] = {D3DDECLUSAGE_POSITION,    D3DDECLUSAGE_NORMAL,      D3DDECLUSAGE_TANGENT,
                                         D3DDECLUSAGE_BINORMAL,    D3DDECLUSAGE_COLOR,       D3DDECLUSAGE_TEXCOORD,
                                         D3DDECLUSAGE_BLENDWEIGHT, D3DDECLUSAGE_BLENDINDICES};
  // Numbers outside 0 to 7 fall back to POSITION, so a bad usage is not reported to the caller.
  return usage >= 0 && usage < 8 ? kUsages[usage] : D3DDECLUSAGE_POSITION;
}
