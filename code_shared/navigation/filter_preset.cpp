/*
 * Turns small type numbers into query settings: a preset gives flag words and area costs, an
 * extents class a search box, a move-entity type a preset number. Presets start as plain records,
 * are cached in a table on first use and become Detour filters from there. An unknown number falls
 * back to a fixed entry, except in GetNavFilterPreset, which hands back a zero-filled record.
 */
#include "code_shared/navigation/filter_preset.h"

#include <array>

#include <DetourNavMeshQuery.h>

void GetNavFilterPreset(CNavFilterPreset& preset, int32_t type) {
  preset = CNavFilterPreset{};
  if (type < 0 || type >= kNavPresetCount) {
    return;
  }
  preset.include = 1;
  if (type == 6) {
    const float costs[6] = {2.5f, 1.0f, 3.0f, 1.5f, 2.0f, 4.0f};
    for (int32_t i = 0; i < 6; ++i) {
      preset.costs[i + 1] = costs[i];
    }
    return;
  }
  preset.costs[1] = 1.0f;
  preset.costs[2] = 1.0f;
  if (type == 7) {
    for (int32_t i = 3; i <= 6; ++i) {
      preset.costs[i] = 1.0f;
    }
    return;
  }
  preset.costs[3] = 5.0f;
  preset.costs[4] = 1.0f;
  // Only types 0 to 5 get here, since 6 and 7 have returned, so six entries are enough. Type 4's
  // 0x000C joins the bits that types 0 and 1 exclude.
  static constexpr uint16_t kExclude[6] = {0x0004, 0x0008, 0x0010, 0x000A, 0x000C, 0};
  preset.exclude = kExclude[type];
  if (type == 5) {
    preset.include = 32;
  }
}

const CNavFilterPreset& NavFilterPresetTable(int32_t type) {
  static const std::array<CNavFilterPreset, kNavPresetCount> table = [] {
    std::array<CNavFilterPreset, kNavPresetCount> t{};
    for (int32_t i = 0; i < kNavPresetCount; ++i) {
      GetNavFilterPreset(t[i], i);
    }
    return t;
  }();
  return table[(type >= 0 && type < kNavPresetCount) ? type : 0];
}

void ToDetourFilter(dtQueryFilter& filter, const CNavFilterPreset& preset) {
  // Starting from a default filter puts areas 7 and up back to Detour's cost of 1, whatever the
  // filter held before.
  filter = dtQueryFilter();
  for (int32_t i = 0; i < 7; ++i) {
    filter.setAreaCost(i, preset.costs[i]);
  }
  filter.setIncludeFlags(preset.include);
  filter.setExcludeFlags(preset.exclude);
}

const float* NavExtentsOfClass(int32_t extentsClass) {
  static constexpr float kExtents[kNavExtentsClassCount][3] = {
      {1, 0, 1},    {40, 0, 40}, {1, 1000, 1}, {1, 15, 1},     {200, 1000, 200}, {15, 15, 15},
      {30, 15, 15}, {5, 5, 5},   {5, 5, 5},    {20, 1000, 20}, {30, 15, 30}};
  return kExtents[(extentsClass >= 0 && extentsClass < kNavExtentsClassCount) ? extentsClass : 0];
}

int32_t NavMoveEntityPreset(int32_t entityType, int32_t column) {
  static constexpr int32_t kTable[kNavMoveEntityTypeCount][3] = {{1, 1, 5}, {2, 1, 5}, {4, 4, 5}};
  if (entityType < 0 || entityType >= kNavMoveEntityTypeCount || column < 0 || column > 2) {
    return kTable[0][0];
  }
  return kTable[entityType][column];
}
