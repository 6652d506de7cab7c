/*
 * Writes the requested fire mode straight through to the campaign character in Start, without
 * checking its range, and leaves it to the first Update to report the action done.
 */
#include "rules/tactical/fire_mode_action.h"

#include "rules/campaign/world_character.h"
#include "rules/tactical/tactical_player.h"

namespace Logic::KS {

CPlayerActionSetFireMode::CPlayerActionSetFireMode(CCombat* combat, CTacticalPlayer* player, int32_t fireMode)
    : CPlayerAction(combat, player, ActionType::kSetFireMode, kDuration), m_character(player), m_fireMode(fireMode) {}

int32_t CPlayerActionSetFireMode::Start(CCharacterEventQueue* /*events*/) {
  m_character->GetWorldCharacter().SetFireMode(m_fireMode);
  return ActionResult::kRunning;
}

}  // namespace Logic::KS
