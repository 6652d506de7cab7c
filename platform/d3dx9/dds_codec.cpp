/*
 * Reads and writes DDS data without converting any pixels. DecodeDds checks the header, turns its
 * pixel format into a Format, works out the resource type, depth and level count, then copies the
 * pixel data in one piece; EncodeDds writes the same layout from an Image. Both directions share
 * the format table, ChannelMask and StoredAsFourCC, so what one side writes as a code or as masks,
 * the other looks up in the same way.
 */
#include <algorithm>
#include <cstring>

#include "platform/d3dx9/byte_io.h"
#include "platform/d3dx9/image_codecs.h"

namespace d3dx9 {

namespace dds_codec {

constexpr uint32_t kMagic = MakeFourCC('D', 'D', 'S', ' ');
constexpr uint32_t kHeaderSize = 124;
constexpr uint32_t kFlagCaps = 0x1, kFlagHeight = 0x2, kFlagWidth = 0x4, kFlagPitch = 0x8, kFlagPixelFormat = 0x1000,
                   kFlagMipCount = 0x20000, kFlagLinearSize = 0x80000, kFlagDepth = 0x800000;
constexpr uint32_t kPfAlphaPixels = 0x1, kPfAlpha = 0x2, kPfFourCC = 0x4, kPfRgb = 0x40, kPfLuminance = 0x20000,
                   kPfBump = 0x80000;
constexpr uint32_t kCapsComplex = 0x8, kCapsTexture = 0x1000, kCapsMipmap = 0x400000;
constexpr uint32_t kCaps2Cube = 0x200, kCaps2AllFaces = 0xFC00, kCaps2Volume = 0x200000;

// The masks follow the file's order: red, green, blue, alpha.
struct PixelFormat {
  uint32_t flags = 0, fourCC = 0, bitCount = 0, masks[4] = {0, 0, 0, 0};
};

// A 5-bit channel at shift 11 gives 0x1F << 11 = 0xF800. The 64-bit one keeps a 32-bit wide
// channel defined, where a 32-bit shift by 32 would not be.
uint32_t ChannelMask(Channel c) {
  if (c.bits == 0) return 0;
  return static_cast<uint32_t>(((uint64_t{1} << c.bits) - 1) << c.shift);
}

// Formats that go into the fourCC field as their numeric code instead of as bit masks.
// A16B16G16R16 has 64 bits per pixel, which 32-bit masks cannot describe.
bool StoredAsFourCC(const FormatInfo& info) {
  return info.kind == FormatKind::kBlock || info.kind == FormatKind::kFloat16 || info.kind == FormatKind::kFloat32 ||
         info.format == fmt::kA16B16G16R16;
}

Format FormatFromPixelFormat(const PixelFormat& pf) {
  if (pf.flags & kPfFourCC) {
    const FormatInfo* info = FindFormatInfo(pf.fourCC);
    // A known code that belongs to a mask format is still refused here.
    return info && StoredAsFourCC(*info) ? pf.fourCC : fmt::kUnknown;
  }
  FormatKind wanted;
  if (pf.flags & kPfLuminance) {
    wanted = FormatKind::kLuminance;
  } else if (pf.flags & kPfBump) {
    wanted = FormatKind::kSNorm;
  } else if (pf.flags & (kPfRgb | kPfAlpha)) {
    wanted = FormatKind::kUNorm;
  } else {
    return fmt::kUnknown;
  }
  // The alpha mask counts only when a flag announces it, so leftover bits in that field do not
  // stop a match with a format that has no alpha.
  const uint32_t alpha = (pf.flags & (kPfAlphaPixels | kPfAlpha)) ? pf.masks[3] : 0;
  // Bit count and all four masks must agree exactly; the lowest matching code wins.
  for (uint32_t code = 1; code < 128; ++code) {
    const FormatInfo* info = FindFormatInfo(code);
    if (!info || info->kind != wanted || info->bitsPerPixel != pf.bitCount || StoredAsFourCC(*info)) continue;
    if (ChannelMask(info->channels[0]) == pf.masks[0] && ChannelMask(info->channels[1]) == pf.masks[1] &&
        ChannelMask(info->channels[2]) == pf.masks[2] && ChannelMask(info->channels[3]) == alpha) {
      return code;
    }
  }
  return fmt::kUnknown;
}

PixelFormat PixelFormatOf(const FormatInfo& info) {
  PixelFormat pf;
  if (StoredAsFourCC(info)) {
    pf.flags = kPfFourCC;
    pf.fourCC = info.format;
    return pf;
  }
  pf.bitCount = info.bitsPerPixel;
  for (int c = 0; c < 4; ++c) pf.masks[c] = ChannelMask(info.channels[c]);
  switch (info.kind) {
    case FormatKind::kLuminance: pf.flags = kPfLuminance; break;
    case FormatKind::kSNorm: pf.flags = kPfBump; break;
    // A8 is marked as alpha only, so it gets neither the RGB flag nor, below, the flag for alpha
    // beside colour.
    default: pf.flags = info.format == fmt::kA8 ? kPfAlpha : kPfRgb; break;
  }
  if (pf.masks[3] && info.format != fmt::kA8) pf.flags |= kPfAlphaPixels;
  return pf;
}

}  // namespace dds_codec

// With a null image only the header is evaluated, yet the data must still be long enough. `info`
// is filled before that length check, so it can be set even on failure; `*image` is replaced only
// on success.
Result DecodeDds(const uint8_t* data, size_t size, Image* image, ImageInfo& info) {
  using namespace dds_codec;
  ByteReader in(data, size);
  if (in.U32() != kMagic) return kInvalidData;
  // The 31 words are the 124 header bytes after the magic, so h[i] lies at file offset 4 + 4 * i.
  // The pitch in h[4] is not used: sizes follow from format and dimensions.
  uint32_t h[31];
  for (auto& v : h) v = in.U32();
  if (!in.Ok() || h[0] != kHeaderSize) return kInvalidData;
  const uint32_t flags = h[1], height = h[2], width = h[3], depthField = h[5], mipField = h[6];
  PixelFormat pf;
  pf.flags = h[19];
  pf.fourCC = h[20];
  pf.bitCount = h[21];
  for (int c = 0; c < 4; ++c) pf.masks[c] = h[22 + c];
  const uint32_t caps2 = h[27];
  const Format format = FormatFromPixelFormat(pf);
  if (format == fmt::kUnknown) return kInvalidData;
  if (width == 0 || height == 0 || width > kMaxImageSide || height > kMaxImageSide) return kInvalidData;

  ResourceType type = ResourceType::kTexture;
  uint32_t depth = 1;
  if (caps2 & kCaps2Cube) {
    // Only complete cubes: a face missing from the file has no defined content.
    if ((caps2 & kCaps2AllFaces) != kCaps2AllFaces || width != height) return kInvalidData;
    type = ResourceType::kCubeTexture;
  } else if ((caps2 & kCaps2Volume) && (flags & kFlagDepth)) {
    if (depthField == 0 || depthField > kMaxImageSide || IsBlockFormat(format)) return kInvalidData;
    type = ResourceType::kVolumeTexture;
    depth = depthField;
  }
  const uint32_t chain = FullChainLength(width, height, depth);
  // A count without its flag, or a count of zero, means the top level alone.
  uint32_t levels = (flags & kFlagMipCount) && mipField > 0 ? mipField : 1;
  if (levels > chain) return kInvalidData;

  info = ImageInfo{width, height, depth, levels, format, type, FileFormat::kDds};
  const uint64_t bytes = Image::ByteSize(type, format, width, height, depth, levels);
  // Comparing in 64 bits before allocating refuses a short file that claims huge dimensions, and
  // makes the later narrowing to size_t harmless. Extra bytes after the data are accepted.
  if (bytes == 0 || bytes > in.Remaining()) return kInvalidData;
  if (!image) return kOk;
  Image result;
  const Result r = result.Create(type, format, width, height, depth, levels);
  if (r != kOk) return r;
  // One copy is enough only as long as Image keeps faces, levels and rows in the file's order and
  // packing.
  std::memcpy(result.Bytes().data(), in.Take(static_cast<size_t>(bytes)), static_cast<size_t>(bytes));
  *image = std::move(result);
  return kOk;
}

Result EncodeDds(const Image& image, std::vector<uint8_t>& out) {
  using namespace dds_codec;
  const FormatInfo* info = FindFormatInfo(image.GetFormat());
  // These checks come before `out` is touched, so a refused call leaves its contents alone.
  if (image.Empty() || !info || info->kind == FormatKind::kDepth) return kInvalidCall;
  const bool block = info->kind == FormatKind::kBlock;
  const bool cube = image.Type() == ResourceType::kCubeTexture;
  const bool volume = image.Type() == ResourceType::kVolumeTexture;
  const LevelView top = image.Level(0, 0);
  uint32_t flags = kFlagCaps | kFlagHeight | kFlagWidth | kFlagPixelFormat;
  flags |= block ? kFlagLinearSize : kFlagPitch;
  if (image.Levels() > 1) flags |= kFlagMipCount;
  if (volume) flags |= kFlagDepth;
  uint32_t caps = kCapsTexture;
  if (image.Levels() > 1) caps |= kCapsComplex | kCapsMipmap;
  if (cube || volume) caps |= kCapsComplex;
  const PixelFormat pf = PixelFormatOf(*info);
  out.clear();
  // 128 is the 4-byte magic plus the 124-byte header.
  out.reserve(128 + image.Bytes().size());
  PutU32(out, kMagic);
  PutU32(out, kHeaderSize);
  PutU32(out, flags);
  PutU32(out, image.Height());
  PutU32(out, image.Width());
  // This field's meaning depends on the flag chosen above: bytes of the whole top level for block
  // formats, bytes per row otherwise.
  PutU32(out, block ? top.slicePitch : top.rowPitch);
  PutU32(out, volume ? image.Depth() : 0);
  PutU32(out, image.Levels());
  for (int i = 0; i < 11; ++i) PutU32(out, 0);
  // Size of the pixel format part: this word and the seven that follow.
  PutU32(out, 32);
  PutU32(out, pf.flags);
  PutU32(out, pf.fourCC);
  PutU32(out, pf.bitCount);
  for (uint32_t mask : pf.masks) PutU32(out, mask);
  PutU32(out, caps);
  // All six face bits are set because DecodeDds rejects a cube without them.
  PutU32(out, cube ? kCaps2Cube | kCaps2AllFaces : (volume ? kCaps2Volume : 0));
  // These last three unused words bring the header to its 31 words; the pixel data must start
  // right after them.
  PutU32(out, 0);
  PutU32(out, 0);
  PutU32(out, 0);
  PutBytes(out, image.Bytes().data(), image.Bytes().size());
  return kOk;
}

}  // namespace d3dx9
