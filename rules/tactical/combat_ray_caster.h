#pragma once

#include <cstdint>
#include <vector>

#include "code_shared/math/vector3.h"
#include "rules/campaign/combat_rays.h"

namespace Logic::KS {

class CPlayerPose;

// The query kinds of the combat's rays: which collision groups a ray of the
// kind meets and which material flags it passes through.
struct CCombatQueryKind {
  uint32_t groupMask;
  uint32_t passFlags;
};

// Rays that answer a filtered query in one pass, as the physics kit's scene
// does: the closest hit among the mask's shapes, passing through materials
// that carry every bit of `passFlags` (none when 0) and through the shapes
// of the excluded owner (its collision group and the id in the low 24 bits
// of its owner word; group -1 excludes nothing).
class CCombatFilteredRays {
 public:
  virtual bool RaycastPassing(CCombatRayHit& hit, const CMatVector3& origin, const CMatVector3& direction,
                              uint32_t groupMask, float length, uint32_t passFlags, int32_t excludedGroup,
                              int32_t excludedId) = 0;

 protected:
  ~CCombatFilteredRays() = default;
};

// Every "is something between these points" test of the tactical rules goes
// through here, so that the kinds mean the same thing everywhere. Rays that
// filter answer a kind that passes through materials or an owner in one
// query; other rays (a test world) have each refused hit stepped over by
// casting again past it.
class CCombatRayCaster {
 public:
  static constexpr int32_t kKindCount = 7;
  static constexpr int32_t kNoExclusion = 11;  // owner kind meaning "exclude nothing"
  static constexpr int32_t kOwnerKindCharacter = 3;
  static constexpr float kThrowGravity = 92.0f;
  static constexpr float kThrowStep = 0.2f;

  static const CCombatQueryKind& GetQueryKind(int32_t kind);

  // materialFlags[surface] holds the flag columns of the struck material;
  // a surface outside the table has none.
  CCombatRayCaster(CCombatRays& rays, std::vector<uint32_t> materialFlags);

  // Closest accepted hit of a ray of the kind; a kind outside 0 to 6 hits
  // nothing. Owner kind = the hit's collision group, owner id = the low 24
  // bits of its owner word.
  bool CastCombatRay(CCombatRayHit& hit, int32_t kind, int32_t excludedId, int32_t excludedOwnerKind,
                     const CMatVector3& origin, const CMatVector3& direction, float length);
  bool CastCombatSegment(int32_t kind, int32_t excludedId, int32_t excludedOwnerKind, const CMatVector3& from,
                         const CMatVector3& to);
  // hitId: the owner id when the hit's owner kind is 2 or 3, else -1.
  bool CastCombatSegmentId(int32_t kind, int32_t excludedId, int32_t excludedOwnerKind, const CMatVector3& from,
                           const CMatVector3& to, int32_t& hitId);
  // point: the hit point, or `to` when nothing was hit.
  bool CastCombatSegmentPoint(int32_t kind, int32_t excludedId, int32_t excludedOwnerKind, const CMatVector3& from,
                              const CMatVector3& to, CMatVector3& point);
  bool IsLineClearToTarget(int32_t kind, int32_t excludedId, int32_t excludedOwnerKind, const CMatVector3& from,
                           const CMatVector3& to, int32_t targetId);
  bool IsClearBothWays(int32_t kind, int32_t id, int32_t ownerKind, const CMatVector3& from, const CMatVector3& to);
  bool IsPoseLineClear(int32_t aimZone, const CPlayerPose& pose);

  // Statuses: 0 when the viewer's own point is blocked (fraction 0), else 2.
  int32_t VisibleFraction(int32_t kind, int32_t id, int32_t ownerKind, const CMatVector3& from, const CMatVector3& to,
                          const CPlayerPose& target, int32_t hitZoneKind, float& fraction);
  int32_t VisibleFractionFromPose(int32_t kind, const CPlayerPose& viewer, const CPlayerPose& target,
                                  int32_t hitZoneKind, float& fraction);
  int32_t TestPoseLineOfSight(int32_t kind, const CPlayerPose& viewer, const CPlayerPose& target, float& fraction);
  int32_t FindObstructionPoints(int32_t kind, const CPlayerPose& viewer, const CPlayerPose& target, int32_t hitZoneKind,
                                std::vector<CMatVector3>& points);

  static void BuildSpreadPoints(const CMatVector3& from, const CMatVector3& to, float halfAngle, float length,
                                std::vector<CMatVector3>& points);

  // Throw arcs. A target the elevation cannot reach (no real speed) gives a
  // zero velocity and an empty arc instead of NaN.
  static CMatVector3 ComputeThrowVelocity(const CMatVector3& from, const CMatVector3& to, float elevation);
  static bool ComputeThrowArc(float maximumSpeed, const CMatVector3& from, CMatVector3& target, float& elevation);
  static bool BuildThrowArc(std::vector<CMatVector3>& points, const CMatVector3& from, const CMatVector3& to,
                            float elevation);
  bool IsArcClear(const std::vector<CMatVector3>& points);
  float GroundHeightAt(const CMatVector3& point);

 private:
  bool Accepts(const CCombatRayHit& hit, uint32_t passFlags, int32_t excludedId, int32_t excludedOwnerKind) const;

  CCombatRays& m_rays;
  CCombatFilteredRays* m_filtered;
  std::vector<uint32_t> m_materialFlags;
};

// Turns v about the unit axis by the angle (right-handed).
CMatVector3 RotateAboutAxis(const CMatVector3& v, const CMatVector3& axis, float angle);

}  // namespace Logic::KS
