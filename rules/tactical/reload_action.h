#pragma once

#include <cstdint>

#include "rules/tactical/player_action.h"
#include "rules/tactical/tactical_player.h"

namespace Logic::KS {

// Refills the magazine from the bag at the end of the animation; a
// cancelled reload changes nothing. Characters of the computer's sides never
// run dry: they are given a magazine's worth when they have none.
class CPlayerActionReload : public CPlayerAction {
 public:
  static constexpr float kDuration = 3.5f;
  static constexpr int32_t kEventNoAmmunition = 6;

  CPlayerActionReload(CCombat* combat, CTacticalPlayer* player)
      : CPlayerAction(combat, player, ActionType::kReload, kDuration), m_character(player) {}
  int32_t Start(CCharacterEventQueue* events) override;
  int32_t Update(float dt, CCharacterEventQueue* events, const PlayerListeners& listeners) override;
  void NotifyListener(CPlayerListener& listener) override;

 private:
  CTacticalPlayer* m_character;
};

}  // namespace Logic::KS
