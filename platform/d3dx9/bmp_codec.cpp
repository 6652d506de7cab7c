/*
 * Turns BMP files, or DIBs without the 14-byte file header, into an image and back. Decoding moves
 * one cursor through the headers, masks and palette, settles the output format, checks that all
 * pixel rows are present, and then unpacks them. Palette and masked pixels become 32-bit, while
 * plain 16-bit and 24-bit rows are copied. Encoding takes two 32-bit formats and writes either
 * masked 32-bit pixels with alpha or plain 24-bit ones.
 */
#include <algorithm>
#include <cstring>

#include "platform/d3dx9/byte_io.h"
#include "platform/d3dx9/image_codecs.h"

namespace d3dx9 {

namespace bmp_codec {

constexpr uint32_t kRgb = 0, kBitFields = 3, kAlphaBitFields = 6;

// Counts the zero bits below the lowest set bit: 0x7C00 gives 10. The test for a zero mask keeps
// the loop from running forever.
uint32_t MaskShift(uint32_t mask) {
  uint32_t shift = 0;
  while (mask && !(mask & 1u)) {
    mask >>= 1;
    ++shift;
  }
  return shift;
}

// Length of the lowest run of ones, so counting stops at a gap: 0x7C00 gives 5, and a zero mask
// gives 0.
uint32_t MaskBits(uint32_t mask) {
  mask >>= MaskShift(mask);
  uint32_t bits = 0;
  while (mask & 1u) {
    mask >>= 1;
    ++bits;
  }
  return bits;
}

uint8_t Extract8(uint32_t value, uint32_t mask) {
  const uint32_t bits = MaskBits(mask);
  // An absent channel reads as 0; this also avoids dividing by a max of 0 below.
  if (bits == 0) return 0;
  // 64-bit arithmetic because a mask may cover all 32 bits, where a 32-bit shift would be
  // undefined.
  const uint64_t max = (uint64_t{1} << bits) - 1;
  // A mask with gaps has more bits set than its lowest run: keep in range.
  const uint64_t v = std::min<uint64_t>((value & mask) >> MaskShift(mask), max);
  // Adding half of max rounds to nearest: 16 in a 5-bit channel gives (4080 + 15) / 31 = 132, and
  // 31 gives 255.
  return static_cast<uint8_t>((v * 255 + max / 2) / max);
}

}  // namespace bmp_codec

Result DecodeBmp(const uint8_t* data, size_t size, bool dib, Image* image, ImageInfo& info) {
  using namespace bmp_codec;
  ByteReader in(data, size);
  uint32_t dataOffset = 0;
  bool offsetGiven = false;
  if (!dib) {
    if (in.U8() != 'B' || in.U8() != 'M') return kInvalidData;
    in.U32();
    in.U32();
    dataOffset = in.U32();
    offsetGiven = true;
  }
  const size_t headerStart = in.Position();
  const uint32_t headerSize = in.U32();
  int32_t width, height;
  uint32_t bits, compression = kRgb, colorsUsed = 0;
  uint32_t masks[4] = {0, 0, 0, 0};
  if (headerSize == 12) {
    // The 16-bit sizes are sign-extended, so the sign tests below work for both header kinds.
    width = static_cast<int16_t>(in.U16());
    height = static_cast<int16_t>(in.U16());
    in.U16();
    bits = in.U16();
  } else if (headerSize >= 40 && headerSize <= 124) {
    width = static_cast<int32_t>(in.U32());
    height = static_cast<int32_t>(in.U32());
    in.U16();
    bits = in.U16();
    compression = in.U32();
    in.U32();
    in.U32();
    in.U32();
    colorsUsed = in.U32();
    in.U32();
    if (headerSize >= 52 || compression == kBitFields || compression == kAlphaBitFields) {
      // Masks follow a 40-byte header directly, or sit inside a longer one.
      const uint32_t maskCount = headerSize >= 56 || compression == kAlphaBitFields ? 4 : 3;
      for (uint32_t i = 0; i < maskCount; ++i) masks[i] = in.U32();
    }
  } else {
    return kInvalidData;
  }
  // One check covers all header reads, since the reader keeps its failure flag and returns zeros
  // after running out.
  if (!in.Ok()) return kInvalidData;
  const bool topDown = height < 0;
  // INT32_MIN is refused because negating it for a top-down image would overflow.
  if (width <= 0 || height == 0 || height == INT32_MIN) return kInvalidData;
  const auto w = static_cast<uint32_t>(width);
  const auto h = static_cast<uint32_t>(topDown ? -height : height);
  const bool fields = compression == kBitFields || compression == kAlphaBitFields;
  if (compression != kRgb && !fields) return kInvalidData;  // run-length files are not supported
  if (fields && bits != 16 && bits != 32) return kInvalidData;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return kInvalidData;

  Format format;
  if (bits <= 8) {
    format = fmt::kX8R8G8B8;
  } else if (bits == 16 && !fields) {
    format = fmt::kX1R5G5B5;
    masks[0] = 0x7C00;
    masks[1] = 0x3E0;
    masks[2] = 0x1F;
  } else if (bits == 24) {
    format = fmt::kR8G8B8;
  } else {
    // Without bit fields, masks read from a longer header are replaced by the fixed layout, so
    // such a file decodes without alpha.
    if (!fields) {
      masks[0] = 0xFF0000;
      masks[1] = 0xFF00;
      masks[2] = 0xFF;
      masks[3] = 0;
    }
    format = masks[3] ? fmt::kA8R8G8B8 : fmt::kX8R8G8B8;
  }
  if (bits == 16 && fields) format = masks[3] ? fmt::kA8R8G8B8 : fmt::kX8R8G8B8;
  // Filled before the palette and pixel checks, so info may be set even when the call then fails.
  info = ImageInfo{w, h, 1, 1, format, ResourceType::kTexture, dib ? FileFormat::kDib : FileFormat::kBmp};
  const uint32_t outBytes = BytesPerBlockOrPixel(format);
  // Asked before anything is allocated, with a 64-bit byte count so that large dimensions do not
  // wrap.
  if (!DecodedSizeAcceptable(w, h, uint64_t{w} * h * outBytes, size, false)) return kInvalidData;

  // Palette right after the header (and masks of a 40-byte header).
  in.Seek(headerStart + headerSize + (headerSize == 40 && fields ? (compression == kAlphaBitFields ? 16 : 12) : 0));
  std::vector<uint8_t> palette;
  if (bits <= 8) {
    // A count of zero means the full palette for the depth: 16 entries at 4 bits.
    const uint32_t entries = colorsUsed ? colorsUsed : (1u << bits);
    if (entries > 256) return kInvalidData;
    const uint32_t entryBytes = headerSize == 12 ? 3 : 4;
    const uint8_t* p = in.Take(size_t{entries} * entryBytes);
    if (!p) return kInvalidData;
    // Room for 256 entries whatever the file lists, so an 8-bit index past a short palette reads
    // zeros and stays inside the vector.
    palette.assign(256 * 4, 0);
    for (uint32_t i = 0; i < entries; ++i) {
      std::memcpy(&palette[i * 4], p + i * entryBytes, 3);
      palette[i * 4 + 3] = 255;
    }
  }
  // A DIB has no stored offset; its pixels start where the cursor stands after the header, masks
  // and palette.
  if (!offsetGiven) dataOffset = static_cast<uint32_t>(in.Position());
  // Rows are padded to 4 bytes: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 = 3 words, so 12
  // bytes.
  const uint64_t stride = (uint64_t{w} * bits + 31) / 32 * 4;
  // A failed Seek to the palette also ends here, because the failure sticks.
  if (!in.Seek(dataOffset) || in.Remaining() < stride * h) return kInvalidData;
  // A null image asks for the info alone, yet the file has passed the same size checks.
  if (!image) return kOk;

  Image result;
  Result r = result.Create(ResourceType::kTexture, format, w, h, 1, 1);
  if (r != kOk) return r;
  const uint8_t* pixels = in.Take(static_cast<size_t>(stride * h));
  const LevelView level = result.Level(0, 0);
  for (uint32_t y = 0; y < h; ++y) {
    // Bottom-up files store the last row first, so output row 0 comes from file row h - 1.
    const uint8_t* src = pixels + (topDown ? y : h - 1 - y) * stride;
    uint8_t* dst = level.data + size_t{y} * level.rowPitch;
    if (bits <= 8) {
      for (uint32_t x = 0; x < w; ++x) {
        const uint32_t bitPos = x * bits;
        // The leftmost pixel sits in the highest bits. At 4 bits, x = 0 shifts by 4 and x = 1 by
        // 0.
        const uint32_t index = (src[bitPos / 8] >> (8 - bits - bitPos % 8)) & ((1u << bits) - 1u);
        std::memcpy(dst + x * 4, &palette[index * 4], 4);
      }
    } else if (format == fmt::kR8G8B8 || (bits == 16 && !fields)) {
      // Copies the pixel bytes without the row padding.
      std::memcpy(dst, src, size_t{w} * outBytes);
      // Sets bit 15, the unused bit of each X1R5G5B5 pixel, through its high byte.
      if (bits == 16)
        for (uint32_t x = 0; x < w; ++x) dst[x * 2 + 1] |= 0x80;
    } else {
      for (uint32_t x = 0; x < w; ++x) {
        uint32_t v = 0;
        for (uint32_t k = 0; k < bits / 8; ++k) v |= static_cast<uint32_t>(src[x * (bits / 8) + k]) << (8 * k);
        // The 32-bit formats lie in memory as blue, green, red, alpha, hence the reversed mask
        // order.
        dst[x * 4 + 0] = Extract8(v, masks[2]);
        dst[x * 4 + 1] = Extract8(v, masks[1]);
        dst[x * 4 + 2] = Extract8(v, masks[0]);
        dst[x * 4 + 3] = masks[3] ? Extract8(v, masks[3]) : 255;
      }
    }
  }
  *image = std::move(result);
  return kOk;
}

Result EncodeBmp(const Image& image, bool dib, std::vector<uint8_t>& out) {
  const Format format = image.GetFormat();
  if (image.Empty() || (format != fmt::kA8R8G8B8 && format != fmt::kX8R8G8B8)) return kInvalidCall;
  const bool alpha = format == fmt::kA8R8G8B8;
  const uint32_t w = image.Width(), h = image.Height();
  const uint32_t bits = alpha ? 32 : 24;
  // Same 4-byte row padding as in the decoder.
  const uint32_t stride = (w * bits + 31) / 32 * 4;
  // Alpha needs the longer header that carries channel masks.
  const uint32_t headerSize = alpha ? 108 : 40;
  const uint32_t fileHeader = dib ? 0 : 14;
  const uint32_t imageBytes = stride * h;
  out.clear();
  out.reserve(fileHeader + headerSize + imageBytes);
  if (!dib) {
    PutU8(out, 'B');
    PutU8(out, 'M');
    PutU32(out, fileHeader + headerSize + imageBytes);
    PutU32(out, 0);
    PutU32(out, fileHeader + headerSize);
  }
  PutU32(out, headerSize);
  PutU32(out, w);
  PutU32(out, h);  // bottom row first
  PutU16(out, 1);
  PutU16(out, static_cast<uint16_t>(bits));
  PutU32(out, alpha ? bmp_codec::kBitFields : bmp_codec::kRgb);
  PutU32(out, imageBytes);
  PutU32(out, 2835);
  PutU32(out, 2835);
  PutU32(out, 0);
  PutU32(out, 0);
  if (alpha) {
    PutU32(out, 0x00FF0000);
    PutU32(out, 0x0000FF00);
    PutU32(out, 0x000000FF);
    PutU32(out, 0xFF000000);
    // Completes the 108-byte header: 40 basic bytes, 16 of masks, 4 here and 48 of zeros below.
    PutU32(out, 0x73524742);                      // "sRGB" colour space
    for (int i = 0; i < 12; ++i) PutU32(out, 0);  // end points and gamma
  }
  const LevelView level = image.Level(0, 0);
  // The loop overwrites pixel bytes alone, so the padding at the end of each row stays zero.
  std::vector<uint8_t> row(stride, 0);
  // Counts from h - 1 down to 0; testing before the decrement suits an unsigned y.
  for (uint32_t y = h; y-- > 0;) {
    const uint8_t* src = level.data + size_t{y} * level.rowPitch;
    // Without alpha, 3 of the 4 source bytes are copied, which drops the unused last one.
    for (uint32_t x = 0; x < w; ++x) std::memcpy(&row[x * (bits / 8)], src + x * 4, bits / 8);
    PutBytes(out, row.data(), row.size());
  }
  return kOk;
}

}  // namespace d3dx9
