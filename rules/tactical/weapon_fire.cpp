/*
 * Works out how far shots stray, casts them, and estimates hit chances and attack times.
 * GetSpreadAngle collects the character's values for the SpreadAngle formula; GetShotDirection
 * turns such an angle into one random direction, which FireRay or FireRays then cast.
 * EstimateHitChances uses the same cone but replaces the random draws with a fixed pattern of
 * rays, so it needs no generator. The attack time factors stand apart from the rays and share only
 * the weapon and attachment data.
 */
#include "rules/tactical/weapon_fire.h"

#include <algorithm>
#include <cmath>

#include "code_shared/base/random.h"
#include "rules/campaign/character_inventory.h"
#include "rules/campaign/item_record.h"
#include "rules/campaign/world_character.h"
#include "rules/tactical/combat_ray_caster.h"
#include "rules/tactical/player_pose.h"
#include "rules/tactical/shot_hits.h"

namespace Logic::KS::WeaponFire {

namespace {

constexpr float kTiny = 1.1920929e-7f;
constexpr float kTwoPi = 6.28318531f;
constexpr int32_t kAimZoneWeapon = 4;
constexpr int32_t kShotKind = 4;
constexpr int32_t kTraitSteadyStanding = 31;
constexpr int32_t kStanceStanding = 2;
constexpr float kRangeScale = 20.0f;
constexpr float kAttackBase[5] = {1.0f, 1.25f, 0.5f, 1.5f, 2.0f};

int32_t AttachmentAccuracy(const CWorldCharacter& character) {
  const CItemRecord* item = character.GetInventory().GetItemRecord(CWorldCharacterInventory::kSlotAttachment, 0);
  const CItemAttachmentData* attachment = item != nullptr ? item->GetAttachmentData() : nullptr;
  return attachment != nullptr ? attachment->accuracy : 0;
}

// The offset is built at right angles to +x and then turned with d, so it stays at right angles to
// d and rho is the tangent of the deviation. With d along +x, phi 0 and rho 0.1, the result is (1,
// 0, 0.1) normalized, about 5.7 degrees off. d must have unit length.
CMatVector3 OffsetDirection(const CMatVector3& d, float phi, float rho) {
  const CMatVector3 offset(0.0f, rho * std::sin(phi), rho * std::cos(phi));
  return (d + TurnFromXAxis(d, offset)).GetNormalized();
}

}  // namespace

// Returns kNoSpread when there is no usable range or no weapon, so callers must test for it before
// using the angle. With range 10, accuracy 1 and factor 1, the first shot gets about 0.035 radians
// and the third about 0.105, unless kMaxSpread caps it.
float SpreadAngle(float weaponRange, float accuracy, int32_t attachmentAccuracy, bool hasWeapon, float stanceFactor,
                  bool steadyStanding, int32_t shotNumber) {
  if (weaponRange < kTiny) return kNoSpread;
  float a = std::atan(0.35f / weaponRange);
  if (attachmentAccuracy != 0) {
    // The attachment works as a percentage: 20 narrows the cone by a fifth, a negative value
    // widens it, and anything from 100 up closes it completely.
    a = a - a * static_cast<float>(attachmentAccuracy) * 0.01f;
    if (!(a > 0.0f)) a = 0.0f;
  }
  if (!hasWeapon) return kNoSpread;
  // The factor divides the angle, so the trait narrows the cone to two thirds.
  const float f = steadyStanding ? 1.5f * stanceFactor : stanceFactor;
  const float result = a * static_cast<float>(shotNumber) / (accuracy * f);
  // A zero accuracy or stance factor would divide by nothing: the widest cone.
  if (!std::isfinite(result)) return kMaxSpread;
  return std::min(result, kMaxSpread);
}

float GetSpreadAngle(const CPlayerPose& pose, const CWorldCharacter& character, int32_t shotNumber) {
  const CItemWeaponData* weapon = character.GetInventory().GetWeapon();
  const int32_t stance = pose.GetStance();
  // A stance without an entry in the weapon's table counts as neutral.
  const float factor = weapon != nullptr && stance >= 0 && stance < 4 ? weapon->stanceFactor[stance] : 1.0f;
  const bool steady = stance == kStanceStanding && character.HasTrait(kTraitSteadyStanding);
  return SpreadAngle(character.GetDerivedAttribute(CWorldCharacter::kDerivedWeaponRange, nullptr),
                     character.GetDerivedAttribute(CWorldCharacter::kDerivedAccuracy, nullptr),
                     AttachmentAccuracy(character), weapon != nullptr, factor, steady, shotNumber);
}

// Applies to v the rotation that carries +x onto d. d must have unit length, since d.x is used as
// the cosine of the angle.
CMatVector3 TurnFromXAxis(const CMatVector3& d, const CMatVector3& v) {
  const CMatVector3 xAxis(1.0f, 0.0f, 0.0f);
  const CMatVector3 axis = xAxis.CrossProduct3(d);
  const float sine = axis.Length();
  // With d along the x axis the cross product vanishes and gives no axis to turn about. For d =
  // (-1, 0, 0), v = (0, 1, 2) becomes (0, 1, -2).
  if (sine < kTiny) return d.x >= 0.0f ? v : CMatVector3(-v.x, v.y, -v.z);  // half a turn about y
  // Rounding can push d.x just past 1, where acos would return NaN.
  return RotateAboutAxis(v, axis * (1.0f / sine), std::acos(std::clamp(d.x, -1.0f, 1.0f)));
}

CMatVector3 GetShotDirection(const CPlayerPose& pose, const CMatVector3& target, float angle, CBaseRandom& random) {
  const CMatVector3 d = (target - pose.GetTargetPoint(kAimZoneWeapon, true)).GetNormalized();
  const float phi = random.NextFloat() * kTwoPi;
  // The radius is drawn evenly along its length, not over the disc's area, so shots gather toward
  // the centre of the cone.
  const float rho = random.NextFloat() * std::tan(angle);
  return OffsetDirection(d, phi, rho);
}

// When the shooter's own line to the weapon point is blocked, the untouched default hit is
// returned, so the caller cannot tell this from a ray that met nothing.
CCombatRayHit FireRay(CCombatRayCaster& caster, const CPlayerPose& pose, const CMatVector3& direction,
                      const CItemWeaponData& weapon) {
  CCombatRayHit hit;
  if (!caster.IsPoseLineClear(kAimZoneWeapon, pose)) return hit;
  caster.CastCombatRay(hit, kShotKind, pose.GetCharacterId(), CCombatRayCaster::kOwnerKindCharacter,
                       pose.GetTargetPoint(kAimZoneWeapon, true), direction, weapon.bestRange * kRangeScale);
  return hit;
}

// Appends exactly count entries, misses included, and does not clear the list first.
void FireRays(CCombatRayCaster& caster, const CPlayerPose& pose, const CMatVector3& direction,
              const CItemWeaponData& weapon, int32_t count, CBaseRandom& random, std::vector<CCombatRayHit>& hits) {
  const CMatVector3 d = direction.GetNormalized();
  if (!(weapon.spread > kTiny)) {
    const CCombatRayHit hit = FireRay(caster, pose, d, weapon);
    // Without spread every ray would be the same, so one cast is repeated and the random generator
    // is not touched.
    for (int32_t i = 0; i < count; ++i) hits.push_back(hit);
    return;
  }
  // The weapon's spread is the full cone in degrees: 10 gives a half angle of 5 degrees and a
  // tangent of about 0.087.
  const float c = std::tan(weapon.spread * 0.5f * 0.0174532925f);
  for (int32_t i = 0; i < count; ++i) {
    const float phi = random.NextFloat() * kTwoPi;
    const float rho = random.NextFloat() * c;
    hits.push_back(FireRay(caster, pose, OffsetDirection(d, phi, rho), weapon));
  }
}

// Casts 12 directions times 10 radii and adds 1/120 for each ray that meets the target, so 30 hits
// give 0.25. It adds to what the map already holds, so clear the target's entry for a fresh
// estimate. With no hits, no entry is made.
void EstimateHitChances(CCombatRayCaster& caster, const CPlayerPose& pose, std::map<int32_t, float>& chances,
                        const CWorldCharacter& character, int32_t fireMode, const CMatVector3& target, int32_t targetId,
                        int16_t targetGroup) {
  const CItemWeaponData* weapon = character.GetInventory().GetWeapon();
  if (weapon == nullptr || !caster.IsPoseLineClear(kAimZoneWeapon, pose)) return;
  const CMatVector3 from = pose.GetTargetPoint(kAimZoneWeapon, true);
  const CMatVector3 d = (target - from).GetNormalized();
  const float range = weapon->bestRange * kRangeScale;
  int32_t shots = fireMode == 1 ? weapon->burst : (fireMode == 2 ? weapon->automatic : 1);
  if (shots <= 0) shots = 1;
  float sum = 0.0f;
  for (int32_t n = 1; n <= shots; ++n) {
    const float spread = GetSpreadAngle(pose, character, n);
    if (spread < 0.0f) return;  // cannot shoot at all
    sum += spread;
  }
  // One cone stands for the whole burst, using the mean angle. Spread grows with the shot number,
  // so three shots of a, 2a and 3a are cast at 2a, as long as none is capped.
  const float t = std::tan(sum / static_cast<float>(shots));
  for (int32_t k = 0; k < 12; ++k) {
    const float phi = static_cast<float>(k) * kTwoPi / 12.0f;
    // Starts at 1 because radius 0 would send the same centre ray for each direction; 10 lies on
    // the cone's edge.
    for (int32_t j = 1; j <= 10; ++j) {
      CCombatRayHit hit;
      if (!caster.CastCombatRay(hit, kShotKind, pose.GetCharacterId(), CCombatRayCaster::kOwnerKindCharacter, from,
                                OffsetDirection(d, phi, static_cast<float>(j) * t / 10.0f), range))
        continue;
      // Level solids carry their index in the same bits: only the target's
      // own group counts.
      if (hit.group == targetGroup && static_cast<int32_t>(hit.ownerWord & 0x00FFFFFFu) == targetId) {
        chances[targetId] += 1.0f / 120.0f;
      }
    }
  }
}

// A larger factor means a slower attack. Stance, distance and rate of fire multiply, and whatever
// does not apply stays at 1.
float AttackTimeFactor(const CItemWeaponData* weapon, int32_t attachmentAccuracy, int32_t stance, bool aimed,
                       float distance) {
  const float base = stance >= 0 && stance < 5 ? kAttackBase[stance] : 1.0f;
  float c = 1.0f;
  float e = 1.0f;
  if (weapon != nullptr) {
    // The rate enters by its square root: 60 rounds per minute give 2 and 600 give about 0.63. A
    // weapon without a rate gets the upper limit of 3.
    c = weapon->rpm > 0 ? std::clamp(2.0f / std::sqrt(static_cast<float>(weapon->rpm) / 60.0f), 0.5f, 3.0f) : 3.0f;
    if (aimed && weapon->bestRange > 0.0f) {
      float g = weapon->bestRange * 0.5f;
      if (attachmentAccuracy > 0) g *= 2.0f;
      // Lowest at the preferred distance and growing both nearer and farther. With best range 20
      // that distance is 100, giving 1; an accuracy attachment moves it to 200, and the same 100
      // then gives 1.5.
      e = std::fabs(distance / 10.0f - g) / weapon->bestRange + 1.0f;
    }
  }
  return base * e * c;
}

float GetAttackTimeFactor(const CWorldCharacter& character, int32_t stance, bool aimed, float distance) {
  return AttackTimeFactor(character.GetInventory().GetWeapon(), AttachmentAccuracy(character), stance, aimed, distance);
}

}  // namespace Logic::KS::WeaponFire
