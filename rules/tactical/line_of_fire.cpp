/*
 * Decides whether a shot can land by casting segments from the shooter's weapon point: one to the
 * chest, then up to three past a standing head. The weapon point is read once, after the first
 * turn, and serves all the casts.
 */
#include "rules/tactical/line_of_fire.h"

#include "code_shared/math/vector3.h"
#include "rules/tactical/combat_ray_caster.h"
#include "rules/tactical/player_pose.h"

namespace Logic::KS {

namespace {

constexpr int32_t kFireKind = 3;
constexpr int32_t kPointChest = 1;
constexpr int32_t kPointHead = 0;
constexpr int32_t kPointWeapon = 6;
constexpr int32_t kStanceStanding = 2;
constexpr float kChestTolerance = 15.0f;
constexpr float kOvershoot = 5.0f;
constexpr float kSideStep = 5.0f;

bool HeadLineClear(CCombatRayCaster& caster, CPlayerPose& shooter, const CPlayerPose& target,
                   const CMatVector3& weapon) {
  const CMatVector3 head = target.GetBodyPoint(kPointHead, true);
  shooter.LookAt(head);
  // The segment ends 5 beyond the head, so something just behind it blocks the line too.
  const CMatVector3 beyond = head + (head - weapon).GetNormalized() * kOvershoot;
  return !caster.CastCombatSegment(kFireKind, shooter.GetCharacterId(), CCombatRayCaster::kOwnerKindCharacter, weapon,
                                   beyond);
}

}  // namespace

bool CanHitPose(CCombatRayCaster& caster, CPlayerPose& shooter, const CPlayerPose& target) {
  shooter.LookAt(target.GetPosition());
  const CMatVector3 weapon = shooter.GetBodyPoint(kPointWeapon, true);
  const CMatVector3 chest = target.GetBodyPoint(kPointChest, true);
  CMatVector3 reached;
  caster.CastCombatSegmentPoint(kFireKind, shooter.GetCharacterId(), CCombatRayCaster::kOwnerKindCharacter, weapon,
                                chest, reached);
  if ((reached - chest).Length() > kChestTolerance) return false;

  // A copy is raised, so the caller's pose keeps its stance and a low target is still tested at
  // standing head height.
  CPlayerPose upright = target;
  upright.SetStance(kStanceStanding);
  if (HeadLineClear(caster, shooter, upright, weapon)) return true;

  const CMatVector3 head = upright.GetBodyPoint(kPointHead, true);
  // The cross product with the vertical gives a level sideways step: a line along (10, 0, 0)
  // yields (0, 0, 5), and the loop tries both signs.
  const CMatVector3 side = (head - weapon).CrossProduct3(CMatVector3(0.0f, 1.0f, 0.0f)).GetNormalized() * kSideStep;
  for (const float sign : {1.0f, -1.0f}) {
    // Beside the target the captured points mean nothing; the table serves.
    const CPlayerPose beside(target.GetCharacterId(), target.GetPosition() + side * sign, kStanceStanding,
                             target.GetFacing());
    if (HeadLineClear(caster, shooter, beside, weapon)) return true;
  }
  return false;
}

}  // namespace Logic::KS
