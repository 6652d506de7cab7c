#pragma once

#include <cstdint>
#include <memory>

namespace Logic::KS {

class CCombat;
class CPlayerAction;
class CTacticalPlayer;

// The actions a walk inserts on its way: climbing the ladder at a link of
// the mesh and opening a door across the path. The ladders and doors
// implement it.
class CRouteSteps {
 public:
  virtual ~CRouteSteps() = default;
  // A climb of the ladder whose item carries the link; null when no combat
  // item carries it.
  virtual std::unique_ptr<CPlayerAction> MakeClimb(CCombat& combat, CTacticalPlayer& player, uint32_t linkId) = 0;
  // Opening the door (operation 0).
  virtual std::unique_ptr<CPlayerAction> MakeDoorOpening(CCombat& combat, CTacticalPlayer& player, int32_t doorId) = 0;
};

}  // namespace Logic::KS
