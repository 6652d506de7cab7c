#pragma once

#include <cstdint>

#include "rules/tactical/attack_actions.h"
#include "rules/tactical/player_action.h"

namespace Logic::KS {

class CTacticalCharacter;
class CTacticalPlayer;

// Closes in on a character or a vehicle and strikes once at the end of a
// one-second blow.
class CPlayerActionMeleeAttack : public CPlayerAction {
 public:
  enum : int32_t { kTargetNone = 0, kTargetCharacter = 1, kTargetVehicle = 2 };
  static constexpr float kDuration = 1.0f;
  static constexpr float kCloseInRange = 10.0f;

  CPlayerActionMeleeAttack(CCombat* combat, CPlayer* player, int32_t targetId, int32_t targetKind)
      : CPlayerAction(combat, player, ActionType::kAttack, kDuration), m_targetKind(targetKind), m_targetId(targetId) {}

  int32_t GetTargetId() const override { return m_targetId; }
  int32_t GetTargetKind() const { return m_targetKind; }
  int32_t Start(CCharacterEventQueue* events) override;
  int32_t Update(float dt, CCharacterEventQueue* events, const PlayerListeners& listeners) override;
  void NotifyListener(CPlayerListener& listener) override;

  // The blow's damage before truncation and whether it surprises the
  // target (an unalerted character).
  static float ComputeDamage(const CTacticalCharacter& attacker, const CPlayer* target, bool& surprise);

 private:
  bool IsTargetValid() const;
  void StrikeCharacter(CTacticalCharacter& attacker, CTacticalCharacter& target, uint32_t damage, bool surprise);

  int32_t m_targetKind;
  int32_t m_targetId;
};

// Keeps attacking a character until it is down: a blow when it is closer
// than 15, else an attack from range.
class CPlayerActionAttackRepeated : public CPlayerAction {
 public:
  static constexpr float kMeleeSwitchDistance = 15.0f;

  CPlayerActionAttackRepeated(CCombat* combat, CPlayer* player, int32_t targetId, int32_t zone)
      : CPlayerAction(combat, player, ActionType::kAttack, kOpenEnded), m_targetId(targetId), m_zone(zone) {}

  int32_t GetTargetId() const override { return m_targetId; }
  int32_t GetZone() const { return m_zone; }
  int32_t Start(CCharacterEventQueue* events) override;
  int32_t Update(float dt, CCharacterEventQueue* events, const PlayerListeners& listeners) override;

 private:
  int32_t m_targetId;
  int32_t m_zone;
};

// The ranged attack aimed at a hit zone of a character, which follows the
// zone until the aim is locked and turns into a blow when the target is
// closer than 15.
class CPlayerActionAttackPlayer : public CPlayerActionAttack {
 public:
  CPlayerActionAttackPlayer(CCombat* combat, CTacticalPlayer* player, int32_t targetId, int32_t zone)
      : CPlayerActionAttack(combat, player, CMatVector3(), true), m_targetId(targetId), m_zone(zone) {}

  int32_t GetTargetId() const override { return m_targetId; }
  int32_t GetZone() const { return m_zone; }
  int32_t Start(CCharacterEventQueue* events) override;
  int32_t Update(float dt, CCharacterEventQueue* events, const PlayerListeners& listeners) override;

 private:
  // Below the switch distance the shots give way to a blow; true then.
  bool SwitchToMelee();

  int32_t m_targetId;
  int32_t m_zone;
};

}  // namespace Logic::KS
