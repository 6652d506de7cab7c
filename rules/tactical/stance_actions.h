#pragma once

#include <cstdint>

#include "rules/tactical/player_action.h"

namespace Logic::KS {

class CTacticalPlayer;

// One step of stance, up or down; the stance changes at the start and the
// step lasts as long as its animation.
class CPlayerActionChangeStance : public CPlayerAction {
 public:
  // Seconds of a step from the stance, by direction; 0 for a stance outside
  // prone to aiming.
  static float GetStepDuration(int32_t stance, bool up);

  CPlayerActionChangeStance(CCombat* combat, CTacticalPlayer* player, bool up);
  bool IsUp() const { return m_up; }
  int32_t Start(CCharacterEventQueue* events) override;
  int32_t Update(float dt, CCharacterEventQueue* events, const PlayerListeners& listeners) override;
  void NotifyListener(CPlayerListener& listener) override;

 private:
  CTacticalPlayer* m_character;
  bool m_up;
};

// Brings the character to a stance through single steps, all timed from the
// stance it has when this starts.
class CPlayerActionTakeStance : public CPlayerAction {
 public:
  CPlayerActionTakeStance(CCombat* combat, CTacticalPlayer* player, int32_t wantedStance);
  int32_t GetWantedStance() const { return m_wantedStance; }
  int32_t Start(CCharacterEventQueue* events) override;
  int32_t Update(float /*dt*/, CCharacterEventQueue* /*events*/, const PlayerListeners& /*listeners*/) override {
    return ActionResult::kDone;
  }

 private:
  CTacticalPlayer* m_character;
  int32_t m_wantedStance;
};

}  // namespace Logic::KS
