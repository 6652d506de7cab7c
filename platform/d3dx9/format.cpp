/*
 * Describes pixel formats in one constant table and uses it to size rows and to turn pixels into
 * float colours and back. A lookup by format code feeds the size helpers as well as UnpackPixels
 * and PackPixels. Those two walk the four channels of an entry by shift and width, so a packed
 * layout needs no code of its own beyond a few special cases. Block and depth entries carry a size
 * but no channels, and both converters refuse them. Calls share no changing state.
 */
#include "platform/d3dx9/format.h"

#include <cmath>
#include <cstring>

#include "platform/d3dx9/half.h"

namespace d3dx9 {

namespace format_table {

using K = FormatKind;
constexpr Channel N{0, 0};
constexpr Channel C(uint8_t shift, uint8_t bits) { return Channel{shift, bits}; }

// Shifts count from the lowest bit of the little-endian pixel word, so A8R8G8B8, with red at 16,
// lies in memory as blue, green, red, alpha. For the float kinds shift / 8 is the byte offset of
// the channel.
const FormatInfo kFormats[] = {
    {fmt::kR8G8B8, K::kUNorm, 24, {C(16, 8), C(8, 8), C(0, 8), N}, false},
    {fmt::kA8R8G8B8, K::kUNorm, 32, {C(16, 8), C(8, 8), C(0, 8), C(24, 8)}, true},
    {fmt::kX8R8G8B8, K::kUNorm, 32, {C(16, 8), C(8, 8), C(0, 8), N}, false},
    {fmt::kR5G6B5, K::kUNorm, 16, {C(11, 5), C(5, 6), C(0, 5), N}, false},
    {fmt::kX1R5G5B5, K::kUNorm, 16, {C(10, 5), C(5, 5), C(0, 5), N}, false},
    {fmt::kA1R5G5B5, K::kUNorm, 16, {C(10, 5), C(5, 5), C(0, 5), C(15, 1)}, true},
    {fmt::kA4R4G4B4, K::kUNorm, 16, {C(8, 4), C(4, 4), C(0, 4), C(12, 4)}, true},
    {fmt::kR3G3B2, K::kUNorm, 8, {C(5, 3), C(2, 3), C(0, 2), N}, false},
    {fmt::kA8, K::kUNorm, 8, {N, N, N, C(0, 8)}, true},
    {fmt::kA8R3G3B2, K::kUNorm, 16, {C(5, 3), C(2, 3), C(0, 2), C(8, 8)}, true},
    {fmt::kX4R4G4B4, K::kUNorm, 16, {C(8, 4), C(4, 4), C(0, 4), N}, false},
    {fmt::kA2B10G10R10, K::kUNorm, 32, {C(0, 10), C(10, 10), C(20, 10), C(30, 2)}, true},
    {fmt::kA8B8G8R8, K::kUNorm, 32, {C(0, 8), C(8, 8), C(16, 8), C(24, 8)}, true},
    {fmt::kX8B8G8R8, K::kUNorm, 32, {C(0, 8), C(8, 8), C(16, 8), N}, false},
    {fmt::kG16R16, K::kUNorm, 32, {C(0, 16), C(16, 16), N, N}, false},
    {fmt::kA2R10G10B10, K::kUNorm, 32, {C(20, 10), C(10, 10), C(0, 10), C(30, 2)}, true},
    {fmt::kA16B16G16R16, K::kUNorm, 64, {C(0, 16), C(16, 16), C(32, 16), C(48, 16)}, true},
    {fmt::kL8, K::kLuminance, 8, {C(0, 8), N, N, N}, false},
    {fmt::kA8L8, K::kLuminance, 16, {C(0, 8), N, N, C(8, 8)}, true},
    {fmt::kA4L4, K::kLuminance, 8, {C(0, 4), N, N, C(4, 4)}, true},
    {fmt::kL16, K::kLuminance, 16, {C(0, 16), N, N, N}, false},
    {fmt::kV8U8, K::kSNorm, 16, {C(0, 8), C(8, 8), N, N}, false},
    {fmt::kQ8W8V8U8, K::kSNorm, 32, {C(0, 8), C(8, 8), C(16, 8), C(24, 8)}, true},
    {fmt::kV16U16, K::kSNorm, 32, {C(0, 16), C(16, 16), N, N}, false},
    {fmt::kR16F, K::kFloat16, 16, {C(0, 16), N, N, N}, false},
    {fmt::kG16R16F, K::kFloat16, 32, {C(0, 16), C(16, 16), N, N}, false},
    {fmt::kA16B16G16R16F, K::kFloat16, 64, {C(0, 16), C(16, 16), C(32, 16), C(48, 16)}, true},
    {fmt::kR32F, K::kFloat32, 32, {C(0, 32), N, N, N}, false},
    {fmt::kG32R32F, K::kFloat32, 64, {C(0, 32), C(32, 32), N, N}, false},
    {fmt::kA32B32G32R32F, K::kFloat32, 128, {C(0, 32), C(32, 32), C(64, 32), C(96, 32)}, true},
    {fmt::kDXT1, K::kBlock, 4, {N, N, N, N}, true},
    {fmt::kDXT2, K::kBlock, 8, {N, N, N, N}, true},
    {fmt::kDXT3, K::kBlock, 8, {N, N, N, N}, true},
    {fmt::kDXT4, K::kBlock, 8, {N, N, N, N}, true},
    {fmt::kDXT5, K::kBlock, 8, {N, N, N, N}, true},
    {fmt::kD16, K::kDepth, 16, {N, N, N, N}, false},
    {fmt::kD24X8, K::kDepth, 32, {N, N, N, N}, false},
    {fmt::kD24S8, K::kDepth, 32, {N, N, N, N}, false},
    {fmt::kD24X4S4, K::kDepth, 32, {N, N, N, N}, false},
    {fmt::kD32, K::kDepth, 32, {N, N, N, N}, false},
};

// Builds the word byte by byte, so src needs no alignment and the host's byte order does not
// matter. At most 8 bytes fit the result.
uint64_t ReadLittle(const uint8_t* p, uint32_t bytes) {
  uint64_t value = 0;
  for (uint32_t i = 0; i < bytes; ++i) value |= static_cast<uint64_t>(p[i]) << (8 * i);
  return value;
}

void WriteLittle(uint8_t* p, uint32_t bytes, uint64_t value) {
  for (uint32_t i = 0; i < bytes; ++i) p[i] = static_cast<uint8_t>(value >> (8 * i));
}

// NaN becomes 0 here because converting a NaN to an integer, as the quantiser does next, is
// undefined.
float Saturate(float v) { return std::isnan(v) ? 0.0f : (v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v)); }

// Rounds to the nearest step: with 5 bits, 0.5 gives floor(15.5 + 0.5) = 16, and 1.0 gives
// floor(31.5) = 31, so the result never exceeds the channel's width.
uint64_t QuantizeUnsigned(float v, uint32_t bits) {
  const double max = static_cast<double>((uint64_t{1} << bits) - 1);
  return static_cast<uint64_t>(std::floor(Saturate(v) * max + 0.5));
}

// The scale is symmetric: with 8 bits, 1 becomes 127 and -1 becomes floor(-126.5) = -127, so the
// code for -128 is never written.
uint64_t QuantizeSigned(float v, uint32_t bits) {
  const double max = static_cast<double>((int64_t{1} << (bits - 1)) - 1);
  float clamped = std::isnan(v) ? 0.0f : (v < -1.0f ? -1.0f : (v > 1.0f ? 1.0f : v));
  const auto q = static_cast<int64_t>(std::floor(clamped * max + 0.5));
  // Cuts the sign extension off, so that a negative value does not overwrite the channels above
  // it: -127 becomes 0x81.
  return static_cast<uint64_t>(q) & ((uint64_t{1} << bits) - 1);
}

// Missing channels read as 1, as the device samples them.
float ChannelDefault(int) { return 1.0f; }

}  // namespace format_table

