/*
 * Turns the ray hits of one shot into damage totals per struck character or vehicle. Collect
 * applies the range falloff to each ray, then a critical bonus or random variance for characters,
 * and merges the result by owner word. Zone factors are not applied in Collect; ZoneDamage offers
 * them separately.
 */
#include "rules/tactical/shot_hits.h"

#include <algorithm>
#include <cmath>

#include "code_shared/base/random.h"
#include "rules/tactical/player_pose.h"

namespace Logic::KS::ShotHits {

namespace {

constexpr float kZoneFactors[4] = {1.0f, 0.75f, 0.5f, 0.5f};

// Flags are merged, so one critical pellet marks the whole record: 40 critical plus 10 normal
// gives 50 with the critical flag.
void AddTo(std::vector<CShotHitRecord>& records, uint32_t ownerWord, float damage, uint32_t flags) {
  for (CShotHitRecord& record : records) {
    if (record.ownerWord != ownerWord) continue;
    record.damage += damage;
    record.flags |= flags;
    return;
  }
  records.push_back({ownerWord, damage, flags});
}

}  // namespace

float FalloffDamage(float base, float distance, float fullRange) {
  if (!(fullRange > 0.0f)) return 0.0f;
  // The inner max keeps short distances from exceeding the base. With base 40 and range 20,
  // distance 10 gives 40, 30 gives 20, and 40 or more gives 0.
  return base * std::max(0.0f, 1.0f - std::max(0.0f, distance / fullRange - 1.0f));
}

float ZoneFactor(uint32_t zone) { return kZoneFactors[std::min<uint32_t>(zone, 3)]; }

int32_t ZoneDamage(uint32_t zone, float damage) {
  // Zone 1 with 10 damage gives 7.5, which becomes 8.
  return static_cast<int32_t>(std::floor(ZoneFactor(zone) * damage + 0.5f));
}

bool IsCriticalHit(const CPlayerPose& target, const CMatVector3& weaponPoint, const CMatVector3& hitPoint) {
  const CMatVector3 line = (hitPoint - weaponPoint).GetNormalized();
  for (int32_t zone = 0; zone < 4; ++zone) {
    const CMatVector3 toZone = target.GetHitZonePoint(zone) - weaponPoint;
    // Rounding can push the product slightly past 1, where acos would return NaN; the clamp
    // prevents that.
    const float cosine = std::clamp(toZone.GetNormalized().Dot(line), -1.0f, 1.0f);
    // A zone point at or behind the weapon is never on the line of the shot.
    if (!(cosine > 0.0f)) continue;
    // A zone point 20 away and 1 degree off the line gives about 0.35, a critical hit; 2 degrees
    // gives about 0.70, a miss.
    if (std::tan(std::acos(cosine)) * toZone.Length() < kCriticalRadius) return true;
  }
  return false;
}

void Collect(const std::vector<CCombatRayHit>& rays, int32_t shooterId, const CMatVector3& weaponPoint,
             float baseDamage, float fullRange, const std::function<bool(int32_t, CPlayerPose&)>& poseOf,
             CBaseRandom& random, CShotHits& out) {
  for (const CCombatRayHit& ray : rays) {
    if (!ray.hit) continue;
    float damage = FalloffDamage(baseDamage, ray.distance, fullRange);
    if (ray.group == kGroupCharacter) {
      // The low 24 bits hold the character id, while records are keyed by the full word.
      const auto id = static_cast<int32_t>(ray.ownerWord & 0x00FFFFFFu);
      // A pellet that reports the shooter's own body is passed over; the
      // other pellets of the shot still count.
      if (id == shooterId) {
        ++out.selfHits;
        continue;
      }
      CPlayerPose pose;
      // Without a pose the hit is dropped before any random number is drawn.
      if (!poseOf(id, pose)) continue;
      uint32_t flags = 0;
      if (IsCriticalHit(pose, weaponPoint, ray.point)) {
        damage *= 2.0f;
        flags = kFlagCritical;
      } else {
        damage *= 0.9f + 0.2f * random.NextFloat();
      }
      AddTo(out.characters, ray.ownerWord, damage, flags);
    } else if (ray.group == kGroupVehicle) {
      AddTo(out.vehicles, ray.ownerWord, damage, 0);
    }
  }
}

}  // namespace Logic::KS::ShotHits
