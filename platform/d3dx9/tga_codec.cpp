/*
 * Turns TGA file bytes into an Image and back. DecodeTga reads the header, settles the pixel
 * format, fills info and checks the sizes; with a null image it stops there. Otherwise it unpacks
 * the pixels in file order into a scratch buffer, then places them top row first and left to
 * right, looking indexed pixels up in the expanded colour map. EncodeTga writes uncompressed true
 * colour, which DecodeTga can read back.
 */
#include <algorithm>
#include <cstring>

#include "platform/d3dx9/byte_io.h"
#include "platform/d3dx9/image_codecs.h"

namespace d3dx9 {

namespace tga_codec {

// Filled field by field, not copied whole, because padding makes this layout differ from the
// file's.
struct Header {
  uint8_t idLength, mapType, imageType;
  uint16_t mapFirst, mapLength;
  uint8_t mapBits;
  uint16_t width, height;
  uint8_t bits, descriptor;
};

bool ReadHeader(ByteReader& in, Header& h) {
  h.idLength = in.U8();
  h.mapType = in.U8();
  h.imageType = in.U8();
  h.mapFirst = in.U16();
  h.mapLength = in.U16();
  h.mapBits = in.U8();
  in.U16();  // origin x
  in.U16();  // origin y
  h.width = in.U16();
  h.height = in.U16();
  h.bits = in.U8();
  h.descriptor = in.U8();
  return in.Ok();
}

// Copies one pixel of `bytes` stored bytes into the output pixel.
void StorePixel(const uint8_t* src, uint32_t bytes, uint8_t* dst) { std::memcpy(dst, src, bytes); }

}  // namespace tga_codec

Result DecodeTga(const uint8_t* data, size_t size, Image* image, ImageInfo& info) {
  using namespace tga_codec;
  ByteReader in(data, size);
  Header h{};
  if (!ReadHeader(in, h)) return kInvalidData;
  // Type 10 is 8 | 2: run-length packed (bit 3) true colour (kind 2). Kind 1 is colour-mapped, 3
  // is grey.
  const uint32_t kind = h.imageType & 7u;
  const bool rle = (h.imageType & 8u) != 0;
  // The mask leaves types 0 to 3 and 8 to 11; the kind test then drops 0 and 8.
  if ((h.imageType & ~0xBu) != 0 || kind == 0 || h.mapType > 1) return kInvalidData;
  if (h.width == 0 || h.height == 0) return kInvalidData;
  // The low four bits count alpha bits; zero selects the X formats below.
  const uint32_t alphaBits = h.descriptor & 15u;
  Format format;
  uint32_t storedBytes;  // per pixel in the file
  if (kind == 1) {
    if (h.mapType != 1 || h.bits != 8 || h.mapLength == 0) return kInvalidData;
    if (h.mapBits != 15 && h.mapBits != 16 && h.mapBits != 24 && h.mapBits != 32) return kInvalidData;
    format = h.mapBits == 32 ? fmt::kA8R8G8B8 : fmt::kX8R8G8B8;
    storedBytes = 1;
  } else if (kind == 2) {
    switch (h.bits) {
      case 15:
      case 16:
        format = alphaBits ? fmt::kA1R5G5B5 : fmt::kX1R5G5B5;
        storedBytes = 2;
        break;
      case 24:
        format = fmt::kR8G8B8;
        storedBytes = 3;
        break;
      case 32:
        format = alphaBits ? fmt::kA8R8G8B8 : fmt::kX8R8G8B8;
        storedBytes = 4;
        break;
      default: return kInvalidData;
    }
  } else if (kind == 3) {
    if (h.bits == 8) {
      format = fmt::kL8;
      storedBytes = 1;
    } else if (h.bits == 16) {
      format = fmt::kA8L8;
      storedBytes = 2;
    } else {
      return kInvalidData;
    }
  } else {
    return kInvalidData;
  }
  // Set before the size checks, so info may be filled even when the result is kInvalidData.
  info = ImageInfo{h.width, h.height, 1, 1, format, ResourceType::kTexture, FileFormat::kTga};
  const uint32_t outBytes = BytesPerBlockOrPixel(format);
  // Widened first: 65535 * 65535 does not fit an int, and the byte count can exceed 32 bits.
  const uint64_t pixels = uint64_t{h.width} * h.height;
  if (!DecodedSizeAcceptable(h.width, h.height, pixels * outBytes, size, rle)) return kInvalidData;
  if (!in.Skip(h.idLength)) return kInvalidData;
  // The colour map: expanded to 32-bit pixels once.
  std::vector<uint8_t> palette;
  // A true-colour or grey file may carry a map too; it is taken just to move the reader on to the
  // pixels.
  if (h.mapType == 1) {
    // Rounds up to whole bytes: 15 bits give (15 + 7) / 8 = 2.
    const uint32_t entryBytes = (h.mapBits + 7u) / 8u;
    const uint8_t* map = in.Take(size_t{h.mapLength} * entryBytes);
    if (!map) return kInvalidData;
    if (kind == 1) {
      palette.resize(size_t{h.mapLength} * 4);
      for (uint32_t i = 0; i < h.mapLength; ++i) {
        const uint8_t* e = map + i * entryBytes;
        uint8_t* p = &palette[i * 4];
        if (entryBytes == 2) {
          const uint16_t v = static_cast<uint16_t>(e[0] | (e[1] << 8));
          // Repeats the top bits at the bottom so the full range is reached: 31 becomes 248 | 7 =
          // 255, 16 becomes 128 | 4 = 132.
          const auto expand = [](uint32_t c) { return static_cast<uint8_t>((c << 3) | (c >> 2)); };
          p[0] = expand(v & 31u);
          p[1] = expand((v >> 5) & 31u);
          p[2] = expand((v >> 10) & 31u);
          p[3] = 255;
        } else {
          p[0] = e[0];
          p[1] = e[1];
          p[2] = e[2];
          p[3] = entryBytes == 4 ? e[3] : 255;
        }
      }
    }
  }
  // Raw pixels have a known length, so the Take below cannot run short; packed ones are checked
  // packet by packet.
  if (!rle && in.Remaining() < pixels * storedBytes) return kInvalidData;
  if (!image) return kOk;

  // Decoded into a local, so a failure leaves the caller's image as it was.
  Image result;
  Result r = result.Create(ResourceType::kTexture, format, h.width, h.height, 1, 1);
  if (r != kOk) return r;
  // Decode in file order into a scratch run of pixels, then place the rows.
  std::vector<uint8_t> stored(static_cast<size_t>(pixels * storedBytes));
  if (!rle) {
    std::memcpy(stored.data(), in.Take(stored.size()), stored.size());
  } else {
    size_t done = 0;
    while (done < pixels) {
      const uint8_t packet = in.U8();
      // The low seven bits hold the count less one: 0x83 is a run of 4, 0x03 is 4 literal pixels.
      // The clamp keeps a last packet that is too long from writing past the scratch buffer.
      const size_t count = std::min<size_t>((packet & 0x7Fu) + 1u, pixels - done);
      if (packet & 0x80u) {
        const uint8_t* value = in.Take(storedBytes);
        if (!value) return kInvalidData;
        for (size_t i = 0; i < count; ++i) StorePixel(value, storedBytes, &stored[(done + i) * storedBytes]);
      } else {
        const uint8_t* values = in.Take(count * storedBytes);
        if (!values) return kInvalidData;
        std::memcpy(&stored[done * storedBytes], values, count * storedBytes);
      }
      done += count;
    }
  }
  const bool topDown = (h.descriptor & 0x20u) != 0;
  const bool rightToLeft = (h.descriptor & 0x10u) != 0;
  const LevelView level = result.Level(0, 0);
  for (uint32_t y = 0; y < h.height; ++y) {
    // In a bottom-up file 4 rows high, output row 0 comes from file row 3.
    const uint32_t fileRow = topDown ? y : h.height - 1 - y;
    for (uint32_t x = 0; x < h.width; ++x) {
      const uint32_t fileCol = rightToLeft ? h.width - 1 - x : x;
      const uint8_t* src = &stored[(size_t{fileRow} * h.width + fileCol) * storedBytes];
      uint8_t* dst = level.data + size_t{y} * level.rowPitch + size_t{x} * outBytes;
      if (kind == 1) {
        const uint32_t index = src[0];
        // With mapFirst 16 and mapLength 4, indices 16 to 19 pass and use entries 0 to 3. The
        // first test must precede the unsigned subtraction, which would wrap.
        if (index < h.mapFirst || index - h.mapFirst >= h.mapLength) return kInvalidData;
        std::memcpy(dst, &palette[(index - h.mapFirst) * 4u], 4);
      } else {
        std::memcpy(dst, src, outBytes);
        // The unused top bit, and the fourth byte below, are set so that the pixel is opaque if
        // read as alpha.
        if (format == fmt::kX1R5G5B5) dst[1] |= 0x80;
        if (format == fmt::kX8R8G8B8) dst[3] = 0xFF;
      }
    }
  }
  *image = std::move(result);
  return kOk;
}

Result EncodeTga(const Image& image, std::vector<uint8_t>& out) {
  const Format format = image.GetFormat();
  if (image.Empty() || (format != fmt::kA8R8G8B8 && format != fmt::kX8R8G8B8)) return kInvalidCall;
  // The header stores each dimension in 16 bits.
  if (image.Width() > 0xFFFF || image.Height() > 0xFFFF) return kInvalidCall;
  const bool alpha = format == fmt::kA8R8G8B8;
  out.clear();
  PutU8(out, 0);
  PutU8(out, 0);
  PutU8(out, 2);
  PutU16(out, 0);
  PutU16(out, 0);
  PutU8(out, 0);
  PutU16(out, 0);
  PutU16(out, 0);
  PutU16(out, static_cast<uint16_t>(image.Width()));
  PutU16(out, static_cast<uint16_t>(image.Height()));
  PutU8(out, alpha ? 32 : 24);
  // 0x28 with alpha, 0x20 without. The low bits make DecodeTga choose A8R8G8B8; an X8R8G8B8 image
  // comes back as R8G8B8.
  PutU8(out, static_cast<uint8_t>(0x20u | (alpha ? 8u : 0u)));  // rows top first
  const LevelView level = image.Level(0, 0);
  for (uint32_t y = 0; y < level.height; ++y) {
    const uint8_t* row = level.data + size_t{y} * level.rowPitch;
    // Without alpha the fourth byte of each pixel is left out.
    for (uint32_t x = 0; x < level.width; ++x) PutBytes(out, row + x * 4, alpha ? 4 : 3);
  }
  return kOk;
}

}  // namespace d3dx9
