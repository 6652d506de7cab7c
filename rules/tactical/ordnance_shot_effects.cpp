/*
 * Carries the shot effects interface over to the functions that make ordnance items and to the
 * vehicle's own damage rule. The combat arguments go unused; item makers get m_services instead.
 */
#include "rules/tactical/ordnance_shot_effects.h"

#include "rules/campaign/vehicle.h"
#include "rules/tactical/combat_item_explosion.h"
#include "rules/tactical/combat_item_grenade.h"
#include "rules/tactical/ordnance_item.h"

namespace Logic::KS {

void COrdnanceShotEffects::CreateMissile(CCombat& /*combat*/, int32_t side, int32_t shooterId, const CMatVector3& from,
                                         const CMatVector3& towards) {
  // The qualified name is needed, because a bare CreateMissile would find this member and hide the
  // free function.
  Logic::KS::CreateMissile(m_services, side, shooterId, from, towards);
}

void COrdnanceShotEffects::CreateBulletImpact(CCombat& /*combat*/, int32_t side, int32_t shooterId, bool silenced,
                                              const CMatVector3& point, int32_t surface, const CMatVector3& normal) {
  Logic::KS::CreateBulletImpact(m_services, side, shooterId, silenced, point, surface, normal);
}

void COrdnanceShotEffects::DamageVehicle(CCombat& /*combat*/, CVehicle& vehicle, int32_t damage, int32_t attackerId,
                                         int32_t damageKind) {
  // The vehicle learns just whether the kind is 0; kinds 1 and 2 look alike to it.
  vehicle.ApplyDamage(damage, attackerId, damageKind != 0);
}

}  // namespace Logic::KS
