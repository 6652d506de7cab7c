#pragma once

#include <cstdint>

#include "code_shared/math/vector3.h"
#include "rules/tactical/player_action.h"

namespace Logic::KS {

class CCombatItemLadder;
class CTacticalCharacter;

// Carries a character across a ladder: weapon away, standing, onto the
// ladder at the near end, straight up or down at 10 units a second, off at
// the other end.
class CPlayerActionClimb : public CPlayerAction {
 public:
  enum : int32_t { kUp = 0, kDown = 1, kUndecided = 2 };
  static constexpr float kClimbSpeed = 10.0f;
  static constexpr int32_t kNoise = 4;

  // Decides the direction from the paths to both ends: up when the top is
  // farther.
  CPlayerActionClimb(CCombat* combat, CPlayer* player, int32_t ladderId);

  int32_t GetLadderId() const { return m_ladderId; }
  int32_t GetDirection() const { return m_direction; }
  int32_t GetTargetId() const override { return m_ladderId; }
  // Lets go of the ladder.
  void Cancel(CCharacterEventQueue* events) override;
  // A use-ladder command for the same ladder turns the climb round.
  bool TryAbsorbCommand(const CPlayerCommand& command) override;
  int32_t GetPriority() const override { return 1; }
  int32_t Start(CCharacterEventQueue* events) override;
  int32_t Update(float dt, CCharacterEventQueue* events, const PlayerListeners& listeners) override;
  void NotifyListener(CPlayerListener& listener) override;

 private:
  CTacticalCharacter* Character() const;

  int32_t m_ladderId;
  CMatVector3 m_foot;
  CMatVector3 m_top;
  int32_t m_direction = kUndecided;
};

// One transition between the ground and a ladder: 0 onto it at the top, 1
// onto it at the foot, 2 off it at the top, 3 off it at the foot.
class CPlayerActionAccessLadder : public CPlayerAction {
 public:
  enum : int32_t { kOntoTop = 0, kOntoFoot = 1, kOffTop = 2, kOffFoot = 3 };
  static constexpr float kBlendTime = 0.5f;
  static constexpr float kStepTime = 1.67f;
  static constexpr float kArcHeight = 5.0f;

  CPlayerActionAccessLadder(CCombat* combat, CPlayer* player, int32_t ladderId, const CMatVector3& top,
                            const CMatVector3& foot, int32_t transition);

  int32_t GetTransition() const { return m_transition; }
  int32_t GetPhase() const { return m_phase; }
  int32_t GetPriority() const override;
  int32_t Update(float dt, CCharacterEventQueue* events, const PlayerListeners& listeners) override;
  void NotifyListener(CPlayerListener& listener) override;

 private:
  int32_t Enter(CTacticalCharacter& character, CCombatItemLadder& ladder, bool fromFoot);
  // Blends from where the character stood onto the ladder's end; true once
  // there.
  bool Blend(CTacticalCharacter& character, const CMatVector3& end);
  // The top's height above the foot: where a climber leaves the ladder at
  // the top.
  CMatVector3 TopOverFoot() const { return CMatVector3(m_foot.x, m_top.y, m_foot.z); }

  int32_t m_ladderId;
  CMatVector3 m_top;
  CMatVector3 m_foot;
  int32_t m_transition;
  CMatVector3 m_startPosition;
  float m_startHeading = 0.0f;
  float m_endHeading = 0.0f;
  int32_t m_phase = 0;
};

// A character who dies on a ladder falls backwards to the ground, lands and
// lies there.
class CPlayerActionDyingFallLadder : public CPlayerAction {
 public:
  static constexpr float kGravity = 80.0f;
  static constexpr float kMaxFallSpeed = 150.0f;
  static constexpr float kDrag = 0.12f;
  static constexpr float kPush = 20.0f;
  static constexpr float kLandedTime = 0.9f;
  static constexpr float kLyingTime = 2.4f;

  CPlayerActionDyingFallLadder(CCombat* combat, CPlayer* player);

  int32_t GetPhase() const { return m_phase; }
  const CMatVector3& GetVelocity() const { return m_velocity; }
  int32_t GetPriority() const override { return 4; }
  int32_t Update(float dt, CCharacterEventQueue* events, const PlayerListeners& listeners) override;
  void NotifyListener(CPlayerListener& listener) override;

 private:
  int32_t m_phase = 0;
  float m_heading = 0.0f;
  CMatVector3 m_velocity;
};

}  // namespace Logic::KS
