#pragma once
// A CPU image: one or six faces (cube), each with a chain of levels; a level
// holds `depth` slices (volumes) of tightly packed rows of pixels or 4 x 4
// blocks. Readers, converters and writers all work on this type.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/d3dx9/format.h"

namespace d3dx9 {

// Result codes, the device layer's numeric values.
using Result = int32_t;
constexpr Result kOk = 0;
constexpr Result kFail = static_cast<Result>(0x80004005u);
constexpr Result kOutOfMemory = static_cast<Result>(0x8007000Eu);
constexpr Result kInvalidCall = static_cast<Result>(0x8876086Cu);
constexpr Result kNotAvailable = static_cast<Result>(0x8876086Au);
constexpr Result kInvalidData = static_cast<Result>(0x88760B59u);

// Resource kinds, numbered like the device layer's resource types.
enum class ResourceType : uint32_t { kTexture = 3, kVolumeTexture = 4, kCubeTexture = 5 };

// Image file kinds, numbered like the device layer's image file formats.
enum class FileFormat : uint32_t {
  kBmp = 0,
  kJpg = 1,
  kTga = 2,
  kPng = 3,
  kDds = 4,
  kPpm = 5,
  kDib = 6,
  kHdr = 7,
  kPfm = 8
};

// Hostile files must not make us allocate without bound: no side may exceed
// this, and no image may need more bytes than kMaxImageBytes.
constexpr uint32_t kMaxImageSide = 16384;
constexpr uint64_t kMaxImageBytes = uint64_t{256} << 20;

struct ImageInfo {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t depth = 1;
  uint32_t mipLevels = 1;
  Format format = fmt::kUnknown;
  ResourceType resourceType = ResourceType::kTexture;
  FileFormat fileFormat = FileFormat::kBmp;
};

struct LevelView {
  uint8_t* data = nullptr;
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t depth = 1;
  uint32_t rowPitch = 0;    // bytes of one row of pixels or blocks
  uint32_t rowCount = 0;    // rows of pixels or blocks in one slice
  uint32_t slicePitch = 0;  // rowPitch x rowCount
};

// Full chain length for these sizes: halvings until all are 1, plus one.
uint32_t FullChainLength(uint32_t width, uint32_t height, uint32_t depth = 1);
// Size of level `level` of a side (never below 1).
inline uint32_t LevelSize(uint32_t size, uint32_t level) {
  const uint32_t s = level >= 32 ? 0 : size >> level;
  return s ? s : 1;
}

class Image {
 public:
  Image() = default;

  // Allocates a zeroed image; kInvalidCall for bad sizes or an unknown format,
  // kOutOfMemory above kMaxImageBytes.
  Result Create(ResourceType type, Format format, uint32_t width, uint32_t height, uint32_t depth, uint32_t levels);
  // Bytes an image of this description would take; 0 when invalid.
  static uint64_t ByteSize(ResourceType type, Format format, uint32_t width, uint32_t height, uint32_t depth,
                           uint32_t levels);

  bool Empty() const { return data_.empty(); }
  ResourceType Type() const { return type_; }
  Format GetFormat() const { return format_; }
  uint32_t Width() const { return width_; }
  uint32_t Height() const { return height_; }
  uint32_t Depth() const { return depth_; }
  uint32_t Faces() const { return type_ == ResourceType::kCubeTexture ? 6u : 1u; }
  uint32_t Levels() const { return levels_; }

  LevelView Level(uint32_t face, uint32_t level);
  LevelView Level(uint32_t face, uint32_t level) const;

  std::vector<uint8_t>& Bytes() { return data_; }
  const std::vector<uint8_t>& Bytes() const { return data_; }

 private:
  ResourceType type_ = ResourceType::kTexture;
  Format format_ = fmt::kUnknown;
  uint32_t width_ = 0, height_ = 0, depth_ = 1, levels_ = 0;
  std::vector<size_t> offsets_;  // per face and level
  std::vector<uint8_t> data_;
};

// The decoded size check shared by every reader: refuses sides above the cap,
// images above kMaxImageBytes, and (for compressed files) sizes far beyond what
// `fileBytes` of input could ever expand to.
bool DecodedSizeAcceptable(uint32_t width, uint32_t height, uint64_t bytes, uint64_t fileBytes, bool compressed);

}  // namespace d3dx9
