/*
 * Translates between the program's format codes and Direct3D formats through one table indexed by
 * the code. Code to format and code to bits are direct lookups behind a range check, while the
 * reverse direction searches the table.
 */
#include "code_shared/display/texture_format.h"

namespace dsp_texture_format {

struct Entry {
  D3DFORMAT format;
  uint32_t bits;
};

// The row position is the code, so rows must not be reordered: DXT5 is row 8 and therefore code 8.
// Row 26 is the "none" entry.
const Entry kEntries[27] = {
    {D3DFMT_A8R8G8B8, 32},
    {D3DFMT_X8R8G8B8, 32},
    {D3DFMT_R5G6B5, 16},
    {D3DFMT_V8U8, 16},
    {D3DFMT_DXT1, 4},
    {D3DFMT_DXT2, 8},
    {D3DFMT_DXT3, 8},
    {D3DFMT_DXT4, 8},
    {D3DFMT_DXT5, 8},
    {D3DFMT_L8, 8},
    {D3DFMT_A8, 8},
    {D3DFMT_A1R5G5B5, 16},
    {D3DFMT_A4R4G4B4, 16},
    {D3DFMT_L16, 16},
    {D3DFMT_A8L8, 16},
    {D3DFMT_G16R16, 32},
    {D3DFMT_R32F, 32},
    {D3DFMT_R16F, 16},
    {D3DFMT_G16R16F, 32},
    {D3DFMT_A16B16G16R16F, 64},
    {D3DFMT_A32B32G32R32F, 128},
    {D3DFMT_G32R32F, 64},
    {D3DFMT_D16, 16},
    {D3DFMT_D24X8, 32},
    {D3DFMT_D24S8, 32},
    {D3DFMT_D24X4S4, 32},
    {D3DFMT_UNKNOWN, 0},
};

bool InTable(CDspTextureFormat code) { return code >= 0 && code < 27; }

}  // namespace dsp_texture_format

D3DFORMAT DspTextureFormatToD3D(CDspTextureFormat code) {
  return dsp_texture_format::InTable(code) ? dsp_texture_format::kEntries[code].format : D3DFMT_UNKNOWN;
}

// The search stops before row 26, whose result is the fallback anyway.
CDspTextureFormat DspTextureFormatFromD3D(D3DFORMAT format) {
  for (int32_t i = 0; i < kDspTextureFormatNone; ++i)
    if (dsp_texture_format::kEntries[i].format == format) return i;
  return kDspTextureFormatNone;
}

// Being per pixel, the value suits block formats too: a 64 x 64 DXT1 level takes 64 * 64 * 4 / 8 =
// 2048 bytes.
uint32_t DspTextureFormatBits(CDspTextureFormat code) {
  return dsp_texture_format::InTable(code) ? dsp_texture_format::kEntries[code].bits : 0;
}
