#pragma once

#include <cstdint>
#include <vector>

#include "code_shared/math/vector3.h"

namespace Logic::KS {

class CDefenceArea;
class CGridPoint;
class CPlayerPose;

// One character near the brain's character, as the behaviours read it.
struct CAINearbyCharacter {
  int32_t Id = -1;
  CMatVector3 Position;
  uint32_t StateFlags = 0;  // of its campaign character
  float Health = 0.0f;
  int32_t PoolMaximum = 0;  // of health pool 0
};

// The level around a brain's character beyond what CBrainControl gives:
// radius queries, rays, path lengths, the character's own campaign values
// and the cover the grid points offer. The AI control implements it; tests
// put a fake in its place.
class CBehaviourWorld {
 public:
  static constexpr uint32_t kStateDowned = 2;
  static constexpr uint32_t kStateDead = 4;
  static constexpr uint32_t kStateSelfHeal = 8;
  static constexpr float kUnreachable = 3.4028235e38f;

  virtual ~CBehaviourWorld() = default;

  // Characters within the radius of the point whose side stands in the
  // relation to the side, in the combat's order, leaving out those with any
  // of the excluded state flags. The own character is included.
  virtual void QueryCharacters(const CMatVector3& centre, float radius, int32_t side, int32_t relation,
                               uint32_t excludedFlags, std::vector<CAINearbyCharacter>& out) = 0;
  // State flags of the character's campaign character.
  virtual uint32_t GetOwnStateFlags() = 0;
  // Derived attribute 6 of the campaign character.
  virtual float GetThrowRange() = 0;
  // A combat segment of the query kind, ignoring the character itself.
  virtual bool IsSegmentBlocked(int32_t kind, const CMatVector3& from, const CMatVector3& to) = 0;
  // Line-of-sight value of the kind from the character's pose to the pose.
  virtual float LineOfSightTo(int32_t kind, const CPlayerPose& target) = 0;
  // A character event with the delay, other fields empty.
  virtual void PostEvent(int32_t kind, float delay) = 0;
  // Planned path length with the character's move entity; 3.4028235e38
  // when unreachable.
  virtual float GetPathLengthTo(const CMatVector3& point) = 0;
  virtual bool IsMagazineBelow(float fraction) = 0;
  // The control is removed with its character at the next update.
  virtual void SetPendingRemoval() = 0;
  // The patrol points of a defence area; none when it has no route.
  virtual std::vector<CMatVector3> GetAreaRoute(const CDefenceArea& area) = 0;
  // Of the campaign character's template.
  virtual int32_t GetNpcKind() = 0;
  virtual int32_t GetBodySize() = 0;
  // Cover of the grid point in the stance: against the known characters
  // weighted by recency, and against a single point.
  virtual float GetCoverValue(const CGridPoint& point, int32_t stance) = 0;
  virtual float GetProtectionFrom(const CGridPoint& point, int32_t stance, const CMatVector3& from) = 0;
};

}  // namespace Logic::KS
