#pragma once

#include <cstdint>

#include "code_shared/math/vector3.h"

namespace Logic::KS {

struct CCharacterEvent;

// One-way channel from a tactical character and its actions to whatever
// shows it. The rules never read anything back, and behave the same with no
// listener at all. Called on the main thread inside the logic update.
class CPlayerListener {
 public:
  virtual ~CPlayerListener() = default;
  virtual void PlayIdleAnimation() = 0;
  // 0 normal, 1 relaxed, 2 scared, 3 stunned, 4 dying.
  virtual void SetIdleAnimation(int32_t state) = 0;
  virtual void OnClimb(bool upwards) = 0;
  virtual void OnLadderAccess(bool topEntry) = 0;
  virtual void OnStanceChanged(int32_t stance, bool instant) = 0;
  virtual void OnHideWeapon() = 0;
  // Armament 0 launcher, 1 rifle, 2 handgun, 3 knife, 4 none; item indexes
  // -1 for none.
  virtual void OnArmamentChanged(int32_t armament, int32_t weaponItem, int32_t attachmentItem, bool instant) = 0;
  virtual void OnEquipmentChanged(const int32_t (&outfitIds)[8]) = 0;
  virtual void OnWeaponJam() = 0;
  virtual void OnReload() = 0;
  virtual void OnMelee(int32_t targetStance) = 0;
  virtual void OnFire(int32_t fireMode) = 0;
  virtual void OnThrow(bool far) = 0;
  virtual void OnCallHelp() = 0;
  virtual void OnFallDead() = 0;
  virtual void OnLadderFall(int32_t phase) = 0;
  virtual void PlayDeathLoop() = 0;
  virtual void OnDeath(const CMatVector3& impact, int32_t impactKind) = 0;
  virtual void SetAnimationSpeed(float speed) = 0;
  // Gait 5: not walking.
  virtual void OnPlaced(const CMatVector3& position, const CMatVector3& velocity, float heading, float targetHeading,
                        int32_t gait) = 0;
  virtual void StopAnimation() = 0;
  virtual void OnDisarm(float duration) = 0;
  virtual void OnHeal(float duration, bool onSelf) = 0;
  virtual void OnRepair(float duration, bool onSelf) = 0;
  virtual void OnPlantExplosives(float duration, int32_t chargeKind) = 0;
  virtual void OnHandleDoor(float duration, int32_t operation, int32_t doorType, bool side) = 0;
  virtual void OnHealed(int32_t amount, int32_t unused) = 0;
  // Hit flags: 2 downed, 8 wounded, 16 bleeding, 32 knocked out, 64 critical.
  virtual void OnDamaged(int32_t amount, uint32_t hitFlags) = 0;
  virtual void OnHealthChanged(uint32_t current, uint32_t maximum) = 0;
  virtual void OnStagger() = 0;
  virtual void OnBeg() = 0;
  // The event is freed after the call; a listener that keeps it copies it.
  virtual void OnCommandEvent(const CCharacterEvent* event) = 0;
};

}  // namespace Logic::KS
