#pragma once
// Writer of DDS files as the display reads them: "DDS ", the 124-byte header
// (with the pitch or linear-size flag, the mip-map count flag when there is
// more than one level, and the cube flags with all six faces), then per face
// every level from the largest, tightly packed.

#include <cstdint>
#include <vector>

namespace Kit::Dds {

enum class Format : uint32_t { kA8R8G8B8, kX8R8G8B8, kDxt1, kDxt3, kDxt5 };

struct Texture {
  Format format = Format::kA8R8G8B8;
  uint32_t width = 0;
  uint32_t height = 0;
  bool cube = false;
  // levels[face][level]: the level's bytes (B, G, R, A per pixel for the
  // 32-bit formats; 8 or 16 bytes per 4x4 block for DXT).
  std::vector<std::vector<std::vector<uint8_t>>> levels;
};

// Bytes a level of the format holds.
uint32_t LevelBytes(Format format, uint32_t width, uint32_t height, uint32_t level);
// An empty result when the texture's levels do not have the sizes of its
// format and dimensions, or a cube lacks faces.
std::vector<uint8_t> WriteDds(const Texture& texture);
// The full chain of a 32-bit image, each level the 2x2 average of the one
// above (odd sides take the last row or column twice).
std::vector<std::vector<uint8_t>> BuildMipChain(const std::vector<uint8_t>& pixels, uint32_t width, uint32_t height);

}  // namespace Kit::Dds
