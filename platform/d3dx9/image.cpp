/*
 * Lays out an image's faces and levels in one byte vector and hands out views into it. ByteSize
 * validates a description and totals its bytes, Create allocates that much and records where each
 * level starts, and Level turns an offset into pointer, sizes and pitches. Create and ByteSize
 * must add up levels in the same way, or views would run past the data.
 */
#include "platform/d3dx9/image.h"

#include <new>

namespace d3dx9 {

uint32_t FullChainLength(uint32_t width, uint32_t height, uint32_t depth) {
  uint32_t n = 1;
  while (width > 1 || height > 1 || depth > 1) {
    width = width > 1 ? width / 2 : 1;
    height = height > 1 ? height / 2 : 1;
    depth = depth > 1 ? depth / 2 : 1;
    ++n;
  }
  return n;
}

uint64_t Image::ByteSize(ResourceType type, Format format, uint32_t width, uint32_t height, uint32_t depth,
                         uint32_t levels) {
  if (BytesPerBlockOrPixel(format) == 0 || width == 0 || height == 0 || depth == 0 || levels == 0) return 0;
  // Capping the sides before multiplying keeps the 64-bit total from overflowing.
  if (width > kMaxImageSide || height > kMaxImageSide || depth > kMaxImageSide) return 0;
  if (type != ResourceType::kVolumeTexture && depth != 1) return 0;
  if (type == ResourceType::kCubeTexture && width != height) return 0;
  if (levels > FullChainLength(width, height, depth)) return 0;
  uint64_t total = 0;
  // An 8 x 8 DXT1 chain of 4 levels takes 32 + 8 + 8 + 8 = 56 bytes, since the small levels still
  // need a whole block.
  for (uint32_t l = 0; l < levels; ++l) {
    total += RowBytes(format, LevelSize(width, l)) * RowCount(format, LevelSize(height, l)) * LevelSize(depth, l);
  }
  return total * (type == ResourceType::kCubeTexture ? 6u : 1u);
}

Result Image::Create(ResourceType type, Format format, uint32_t width, uint32_t height, uint32_t depth,
                     uint32_t levels) {
  const uint64_t bytes = ByteSize(type, format, width, height, depth, levels);
  if (bytes == 0) return kInvalidCall;
  if (bytes > kMaxImageBytes) return kOutOfMemory;
  try {
    // Allocated aside and swapped in, so a failed allocation leaves the old image intact.
    std::vector<uint8_t> data(static_cast<size_t>(bytes));
    data_.swap(data);
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  }
  // Must be set before the loop below, because Faces() depends on it.
  type_ = type;
  format_ = format;
  width_ = width;
  height_ = height;
  depth_ = depth;
  levels_ = levels;
  offsets_.clear();
  size_t offset = 0;
  for (uint32_t f = 0; f < Faces(); ++f) {
    for (uint32_t l = 0; l < levels; ++l) {
      // All levels of a face come before the next face, which gives the index face * levels +
      // level.
      offsets_.push_back(offset);
      offset += static_cast<size_t>(RowBytes(format, LevelSize(width, l)) * RowCount(format, LevelSize(height, l)) *
                                    LevelSize(depth, l));
    }
  }
  return kOk;
}

LevelView Image::Level(uint32_t face, uint32_t level) const {
  LevelView view;
  // An index out of range yields a view with null data and zero sizes, which callers can test.
  if (face >= Faces() || level >= levels_ || data_.empty()) return view;
  // The view borrows the image's storage and goes stale when Create replaces it or the byte vector
  // is resized. The pointer is writable even from a const image.
  view.data = const_cast<uint8_t*>(data_.data()) + offsets_[face * levels_ + level];
  view.width = LevelSize(width_, level);
  view.height = LevelSize(height_, level);
  view.depth = LevelSize(depth_, level);
  view.rowPitch = static_cast<uint32_t>(RowBytes(format_, view.width));
  view.rowCount = RowCount(format_, view.height);
  view.slicePitch = view.rowPitch * view.rowCount;
  return view;
}

LevelView Image::Level(uint32_t face, uint32_t level) { return static_cast<const Image*>(this)->Level(face, level); }

bool DecodedSizeAcceptable(uint32_t width, uint32_t height, uint64_t bytes, uint64_t fileBytes, bool compressed) {
  if (width == 0 || height == 0 || width > kMaxImageSide || height > kMaxImageSide) return false;
  if (bytes > kMaxImageBytes) return false;
  // Deflate, JPEG and run-length data expand by well under 4096:1, so larger
  // claims come from a lying header; small images are always let through.
  constexpr uint64_t kAlwaysAllowed = uint64_t{16} << 20;
  // A claim of 64 MiB needs a file of at least 16384 bytes.
  if (compressed && bytes > kAlwaysAllowed && bytes / 4096 > fileBytes) return false;
  return true;
}

}  // namespace d3dx9
