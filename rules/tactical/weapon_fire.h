#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "code_shared/math/vector3.h"
#include "rules/campaign/combat_rays.h"

class CBaseRandom;

namespace Logic::KS {

class CCombatRayCaster;
class CPlayerPose;
class CWorldCharacter;
struct CItemWeaponData;

// Shot geometry and timing of a character's weapon. The random offsets of
// shots come from the generator the caller passes (the combat's, or one
// seeded from the clock by default), so that a fight replays from its seed.
namespace WeaponFire {

constexpr float kNoSpread = -1.0f;
constexpr float kMaxSpread = 1.04719758f;  // 60 degrees

// The numbers behind a spread: derived attributes 8 (weapon range) and 9
// (accuracy), the attachment's accuracy percent (0 without one), the
// weapon's stance factor for the stance, and whether trait 31 applies.
float SpreadAngle(float weaponRange, float accuracy, int32_t attachmentAccuracy, bool hasWeapon, float stanceFactor,
                  bool steadyStanding, int32_t shotNumber);
// Radians, or -1 when the character cannot shoot.
float GetSpreadAngle(const CPlayerPose& pose, const CWorldCharacter& character, int32_t shotNumber);

// The rotation that carries the x axis onto the unit vector d, applied to v.
CMatVector3 TurnFromXAxis(const CMatVector3& d, const CMatVector3& v);

// A unit direction from the pose's weapon point towards the target, off by
// at most the angle: phi then rho are drawn, in that order.
CMatVector3 GetShotDirection(const CPlayerPose& pose, const CMatVector3& target, float angle, CBaseRandom& random);

// One shot ray of query kind 4 from the weapon point; a miss when the weapon
// point is inside an obstacle.
CCombatRayHit FireRay(CCombatRayCaster& caster, const CPlayerPose& pose, const CMatVector3& direction,
                      const CItemWeaponData& weapon);
// count rays: all along the direction for a weapon without spread, else
// each inside the weapon's spread cone (phi, rho drawn per ray).
void FireRays(CCombatRayCaster& caster, const CPlayerPose& pose, const CMatVector3& direction,
              const CItemWeaponData& weapon, int32_t count, CBaseRandom& random, std::vector<CCombatRayHit>& hits);

// 120 sample rays over the mean spread of the fire mode's shots; each that
// strikes the target id in the target's collision group (a character's body
// or a vehicle) adds 1/120 to its chance.
void EstimateHitChances(CCombatRayCaster& caster, const CPlayerPose& pose, std::map<int32_t, float>& chances,
                        const CWorldCharacter& character, int32_t fireMode, const CMatVector3& target, int32_t targetId,
                        int16_t targetGroup);

// The attack time of a weapon (null for none) with the attachment's
// accuracy percent.
float AttackTimeFactor(const CItemWeaponData* weapon, int32_t attachmentAccuracy, int32_t stance, bool aimed,
                       float distance);
// Stance base 1.0 prone, 1.25 ducked, 0.5 standing, 1.5 aiming, 2.0 code 4.
float GetAttackTimeFactor(const CWorldCharacter& character, int32_t stance, bool aimed, float distance);

}  // namespace WeaponFire

}  // namespace Logic::KS
