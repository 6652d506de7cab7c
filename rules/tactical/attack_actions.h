#pragma once

#include <cstdint>
#include <vector>

#include "code_shared/math/vector3.h"
#include "rules/tactical/player_action.h"

namespace Logic::KS {

class CCharacterEventQueue;
class CTacticalPlayer;

// Queues a character event of the kind at the point (nothing without a
// queue).
void PostCharacterEventAt(CCharacterEventQueue* events, int32_t kind, const CMatVector3& at, float delay);

// Turns the character toward a point or a hit zone of another character
// and holds the aim until the aim time has run down. A target out of sight
// starts the aim time over; after 2 s of that the aim gives up.
class CPlayerActionAim : public CPlayerAction {
 public:
  static constexpr float kGrace = 2.0f;
  static constexpr float kHeadingTolerance = 0.0349065848f;  // 2 degrees
  static constexpr int32_t kEventLostAim = 15;
  static constexpr int32_t kAimZoneWeapon = 4;

  CPlayerActionAim(CCombat* combat, CTacticalPlayer* player, int32_t targetId, int32_t aimZone);
  CPlayerActionAim(CCombat* combat, CTacticalPlayer* player, const CMatVector3& point);

  // Seconds the aim must be held: the attack time of the stance, weapon and
  // distance, halved while a guard has watched for more than 2 s.
  float GetAimTime() const;
  float GetRemainingAimTime() const { return m_remaining; }
  float GetGraceTimer() const { return m_grace; }
  const CMatVector3& GetAimPoint() const { return m_point; }

  int32_t Start(CCharacterEventQueue* events) override;
  int32_t Update(float dt, CCharacterEventQueue* events, const PlayerListeners& listeners) override;
  void Reset(CCharacterEventQueue* events) override;
  void NotifyListener(CPlayerListener& listener) override;

 private:
  CTacticalPlayer* m_character;
  int32_t m_targetId;
  int32_t m_aimZone;
  CMatVector3 m_point;
  float m_remaining;
  float m_grace = kGrace;
};

// Damage that the shots of one attack did to one character and that it has
// not been told yet.
struct CPendingDamage {
  int32_t characterId = -1;
  float damage = 0.0f;
  uint32_t flags = 0;
};

// One pull of the trigger at a point: reloads when empty, aims, may jam,
// then fires a single shot, a burst or an automatic run at the weapon's
// rate, and tells each character it hurt about the damage once.
class CPlayerActionAttack : public CPlayerAction {
 public:
  static constexpr int32_t kEventWorn = 41;
  static constexpr int32_t kEventKill = 16;
  static constexpr int32_t kEventCriticalKill = 17;
  static constexpr int32_t kEventMissed = 12;
  static constexpr int32_t kCalibreRocket = 14;

  CPlayerActionAttack(CCombat* combat, CTacticalPlayer* player, const CMatVector3& target, bool aimAtCharacter);

  uint32_t GetShotCount() const { return m_shotCount; }
  uint32_t GetShotsLeft() const { return m_shotsLeft; }
  float GetShotTimer() const { return m_shotTimer; }
  const CMatVector3& GetTargetPoint() const { return m_target; }
  const std::vector<CPendingDamage>& GetPendingDamage() const { return m_pending; }

  // Sets the shot count and the shots left from the rounds loaded and the
  // fire mode; false without rounds.
  bool ComputeShotCount();
  bool CheckJam();
  // Fires one shot; false when it could not be fired.
  bool FireShot(CCharacterEventQueue* events);
  void ApplyPendingDamage();

  int32_t Start(CCharacterEventQueue* events) override;
  int32_t Update(float dt, CCharacterEventQueue* events, const PlayerListeners& listeners) override;
  void NotifyListener(CPlayerListener& listener) override;

 protected:
  void SetTargetPoint(const CMatVector3& point) { m_target = point; }
  CTacticalPlayer* Shooter() const { return m_character; }
  bool IsAimLocked() const { return m_aimLocked; }
  // No more shots of this attack: it gives way to a blow.
  void ClearShotsLeft() { m_shotsLeft = 0; }

 private:
  void AddPendingDamage(int32_t characterId, float damage, uint32_t flags);

  CTacticalPlayer* m_character;
  bool m_aimAtCharacter;
  CMatVector3 m_target;
  float m_shotTimer = 0.0f;
  uint32_t m_shotCount = 0;
  uint32_t m_shotsLeft = 0;
  bool m_aimLocked = false;
  std::vector<CPendingDamage> m_pending;
};

}  // namespace Logic::KS
