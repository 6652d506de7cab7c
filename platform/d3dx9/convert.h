#pragma once
// Pixel conversion, resampling and mip-chain generation for CPU images.
#include <cstdint>
#include <vector>

#include "platform/d3dx9/image.h"

namespace d3dx9 {

// Filter values, numbered like the helper library's filter constants: the low
// byte picks the filter, higher bits are option flags (ignored here).
namespace filter {
constexpr uint32_t kNone = 1;
constexpr uint32_t kPoint = 2;
constexpr uint32_t kLinear = 3;
constexpr uint32_t kTriangle = 4;
constexpr uint32_t kBox = 5;
constexpr uint32_t kDither = 0x80000;
constexpr uint32_t kDefault = 0xFFFFFFFFu;
}  // namespace filter

// Pixels of one level as colours, slice by slice, row by row.
bool ReadLevelColors(Format format, const LevelView& level, std::vector<Color4>& colors);
// Writes colours (width x height x depth of the level) into the level.
bool WriteLevelColors(Format format, const std::vector<Color4>& colors, const LevelView& level);

// Resamples colours of size (sw, sh, sd) to (dw, dh, dd). kNone copies without
// scaling (cut off or padded with transparent black), kPoint takes the nearest
// pixel, every other filter averages the covered area (bilinear when growing).
std::vector<Color4> ResampleColors(const std::vector<Color4>& src, uint32_t sw, uint32_t sh, uint32_t sd, uint32_t dw,
                                   uint32_t dh, uint32_t dd, uint32_t filter);

// A copy of `src` in `format` with the same shape.
Result ConvertImage(const Image& src, Format format, Image& out);

// Fills levels from `firstLevel` on of every face from the level above.
Result GenerateMipLevels(Image& image, uint32_t firstLevel, uint32_t filter);

}  // namespace d3dx9
