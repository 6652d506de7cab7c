#pragma once
// Image files in memory: kind detection, header information, decoding and
// encoding (with the conversion each file kind needs).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/d3dx9/image.h"

namespace d3dx9 {

// kInvalidData when the bytes are no image file these helpers read.
Result DetectFileFormat(const uint8_t* data, size_t size, FileFormat& format);
Result GetImageInfo(const uint8_t* data, size_t size, ImageInfo& info);
Result DecodeImage(const uint8_t* data, size_t size, Image& image, ImageInfo& info);

// Writes `image` as a file of `format`. DDS keeps the pixel format, every
// face and every level; the other kinds store level 0 of the first face,
// converted to 8-bit colour (with alpha when the source has alpha and the
// kind can hold it) or to 32-bit float for HDR and PFM.
Result EncodeImage(FileFormat format, const Image& image, std::vector<uint8_t>& out);

}  // namespace d3dx9
