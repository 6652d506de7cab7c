#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "code_shared/math/vector3.h"
#include "rules/campaign/combat_rays.h"

class CBaseRandom;

namespace Logic::KS {

class CPlayerPose;

// What the rays of one shot did: damage per struck owner word, in the order
// of first hit.
struct CShotHitRecord {
  uint32_t ownerWord = 0;
  float damage = 0.0f;
  uint32_t flags = 0;
};

struct CShotHits {
  CShotHits() {
    characters.reserve(16);
    vehicles.reserve(4);
  }
  std::vector<CShotHitRecord> characters;
  std::vector<CShotHitRecord> vehicles;
  // Rays that reported the shooter's own body; those hits are skipped.
  int32_t selfHits = 0;
};

namespace ShotHits {

constexpr int16_t kGroupCharacter = 3;
constexpr int16_t kGroupVehicle = 4;
constexpr uint32_t kFlagCritical = 64;
constexpr float kCriticalRadius = 0.5f;

// Full damage up to the range, falling linearly to none at twice it. A range
// that is not positive carries nothing.
float FalloffDamage(float base, float distance, float fullRange);
// Head 1.0, torso 0.75, legs 0.5; a zone byte beyond the legs counts as a leg.
float ZoneFactor(uint32_t zone);
// factor x damage, rounded half up.
int32_t ZoneDamage(uint32_t zone, float damage);
// Whether the line from the weapon point through the hit point passes within
// the critical radius of one of the target's four hit-zone points (measured
// across the line at the zone point's distance).
bool IsCriticalHit(const CPlayerPose& target, const CMatVector3& weaponPoint, const CMatVector3& hitPoint);

// Turns the rays of one shot into hit records. poseOf captures the pose of a
// character by id and answers false when there is none. The combat's
// generator gives the variance of every hit that is not critical, in the
// order of the rays.
void Collect(const std::vector<CCombatRayHit>& rays, int32_t shooterId, const CMatVector3& weaponPoint,
             float baseDamage, float fullRange, const std::function<bool(int32_t, CPlayerPose&)>& poseOf,
             CBaseRandom& random, CShotHits& out);

}  // namespace ShotHits

}  // namespace Logic::KS