// The result points into the constant table, so callers may keep it and must not free it.
const FormatInfo* FindFormatInfo(Format format) {
  for (const auto& info : format_table::kFormats) {
    if (info.format == format) return &info;
  }
  return nullptr;
}

uint32_t BytesPerBlockOrPixel(Format format) {
  const FormatInfo* info = FindFormatInfo(format);
  if (!info) return 0;
  // The table keeps bits per pixel even for blocks, so 16 pixels make one block: DXT1 gives 4 * 16
  // / 8 = 8 bytes, DXT5 gives 16.
  if (info->kind == FormatKind::kBlock) return info->bitsPerPixel * 16u / 8u;
  return info->bitsPerPixel / 8u;
}

uint64_t RowBytes(Format format, uint32_t width) {
  const uint32_t unit = BytesPerBlockOrPixel(format);
  // A partly covered block is stored whole, so a DXT1 row 5 pixels wide takes 2 blocks, 16 bytes.
  if (IsBlockFormat(format)) return static_cast<uint64_t>((width + 3u) / 4u) * unit;
  return static_cast<uint64_t>(width) * unit;
}

// An unknown format counts as unblocked and returns the height; it is RowBytes that reports it,
// with 0.
uint32_t RowCount(Format format, uint32_t height) { return IsBlockFormat(format) ? (height + 3u) / 4u : height; }

