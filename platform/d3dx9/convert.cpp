/*
 * Converts, resizes and builds mip chains by passing pixels through a float colour array, one
 * level at a time. ReadLevelColors fills the array and WriteLevelColors packs it, each handling
 * DXT blocks and plain rows; ResampleColors works between them on colours alone. ConvertImage
 * skips the colours when the format stays the same. GenerateMipLevels chains all three, each level
 * made from the one above.
 */
#include "platform/d3dx9/convert.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/d3dx9/dxt.h"

namespace d3dx9 {

namespace convert_detail {

// One source pixel and its share in a destination pixel.
struct Tap {
  uint32_t index;
  float weight;
};

// Lists, for each destination position on one axis, the source pixels to blend. The weights of a
// list add up to 1 apart from rounding, so flat colours keep their value.
std::vector<std::vector<Tap>> AxisTaps(uint32_t src, uint32_t dst, uint32_t filter) {
  std::vector<std::vector<Tap>> taps(dst);
  // Drops the option flags; a low byte that names no known filter falls through to averaging or
  // bilinear.
  const uint32_t kind = filter & 0xFF;
  for (uint32_t x = 0; x < dst; ++x) {
    if (kind == filter::kPoint || src == dst) {
      // Rounds down: shrinking 4 to 2 picks pixels 0 and 2. With equal sizes each pixel maps to
      // itself.
      const uint32_t s = static_cast<uint32_t>(static_cast<uint64_t>(x) * src / dst);
      taps[x].push_back({s, 1.0f});
    } else if (src > dst) {
      // Area average over [x, x + 1) scaled into the source.
      const double scale = static_cast<double>(src) / dst;
      const double begin = x * scale, end = (x + 1) * scale;
      for (auto s = static_cast<uint32_t>(std::floor(begin)); s < src && s < end; ++s) {
        // Overlap of source pixel s with the covered span. Shrinking 3 to 2 gives scale 1.5; x = 0
        // covers 0 to 1.5, so pixels 0 and 1 weigh 1 / 1.5 and 0.5 / 1.5.
        const double w = std::min<double>(end, s + 1.0) - std::max<double>(begin, s);
        if (w > 0) taps[x].push_back({s, static_cast<float>(w / scale)});
      }
    } else {
      // Maps pixel centres onto each other. Growing 2 to 4 puts x = 1 at 1.5 * 2 / 4 - 0.5 = 0.25,
      // so it takes 0.75 of pixel 0 and 0.25 of pixel 1.
      const double pos = (x + 0.5) * src / dst - 0.5;
      // Positions beyond the outer centres hold the edge pixel: x = 0 in that example lands at
      // -0.25 and becomes 0.
      const double clamped = std::clamp(pos, 0.0, static_cast<double>(src - 1));
      const auto s0 = static_cast<uint32_t>(std::floor(clamped));
      const uint32_t s1 = std::min(s0 + 1, src - 1);
      const auto t = static_cast<float>(clamped - s0);
      taps[x].push_back({s0, 1.0f - t});
      if (s1 != s0) taps[x].push_back({s1, t});
    }
  }
  return taps;
}

}  // namespace convert_detail

bool ReadLevelColors(Format format, const LevelView& level, std::vector<Color4>& colors) {
  if (!level.data) return false;
  colors.assign(static_cast<size_t>(level.width) * level.height * level.depth, Color4{});
  if (IsBlockFormat(format)) {
    const uint32_t blockBytes = DxtBlockBytes(format);
    uint8_t rgba[16][4];
    for (uint32_t z = 0; z < level.depth; ++z) {
      for (uint32_t by = 0; by < level.rowCount; ++by) {
        // Rounds up to whole blocks: a width of 5 visits two.
        for (uint32_t bx = 0; bx * 4 < level.width; ++bx) {
          DecodeDxtBlock(
              format, level.data + z * size_t{level.slicePitch} + by * size_t{level.rowPitch} + bx * blockBytes, rgba);
          for (uint32_t i = 0; i < 16; ++i) {
            const uint32_t x = bx * 4 + i % 4, y = by * 4 + i / 4;
            // A block decodes to 4x4 pixels even at the edge; those outside the level are dropped.
            if (x >= level.width || y >= level.height) continue;
            colors[(size_t{z} * level.height + y) * level.width + x] =
                Color4{rgba[i][0] / 255.0f, rgba[i][1] / 255.0f, rgba[i][2] / 255.0f, rgba[i][3] / 255.0f};
          }
        }
      }
    }
    return true;
  }
  for (uint32_t z = 0; z < level.depth; ++z) {
    for (uint32_t y = 0; y < level.height; ++y) {
      if (!UnpackPixels(format, level.data + z * size_t{level.slicePitch} + y * size_t{level.rowPitch}, level.width,
                        &colors[(size_t{z} * level.height + y) * level.width])) {
        return false;
      }
    }
  }
  return true;
}

bool WriteLevelColors(Format format, const std::vector<Color4>& colors, const LevelView& level) {
  // The array must match the level exactly, as the loops below index it without further checks.
  if (!level.data || colors.size() != size_t{level.width} * level.height * level.depth) return false;
  if (IsBlockFormat(format)) {
    const uint32_t blockBytes = DxtBlockBytes(format);
    auto to8 = [](float v) {
      // NaN is caught first because clamp would pass it on to lround, which has no defined result
      // for it.
      v = std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
      return static_cast<uint8_t>(std::lround(v * 255.0f));
    };
    uint8_t rgba[16][4];
    for (uint32_t z = 0; z < level.depth; ++z) {
      for (uint32_t by = 0; by < level.rowCount; ++by) {
        for (uint32_t bx = 0; bx * 4 < level.width; ++bx) {
          for (uint32_t i = 0; i < 16; ++i) {
            // Pixels past the edge repeat the edge so that they do not pull the end points.
            const uint32_t x = std::min(bx * 4 + i % 4, level.width - 1),
                           y = std::min(by * 4 + i / 4, level.height - 1);
            const Color4& c = colors[(size_t{z} * level.height + y) * level.width + x];
            rgba[i][0] = to8(c.r);
            rgba[i][1] = to8(c.g);
            rgba[i][2] = to8(c.b);
            rgba[i][3] = to8(c.a);
          }
          EncodeDxtBlock(format, rgba,
                         level.data + z * size_t{level.slicePitch} + by * size_t{level.rowPitch} + bx * blockBytes);
        }
      }
    }
    return true;
  }
  for (uint32_t z = 0; z < level.depth; ++z) {
    for (uint32_t y = 0; y < level.height; ++y) {
      if (!PackPixels(format, &colors[(size_t{z} * level.height + y) * level.width], level.width,
                      level.data + z * size_t{level.slicePitch} + y * size_t{level.rowPitch})) {
        return false;
      }
    }
  }
  return true;
}

std::vector<Color4> ResampleColors(const std::vector<Color4>& src, uint32_t sw, uint32_t sh, uint32_t sd, uint32_t dw,
                                   uint32_t dh, uint32_t dd, uint32_t filter) {
  using convert_detail::AxisTaps;
  // Equal sizes return a plain copy, whatever the filter.
  if (sw == dw && sh == dh && sd == dd) return src;
  if ((filter & 0xFF) == filter::kNone) {
    std::vector<Color4> out(size_t{dw} * dh * dd, Color4{0, 0, 0, 0});
    for (uint32_t z = 0; z < std::min(sd, dd); ++z)
      for (uint32_t y = 0; y < std::min(sh, dh); ++y)
        for (uint32_t x = 0; x < std::min(sw, dw); ++x)
          out[(size_t{z} * dh + y) * dw + x] = src[(size_t{z} * sh + y) * sw + x];
    return out;
  }
  // Separable: x, then y, then z.
  auto apply = [](const std::vector<Color4>& in, uint32_t outer, uint32_t n, uint32_t inner,
                  const std::vector<std::vector<convert_detail::Tap>>& taps) {
    // The resized axis sits between outer, the product of the slower axes, and inner, the product
    // of the faster ones. Its length goes from n to m.
    const uint32_t m = static_cast<uint32_t>(taps.size());
    std::vector<Color4> out(size_t{outer} * m * inner, Color4{0, 0, 0, 0});
    for (uint32_t o = 0; o < outer; ++o) {
      for (uint32_t j = 0; j < m; ++j) {
        for (uint32_t i = 0; i < inner; ++i) {
          Color4 sum{0, 0, 0, 0};
          for (const auto& tap : taps[j]) {
            // Pixels along the axis are inner apart, so one loop serves rows, columns and slices.
            const Color4& c = in[(size_t{o} * n + tap.index) * inner + i];
            sum.r += c.r * tap.weight;
            sum.g += c.g * tap.weight;
            sum.b += c.b * tap.weight;
            sum.a += c.a * tap.weight;
          }
          out[(size_t{o} * m + j) * inner + i] = sum;
        }
      }
    }
    return out;
  };
  // Each pass sees the sizes left by the one before: x runs over sd * sh rows, y then steps by the
  // new width dw, and z by a whole new slice dw * dh.
  std::vector<Color4> a = apply(src, sd * sh, sw, 1, AxisTaps(sw, dw, filter));
  std::vector<Color4> b = apply(a, sd, sh, dw, AxisTaps(sh, dh, filter));
  return apply(b, 1, sd, dw * dh, AxisTaps(sd, dd, filter));
}

Result ConvertImage(const Image& src, Format format, Image& out) {
  if (src.Empty() || !IsConvertible(format)) return kInvalidCall;
  Image result;
  Result r = result.Create(src.Type(), format, src.Width(), src.Height(), src.Depth(), src.Levels());
  if (r != kOk) return r;
  // With equal formats the bytes are copied, so DXT blocks are not decoded and compressed again.
  const bool raw = src.GetFormat() == format;
  if (!raw && !IsConvertible(src.GetFormat())) return kInvalidCall;
  std::vector<Color4> colors;
  for (uint32_t f = 0; f < src.Faces(); ++f) {
    for (uint32_t l = 0; l < src.Levels(); ++l) {
      const LevelView from = src.Level(f, l);
      const LevelView to = result.Level(f, l);
      if (raw) {
        // Relies on both levels having the same layout, as they share format and dimensions.
        std::memcpy(to.data, from.data, size_t{from.slicePitch} * from.depth);
      } else if (!ReadLevelColors(src.GetFormat(), from, colors) || !WriteLevelColors(format, colors, to)) {
        return kFail;
      }
    }
  }
  // Replaced after the last read of src, so a failure leaves out unchanged and both may be the
  // same image.
  out = std::move(result);
  return kOk;
}

Result GenerateMipLevels(Image& image, uint32_t firstLevel, uint32_t filter) {
  // Nothing to fill counts as success, even for a format that cannot be converted.
  if (firstLevel >= image.Levels()) return kOk;
  // Level 0 has no level above to be made from.
  if (firstLevel == 0 || !IsConvertible(image.GetFormat())) return kInvalidCall;
  // kNone would crop the level above instead of shrinking it, so point sampling takes its place.
  const uint32_t mipFilter = (filter & 0xFF) == filter::kNone ? filter::kPoint : filter;
  std::vector<Color4> above, below;
  for (uint32_t f = 0; f < image.Faces(); ++f) {
    // Must run upwards, since each level reads the one just written. Packing losses therefore
    // carry down the chain.
    for (uint32_t l = firstLevel; l < image.Levels(); ++l) {
      const LevelView up = image.Level(f, l - 1), down = image.Level(f, l);
      if (!ReadLevelColors(image.GetFormat(), up, above)) return kFail;
      below = ResampleColors(above, up.width, up.height, up.depth, down.width, down.height, down.depth, mipFilter);
      if (!WriteLevelColors(image.GetFormat(), below, down)) return kFail;
    }
  }
  return kOk;
}

}  // namespace d3dx9
