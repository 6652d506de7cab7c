#pragma once
// Where a point of the campaign's world map lies on the game's screen, from
// the view that the strategic map reports (`map_view centre-x centre-y zoom
// size left top width`), so that a test clicks a place of the world.

#include <cstdint>
#include <optional>

#include "tests/harness/state_report.h"

namespace harness {

// The demo campaign's world map is this many units wide and high.
constexpr double kWorldMapSize = 2880.0;

inline bool WorldMapScreenPoint(const StateReport& state, double x, double y, int32_t& sx, int32_t& sy) {
  const std::optional<MapView> view = state.ShownMapView();
  if (!view) return false;
  sx = static_cast<int32_t>(view->left + view->width / 2.0 +
                            view->size * view->zoom * (x - view->centreX) / kWorldMapSize);
  sy = static_cast<int32_t>(view->top + view->size / 2.0 +
                            view->size * view->zoom * (y - view->centreY) / kWorldMapSize);
  return true;
}

}  // namespace harness
