#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <span>

#include "code_shared/math/vector3.h"
#include "rules/campaign/position_grid.h"

namespace Logic::KS {

// A position with a heading (radians), in which level objects, commands and
// AI targets are handed around.
struct CPlacement {
  CPlacement() = default;
  CPlacement(const CMatVector3& at, float angle) : position(at), heading(angle) {}
  CMatVector3 position;
  float heading = 0.0f;
};

// The AI control of one computer character; the AI builds it.
class CAIControl {
 public:
  virtual ~CAIControl() = default;
};

// The bookkeeping of the strategic army controller: the AI controls of a
// level's computer characters and a position grid of the level.
class CAIArmyController {
 public:
  static constexpr float kGridCellSize = 10.0f;
  // An id no entry has, so that the grid query excludes nothing.
  static constexpr uint32_t kNoExcludedId = 0x0FFFFFFF;

  // A new grid over the level and an empty control map.
  void SetUpLevel(const CPositionGrid::CCornerSource& level);
  void Reset();
  void AddControl(int32_t characterId, std::unique_ptr<CAIControl> control);
  CAIControl* GetControl(int32_t characterId) const;
  // Takes the control out of the map and hands it to the caller; null when
  // the character has none.
  std::unique_ptr<CAIControl> RemoveControl(int32_t characterId);
  // No entry of the position grid lies within the radius of the point.
  bool IsPositionFree(const CMatVector3& point, float radius);
  // The same, leaving out the entry of one character.
  bool IsPositionFree(uint32_t excludedId, const CMatVector3& point, float radius);
  // The controls by character id, in ascending id order.
  const std::map<int32_t, std::unique_ptr<CAIControl>>& GetControls() const { return m_controls; }

  CPositionGrid* GetPositionGrid() const { return m_grid.get(); }
  uint32_t GetCounter() const { return m_counter; }
  void SetCounter(uint32_t counter) { m_counter = counter; }

 private:
  std::map<int32_t, std::unique_ptr<CAIControl>> m_controls;
  std::unique_ptr<CPositionGrid> m_grid;
  uint32_t m_counter = 0;
};

// A world-map point on the ground plane of the world map's 3D space.
inline CMatVector3 MapPointTo3D(float x, float y) { return CMatVector3(x, y, 0.0f); }

// How many full sets of six entries above 13 the queue holds.
int32_t CountLongEntries(std::span<const int32_t> queue);

}  // namespace Logic::KS
