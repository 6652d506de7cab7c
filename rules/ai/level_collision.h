#pragma once

// The level's collision as the game ships it beside the level file: the
// walls and solids (and the floors above the ground) that shots, sight and
// throws meet, as prisms over four-cornered footprints.
//
// File ("levels\" + level name with the extension ".col"), little-endian:
//   4 bytes  "KCOL"
//   uint32   version (1)
//   uint32   solid count N (at most kLevelCollisionMaxSolids)
//   N times  10 float32: the footprint's corners x0 z0 x1 z1 x2 z2 x3 z3 in
//            order around it, then the bottom y and the top y
// and nothing after.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Logic::KS {

struct CLevelSolid {
  float corners[4][2] = {};
  float y0 = 0.0f;
  float y1 = 0.0f;
};

inline constexpr char kLevelCollisionMagic[4] = {'K', 'C', 'O', 'L'};
inline constexpr uint32_t kLevelCollisionVersion = 1;
inline constexpr uint32_t kLevelCollisionMaxSolids = 65536;
inline constexpr size_t kLevelCollisionHeaderSize = 12;
inline constexpr size_t kLevelSolidSize = 40;

// The collision file of a level file below the data root.
std::string LevelCollisionPath(const std::string& dataRoot, const std::string& levelFile);

// Reads a collision file; false with the reason for bytes that are not one
// (wrong tag or version, a count the bytes do not hold, bytes left over, a
// coordinate that is not finite or lies beyond the world, a solid whose top
// is below its bottom). The solids are left empty then.
bool ReadLevelCollision(const uint8_t* data, size_t size, std::vector<CLevelSolid>& solids, std::string& error);

}  // namespace Logic::KS
