#pragma once

#include <cstdint>

#include "code_shared/math/vector3.h"
#include "rules/tactical/ordnance_item.h"

namespace Logic::KS {

class CTacticalCharacter;
class CVehicle;

// A blast: it hurts, stuns and pushes the characters around it and damages
// vehicles when it is made, then stays a second for the presentation.
class CCombatItemExplosion : public COrdnanceItem {
 public:
  enum : int32_t {
    kBlastFragmentation = 0,
    kBlastStun = 1,
    kBlastMine = 2,
    kBlastExplosivesSpot = 3,
    kBlastMissile = 4,
  };
  static constexpr float kLifetime = 1.0f;
  static constexpr float kStunSeconds = 10.0f;
  static constexpr float kVehicleReach = 40.0f;
  static constexpr int32_t kTankAchievement = 7;

  CCombatItemExplosion(COrdnanceServices& services, int32_t side, int32_t ownerId, const CMatVector3& position,
                       float radius, uint32_t damage, int32_t blastKind);

  bool Update(float frameTime) override;

  int32_t GetBlastKind() const { return m_blastKind; }
  float GetRadius() const { return m_radius; }
  uint32_t GetDamage() const { return m_damage; }

 private:
  void Blast();
  void DamageCharacter(CTacticalCharacter& character, const CMatVector3& bodyPoint);
  void DamageVehicle(CVehicle& vehicle);

  int32_t m_blastKind;
  float m_radius;
  uint32_t m_damage;
};

// Made, blasted and registered at once.
CCombatItemExplosion& CreateExplosion(COrdnanceServices& services, int32_t side, int32_t ownerId,
                                      const CMatVector3& position, float radius, uint32_t damage, int32_t blastKind);

// Where a shot struck: a noise, and the surface and direction for the
// presentation, for one second.
class CCombatItemBulletImpact : public COrdnanceItem {
 public:
  static constexpr float kLifetime = 1.0f;

  CCombatItemBulletImpact(COrdnanceServices& services, int32_t side, int32_t ownerId, bool quiet,
                          const CMatVector3& position, int32_t material, const CMatVector3& direction);
  bool Update(float frameTime) override;
};

CCombatItemBulletImpact& CreateBulletImpact(COrdnanceServices& services, int32_t side, int32_t ownerId, bool quiet,
                                            const CMatVector3& position, int32_t material,
                                            const CMatVector3& direction);

// The lifetime rule of blasts and impacts: true while the timer was still
// above 0 (and counts it down), false once it is out.
bool CountDownLifetime(CCombatItem& item, float frameTime);

}  // namespace Logic::KS
