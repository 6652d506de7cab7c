#pragma once

// Writes the level's collision file (its layout is with the reader, in
// rules/ai/level_collision.h) from the solids of a navigation mesh source,
// so that the game's shots and sight meet the walls the mesh walks around.
#include <cstdint>
#include <vector>

#include "rules/ai/level_collision.h"
#include "tools/navmesh/navmesh_writer.h"

namespace Kit::LevelCollision {

// How thick a floor above the ground is, below its walking surface.
inline constexpr float kFloorThickness = 1.0f;

// The source's walls and solids, then its floors above the ground as slabs
// under their surfaces (floors at the ground's height are the ground plane).
std::vector<Logic::KS::CLevelSolid> CollisionOfNavSource(const NavMeshSource& source);

std::vector<uint8_t> WriteLevelCollision(const std::vector<Logic::KS::CLevelSolid>& solids);

}  // namespace Kit::LevelCollision
