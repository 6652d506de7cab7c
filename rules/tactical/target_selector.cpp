/*
 * Scores the enemies a shooter knows about and picks one to fire at. ChooseBestTarget drops
 * records that are out of action or not hostile, passes the rest to EvaluateTarget, and compares
 * the results through GetTargetValue. EvaluateTarget first asks whether a body zone can be seen,
 * then lets TestSpreadCone check that no friend stands in the line of fire. The tests turn the
 * selector's stored pose as they go, so each evaluation starts from where the last one left it.
 */
#include "rules/tactical/target_selector.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "rules/campaign/character_inventory.h"
#include "rules/campaign/combat.h"
#include "rules/campaign/item_record.h"
#include "rules/campaign/side_relations.h"
#include "rules/campaign/world_character.h"
#include "rules/tactical/combat_ray_caster.h"
#include "rules/tactical/knowledge.h"
#include "rules/tactical/line_of_fire.h"
#include "rules/tactical/tactical_character.h"
#include "rules/tactical/tactical_player.h"
#include "rules/tactical/weapon_fire.h"

namespace Logic::KS {

std::vector<CKnownTarget> MakeKnownTargets(std::span<const CKnowledgePlayer> records) {
  std::vector<CKnownTarget> targets;
  targets.reserve(records.size());
  for (const CKnowledgePlayer& record : records) {
    CKnownTarget target;
    target.pose = record.pose;
    target.age = record.age;
    target.flags = record.flags;
    target.side = record.side;
    target.proximityScore = record.proximityScore;
    targets.push_back(target);
  }
  return targets;
}

namespace {

constexpr float kSelectorTiny = 1.1920929e-7f;
constexpr float kSelectorRangeScale = 20.0f;
// The shares are summed in floating point, so a fully free cone is tested against slightly less
// than 1. With five rays, a single friend in the way leaves 0.8 and fails.
constexpr float kClearCone = 0.99f;
constexpr float kSpreadLength = 30.0f;
constexpr int32_t kTargetSightKind = 3;
constexpr int32_t kConeKind = 2;
constexpr int32_t kSelectorWeaponZone = 4;
constexpr int32_t kChestPoint = 1;
// Either bit alone is enough to drop a record.
constexpr uint32_t kFlagsOut = CWorldCharacter::kFlagDead | CWorldCharacter::kFlagDowned;

}  // namespace

// A character that is not a CTacticalCharacter has no sight cone to read, so its weapon alone sets
// the range. For example, a best range of 10 gives 200, which a sight range of 150 cuts to 150.
float GetEngagementRange(const CTacticalPlayer& character) {
  const CItemWeaponData* weapon = character.GetWorldCharacter().GetInventory().GetWeapon();
  const float weaponRange = weapon != nullptr ? weapon->bestRange * kSelectorRangeScale : 0.0f;
  const auto* body = dynamic_cast<const CTacticalCharacter*>(&character);
  if (body == nullptr) return weaponRange;
  return std::min(body->GetSightCone(body->IsScopeOn()).range, weaponRange);
}

// Only friends count against the cone: a ray that ends on a wall or an enemy still adds its share.
// Callers that ignore the status still see a failure, because the fraction is zeroed before the
// first early return.
int32_t TestSpreadCone(CCombatRayCaster& caster, const CPlayerPose& shooter, const CMatVector3& target,
                       const CCombat& combat, float& fraction) {
  fraction = 0.0f;
  const int32_t shooterId = shooter.GetCharacterId();
  if (!caster.IsClearBothWays(kConeKind, shooterId, CCombatRayCaster::kOwnerKindCharacter,
                              shooter.GetTargetPoint(kConeKind, false), shooter.GetTargetPoint(kConeKind, true))) {
    return 0;
  }
  const CPlayer* character = combat.GetPlayerById(shooterId);
  if (character == nullptr) return 0;
  const CWorldCharacter& campaign = character->GetWorldCharacter();
  // The cone is that of the first shot; later shots of a burst spread wider.
  const float halfAngle = WeaponFire::GetSpreadAngle(shooter, campaign, 1);
  const CMatVector3 weapon = shooter.GetTargetPoint(kSelectorWeaponZone, true);
  std::vector<CMatVector3> points;
  CCombatRayCaster::BuildSpreadPoints(weapon, target, halfAngle, kSpreadLength, points);
  const float share = 1.0f / static_cast<float>(points.size());
  for (const CMatVector3& point : points) {
    int32_t hitId = -1;
    const bool blocked =
        caster.CastCombatSegmentId(kConeKind, shooterId, CCombatRayCaster::kOwnerKindCharacter, weapon, point, hitId);
    // A hit that maps to no player leaves this null, and the ray then counts as free.
    const CPlayer* struck = blocked && hitId >= 0 ? combat.GetPlayerById(hitId) : nullptr;
    const bool friendInLine =
        struck != nullptr && GetSideRelation(campaign.GetSide(), struck->GetWorldCharacter().GetSide()) == 0;
    if (!friendInLine) fraction += share;
  }
  return 2;
}

// The pose stays turned to the point afterwards, whatever the result.
bool IsHittable(CCombatRayCaster& caster, CPlayerPose& pose, const CMatVector3& point, const CCombat& combat) {
  pose.LookAt(point);
  float fraction = 0.0f;
  TestSpreadCone(caster, pose, point, combat, fraction);
  return fraction > kClearCone;
}

// Uses the target's pose as it is now, unlike EvaluateTarget, which works from the remembered pose
// in the record. Any sliver above rounding noise counts as visible.
bool IsZoneVisible(CCombatRayCaster& caster, const CPlayerPose& viewer, const CTacticalPlayer& target,
                   int32_t hitZoneKind) {
  float fraction = 0.0f;
  caster.VisibleFractionFromPose(kTargetSightKind, viewer, target.MakePose(), hitZoneKind, fraction);
  return fraction > kSelectorTiny;
}

// Pose, side and range are read once here. If the character later moves, changes weapon or uses
// its scope, a new selector is needed to take that into account.
CTargetSelector::CTargetSelector(const CTacticalPlayer& character)
    : m_pose(character.MakePose()), m_side(character.GetWorldCharacter().GetSide()),
      m_range(Logic::KS::GetEngagementRange(character)) {}

// Lets a position be judged without the character standing there. The range still comes from the
// character's present weapon and scope.
CTargetSelector::CTargetSelector(const CTacticalPlayer& character, const CMatVector3& position, int32_t stance,
                                 float value)
    : m_pose(character.GetWorldCharacter().GetId(), position, stance, CMatVector3(1.0f, 0.0f, 0.0f)),
      m_side(character.GetWorldCharacter().GetSide()), m_range(Logic::KS::GetEngagementRange(character)) {
  m_pose.SetExtraValue(value);
}

// The result points at the caller's record, so the record must outlive it. A record that is too
// old or out of range comes back with its pointer set and a score of -1, so a non-null record
// alone does not mean there is a shot.
CTargetEvaluation CTargetSelector::EvaluateTarget(CCombatRayCaster& caster, const CKnownTarget& record,
                                                  const CCombat& combat, bool allowFallback) {
  CTargetEvaluation evaluation;
  evaluation.record = &record;
  if (record.age > kMaxAge) return evaluation;
  const CMatVector3& at = record.pose.GetPosition();
  const float distance = (at - m_pose.GetPosition()).Length();
  if (distance > m_range) return evaluation;

  m_pose.LookAt(at);
  bool anyVisible = false;
  for (int32_t zone = 0; zone < 4; ++zone) {
    float visible = 0.0f;
    caster.VisibleFractionFromPose(kTargetSightKind, m_pose, record.pose, zone, visible);
    if (!(visible > kSelectorTiny)) continue;
    const CMatVector3 point = record.pose.GetHitZonePoint(zone);
    // The spread test starts from the weapon point of the turned pose, so the pose must face this
    // zone first. The next zone's visibility is then cast from this new facing.
    m_pose.LookAt(point);
    float clear = 0.0f;
    TestSpreadCone(caster, m_pose, point, combat, clear);
    if (clear > kClearCone) {
      evaluation.zoneVisible[static_cast<size_t>(zone)] = true;
      anyVisible = true;
    }
  }
  // Nearer targets score higher: at distance 50 with range 200 the score is 0.75. How many zones
  // are visible makes no difference.
  evaluation.score = anyVisible ? 1.0f - distance / m_range : 0.0f;
  // Reached when no zone passed, and also for a visible target right at the range limit, whose
  // score is 0.
  if (evaluation.score < kSelectorTiny && allowFallback) {
    evaluation.fireable = CanHitPose(caster, m_pose, record.pose) &&
                          IsHittable(caster, m_pose, record.pose.GetBodyPoint(kChestPoint, true), combat);
  }
  return evaluation;
}

CTargetEvaluation CTargetSelector::ChooseBestTarget(CCombatRayCaster& caster, std::span<const CKnownTarget> records,
                                                    const CCombat& combat, bool allowFallback) {
  CTargetEvaluation best;
  // Starting below 0 lets the first record evaluated become the best even when its value is 0. The
  // caller must therefore check score and fireable before shooting.
  float bestValue = -1.0f;
  const CSideFilter hostile{m_side, kRelationHostile};
  for (const CKnownTarget& record : records) {
    if ((record.flags & kFlagsOut) != 0 || !SideFilterMatches(hostile, record.side)) continue;
    // A record's value is at most its proximity score (the score is at
    // most 1): one that cannot beat the best so far needs no rays.
    if (best.record != nullptr && !(std::max(record.proximityScore, 0.0f) > bestValue)) continue;
    const CTargetEvaluation evaluation = EvaluateTarget(caster, record, combat, allowFallback);
    const float value = GetTargetValue(evaluation);
    if (value > bestValue) {
      bestValue = value;
      best = evaluation;
    }
  }
  return best;
}

// A fallback shot is worth a hundredth of the proximity score. With proximity 0.8, a visible
// target scoring 0.5 is worth 0.4, while a fallback is worth 0.008.
float CTargetSelector::GetTargetValue(const CTargetEvaluation& evaluation) {
  if (evaluation.record == nullptr) return 0.0f;
  if (evaluation.score > kSelectorTiny) return evaluation.score * evaluation.record->proximityScore;
  if (evaluation.fireable) return evaluation.record->proximityScore * 0.01f;
  return 0.0f;
}

}  // namespace Logic::KS
