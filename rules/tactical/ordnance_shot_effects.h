#pragma once

#include <cstdint>

#include "code_shared/math/vector3.h"
#include "rules/tactical/shot_effects.h"

namespace Logic::KS {

struct COrdnanceServices;

// What shots leave behind, made of the fight's own items: missiles, bullet
// impacts and damage to vehicles.
class COrdnanceShotEffects : public CShotEffects {
 public:
  explicit COrdnanceShotEffects(COrdnanceServices& services) : m_services(services) {}

  void CreateMissile(CCombat& combat, int32_t side, int32_t shooterId, const CMatVector3& from,
                     const CMatVector3& towards) override;
  void CreateBulletImpact(CCombat& combat, int32_t side, int32_t shooterId, bool silenced, const CMatVector3& point,
                          int32_t surface, const CMatVector3& normal) override;
  // Only physical ammunition (kind 0) hurts a vehicle.
  void DamageVehicle(CCombat& combat, CVehicle& vehicle, int32_t damage, int32_t attackerId,
                     int32_t damageKind) override;

 private:
  COrdnanceServices& m_services;
};

}  // namespace Logic::KS