bool FormatHasAlpha(Format format) {
  const FormatInfo* info = FindFormatInfo(format);
  return info && info->hasAlpha;
}

// Block formats count as convertible although UnpackPixels and PackPixels refuse them; their
// pixels have to pass through the DXT block functions.
bool IsConvertible(Format format) {
  const FormatInfo* info = FindFormatInfo(format);
  return info && info->kind != FormatKind::kDepth;
}

// Reads count tightly packed pixels and fills as many colours. The format is checked before the
// loop, so a false return leaves dst untouched.
bool UnpackPixels(Format format, const uint8_t* src, size_t count, Color4* dst) {
  using namespace format_table;
  const FormatInfo* info = FindFormatInfo(format);
  if (!info || info->kind == FormatKind::kBlock || info->kind == FormatKind::kDepth) return false;
  const uint32_t bytes = info->bitsPerPixel / 8u;
  // Float pixels can be 128 bits wide and would not fit the 64-bit word, so their channels are
  // copied straight from their byte offsets.
  const bool packed = info->kind != FormatKind::kFloat16 && info->kind != FormatKind::kFloat32;
  for (size_t i = 0; i < count; ++i, src += bytes) {
    const uint64_t word = packed ? ReadLittle(src, bytes) : 0;
    float value[4];
    for (int c = 0; c < 4; ++c) {
      const Channel ch = info->channels[c];
      if (ch.bits == 0) {
        value[c] = ChannelDefault(c);
        continue;
      }
      switch (info->kind) {
        case FormatKind::kFloat16: {
          uint16_t h;
          std::memcpy(&h, src + ch.shift / 8, 2);
          value[c] = HalfToFloat(h);
          break;
        }
        case FormatKind::kFloat32: std::memcpy(&value[c], src + ch.shift / 8, 4); break;
        case FormatKind::kSNorm: {
          const uint64_t raw = (word >> ch.shift) & ((uint64_t{1} << ch.bits) - 1);
          int64_t s = static_cast<int64_t>(raw);
          // Sign-extends by hand: an 8-bit 0x80 is 128, its top bit is set, and 128 - 256 = -128.
          if (raw & (uint64_t{1} << (ch.bits - 1))) s -= static_cast<int64_t>(uint64_t{1} << ch.bits);
          const float max = static_cast<float>((int64_t{1} << (ch.bits - 1)) - 1);
          const float v = static_cast<float>(s) / max;
          // The lowest code lies just below the range (-128 / 127 is about -1.008), so it is
          // clamped and reads as -1, like -127.
          value[c] = v < -1.0f ? -1.0f : v;
          break;
        }
        default: {
          const uint64_t raw = (word >> ch.shift) & ((uint64_t{1} << ch.bits) - 1);
          // Dividing by the largest code maps full scale to exactly 1: a 5-bit 31 gives 1.0 and 16
          // gives about 0.516.
          value[c] = static_cast<float>(static_cast<double>(raw) / static_cast<double>((uint64_t{1} << ch.bits) - 1));
          break;
        }
      }
    }
    // Runs after the channel loop because green and blue are absent in these formats and were just
    // given the default 1.
    if (info->kind == FormatKind::kLuminance) {
      value[1] = value[0];
      value[2] = value[0];
    }
    // A8 is the exception to the default: its missing colours read as black, not white.
    if (info->format == fmt::kA8) value[0] = value[1] = value[2] = 0.0f;
    dst[i] = Color4{value[0], value[1], value[2], value[3]};
  }
  return true;
}

