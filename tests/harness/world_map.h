#pragma once
// Where a point of the campaign's world map lies on the game's screen, from
// the view that the strategic map reports (`map_view centre-x centre-y zoom
// size left top width`), so that a test clicks a place of the world.

#include <cstdint>
#include <string>
#include <vector>

#include "tests/harness/state_report.h"

namespace harness {

// The demo campaign's world map is this many units wide and high.
constexpr double kWorldMapSize = 2880.0;

inline bool WorldMapScreenPoint(const StateReport& state, double x, double y, int32_t& sx, int32_t& sy) {
  const std::vector<std::string>* view = state.Find("map_view");
  if (view == nullptr || view->size() < 7) return false;
  const double cx = std::stod((*view)[0]), cy = std::stod((*view)[1]), zoom = std::stod((*view)[2]);
  const double size = std::stod((*view)[3]), left = std::stod((*view)[4]), top = std::stod((*view)[5]);
  const double width = std::stod((*view)[6]);
  sx = static_cast<int32_t>(left + width / 2.0 + size * zoom * (x - cx) / kWorldMapSize);
  sy = static_cast<int32_t>(top + size / 2.0 + size * zoom * (y - cy) / kWorldMapSize);
  return true;
}

}  // namespace harness
