/*
 * Converts navigation solids and raised floors into one list of upright solids, each with corners
 * and a bottom and top height, then serialises it as magic, version, count and floats.
 */
#include "tools/level_collision/level_collision_writer.h"

#include <algorithm>
#include <cstring>

namespace Kit::LevelCollision {

namespace {

// Puts the lowest byte first whatever the host's order: 0x01020304 becomes 04 03 02 01.
void PutUint32(std::vector<uint8_t>& out, uint32_t value) {
  for (int32_t shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

void PutFloat(std::vector<uint8_t>& out, float value) {
  uint32_t bits = 0;
  // Copies the bit pattern; a cast would turn 1.0f into 1 instead of 0x3F800000.
  std::memcpy(&bits, &value, sizeof(bits));
  PutUint32(out, bits);
}

}  // namespace

std::vector<Logic::KS::CLevelSolid> CollisionOfNavSource(const NavMeshSource& source) {
  std::vector<Logic::KS::CLevelSolid> solids;
  for (const NavSolid& from : source.solids) {
    Logic::KS::CLevelSolid solid;
    // The size is the destination's, so both corner arrays must share one layout.
    std::memcpy(solid.corners, from.corners, sizeof(solid.corners));
    solid.y0 = from.y0;
    solid.y1 = from.y1;
    solids.push_back(solid);
  }
  for (const NavFloorRect& floor : source.floors) {
    if (floor.y <= 0.0f) continue;
    // A rectangle may name its corners in either order; sorting makes every slab's corners run the
    // same way round.
    const float x0 = std::min(floor.x0, floor.x1);
    const float x1 = std::max(floor.x0, floor.x1);
    const float z0 = std::min(floor.z0, floor.z1);
    const float z1 = std::max(floor.z0, floor.z1);
    Logic::KS::CLevelSolid solid;
    const float corners[4][2] = {{x0, z0}, {x1, z0}, {x1, z1}, {x0, z1}};
    std::memcpy(solid.corners, corners, sizeof(corners));
    // A floor at 3 becomes a slab from 2 to 3.
    solid.y0 = floor.y - kFloorThickness;
    solid.y1 = floor.y;
    solids.push_back(solid);
  }
  return solids;
}

std::vector<uint8_t> WriteLevelCollision(const std::vector<Logic::KS::CLevelSolid>& solids) {
  std::vector<uint8_t> out(std::begin(Logic::KS::kLevelCollisionMagic), std::end(Logic::KS::kLevelCollisionMagic));
  PutUint32(out, Logic::KS::kLevelCollisionVersion);
  PutUint32(out, static_cast<uint32_t>(solids.size()));
  for (const Logic::KS::CLevelSolid& solid : solids) {
    for (const auto& corner : solid.corners) {
      PutFloat(out, corner[0]);
      PutFloat(out, corner[1]);
    }
    PutFloat(out, solid.y0);
    PutFloat(out, solid.y1);
  }
  return out;
}

}  // namespace Kit::LevelCollision
