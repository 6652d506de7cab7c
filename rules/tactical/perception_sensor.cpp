/*
 * Gives one character sight and hearing. Update runs on a countdown; when it looks, it gathers the
 * characters and items around the pose, measures how visible each one is, and leaves what is not
 * surely seen to the skill rolls in Perceive. Values above kEpsilon go into the sensor's
 * CKnowledge, which NoticeCharacter and LearnItem also fill directly. Sight is tested against the
 * flat sector before rays are cast. Without a ray caster nothing is seen, but an unscoped sensor
 * can still hear.
 */
#include "rules/tactical/perception_sensor.h"

#include <algorithm>
#include <cmath>

#include "code_shared/base/random.h"
#include "code_shared/math/angle.h"
#include "rules/campaign/combat.h"
#include "rules/campaign/combat_item.h"
#include "rules/campaign/perception_attractor.h"
#include "rules/campaign/side_relations.h"
#include "rules/campaign/world_character.h"
#include "rules/tactical/combat_ray_caster.h"
#include "rules/tactical/tactical_character.h"

namespace Logic::KS {

namespace {

// Skill roll of perception: non-zero with about the strength's chance.
constexpr int32_t kPerceptionRoll = 6;
// Sight rays: the AI's see-through query kind.
constexpr int32_t kSightKind = 1;
// Tied to the 0.25 added per zone in SightFraction: four clear zones must sum to 1.
constexpr int32_t kHitZones = 4;

// The physics kit keeps a level object's shapes in this group with the
// combat item's id as owner word; the combat rays name only characters and
// ragdolls by id, so an item's own shape is recognised here.
constexpr int16_t kObjectGroup = 6;

CMatVector3 GroundOf(const CPlayer& character) {
  if (const auto* tactical = dynamic_cast<const CTacticalCharacter*>(&character)) return tactical->GetGroundPosition();
  return character.GetPosition();
}

}  // namespace

// The random first delay spreads the looks of sensors made together over different frames. It
// draws from the combat's generator, so making a sensor advances that sequence.
CPerceptionSensor::CPerceptionSensor(CTacticalCharacter& owner, CCombat& combat, bool scoped)
    : m_scoped(scoped), m_lookTimer(combat.GetRandom().NextFloat()), m_ownerId(owner.GetWorldCharacter().GetId()),
      m_owner(&owner),
      m_knowledge(std::make_unique<CKnowledge>(owner.GetWorldCharacter().GetSide(), m_ownerId, &combat)) {
  m_noticedKinds.fill(true);
  if (owner.GetWorldCharacter().GetSide() == kSidePlayer) {
    // These kinds are filtered out by the item query itself, so a player-side sensor does not
    // notice them in Update.
    for (int32_t kind : {2, 4, 5, 9, 10, 11}) m_noticedKinds[static_cast<size_t>(kind)] = false;
  }
}

bool CPerceptionSensor::Update(float dt, const CPlayerPose& pose, CCombat& combat) {
  if (m_lookTimer > 0.0f) {
    m_lookTimer -= dt;
    return false;
  }
  m_lookTimer = kLookInterval;
  const CPlayerSightCone cone = m_owner->GetSightCone(m_scoped);
  // Sight reaches to range and hearing to nearRange, so the search must cover the larger of the
  // two.
  const float radius = std::max(cone.range, cone.nearRange);
  const CMatVector3& here = pose.GetPosition();
  m_foundCharacters.clear();
  combat.QueryPlayersInRadius(here, radius, m_foundCharacters, static_cast<uint32_t>(pose.GetCharacterId()),
                              CSideFilter{kSideNone, kRelationAny}, 0);
  m_foundItems.clear();
  combat.QueryCombatItemsInRadius(here, radius, m_noticedKinds, m_foundItems, CCombat::kGridMaskAll);

  const int32_t ownSide = m_owner->GetWorldCharacter().GetSide();
  for (CPlayer* other : m_foundCharacters) {
    if (other->GetWorldCharacter().GetId() == pose.GetCharacterId()) continue;
    const CMatVector3 point = GroundOf(*other);
    // The view cone is an extra limit on other sides looking at the player's side; every other
    // pairing uses the flat sector alone.
    const bool useViewCone = ownSide != kSidePlayer && other->GetWorldCharacter().GetSide() == kSidePlayer;
    const float sight = SightFraction(cone, *other, useViewCone);
    float value = 0.0f;
    // For the player's side one visible zone is enough at any distance in the sector; other sides
    // must also be close, or else roll for it.
    if (sight > kEpsilon && (ownSide == kSidePlayer || (here - point).Length() < kCharacterSureSight)) {
      value = kSeen;
    } else if (auto* attractor = dynamic_cast<CPerceptionAttractor*>(other)) {
      // Brought up to date for the conspicuousness that follows.
      if (sight > kEpsilon && m_lights != nullptr) attractor->GetVisibility(*m_lights, *other);
      value = Perceive(pose, *attractor, point, cone, sight);
    }
    if (value > kEpsilon) m_knowledge->NoticePlayer(CKnowledgePlayer(m_ownerId, *other, value));
  }

  for (CCombatItem* item : m_foundItems) {
    const CMatVector3 sightPoint = item->GetSightPoint();
    const float distance = (here - sightPoint).Length();
    const auto kind = static_cast<size_t>(item->GetKind());
    // A negative kind turns into a huge size_t and is skipped here too, before it can index the
    // tables.
    if (kind >= kFarthestItem.size() || distance > kFarthestItem[kind]) continue;
    const float seen = CanSeeItem(cone, cone.eye, *item);
    float value = 0.0f;
    if (seen > kEpsilon && distance < kSureSightItem[kind]) {
      value = kSeen;
    } else {
      value = Perceive(pose, item->GetAttractor(), sightPoint, cone, seen);
    }
    if (value > kEpsilon) m_knowledge->NoticeItem(CKnowledgeItem(m_ownerId, *item, value));
  }
  return true;
}

void CPerceptionSensor::NoticeCharacter(uint8_t noticeKind, const CPlayer& character) {
  // Recorded as seen without a ray or a roll; notice kind 1 names the owner as the source, other
  // kinds give -1.
  m_knowledge->NoticePlayer(CKnowledgePlayer(noticeKind == 1 ? m_ownerId : -1, character, kSeen));
}

void CPerceptionSensor::LearnItem(const CCombatItem& item) {
  m_knowledge->NoticeItem(CKnowledgeItem(m_ownerId, item, 0.0f));
}

bool CPerceptionSensor::IsInSector(const CPlayerSightCone& cone, const CMatVector3& point) {
  const CMatVector3 v = point - cone.eye;
  const float h = std::sqrt(v.x * v.x + v.z * v.z);
  if (h > cone.range) return false;
  if (h < kEpsilon) return true;
  // Height plays no part, and the angle counts to each side of the heading. Wrapping makes 170 and
  // -170 degrees 20 apart instead of 340.
  const float delta = WrapAngle(std::atan2(v.z / h, v.x / h) - cone.heading);
  return std::fabs(delta) < cone.angle * kDegrees;
}

bool CPerceptionSensor::IsInViewCone(const CMatVector3& point, const CPlayerSightCone& cone) {
  const CMatVector3 v = point - cone.eye;
  const CMatVector3& look = cone.direction;
  const CMatVector3 across = look.CrossProduct3(CMatVector3(0.0f, 1.0f, 0.0f)).GetNormalized();
  const CMatVector3 up = across.CrossProduct3(look).GetNormalized();
  // Heights across the line of sight count 1/factor times.
  const float k = up.Dot(v);
  // Replaces the height k by k / factor: with factor 2, a point 4 above the line of sight counts
  // as 2, which makes the cone taller than it is wide.
  const CMatVector3 squeezed = v + up * (k / cone.factor - k);
  // Rounding can push the cosine just past 1, where acos would give NaN.
  const float cosine = std::clamp(look.Dot(squeezed.GetNormalized()), -1.0f, 1.0f);
  return std::acos(cosine) <= cone.angle * kDegrees - kViewConeNarrowing;
}

float CPerceptionSensor::Falloff(const CMatVector3& a, const CMatVector3& b, float radius) {
  const float d = (a - b).Length();
  if (d > radius) return 0.0f;
  // Linear from 1 at the centre to 0 at the edge: distance 5 in radius 20 gives 0.75.
  return (radius - d) / radius;
}

float CPerceptionSensor::SightFraction(const CPlayerSightCone& cone, const CPlayer& other, bool useViewCone) {
  if (!IsInSector(cone, GroundOf(other)) || m_caster == nullptr) return 0.0f;
  const CPlayerPose pose = CapturePlayerPose(other);
  float sum = 0.0f;
  for (int32_t zone = 0; zone < kHitZones; ++zone) {
    const CMatVector3 point = pose.GetHitZonePoint(zone);
    if (useViewCone && !IsInViewCone(point, cone)) continue;
    // A zone counts when nothing blocks its segment, so two clear zones of four give 0.5.
    if (!m_caster->CastCombatSegment(kSightKind, cone.characterId, CCombatRayCaster::kOwnerKindCharacter, cone.eye,
                                     point)) {
      sum += 0.25f;
    }
  }
  return sum;
}

float CPerceptionSensor::CanSeeItem(const CPlayerSightCone& cone, const CMatVector3& eye, const CCombatItem& item) {
  const CMatVector3 point = item.GetSightPoint();
  if (!IsInSector(cone, point) || m_caster == nullptr) return 0.0f;
  const CMatVector3 line = point - eye;
  const float length = line.Length();
  // An item at the eye is seen; returning here also avoids dividing by a zero length below.
  if (length <= kEpsilon) return 1.0f;
  CCombatRayHit hit;
  if (!m_caster->CastCombatRay(hit, kSightKind, cone.characterId, CCombatRayCaster::kOwnerKindCharacter, eye,
                               line / length, length)) {
    return 1.0f;
  }
  const bool named = hit.group == kObjectGroup || hit.group == 2 || hit.group == 3;
  // An item's own shape can stop the ray short of its sight point, so a hit still counts as seen
  // when the low 24 bits of the owner word are the item's id.
  return named && static_cast<int32_t>(hit.ownerWord & 0xFFFFFFu) == item.GetId() ? 1.0f : 0.0f;
}

float CPerceptionSensor::Perceive(const CPlayerPose& pose, const CPerceptionAttractor& attractor,
                                  const CMatVector3& point, const CPlayerSightCone& cone, float sight) {
  CWorldCharacter& observer = m_owner->GetWorldCharacter();
  if (sight > 0.0f) {
    const float conspicuous = attractor.GetConspicuousness(cone.eyewear) * sight;
    // Visibility scales the chance: conspicuousness 0.8 at sight 0.5 rolls with 0.4. A failed roll
    // falls through to hearing.
    if (conspicuous > kEpsilon && observer.RollActionSkill(kPerceptionRoll, &conspicuous) != 0) return kSeen;
  }
  if (m_scoped) return 0.0f;
  const float heard = Falloff(pose.GetPosition(), point, cone.nearRange) * attractor.GetLevel() * kHearingScale;
  if (heard <= kEpsilon) return 0.0f;
  // Unlike sight, which yields kSeen, hearing passes on the roll's own result as the value.
  return static_cast<float>(observer.RollActionSkill(kPerceptionRoll, &heard));
}

}  // namespace Logic::KS
