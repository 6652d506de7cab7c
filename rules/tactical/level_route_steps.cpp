/*
 * Turns a link or door id into an action the caller owns. A climb needs a search of the combat's
 * ladder items; a door id is passed straight on.
 */
#include "rules/tactical/level_route_steps.h"

#include <vector>

#include "rules/campaign/combat.h"
#include "rules/tactical/climb_actions.h"
#include "rules/tactical/combat_item_ladder.h"
#include "rules/tactical/handle_door_action.h"
#include "rules/tactical/tactical_player.h"

namespace Logic::KS {

std::unique_ptr<CPlayerAction> CLevelRouteSteps::MakeClimb(CCombat& combat, CTacticalPlayer& player, uint32_t linkId) {
  std::vector<CCombatItem*> ladders;
  combat.GetCombatItemsOfKindExact(ladders, CCombatItem::kKindLadder);
  for (CCombatItem* item : ladders) {
    const auto* ladder = dynamic_cast<const CCombatItemLadder*>(item);
    // The link id is signed on the ladder, so negative ids are ruled out before the cast; -1 would
    // otherwise turn into 4294967295 and could match. A link without a ladder ends in a null
    // action.
    if (ladder != nullptr && ladder->GetLinkId() >= 0 && static_cast<uint32_t>(ladder->GetLinkId()) == linkId) {
      return std::make_unique<CPlayerActionClimb>(&combat, &player, ladder->GetId());
    }
  }
  return nullptr;
}

std::unique_ptr<CPlayerAction> CLevelRouteSteps::MakeDoorOpening(CCombat& combat, CTacticalPlayer& player,
                                                                 int32_t doorId) {
  return std::make_unique<CPlayerActionHandleDoor>(&combat, &player, doorId, CPlayerActionHandleDoor::kOpen);
}

}  // namespace Logic::KS
