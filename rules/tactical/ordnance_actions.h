#pragma once

#include <memory>

#include "rules/tactical/player_action.h"

namespace Logic::KS {

class CPlayerCommand;
class CTacticalPlayer;
struct COrdnanceServices;

// The action of a throw, plant, trigger or disarm command; null for any
// other kind.
std::unique_ptr<CPlayerAction> MakeOrdnanceAction(COrdnanceServices& services, CTacticalPlayer& player,
                                                  const CPlayerCommand& command);

}  // namespace Logic::KS
