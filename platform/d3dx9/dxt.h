#pragma once
// DXT1-DXT5 (BC1-BC3) block decoding and a simple encoder. Pixels are RGBA
// bytes in row order, 16 per block. DXT2 and DXT4 decode like DXT3 and DXT5
// (their colours are stored premultiplied; the bytes are returned as stored).
#include <cstdint>

#include "platform/d3dx9/format.h"

namespace d3dx9 {

// Block bytes: 8 for DXT1, 16 for the others, 0 for other formats.
uint32_t DxtBlockBytes(Format format);
bool DecodeDxtBlock(Format format, const uint8_t* block, uint8_t rgba[16][4]);
bool EncodeDxtBlock(Format format, const uint8_t rgba[16][4], uint8_t* block);

}  // namespace d3dx9
