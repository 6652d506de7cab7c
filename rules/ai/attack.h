#pragma once

#include <vector>

#include "code_shared/math/vector3.h"
#include "rules/ai/behaviour_args.h"
#include "rules/ai/brain_control.h"
#include "rules/ai/brain_info.h"
#include "rules/tactical/player_pose.h"

namespace Logic::KS {

// A candidate place to attack from, as a pose with its target choice.
struct AttackSpot {
  CPlayerPose Pose;
  CAITargetChoice Choice;
  float PathDistance = 0.0f;
  float Score = 0.0f;
};

// A candidate place: a position and its path distance from the search centre.
struct AttackPlace {
  CMatVector3 Position;
  float PathDistance = 0.0f;
};

// "Attack": fires at the best visible enemy, ducking first when friends
// stand behind.
CBehaviour Attack(CBrainInfo& info, bool rangeCheck);
// "Take AttackPos": moves to a nearby place with a better shot.
CBehaviour TakeAttackPosition(CBrainInfo& info, const AttackPositionArgs& args);
AttackSpot FindAttackPosition(CBrainInfo& info, const AttackPositionArgs& args);
AttackSpot EvaluateAttackSpot(CBrainInfo& info, const AttackPlace& place, const AttackPositionArgs& args);
void AddLineCandidates(CBrainInfo& info, std::vector<AttackPlace>& places, float radius);
float ScoreAttackStance(CBrainInfo& info, float targetValue, float travelFactor, int32_t stance);
// Drops the positions whose horizontal direction from the origin differs
// from the angle by more than the half angle (degrees); order is kept.
void RemoveOutsideCone(std::vector<CMatVector3>& positions, const CMatVector3& origin, float angle,
                       float halfAngleDegrees);

}  // namespace Logic::KS
