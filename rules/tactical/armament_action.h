#pragma once

#include <cstdint>

#include "rules/tactical/player_action.h"
#include "rules/tactical/tactical_player.h"

namespace Logic::KS {

// Puts the weapon away (armament 4) or takes one in hand: the weapon is
// hidden, switched after half a second of frame time, and shown when the
// action's scaled second is over. A launcher is taken only ducked or aiming.
class CPlayerActionChangeArmament : public CPlayerAction {
 public:
  static constexpr float kDuration = 1.0f;
  static constexpr float kSwitchTime = 0.5f;

  CPlayerActionChangeArmament(CCombat* combat, CTacticalPlayer* player, int32_t wantedArmament)
      : CPlayerAction(combat, player, ActionType::kChangeArmament, kDuration), m_character(player),
        m_wanted(wantedArmament) {}
  int32_t GetWantedArmament() const { return m_wanted; }
  int32_t Start(CCharacterEventQueue* events) override;
  int32_t Update(float dt, CCharacterEventQueue* events, const PlayerListeners& listeners) override;
  void Reset(CCharacterEventQueue* events) override;
  void NotifyListener(CPlayerListener& listener) override;

 private:
  CTacticalPlayer* m_character;
  int32_t m_wanted;
  bool m_started = false;
  float m_switchTimer = kSwitchTime;
};

}  // namespace Logic::KS
