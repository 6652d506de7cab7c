#pragma once

#include <cstdint>

#include "rules/tactical/player_action.h"

namespace Logic::KS {

class CTacticalPlayer;

// Switches the campaign character's fire mode (0 single, 1 burst, 2
// automatic) at its start; done in the same frame.
class CPlayerActionSetFireMode : public CPlayerAction {
 public:
  static constexpr float kDuration = 0.1f;

  CPlayerActionSetFireMode(CCombat* combat, CTacticalPlayer* player, int32_t fireMode);

  int32_t GetFireMode() const { return m_fireMode; }
  int32_t Start(CCharacterEventQueue* events) override;
  int32_t Update(float /*dt*/, CCharacterEventQueue* /*events*/, const PlayerListeners& /*listeners*/) override {
    return ActionResult::kDone;
  }

 private:
  CTacticalPlayer* m_character;
  int32_t m_fireMode;
};

}  // namespace Logic::KS
