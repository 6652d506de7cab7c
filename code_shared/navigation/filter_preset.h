#pragma once

#include <cstdint>

class dtQueryFilter;

// Traveller kinds of the queries: which polygons a traveller may use (flag
// words) and what crossing each area costs per unit of length.
struct CNavFilterPreset {
  uint16_t include = 0;  // usable only with at least one of these bits
  uint16_t exclude = 0;  // unusable with any of these bits
  float costs[7] = {};   // areas 0 to 6
};
static_assert(sizeof(CNavFilterPreset) == 32);

inline constexpr int32_t kNavPresetCount = 8;
inline constexpr int32_t kNavExtentsClassCount = 11;
inline constexpr int32_t kNavMoveEntityTypeCount = 3;

// Writes preset `type` (0-7) into a zero-filled record; an unknown type
// leaves the record zero-filled.
void GetNavFilterPreset(CNavFilterPreset& preset, int32_t type);
// The preset of `type` from the table computed once; type 0 for an unknown one.
const CNavFilterPreset& NavFilterPresetTable(int32_t type);
// Detour's default filter with the preset's flags and area costs 0-6.
void ToDetourFilter(dtQueryFilter& filter, const CNavFilterPreset& preset);
// Half extents (x, y, z) of the search box of extents class 0-10; class 0's
// box for an unknown class.
const float* NavExtentsOfClass(int32_t extentsClass);
// Preset types of a move-entity type: column 0 path, 1 placement, 2 third.
int32_t NavMoveEntityPreset(int32_t entityType, int32_t column);
