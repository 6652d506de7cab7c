#pragma once

#include <cstdint>

#include "rules/tactical/player_action.h"
#include "rules/tactical/tactical_player.h"

namespace Logic::KS {

// An action that shows one animation for a fixed time: it tells every
// listener once and is done when its duration has run out.
class CPlayerActionGesture : public CPlayerAction {
 public:
  int32_t Update(float dt, CCharacterEventQueue* events, const PlayerListeners& listeners) override;

 protected:
  CPlayerActionGesture(CCombat* combat, CTacticalPlayer* player, int32_t typeCode, float duration)
      : CPlayerAction(combat, player, typeCode, duration), m_character(player) {}
  CTacticalPlayer* m_character;
};

class CPlayerActionWait : public CPlayerActionGesture {
 public:
  CPlayerActionWait(CCombat* combat, CTacticalPlayer* player, float seconds)
      : CPlayerActionGesture(combat, player, ActionType::kWait, seconds) {}
  void NotifyListener(CPlayerListener& listener) override;
};

class CPlayerActionBeg : public CPlayerActionGesture {
 public:
  CPlayerActionBeg(CCombat* combat, CTacticalPlayer* player, float seconds)
      : CPlayerActionGesture(combat, player, ActionType::kBeg, seconds) {}
  void NotifyListener(CPlayerListener& listener) override;
};

// Lays the character prone at once, then plays the fall.
class CPlayerActionDyingFallForward : public CPlayerActionGesture {
 public:
  static constexpr float kDuration = 1.17f;
  CPlayerActionDyingFallForward(CCombat* combat, CTacticalPlayer* player)
      : CPlayerActionGesture(combat, player, ActionType::kDyingFallForward, kDuration) {}
  int32_t Start(CCharacterEventQueue* events) override;
  void NotifyListener(CPlayerListener& listener) override;
};

// Clearing a jammed weapon; announces the jam.
class CPlayerActionJamming : public CPlayerActionGesture {
 public:
  static constexpr float kDuration = 3.5f;
  static constexpr int32_t kEventJam = 40;
  CPlayerActionJamming(CCombat* combat, CTacticalPlayer* player)
      : CPlayerActionGesture(combat, player, ActionType::kJamming, kDuration) {}
  int32_t Start(CCharacterEventQueue* events) override;
  void NotifyListener(CPlayerListener& listener) override;
};

// Shows the clothes the inventory now holds.
class CPlayerActionChangeOutfit : public CPlayerActionGesture {
 public:
  static constexpr float kDuration = 0.1f;
  CPlayerActionChangeOutfit(CCombat* combat, CTacticalPlayer* player)
      : CPlayerActionGesture(combat, player, ActionType::kChangeOutfit, kDuration) {}
  void NotifyListener(CPlayerListener& listener) override;
};

}  // namespace Logic::KS