// The inverse of UnpackPixels: src holds count colours and dst needs count times the pixel size.
// Channels the format lacks are dropped.
bool PackPixels(Format format, const Color4* src, size_t count, uint8_t* dst) {
  using namespace format_table;
  const FormatInfo* info = FindFormatInfo(format);
  if (!info || info->kind == FormatKind::kBlock || info->kind == FormatKind::kDepth) return false;
  const uint32_t bytes = info->bitsPerPixel / 8u;
  for (size_t i = 0; i < count; ++i, dst += bytes) {
    float value[4] = {src[i].r, src[i].g, src[i].b, src[i].a};
    // Only value[0] and alpha are stored for luminance formats, so the weighted sum can replace
    // red. The weights add up to 1, which keeps white at 1.
    if (info->kind == FormatKind::kLuminance) {
      // Rec. 709 weights, as the usual image tools use for luminance.
      value[0] = 0.2125f * value[0] + 0.7154f * value[1] + 0.0721f * value[2];
    }
    // Float channels are stored without clamping, so values above 1 and below 0 survive, within
    // the range of a half for 16-bit channels.
    if (info->kind == FormatKind::kFloat16 || info->kind == FormatKind::kFloat32) {
      std::memset(dst, 0, bytes);
      for (int c = 0; c < 4; ++c) {
        const Channel ch = info->channels[c];
        if (ch.bits == 16) {
          const uint16_t h = FloatToHalf(value[c]);
          std::memcpy(dst + ch.shift / 8, &h, 2);
        } else if (ch.bits == 32) {
          std::memcpy(dst + ch.shift / 8, &value[c], 4);
        }
      }
      continue;
    }
    uint64_t word = 0;
    for (int c = 0; c < 4; ++c) {
      const Channel ch = info->channels[c];
      if (ch.bits == 0) continue;
      // Both quantisers return no bits beyond ch.bits, which lets the channels be joined with a
      // plain OR.
      const uint64_t q =
          info->kind == FormatKind::kSNorm ? QuantizeSigned(value[c], ch.bits) : QuantizeUnsigned(value[c], ch.bits);
      word |= q << ch.shift;
    }
    // Unused bits of X formats are written as ones, like the device does.
    if (info->format == fmt::kX8R8G8B8 || info->format == fmt::kX8B8G8R8) word |= 0xFF000000u;
    // White in X1R5G5B5 is 0x7FFF from the channels and becomes 0xFFFF here.
    if (info->format == fmt::kX1R5G5B5) word |= 0x8000u;
    if (info->format == fmt::kX4R4G4B4) word |= 0xF000u;
    WriteLittle(dst, bytes, word);
  }
  return true;
}

}  // namespace d3dx9
