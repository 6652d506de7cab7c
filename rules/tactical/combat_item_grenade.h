#pragma once

#include <cstdint>

#include "code_shared/math/vector3.h"
#include "rules/tactical/ordnance_item.h"

namespace Logic::KS {

// A thrown grenade or a tank's shell: a physics body that bounces about,
// makes a noise at each hard bounce, and when its fuse has burnt down turns
// into a blast or a plume by its kind. A shell goes off at its first hard
// bounce.
class CCombatItemGrenade : public COrdnanceItem {
 public:
  enum : int32_t {
    kGrenadeSmoke = 1,
    kGrenadeStun = 2,
    kGrenadeFragmentation = 3,
    kGrenadeTearGas = 4,
    kGrenadeShell = 5,
  };
  static constexpr float kFuse = 6.0f;
  static constexpr float kHardBounce = 2.0f;
  static constexpr int32_t kQuietUpdates = 2;
  static constexpr float kShellRadius = 60.0f;
  static constexpr uint32_t kShellDamage = 100;
  static constexpr float kPlumeCellSize = 8.0f;
  static constexpr float kPlumeInterval = 1.0f;

  // itemIndex: the grenade's item record, -1 for a shell.
  CCombatItemGrenade(COrdnanceServices& services, int32_t grenadeKind, int32_t side, int32_t ownerId, int32_t itemIndex,
                     const CMatVector3& position);

  bool Update(float frameTime) override;
  // True at a hard bounce; always false without a body. Counts the checks.
  bool CheckBounce();

  int32_t GetGrenadeKind() const { return m_grenadeKind; }
  uint32_t GetUpdateCount() const { return m_updateCount; }

 private:
  void GoOff();

  int32_t m_grenadeKind;
  CMatVector3 m_lastVelocity;
  CMatVector3 m_lastVelocityChange;
  uint32_t m_updateCount = 0;
};

// The caller gives the launch with SetVelocity (600 × the launch velocity):
// it acts as the body's first force.
CCombatItemGrenade& CreateGrenade(COrdnanceServices& services, int32_t grenadeKind, int32_t side, int32_t ownerId,
                                  int32_t itemIndex, const CMatVector3& position);

// A rocket: flies straight from its start toward its target, speeding up,
// and explodes where its path first meets something; gone after 10 s.
class CCombatItemMissile : public COrdnanceItem {
 public:
  static constexpr float kLifetime = 10.0f;
  static constexpr float kTopSpeed = 100.0f;
  static constexpr float kAcceleration = 25.0f;
  // The speeds are per update at this rate; other frame times scale the step.
  static constexpr float kReferenceRate = 60.0f;
  static constexpr float kBlastRadius = 60.0f;
  static constexpr uint32_t kBlastDamage = 150;

  CCombatItemMissile(COrdnanceServices& services, int32_t side, int32_t ownerId, const CMatVector3& start,
                     const CMatVector3& target);

  bool Update(float frameTime) override;

  float GetSpeed() const { return m_speed; }
  const CMatVector3& GetDirection() const { return m_direction; }

 private:
  float m_speed = 0.0f;
  CMatVector3 m_direction;
};

CCombatItemMissile& CreateMissile(COrdnanceServices& services, int32_t side, int32_t ownerId, const CMatVector3& start,
                                  const CMatVector3& target);

}  // namespace Logic::KS
