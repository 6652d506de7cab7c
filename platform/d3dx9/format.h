#pragma once
// Pixel formats of the CPU image helpers. Values are the device layer's
// numeric format codes, so a format passes between the two unchanged.
#include <cstddef>
#include <cstdint>

namespace d3dx9 {

using Format = uint32_t;

constexpr uint32_t MakeFourCC(char a, char b, char c, char d) {
  return static_cast<uint32_t>(static_cast<uint8_t>(a)) | (static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8) |
         (static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16) |
         (static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24);
}

namespace fmt {
constexpr Format kUnknown = 0;
constexpr Format kR8G8B8 = 20;
constexpr Format kA8R8G8B8 = 21;
constexpr Format kX8R8G8B8 = 22;
constexpr Format kR5G6B5 = 23;
constexpr Format kX1R5G5B5 = 24;
constexpr Format kA1R5G5B5 = 25;
constexpr Format kA4R4G4B4 = 26;
constexpr Format kR3G3B2 = 27;
constexpr Format kA8 = 28;
constexpr Format kA8R3G3B2 = 29;
constexpr Format kX4R4G4B4 = 30;
constexpr Format kA2B10G10R10 = 31;
constexpr Format kA8B8G8R8 = 32;
constexpr Format kX8B8G8R8 = 33;
constexpr Format kG16R16 = 34;
constexpr Format kA2R10G10B10 = 35;
constexpr Format kA16B16G16R16 = 36;
constexpr Format kL8 = 50;
constexpr Format kA8L8 = 51;
constexpr Format kA4L4 = 52;
constexpr Format kV8U8 = 60;
constexpr Format kQ8W8V8U8 = 63;
constexpr Format kV16U16 = 64;
constexpr Format kD32 = 71;
constexpr Format kD24S8 = 75;
constexpr Format kD24X8 = 77;
constexpr Format kD24X4S4 = 79;
constexpr Format kD16 = 80;
constexpr Format kL16 = 81;
constexpr Format kR16F = 111;
constexpr Format kG16R16F = 112;
constexpr Format kA16B16G16R16F = 113;
constexpr Format kR32F = 114;
constexpr Format kG32R32F = 115;
constexpr Format kA32B32G32R32F = 116;
constexpr Format kDXT1 = MakeFourCC('D', 'X', 'T', '1');
constexpr Format kDXT2 = MakeFourCC('D', 'X', 'T', '2');
constexpr Format kDXT3 = MakeFourCC('D', 'X', 'T', '3');
constexpr Format kDXT4 = MakeFourCC('D', 'X', 'T', '4');
constexpr Format kDXT5 = MakeFourCC('D', 'X', 'T', '5');
}  // namespace fmt

// How the bits of one pixel are laid out.
enum class FormatKind : uint8_t {
  kUNorm,      // unsigned normalised channels inside one little-endian word
  kSNorm,      // signed normalised channels (bump formats)
  kLuminance,  // channel 0 is luminance, copied to red, green and blue
  kFloat16,    // half-float channels, red first
  kFloat32,    // float channels, red first
  kBlock,      // 4 x 4 compressed blocks
  kDepth,      // depth / stencil: copied as raw bytes only
};

struct Channel {
  uint8_t shift = 0;
  uint8_t bits = 0;  // 0: the channel is absent
};

struct FormatInfo {
  Format format = fmt::kUnknown;
  FormatKind kind = FormatKind::kUNorm;
  uint8_t bitsPerPixel = 0;  // for blocks: bits per pixel of the 4 x 4 block
  Channel channels[4];       // red, green, blue, alpha
  bool hasAlpha = false;
};

// Null for a format these helpers do not know.
const FormatInfo* FindFormatInfo(Format format);

inline bool IsBlockFormat(Format format) {
  return format == fmt::kDXT1 || format == fmt::kDXT2 || format == fmt::kDXT3 || format == fmt::kDXT4 ||
         format == fmt::kDXT5;
}

// Bytes of one 4 x 4 block (block formats) or one pixel (others); 0 if unknown.
uint32_t BytesPerBlockOrPixel(Format format);
// Bytes of one row of blocks or pixels of the given width; 0 for an unknown format.
uint64_t RowBytes(Format format, uint32_t width);
// Rows of blocks or pixels for the given height.
uint32_t RowCount(Format format, uint32_t height);
bool FormatHasAlpha(Format format);
// Whether pixels of the format can be turned into colours and back.
bool IsConvertible(Format format);

struct Color4 {
  float r = 0, g = 0, b = 0, a = 1;
};

// Turn `count` pixels of `format` at `src` into colours; false for block,
// depth and unknown formats (those go through the block codec or stay raw).
bool UnpackPixels(Format format, const uint8_t* src, size_t count, Color4* dst);
bool PackPixels(Format format, const Color4* src, size_t count, uint8_t* dst);

}  // namespace d3dx9
