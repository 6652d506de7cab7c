#pragma once

#include <cstdint>
#include <memory>

#include "rules/tactical/route_steps.h"

namespace Logic::KS {

// The steps a walk inserts, made by the level's own ladders and doors: the
// climb of the ladder item that carries the link, and the door opening.
class CLevelRouteSteps : public CRouteSteps {
 public:
  std::unique_ptr<CPlayerAction> MakeClimb(CCombat& combat, CTacticalPlayer& player, uint32_t linkId) override;
  std::unique_ptr<CPlayerAction> MakeDoorOpening(CCombat& combat, CTacticalPlayer& player, int32_t doorId) override;
};

}  // namespace Logic::KS
