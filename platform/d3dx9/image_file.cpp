/*
 * Recognises an image file by its first bytes and routes it to the matching reader, or prepares an
 * image for the matching writer. GetImageInfo and DecodeImage take the same path and differ only
 * in passing a null image, which limits the reader to the header. EncodeImage hands DDS the whole
 * image; for the other kinds it cuts out the top level, converts it to a pixel format the writer
 * accepts and then calls the writer.
 */
#include "platform/d3dx9/image_file.h"

#include <cstring>

#include "platform/d3dx9/convert.h"
#include "platform/d3dx9/image_codecs.h"

namespace d3dx9 {

namespace image_file {

// The length comes from strlen, so a signature must not contain a zero byte. Data shorter than the
// signature does not match.
bool StartsWith(const uint8_t* data, size_t size, const char* text) {
  const size_t n = std::strlen(text);
  return data && size >= n && std::memcmp(data, text, n) == 0;
}

Result Decode(FileFormat format, const uint8_t* data, size_t size, Image* image, ImageInfo& info) {
  switch (format) {
    case FileFormat::kDds: return DecodeDds(data, size, image, info);
    case FileFormat::kPng: return DecodePng(data, size, image, info);
    case FileFormat::kJpg: return DecodeJpeg(data, size, image, info);
    case FileFormat::kBmp: return DecodeBmp(data, size, false, image, info);
    case FileFormat::kDib: return DecodeBmp(data, size, true, image, info);
    case FileFormat::kTga: return DecodeTga(data, size, image, info);
    case FileFormat::kPpm: return DecodePpm(data, size, image, info);
    case FileFormat::kHdr: return DecodeHdr(data, size, image, info);
    case FileFormat::kPfm: return DecodePfm(data, size, image, info);
  }
  // Reached only when the value is none of the enumerators.
  return kInvalidData;
}

// Level 0 of face 0 as a plain 2D image.
Result TopLevel(const Image& image, Image& out) {
  // An empty image gives a view of width 0, which Create refuses before the copy. For a volume
  // only the first slice is taken.
  const LevelView from = image.Level(0, 0);
  Result r = out.Create(ResourceType::kTexture, image.GetFormat(), from.width, from.height, 1, 1);
  if (r != kOk) return r;
  std::memcpy(out.Bytes().data(), from.data, from.slicePitch);
  return kOk;
}

}  // namespace image_file

Result DetectFileFormat(const uint8_t* data, size_t size, FileFormat& format) {
  using image_file::StartsWith;
  // The tests below read up to four bytes without further size checks.
  if (!data || size < 4) return kInvalidData;
  if (StartsWith(data, size, "DDS ")) {
    format = FileFormat::kDds;
  } else if (StartsWith(data, size, "\x89PNG")) {
    format = FileFormat::kPng;
  } else if (data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) {
    format = FileFormat::kJpg;
  } else if (StartsWith(data, size, "BM")) {
    format = FileFormat::kBmp;
  } else if (StartsWith(data, size, "#?RADIANCE") || StartsWith(data, size, "#?RGBE")) {
    format = FileFormat::kHdr;
  } else if (StartsWith(data, size, "PF") || StartsWith(data, size, "Pf")) {
    format = FileFormat::kPfm;
  } else if (StartsWith(data, size, "P6") || StartsWith(data, size, "P5")) {
    format = FileFormat::kPpm;
  } else {
    // A header size of 40 appears as the bytes 28 00 00 00. The top byte is widened to unsigned
    // first, so shifting it by 24 cannot overflow an int.
    const uint32_t headerSize = data[0] | (data[1] << 8) | (data[2] << 16) | (uint32_t{data[3]} << 24);
    // A bare DIB starts with its header size; anything else may be a TGA,
    // which has no signature and is tried last.
    format = (headerSize == 40 || headerSize == 108 || headerSize == 124) ? FileFormat::kDib : FileFormat::kTga;
  }
  // Any input of four bytes or more gets a kind, so success does not mean the file is valid; the
  // chosen reader decides that.
  return kOk;
}

Result GetImageInfo(const uint8_t* data, size_t size, ImageInfo& info) {
  FileFormat format;
  if (DetectFileFormat(data, size, format) != kOk) return kInvalidData;
  return image_file::Decode(format, data, size, nullptr, info);
}

Result DecodeImage(const uint8_t* data, size_t size, Image& image, ImageInfo& info) {
  FileFormat format;
  if (DetectFileFormat(data, size, format) != kOk) return kInvalidData;
  return image_file::Decode(format, data, size, &image, info);
}

Result EncodeImage(FileFormat format, const Image& image, std::vector<uint8_t>& out) {
  if (image.Empty()) return kInvalidCall;
  // Leaves before the reduction to one level, which would lose the other faces and levels.
  if (format == FileFormat::kDds) return EncodeDds(image, out);
  Image top;
  Result r = image_file::TopLevel(image, top);
  if (r != kOk) return r;
  Format wanted;
  switch (format) {
    case FileFormat::kHdr:
    case FileFormat::kPfm: wanted = fmt::kA32B32G32R32F; break;
    case FileFormat::kJpg:
    case FileFormat::kPpm: wanted = fmt::kX8R8G8B8; break;
    // PNG, TGA, BMP and DIB keep alpha when the source format has it: DXT5 becomes A8R8G8B8, while
    // R5G6B5 becomes X8R8G8B8.
    default: wanted = FormatHasAlpha(top.GetFormat()) ? fmt::kA8R8G8B8 : fmt::kX8R8G8B8; break;
  }
  Image converted;
  if (top.GetFormat() != wanted) {
    r = ConvertImage(top, wanted, converted);
    if (r != kOk) return r;
  } else {
    // The copy already has the right format, so it is moved rather than converted; top must not be
    // used afterwards.
    converted = std::move(top);
  }
  switch (format) {
    case FileFormat::kBmp: return EncodeBmp(converted, false, out);
    case FileFormat::kDib: return EncodeBmp(converted, true, out);
    case FileFormat::kTga: return EncodeTga(converted, out);
    case FileFormat::kPng: return EncodePng(converted, out);
    case FileFormat::kJpg: return EncodeJpeg(converted, 95, out);
    case FileFormat::kPpm: return EncodePpm(converted, out);
    case FileFormat::kHdr: return EncodeHdr(converted, out);
    case FileFormat::kPfm: return EncodePfm(converted, out);
    // DDS has already returned, so this catches values outside the enumeration.
    default: return kInvalidCall;
  }
}

}  // namespace d3dx9
