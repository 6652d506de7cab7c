#pragma once

#include <cstdint>

#include "rules/campaign/combat_rays.h"
#include "rules/tactical/combat_ray_caster.h"

class CPskMain;

namespace Logic::KS {

// The combat's rays over the physics kit's scene: the level's collision, its
// doors and the characters' hit zones as the scene holds them. A hit's
// surface is the struck material's value and its owner word the struck
// actor's user value. Filtered casts pass through materials by the kit's
// material flags and through the excluded owner in one query.
//
// Main thread only (the scene takes its own lock for each cast).
class CCombatRaysKit final : public CCombatRays, public CCombatFilteredRays {
 public:
  explicit CCombatRaysKit(CPskMain& main) : m_main(main) {}

  bool Raycast(CCombatRayHit& hit, const CMatVector3& origin, const CMatVector3& direction, uint32_t groupMask,
               float length, bool staticOnly) override;
  bool RaycastPassing(CCombatRayHit& hit, const CMatVector3& origin, const CMatVector3& direction, uint32_t groupMask,
                      float length, uint32_t passFlags, int32_t excludedGroup, int32_t excludedId) override;

 private:
  CPskMain& m_main;
};

}  // namespace Logic::KS
