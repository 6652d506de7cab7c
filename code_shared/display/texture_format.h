#pragma once
// Texture format codes (0-26), the texture types and the texture-only flag
// bits, and how the codes meet Direct3D formats and image file kinds.

#include <cstdint>

#include "platform/d3d9/d3d9_types.h"

// A texture format code; 26 means none (take the format from elsewhere).
using CDspTextureFormat = int32_t;
constexpr CDspTextureFormat kDspTextureFormatNone = 26;

// Texture types; 5 is accepted by loads only and means "as the file says".
namespace DspTextureType {
constexpr int32_t Texture2D = 0;
constexpr int32_t Depth = 1;
constexpr int32_t Volume = 2;
constexpr int32_t Cube = 3;
constexpr int32_t Surface = 4;
constexpr int32_t FromFile = 5;
}  // namespace DspTextureType

// Texture-only bits beside the usage flags of usage_flags.h.
namespace DspTextureFlag {
// Created textures record 0 levels instead of -1.
constexpr uint32_t ZeroLevels = 0x80;
// Loaded files make their missing levels with a point filter.
constexpr uint32_t PointMipFilter = 0x100;
// A render-target surface takes the device's multisampling.
constexpr uint32_t Multisampled = 0x200;
}  // namespace DspTextureFlag

// Image file format codes used when saving: 0 BMP, 1 JPG, 2 TGA, 3 PNG,
// 4 PPM, 5 DDS, 6 DIB, 7 HDR, 8 PFM.
using CDspImageFileFormat = int32_t;

// The Direct3D format of a code; D3DFMT_UNKNOWN for 26 and codes outside the table.
D3DFORMAT DspTextureFormatToD3D(CDspTextureFormat code);
// The code of a Direct3D format; 26 for formats outside the table.
CDspTextureFormat DspTextureFormatFromD3D(D3DFORMAT format);
// Bits per pixel of a code (4 for DXT1, 8 for DXT2-5), 0 for none.
uint32_t DspTextureFormatBits(CDspTextureFormat code);
