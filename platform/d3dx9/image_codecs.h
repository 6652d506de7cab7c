#pragma once
// One reader and one writer per image file kind. A reader given a null image
// only reads the header into `info`; with an image it decodes every face and
// level the file holds. Readers check every size against the bytes given and
// answer kInvalidData for anything malformed or truncated.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/d3dx9/image.h"

namespace d3dx9 {

Result DecodeDds(const uint8_t* data, size_t size, Image* image, ImageInfo& info);
Result DecodePng(const uint8_t* data, size_t size, Image* image, ImageInfo& info);
Result DecodeJpeg(const uint8_t* data, size_t size, Image* image, ImageInfo& info);
Result DecodeTga(const uint8_t* data, size_t size, Image* image, ImageInfo& info);
// BMP with its file header, or a bare DIB (info header first) when `dib`.
Result DecodeBmp(const uint8_t* data, size_t size, bool dib, Image* image, ImageInfo& info);
Result DecodePpm(const uint8_t* data, size_t size, Image* image, ImageInfo& info);
Result DecodeHdr(const uint8_t* data, size_t size, Image* image, ImageInfo& info);
Result DecodePfm(const uint8_t* data, size_t size, Image* image, ImageInfo& info);

// Writers take the image in a format they can store (EncodeImage in
// image_file.h converts first); DDS writes every face and level as it is,
// the others write level 0 of face 0.
Result EncodeDds(const Image& image, std::vector<uint8_t>& out);
Result EncodePng(const Image& image, std::vector<uint8_t>& out);                // A8R8G8B8 or X8R8G8B8
Result EncodeJpeg(const Image& image, int quality, std::vector<uint8_t>& out);  // X8R8G8B8 / A8R8G8B8
Result EncodeTga(const Image& image, std::vector<uint8_t>& out);            // A8R8G8B8 (32-bit) or X8R8G8B8 (24-bit)
Result EncodeBmp(const Image& image, bool dib, std::vector<uint8_t>& out);  // same as TGA
Result EncodePpm(const Image& image, std::vector<uint8_t>& out);            // X8R8G8B8 / A8R8G8B8
Result EncodeHdr(const Image& image, std::vector<uint8_t>& out);            // A32B32G32R32F
Result EncodePfm(const Image& image, std::vector<uint8_t>& out);            // A32B32G32R32F

}  // namespace d3dx9
