#pragma once

#include <cstdint>

#include "code_shared/math/vector3.h"

namespace Logic::KS {

class CCombat;
class CVehicle;

// What a shot leaves in the level beyond damage to characters: a launched
// missile, the marks of bullets and the damage to a struck vehicle. The
// combat items and vehicles implement it.
class CShotEffects {
 public:
  virtual ~CShotEffects() = default;
  // A missile from `from` flying towards `towards`.
  virtual void CreateMissile(CCombat& combat, int32_t side, int32_t shooterId, const CMatVector3& from,
                             const CMatVector3& towards) = 0;
  virtual void CreateBulletImpact(CCombat& combat, int32_t side, int32_t shooterId, bool silenced,
                                  const CMatVector3& point, int32_t surface, const CMatVector3& normal) = 0;
  // `damageKind` is the ammunition's damage kind, 0 for physical.
  virtual void DamageVehicle(CCombat& combat, CVehicle& vehicle, int32_t damage, int32_t attackerId,
                             int32_t damageKind) = 0;
};

}  // namespace Logic::KS
