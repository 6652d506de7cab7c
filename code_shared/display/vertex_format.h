#pragma once
// Vertex-format masks: one flag per vertex element. The row order of the
// flag table is the order of the elements inside a vertex; an element's
// offset is the sum of the sizes of the earlier rows present in the mask.

#include <cstdint>

#include "platform/d3d9/d3d9_types.h"

namespace DspVertexFormat {
constexpr uint32_t XYZW = 0x00000002;
constexpr uint32_t XYZ = 0x00000001;
constexpr uint32_t XY = 0x00000010;
constexpr uint32_t XYShort = 0x02000000;
constexpr uint32_t Normal = 0x00000800;
constexpr uint32_t Diffuse = 0x00008000;
constexpr uint32_t Specular = 0x00010000;
constexpr uint32_t Tex1 = 0x00020000;
constexpr uint32_t Tex2 = 0x00040000;
constexpr uint32_t Tex3 = 0x00080000;
constexpr uint32_t Tex4 = 0x00100000;
constexpr uint32_t Tex1x3 = 0x00004000;
constexpr uint32_t Tex1x4 = 0x00000100;
constexpr uint32_t Tex2x4 = 0x00000200;
constexpr uint32_t Tex3x4 = 0x00000400;
constexpr uint32_t Tex4x4 = 0x40000000;
constexpr uint32_t Tex1Short = 0x04000000;
constexpr uint32_t Tex2Short = 0x08000000;
constexpr uint32_t Tex3Short = 0x20000000;
constexpr uint32_t OneScalar = 0x00200000;
constexpr uint32_t TwoScalars = 0x00400000;
constexpr uint32_t BlendWeight0 = 0x00000004;
constexpr uint32_t BlendWeight1 = 0x00000020;
constexpr uint32_t BlendIndices = 0x00000008;
constexpr uint32_t Tangent = 0x00002000;
constexpr uint32_t Binormal = 0x00001000;
}  // namespace DspVertexFormat

struct CDspVertexFormatRow {
  uint32_t flag;
  const char* name;
  uint32_t size;
  D3DDECLTYPE type;
  D3DDECLUSAGE usage;
  uint8_t usageIndex;
};

// The flag table in layout order.
const CDspVertexFormatRow* DspVertexFormatRows();
uint32_t DspVertexFormatRowCount();

// Bytes of one vertex of the mask: walk the rows in order; a row counts when
// all its bits are still in the remaining mask, and its bits leave the mask.
uint32_t DspGetVertexSize(uint32_t mask);

// The explicit vertex-element record, also its stored form (24 bytes).
struct CDspVertexElement {
  int32_t stream = 0;
  int32_t offset = 0;
  int32_t reserved = 0;
  int32_t type = 0;   // 0 FLOAT1, 1 FLOAT2, 2 FLOAT3, 3 FLOAT4, 4 D3DCOLOR
  int32_t usage = 0;  // 0 POSITION, 1 NORMAL, 2 TANGENT, 3 BINORMAL, 4 COLOR, 5 TEXCOORD, 6 BLENDWEIGHT, 7 BLENDINDICES
  int32_t usageIndex = 0;
};
static_assert(sizeof(CDspVertexElement) == 24);

// Direct3D type of an element type code (UNUSED outside the table) and its
// size in bytes (0 for UNUSED).
D3DDECLTYPE DspElementTypeToD3D(int32_t type);
uint32_t DspElementTypeSize(int32_t type);
// Direct3D usage of an element usage code (POSITION outside the table).
D3DDECLUSAGE DspElementUsageToD3D(int32_t usage);
