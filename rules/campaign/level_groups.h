#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "code_shared/math/vector2.h"

namespace Logic::KS {

class CWorldMap;
class CWorldTroopManager;

// How a group is placed and driven on a tactical level: 0 attacks a
// location its route crosses, 1 guards a location, 4 passes by, 5 unassigned
// defenders, 8 the player's own.
struct CPlacementRole {
  int32_t kind = 8;
  int32_t groupId = -1;
  int32_t targetId = -1;
  // Where the level places the character (the brain assignment's slot): at
  // a named spot the world's story rules for it apply (a resident of the
  // town stands with it).
  static constexpr int32_t kSlotNamed = 1;
  int32_t slot = -1;
  std::vector<std::array<float, 2>> route2d;
  std::vector<std::array<float, 3>> route3d;
};

// A party present on a level entered from the world map: character names in
// member order (an empty name is a member the level generates), side and
// world-map position.
struct CLevelGroup {
  std::vector<std::string> names;
  int32_t side = 0;
  float x = 0.0f;
  float y = 0.0f;
  CPlacementRole role;
};

// Who is present on the level at the world-map point: the player's squads
// and the mercenaries standing at the location there, the computer squads
// of the sector or near the point, and the unassigned defenders of the
// sector's locations. A point outside every sector gives no groups.
void CollectLevelGroups(const CWorldMap& map, const CWorldTroopManager& troops, const CMatVector2& point,
                        std::vector<CLevelGroup>& groups);

}  // namespace Logic::KS
