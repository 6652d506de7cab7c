#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "code_shared/math/vector3.h"
#include "rules/tactical/player_pose.h"

namespace Logic::KS {

class CCombat;
class CCombatRayCaster;
class CKnowledgePlayer;
class CTacticalPlayer;

// What target choice reads of one enemy its side knows about: where and how
// it was last seen, how long ago, its campaign flags, side and how close it
// counts.
struct CKnownTarget {
  CPlayerPose pose;
  float age = 0.0f;
  uint32_t flags = 0;
  int32_t side = 6;
  float proximityScore = 0.0f;
};

// The target choice's view of a side's records, in their order.
std::vector<CKnownTarget> MakeKnownTargets(std::span<const CKnowledgePlayer> records);

struct CTargetEvaluation {
  const CKnownTarget* record = nullptr;
  // -1 not eligible, 0 eligible without a visible zone, else 1 - d / range.
  float score = -1.0f;
  bool fireable = false;
  std::array<bool, 4> zoneVisible{};
};

// The smaller of the sight cone's range (with the scope) and 20 times the
// weapon's best range; 0 without a weapon.
float GetEngagementRange(const CTacticalPlayer& character);

// The five spread rays from the weapon point towards the target: the share
// that meets no friend of the shooter. Status 0 (fraction 0) when the
// shooter's own aim point is blocked or the shooter is unknown, else 2.
int32_t TestSpreadCone(CCombatRayCaster& caster, const CPlayerPose& shooter, const CMatVector3& target,
                       const CCombat& combat, float& fraction);
// The pose looks at the point; all five spread rays must be free.
bool IsHittable(CCombatRayCaster& caster, CPlayerPose& pose, const CMatVector3& point, const CCombat& combat);
bool IsZoneVisible(CCombatRayCaster& caster, const CPlayerPose& viewer, const CTacticalPlayer& target,
                   int32_t hitZoneKind);

// Picks what one character fires at. The evaluations turn the selector's
// pose to the last target tested.
class CTargetSelector {
 public:
  static constexpr float kMaxAge = 2.0f;

  explicit CTargetSelector(const CTacticalPlayer& character);
  // An explicit pose at the position and stance, facing +x.
  CTargetSelector(const CTacticalPlayer& character, const CMatVector3& position, int32_t stance, float value);

  CPlayerPose& GetPose() { return m_pose; }
  int32_t GetSide() const { return m_side; }
  float GetEngagementRange() const { return m_range; }

  CTargetEvaluation EvaluateTarget(CCombatRayCaster& caster, const CKnownTarget& record, const CCombat& combat,
                                   bool allowFallback);
  // The best living hostile record; the first of them wins when none is
  // better than another. Records that cannot beat the best so far are not
  // evaluated (the pose then faces the last one that was).
  CTargetEvaluation ChooseBestTarget(CCombatRayCaster& caster, std::span<const CKnownTarget> records,
                                     const CCombat& combat, bool allowFallback);
  static float GetTargetValue(const CTargetEvaluation& evaluation);

 private:
  CPlayerPose m_pose;
  int32_t m_side;
  float m_range;
};

}  // namespace Logic::KS
