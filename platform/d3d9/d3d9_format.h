#pragma once
// Facts about formats and result codes shared by both devices and by the
// image helpers: sizes, block layout, error names.

#include <cstdint>

#include "platform/d3d9/d3d9_types.h"

struct D3D9FormatInfo {
  std::uint32_t bitsPerPixel = 0;  // 4 for DXT1, 8 for DXT2-5
  std::uint32_t blockEdge = 1;     // 4 for the DXT formats
  std::uint32_t blockBytes = 0;    // bytes of one pixel, or of one 4x4 block
  bool compressed = false;
  bool depth = false;
  bool stencil = false;
  bool known = false;  // the devices can create it
};

D3D9FormatInfo D3D9GetFormatInfo(D3DFORMAT format);
// Bytes of one row of pixels (one row of blocks for DXT formats); 0 when unknown.
std::uint32_t D3D9RowPitch(D3DFORMAT format, std::uint32_t width);
// Number of rows of pixels (of blocks for DXT formats).
std::uint32_t D3D9RowCount(D3DFORMAT format, std::uint32_t height);
// Size of one level (one slice for volumes).
std::uint64_t D3D9LevelBytes(D3DFORMAT format, std::uint32_t width, std::uint32_t height);
// Size of level `level` of a chain whose top is `size` (never below 1).
constexpr std::uint32_t D3D9LevelSize(std::uint32_t size, std::uint32_t level) {
  std::uint32_t s = level < 32 ? size >> level : 0;
  return s == 0 ? 1 : s;
}
// Number of levels of a full chain down to 1 x 1 (x 1).
std::uint32_t D3D9FullChainLength(std::uint32_t width, std::uint32_t height, std::uint32_t depth = 1);

// The name of a result code ("D3DERR_DEVICELOST", ...); "Unknown error" for
// codes without a name.
const char* D3D9ErrorName(HRESULT hr);
// Name of a format ("D3DFMT_A8R8G8B8"), "D3DFMT_UNKNOWN" for others.
const char* D3D9FormatName(D3DFORMAT format);
