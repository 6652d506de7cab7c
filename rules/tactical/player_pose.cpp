/*
 * Computes where the parts of a character's body are, for the place it stands in or one it might
 * take. CPlayerBodyPoints reads points from the ragdoll, and a CPlayerPose built from it copies
 * them. Moving or turning the pose goes through UpdateFacing, which switches it to the height
 * table, because the copied points belong to the old placement. The target, hit zone and throw
 * queries all end in GetBodyPoint, which picks between the two sources.
 */
#include "rules/tactical/player_pose.h"

#include <cmath>

#include "rules/tactical/combat_ray_caster.h"

namespace Logic::KS {

namespace {

constexpr float kTinyFacing = 1.1920929e-7f;
constexpr float kFarThrow = 100.0f;
constexpr std::array<const char*, CPlayerBodyPoints::kTrackedCount> kActorNames{"head",  "torso",    "torso",
                                                                                "torso", "upLeg_Lf", "upLeg_Rt"};
// Shifts along the actor's own Y axis, matched by index with kActorNames; they are what separates
// the three points read from the one torso actor.
constexpr float kLocalOffsets[CPlayerBodyPoints::kTrackedCount] = {0.0f, 1.0f, -1.5f, -2.9f, -2.0f, -2.0f};

float Length(const CMatVector3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

CMatVector3 Scaled(const CMatVector3& v, float s) { return CMatVector3(v.x * s, v.y * s, v.z * s); }

CMatVector3 Sum(const CMatVector3& a, const CMatVector3& b) { return CMatVector3(a.x + b.x, a.y + b.y, a.z + b.z); }

}  // namespace

void CPlayerBodyPoints::BindRagdoll(const CPlayerRagdoll* ragdoll) {
  m_ragdoll = ragdoll;
  for (int32_t i = 0; i < kTrackedCount; ++i) {
    m_actors[static_cast<size_t>(i)] =
        ragdoll != nullptr ? ragdoll->FindActor(kActorNames[static_cast<size_t>(i)]) : -1;
  }
  // Passing the stored transform back in leaves it unchanged and just runs the capture.
  Update(m_transform);
}

void CPlayerBodyPoints::Update(const CMatTransform& transform) {
  m_transform = transform;
  if (m_ragdoll == nullptr) return;
  for (size_t i = 0; i < static_cast<size_t>(kTrackedCount); ++i) {
    // A ragdoll without the actor leaves that point to the height table.
    const CMatTransform* pose = m_ragdoll->GetActorPose(m_actors[i]);
    m_captured[i] = m_actors[i] >= 0 && pose != nullptr;
    if (!m_captured[i]) continue;
    // Rotates with the actor, since the shift follows its axis and not the world's vertical. A
    // point that was not captured keeps its old value, so check IsCaptured before using it.
    m_points[i] = Sum(pose->position, Scaled(pose->axisY, kLocalOffsets[i]));
  }
}

CPlayerPose::CPlayerPose(int32_t id, const CMatVector3& position, int32_t stance, const CMatVector3& direction)
    : m_id(id), m_position(position), m_stance(stance) {
  const float length = Length(direction);
  m_facing = length > 0.0f ? Scaled(direction, 1.0f / length) : direction;
}

CPlayerPose::CPlayerPose(int32_t id, const CMatVector3& groundPosition, int32_t stance, float heading,
                         const CPlayerBodyPoints& points)
    : m_id(id), m_position(groundPosition), m_stance(stance), m_facing(std::cos(heading), 0.0f, std::sin(heading)),
      m_tablePoints(false) {
  for (int32_t i = 0; i < CPlayerBodyPoints::kTrackedCount; ++i) {
    m_points[static_cast<size_t>(i)] = points.GetPoint(i);
    m_captured[static_cast<size_t>(i)] = points.IsCaptured(i);
  }
}

void CPlayerPose::SetPosition(const CMatVector3& point) {
  m_position = point;
  UpdateFacing();
}

void CPlayerPose::LookAt(const CMatVector3& point) {
  m_lookAt = point;
  UpdateFacing();
}

void CPlayerPose::UpdateFacing() {
  m_tablePoints = true;
  // Height is left out, so the facing stays level. With the look point straight above or below,
  // the vector stays near zero instead of being divided by a tiny length.
  CMatVector3 facing(m_lookAt.x - m_position.x, 0.0f, m_lookAt.z - m_position.z);
  const float length = Length(facing);
  if (length > kTinyFacing) facing = Scaled(facing, 1.0f / length);
  m_facing = facing;
  m_heading = std::atan2(m_facing.z, m_facing.x);
}

CMatVector3 CPlayerPose::GetBodyPoint(int32_t index, bool forwardOffset) const {
  // Must come before the range check, which would turn index 11 into the ground position. The
  // distance to the look point selects the row, so call LookAt first. At 100 units or more, stance
  // 2 releases 4.2 ahead and 23 up; nearer, 7.2 ahead and 12.5 up.
  if (index == kThrowRelease) {
    index = Length(CMatVector3(m_lookAt.x - m_position.x, m_lookAt.y - m_position.y, m_lookAt.z - m_position.z)) >=
                    kFarThrow
                ? 8
                : 7;
  }
  if (index < 0 || index >= kPointCount || m_stance < 0 || m_stance > 3) return m_position;
  const float* cell = kHeightTable[index][m_stance];
  const CMatVector3 offset = forwardOffset ? Scaled(m_facing, cell[0]) : CMatVector3();
  const bool tracked = index < CPlayerBodyPoints::kTrackedCount;
  if (!tracked || m_tablePoints || !m_captured[static_cast<size_t>(index)]) {
    return Sum(Sum(m_position, CMatVector3(0.0f, cell[1], 0.0f)), offset);
  }
  return Sum(m_points[static_cast<size_t>(index)], offset);
}

CMatVector3 CPlayerPose::GetTargetPoint(int32_t zone, bool forwardOffset) const {
  // 10 lies outside the table on purpose of the lookup: GetBodyPoint answers it with the ground
  // position, which is what zone 0 and unknown zones get.
  static constexpr int32_t kZonePoints[7] = {10, 0, 6, 6, 6, 6, 0};
  const int32_t point = zone >= 0 && zone <= 6 ? kZonePoints[zone] : 10;
  return GetBodyPoint(point, forwardOffset);
}

CMatVector3 CPlayerPose::GetHitZonePoint(int32_t zone) const {
  static constexpr int32_t kZonePoints[4] = {0, 2, 4, 5};
  if (zone < 0 || zone > 3) return m_position;
  return GetBodyPoint(kZonePoints[zone], true);
}

std::vector<CMatVector3> CPlayerPose::GetHitZonePoints(int32_t kind) const {
  static constexpr int32_t kZonePoints[4] = {0, 2, 4, 5};
  if (kind >= 0 && kind <= 3) return {GetBodyPoint(kZonePoints[kind], false)};
  if (kind != 5) return {};
  std::vector<CMatVector3> points;
  for (int32_t index : {0, 1, 3, 4, 5}) points.push_back(GetBodyPoint(index, false));
  return points;
}

bool CPlayerPose::FindClearThrowAngle(CCombatRayCaster& caster, const CMatVector3& target, float& elevation) const {
  // From 45 down to 5 in steps of 8, then 53 up to 77. An angle for which BuildThrowArc fails is
  // skipped like a blocked one.
  static constexpr int32_t kDegrees[] = {45, 37, 29, 21, 13, 5, 53, 61, 69, 77};
  constexpr float kRadiansPerDegree = 0.0174532924f;
  const CMatVector3 release = GetBodyPoint(kThrowRelease, true);
  std::vector<CMatVector3> arc;
  for (int32_t degrees : kDegrees) {
    elevation = static_cast<float>(degrees) * kRadiansPerDegree;
    if (CCombatRayCaster::BuildThrowArc(arc, release, target, elevation) && caster.IsArcClear(arc)) return true;
  }
  elevation = 0.785398185f;
  return false;
}

float CPlayerPose::FindThrowAngle(CCombatRayCaster& caster, const CMatVector3& target) const {
  float elevation = 0.0f;
  // The result is dropped, so 45 degrees here can mean a clear arc or none; use
  // FindClearThrowAngle to tell them apart.
  FindClearThrowAngle(caster, target, elevation);
  return elevation;
}

}  // namespace Logic::KS
