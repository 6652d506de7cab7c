/*
 * Keeps AI controls by character id and answers whether a spot in the level is free. SetUpLevel
 * replaces the grid and drops the controls, so a level's controls are added after it; Reset also
 * zeroes the counter.
 */
#include "rules/campaign/ai_army_controller.h"

#include <cmath>
#include <utility>

namespace Logic::KS {

void CAIArmyController::SetUpLevel(const CPositionGrid::CCornerSource& level) {
  m_grid = std::make_unique<CPositionGrid>(level, kGridCellSize);
  // The controls of the previous level are deleted with the map rather
  // than left unowned.
  m_controls.clear();
}

void CAIArmyController::Reset() {
  m_grid.reset();
  m_controls.clear();
  m_counter = 0;
}

void CAIArmyController::AddControl(int32_t characterId, std::unique_ptr<CAIControl> control) {
  // A null control is ignored; a second control for the same id replaces and destroys the first.
  if (control) m_controls[characterId] = std::move(control);
}

CAIControl* CAIArmyController::GetControl(int32_t characterId) const {
  auto it = m_controls.find(characterId);
  return it == m_controls.end() ? nullptr : it->second.get();
}

std::unique_ptr<CAIControl> CAIArmyController::RemoveControl(int32_t characterId) {
  auto it = m_controls.find(characterId);
  if (it == m_controls.end()) return nullptr;
  // Ownership is moved out first, since erasing the entry would otherwise destroy the control.
  std::unique_ptr<CAIControl> control = std::move(it->second);
  m_controls.erase(it);
  return control;
}

bool CAIArmyController::IsPositionFree(const CMatVector3& point, float radius) {
  // Without a level there is nothing in the way.
  return IsPositionFree(kNoExcludedId, point, radius);
}

bool CAIArmyController::IsPositionFree(uint32_t excludedId, const CMatVector3& point, float radius) {
  return m_grid == nullptr || m_grid->IsAreaEmpty(excludedId, point, radius);
}

int32_t CountLongEntries(std::span<const int32_t> queue) {
  int32_t count = 0;
  for (int32_t entry : queue) {
    if (entry > 13) ++count;
  }
  // Incomplete sets are dropped: 13 counted entries give 2 and 5 give 0.
  return static_cast<int32_t>(std::floor(static_cast<float>(count) / 6.0f));
}

}  // namespace Logic::KS
