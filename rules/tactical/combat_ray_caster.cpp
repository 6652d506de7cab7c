/*
 * Answers line-of-sight, aiming and throwing questions by casting rays into the combat's shapes. A
 * query kind selects a group mask and the material flags a ray passes through; CastCombatRay
 * applies both, together with one excluded owner, and the segment helpers reduce its hit to a yes
 * or no, an owner id or a point. The visibility tests build on those helpers with points taken
 * from character poses. The throw functions first work out a ballistic velocity, then sample the
 * arc from it, and IsArcClear casts along the samples.
 */
#include "rules/tactical/combat_ray_caster.h"

#include <array>
#include <cmath>
#include <utility>

#include "rules/tactical/player_pose.h"

namespace Logic::KS {

namespace {

constexpr float kEpsilon = 1.1920929e-7f;
constexpr uint32_t kOwnerIdMask = 0x00FFFFFFu;
// A rejected hit is stepped over by this much; a shape the ray starts in
// keeps reporting distance 0, so the step doubles while that happens. Every
// pass moves on by at least the step, so the walk ends within the length
// however many shapes it passes through.
constexpr float kSkipStep = 0.01f;

// The index is the query kind; each row holds the group mask and the pass flags. Kind 5 has no
// pass flags, so every hit in its groups counts, which the arc and ground tests use.
constexpr std::array<CCombatQueryKind, CCombatRayCaster::kKindCount> kKinds = {{
    {0x351, 8},
    {0x371, 2},
    {0x379, 8},
    {0x379, 10},
    {0x359, 8},
    {0x359, 0},
    {0x371, 4},
}};

constexpr CCombatQueryKind kNoKind = {0, 0};

// The id sits in the low 24 bits: an owner word of 0x02000011 gives 17.
int32_t OwnerId(const CCombatRayHit& hit) { return static_cast<int32_t>(hit.ownerWord & kOwnerIdMask); }

}  // namespace

// Rodrigues' rotation formula. The axis must have unit length, otherwise the result is scaled as
// well as turned.
CMatVector3 RotateAboutAxis(const CMatVector3& v, const CMatVector3& axis, float angle) {
  const float c = std::cos(angle);
  const float s = std::sin(angle);
  return v * c + axis.CrossProduct3(v) * s + axis * (axis.Dot(v) * (1.0f - c));
}

const CCombatQueryKind& CCombatRayCaster::GetQueryKind(int32_t kind) {
  if (kind < 0 || kind >= kKindCount) return kNoKind;
  return kKinds[static_cast<size_t>(kind)];
}

// The cast is tried once here; a null m_filtered makes CastCombatRay do the filtering itself. The
// rays object has to outlive the caster.
CCombatRayCaster::CCombatRayCaster(CCombatRays& rays, std::vector<uint32_t> materialFlags)
    : m_rays(rays), m_filtered(dynamic_cast<CCombatFilteredRays*>(&rays)), m_materialFlags(std::move(materialFlags)) {}

bool CCombatRayCaster::Accepts(const CCombatRayHit& hit, uint32_t passFlags, int32_t excludedId,
                               int32_t excludedOwnerKind) const {
  if (passFlags != 0) {
    uint32_t flags = 0;
    if (hit.surface >= 0 && static_cast<size_t>(hit.surface) < m_materialFlags.size())
      flags = m_materialFlags[static_cast<size_t>(hit.surface)];
    // All the pass flags must be present for the ray to go through. With pass flags 10, a material
    // with flags 14 is passed, one with flags 8 stops the ray, and so does a surface outside the
    // table, whose flags count as 0.
    if ((flags & passFlags) == passFlags) return false;
  }
  if (excludedId > 0 && excludedOwnerKind != kNoExclusion && hit.group == excludedOwnerKind &&
      OwnerId(hit) == excludedId)
    return false;
  return true;
}

bool CCombatRayCaster::CastCombatRay(CCombatRayHit& hit, int32_t kind, int32_t excludedId, int32_t excludedOwnerKind,
                                     const CMatVector3& origin, const CMatVector3& direction, float length) {
  hit = CCombatRayHit{};
  if (kind < 0 || kind >= kKindCount) return false;
  const CCombatQueryKind& query = kKinds[static_cast<size_t>(kind)];
  const bool excludes = excludedId > 0 && excludedOwnerKind != kNoExclusion;
  // With nothing to filter, the nearest hit is already the answer.
  if (query.passFlags == 0 && !excludes) return m_rays.Raycast(hit, origin, direction, query.groupMask, length, false);
  if (m_filtered != nullptr) {
    return m_filtered->RaycastPassing(hit, origin, direction, query.groupMask, length, query.passFlags,
                                      excludes ? excludedOwnerKind : -1, excludedId);
  }

  float travelled = 0.0f;
  float step = kSkipStep;
  while (travelled <= length) {
    CCombatRayHit part;
    const CMatVector3 start = origin + direction * travelled;
    if (!m_rays.Raycast(part, start, direction, query.groupMask, length - travelled, false)) return false;
    if (Accepts(part, query.passFlags, excludedId, excludedOwnerKind)) {
      hit = part;
      // The part was measured from the moved start, so the stretch already walked is added back.
      // This holds only for a direction of unit length.
      hit.distance += travelled;
      return true;
    }
    // A rejected hit at distance 2 moves the walk on by 2.01. Starting inside a shape, distance 0
    // gives steps of 0.02, 0.04, 0.08 and so on until a hit lies farther away than the step.
    step = part.distance <= step ? step * 2.0f : kSkipStep;
    const float next = travelled + part.distance + step;
    if (!(next > travelled)) return false;  // beyond what a float can step
    travelled = next;
  }
  return false;
}

namespace {

// Direction and length of a segment; false when it is too short to cast.
bool SegmentRay(const CMatVector3& from, const CMatVector3& to, CMatVector3& direction, float& length) {
  direction = to - from;
  length = direction.Length();
  if (length < 1e-9f) return false;
  if (length > kEpsilon) direction = direction * (1.0f / length);
  return true;
}

}  // namespace

bool CCombatRayCaster::CastCombatSegment(int32_t kind, int32_t excludedId, int32_t excludedOwnerKind,
                                         const CMatVector3& from, const CMatVector3& to) {
  CMatVector3 point;
  return CastCombatSegmentPoint(kind, excludedId, excludedOwnerKind, from, to, point);
}

// True with hitId -1 means that something was hit outside groups 2 and 3, so callers must not read
// -1 as a clear line.
bool CCombatRayCaster::CastCombatSegmentId(int32_t kind, int32_t excludedId, int32_t excludedOwnerKind,
                                           const CMatVector3& from, const CMatVector3& to, int32_t& hitId) {
  hitId = -1;
  CMatVector3 direction;
  float length = 0.0f;
  if (!SegmentRay(from, to, direction, length)) return false;
  CCombatRayHit hit;
  if (!CastCombatRay(hit, kind, excludedId, excludedOwnerKind, from, direction, length)) return false;
  if (hit.group == 2 || hit.group == 3) hitId = OwnerId(hit);
  return true;
}

bool CCombatRayCaster::CastCombatSegmentPoint(int32_t kind, int32_t excludedId, int32_t excludedOwnerKind,
                                              const CMatVector3& from, const CMatVector3& to, CMatVector3& point) {
  // On a miss the point stays at the segment's end, and callers may rely on that instead of the
  // result.
  point = to;
  CMatVector3 direction;
  float length = 0.0f;
  if (!SegmentRay(from, to, direction, length)) return false;
  CCombatRayHit hit;
  if (!CastCombatRay(hit, kind, excludedId, excludedOwnerKind, from, direction, length)) return false;
  point = hit.point;
  return true;
}

// Clear means no hit at all or the target as the first hit. The target id has to be a real one,
// since -1 would match a hit without an owner id.
bool CCombatRayCaster::IsLineClearToTarget(int32_t kind, int32_t excludedId, int32_t excludedOwnerKind,
                                           const CMatVector3& from, const CMatVector3& to, int32_t targetId) {
  int32_t hitId = -1;
  if (!CastCombatSegmentId(kind, excludedId, excludedOwnerKind, from, to, hitId)) return true;
  return hitId == targetId;
}

// The two directions are not alike: the way out uses kind 0 and ignores the given owner, while the
// way back uses the requested kind and excludes nobody, accepting a hit only if it is on that
// owner.
bool CCombatRayCaster::IsClearBothWays(int32_t kind, int32_t id, int32_t ownerKind, const CMatVector3& from,
                                       const CMatVector3& to) {
  if (CastCombatSegment(0, id, ownerKind, from, to)) return false;
  int32_t hitId = -1;
  if (!CastCombatSegmentId(kind, -1, kNoExclusion, to, from, hitId)) return true;
  return hitId == id;
}

bool CCombatRayCaster::IsPoseLineClear(int32_t aimZone, const CPlayerPose& pose) {
  return IsClearBothWays(aimZone, pose.GetCharacterId(), kOwnerKindCharacter, pose.GetTargetPoint(aimZone, false),
                         pose.GetTargetPoint(aimZone, true));
}

// Returns 0 when the viewer's own line from one point to the other is blocked, else 2, even if the
// fraction ends at 0, so the fraction has to be read too. Three of four zone points in view give
// 0.75. A ray that stops at the target itself counts as seen only for kind 3.
int32_t CCombatRayCaster::VisibleFraction(int32_t kind, int32_t id, int32_t ownerKind, const CMatVector3& from,
                                          const CMatVector3& to, const CPlayerPose& target, int32_t hitZoneKind,
                                          float& fraction) {
  fraction = 0.0f;
  if (!IsClearBothWays(kind, id, ownerKind, from, to)) return 0;
  const std::vector<CMatVector3> points = target.GetHitZonePoints(hitZoneKind);
  if (points.empty()) return 2;
  const float share = 1.0f / static_cast<float>(points.size());
  for (const CMatVector3& point : points) {
    int32_t hitId = -1;
    const bool blocked = CastCombatSegmentId(kind, -1, kNoExclusion, to, point, hitId);
    if (!blocked || (kind == 3 && hitId == target.GetCharacterId())) fraction += share;
  }
  return 2;
}

int32_t CCombatRayCaster::VisibleFractionFromPose(int32_t kind, const CPlayerPose& viewer, const CPlayerPose& target,
                                                  int32_t hitZoneKind, float& fraction) {
  return VisibleFraction(kind, viewer.GetCharacterId(), kOwnerKindCharacter, viewer.GetTargetPoint(kind, false),
                         viewer.GetTargetPoint(kind, true), target, hitZoneKind, fraction);
}

int32_t CCombatRayCaster::TestPoseLineOfSight(int32_t kind, const CPlayerPose& viewer, const CPlayerPose& target,
                                              float& fraction) {
  return VisibleFractionFromPose(kind, viewer, target, 5, fraction);
}

// Collects where each line to a zone point is stopped; clear lines add nothing. An empty list with
// result 2 therefore means a free view, with result 0 that the viewer's own line was blocked.
int32_t CCombatRayCaster::FindObstructionPoints(int32_t kind, const CPlayerPose& viewer, const CPlayerPose& target,
                                                int32_t hitZoneKind, std::vector<CMatVector3>& points) {
  points.clear();
  const CMatVector3 eye = viewer.GetTargetPoint(kind, true);
  if (!IsClearBothWays(kind, viewer.GetCharacterId(), kOwnerKindCharacter, viewer.GetTargetPoint(kind, false), eye))
    return 0;
  for (const CMatVector3& point : target.GetHitZonePoints(hitZoneKind)) {
    CMatVector3 blocked;
    if (CastCombatSegmentPoint(kind, viewer.GetCharacterId(), kOwnerKindCharacter, eye, point, blocked))
      points.push_back(blocked);
  }
  return 2;
}

// Appends to the list without clearing it: first the target itself, then four points on a cone
// around the line, each at the given length from the start. A segment that is too short or
// vertical yields just the first point, because a vertical line has no cross product with the up
// axis.
void CCombatRayCaster::BuildSpreadPoints(const CMatVector3& from, const CMatVector3& to, float halfAngle, float length,
                                         std::vector<CMatVector3>& points) {
  points.push_back(to);
  CMatVector3 d = to - from;
  const float dLength = d.Length();
  if (dLength < kEpsilon) return;
  d = d * (1.0f / dLength);
  if (std::fabs(d.x) < kEpsilon && std::fabs(d.z) < kEpsilon) return;
  // The sideways part has length tan(halfAngle) against a unit direction, so their sum leans by
  // exactly that angle: at 45° both are 1 long. The angle must stay below 90°.
  const CMatVector3 p = d.CrossProduct3(CMatVector3(0.0f, 1.0f, 0.0f)).GetNormalized() * std::tan(halfAngle);
  for (int32_t i = 0; i < 4; ++i) {
    const CMatVector3 turned = RotateAboutAxis(p, d, static_cast<float>(i) * 1.57079637f);
    points.push_back(from + (d + turned).GetNormalized() * length);
  }
}

CMatVector3 CCombatRayCaster::ComputeThrowVelocity(const CMatVector3& from, const CMatVector3& to, float elevation) {
  CMatVector3 horizontal(to.x - from.x, 0.0f, to.z - from.z);
  const float distance = horizontal.Length();
  const float height = to.y - from.y;
  const float cosine = std::cos(elevation);
  // From the projectile equation solved for speed. At 45° over level ground the denominator equals
  // the distance, so the speed becomes sqrt(kThrowGravity * distance).
  const float denominator = cosine * cosine * 2.0f * (distance * std::tan(elevation) - height);
  // Straight up or down, or a target above the line of the elevation: no
  // speed carries the arc there.
  if (distance < kEpsilon || !(denominator > kEpsilon)) return CMatVector3(0.0f, 0.0f, 0.0f);
  const float speed = distance * std::sqrt(kThrowGravity / denominator);
  horizontal = horizontal * (1.0f / distance);
  const CMatVector3 direction = horizontal * cosine + CMatVector3(0.0f, std::sin(elevation), 0.0f);
  return direction * speed;
}

namespace {

float HorizontalLength(const CMatVector3& v) { return std::sqrt(v.x * v.x + v.z * v.z); }

}  // namespace

// True means that the requested elevation works within the speed limit. Otherwise the elevation is
// changed to 45° and the result is false, even if that steeper throw is within the limit and the
// target stays as it was. Only when 45° needs too much speed is the target moved, so callers must
// read both values again after false.
bool CCombatRayCaster::ComputeThrowArc(float maximumSpeed, const CMatVector3& from, CMatVector3& target,
                                       float& elevation) {
  const CMatVector3 velocity = ComputeThrowVelocity(from, target, elevation);
  if (velocity.LengthSquared() > 0.0f && velocity.Length() <= maximumSpeed) return true;
  elevation = 0.7853982f;
  const CMatVector3 steep = ComputeThrowVelocity(from, target, elevation);
  const float steepHorizontal = HorizontalLength(steep);
  if (steepHorizontal < kEpsilon) return false;  // out of reach at any speed; the target stays
  if (steep.Length() <= maximumSpeed) return false;
  const float t = (target - from).Length() / steepHorizontal;
  const CMatVector3 v = steep.GetNormalized() * maximumSpeed;
  target = CMatVector3(from.x + v.x * t, from.y + v.y * t - kThrowGravity * 0.5f * t * t, from.z + v.z * t);
  return false;
}

// An unreachable target leaves the list empty and returns false. Otherwise the samples start at
// the origin of the throw and the exact target is added last, whatever the time step.
bool CCombatRayCaster::BuildThrowArc(std::vector<CMatVector3>& points, const CMatVector3& from, const CMatVector3& to,
                                     float elevation) {
  points.clear();
  const CMatVector3 v = ComputeThrowVelocity(from, to, elevation);
  const float horizontal = HorizontalLength(v);
  if (horizontal < kEpsilon) return false;
  const float total = (to - from).Length() / horizontal;
  for (int32_t i = 0;; ++i) {
    const float t = static_cast<float>(i) * kThrowStep;
    if (!(t < total)) break;
    points.emplace_back(from.x + v.x * t, from.y + v.y * t - kThrowGravity * 0.5f * t * t, from.z + v.z * t);
  }
  points.push_back(to);
  return true;
}

bool CCombatRayCaster::IsArcClear(const std::vector<CMatVector3>& points) {
  // Also catches the empty list of a failed BuildThrowArc before back() is called on it.
  if (points.size() < 3) return false;
  const CMatVector3& landing = points.back();
  for (size_t i = 1; i < points.size(); ++i) {
    CMatVector3 point;
    // The arc is meant to end on a surface, so hits within 1 unit of the landing point are
    // tolerated; a hit farther away blocks the throw.
    if (CastCombatSegmentPoint(5, -1, kNoExclusion, points[i - 1], points[i], point) &&
        (point - landing).Length() > 1.0f)
      return false;
  }
  return true;
}

// Searches from 5 above to 20 below, so a point at height 10 finds ground between 15 and -10;
// without any it keeps its own height.
float CCombatRayCaster::GroundHeightAt(const CMatVector3& point) {
  CMatVector3 hit;
  if (CastCombatSegmentPoint(5, -1, kNoExclusion, point + CMatVector3(0.0f, 5.0f, 0.0f),
                             point + CMatVector3(0.0f, -20.0f, 0.0f), hit))
    return hit.y;
  return point.y;
}

}  // namespace Logic::KS
