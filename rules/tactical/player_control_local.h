#pragma once

#include "rules/tactical/player_control_queue.h"

namespace Logic::KS {

// The command queue of a player's character. An idle character steps aside
// for a character of the player's side that walked into it, and back.
class CPlayerControlLocal : public CPlayerControlQueue {
 public:
  CPlayerControlLocal(CTacticalPlayer* player, CCombat* combat) : CPlayerControlQueue(player, combat, false) {}

  bool IsSteppingAside() const { return m_steppingAside; }
  void Update(float dt, CCombat& combat) override;

 private:
  void TryGiveWay(CCombat& combat);

  bool m_steppingAside = false;
};

}  // namespace Logic::KS
