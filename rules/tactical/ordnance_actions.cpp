/*
 * Turns a player command into the ordnance action that carries it out, unpacking the parameters by
 * type and index for the constructor of the action.
 */
#include "rules/tactical/ordnance_actions.h"

#include "rules/tactical/explosives_actions.h"
#include "rules/tactical/player_command.h"
#include "rules/tactical/throw_grenade_action.h"

namespace Logic::KS {

std::unique_ptr<CPlayerAction> MakeOrdnanceAction(COrdnanceServices& services, CTacticalPlayer& player,
                                                  const CPlayerCommand& command) {
  // The order of the indices is the contract with whoever fills the command: a throw reads points
  // 0 and 1 and float 0, explosives read integers 0 and 1, and a trigger reads none.
  switch (command.GetKind()) {
    case CommandKind::kThrowGrenade:
      return std::make_unique<CPlayerActionThrowGrenade>(services, &player, command.GetPointParam(0),
                                                         command.GetPointParam(1), command.GetFloatParam(0));
    case CommandKind::kPlantMine:
      return std::make_unique<CPlayerActionPlantMine>(services, &player, command.GetPointParam(0));
    case CommandKind::kPlantExplosives:
      return std::make_unique<CPlayerActionPlantExplosives>(services, &player, command.GetIntParam(0),
                                                            command.GetIntParam(1));
    case CommandKind::kTriggerRemote: return std::make_unique<CPlayerActionTriggerRemote>(services, &player);
    case CommandKind::kDisarm: return std::make_unique<CPlayerActionDisarm>(services, &player, command.GetIntParam(0));
    // The caller owns what it gets and must check for null before using it.
    default: return nullptr;
  }
}

}  // namespace Logic::KS
