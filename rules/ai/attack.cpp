#include "rules/ai/attack.h"

#include <algorithm>
#include <cmath>

#include "code_shared/base/random.h"
#include "code_shared/math/angle.h"
#include "code_shared/navigation/mesh.h"
#include "rules/ai/ai_constants.h"
#include "rules/ai/ai_knowledge_view.h"
#include "rules/ai/behaviour_utilities.h"
#include "rules/ai/grid.h"
#include "rules/tactical/rotate_action.h"
#include "rules/tactical/tactical_player.h"

namespace Logic::KS {

namespace {

constexpr float kFriendRadius = 15.0f;
constexpr float kFriendCone = 60.0f;
constexpr float kSpotSpacing = 15.0f;
constexpr int32_t kMaxGridEvaluations = 5;
constexpr float kStanceConstants[4] = {1.0f, 0.6f, 0.0f, 0.1f};

float EffectiveRange(const CBrainInfo& info) {
  const CBrainWeapon* weapon = info.GetWeapon();
  return weapon != nullptr ? 10.0f * weapon->BestRange : 0.0f;
}

CMatVector3 FacingOf(const CTacticalPlayer& player) {
  return CMatVector3(std::cos(player.GetHeading()), 0.0f, std::sin(player.GetHeading()));
}

// Within the turning action's tolerance of the heading to the point.
bool IsFacing(const CTacticalPlayer& player, const CMatVector3& point) {
  const CMatVector3 own = player.GetPosition();
  const float dx = point.x - own.x;
  const float dz = point.z - own.z;
  if (std::sqrt(dx * dx + dz * dz) < kAIEpsilon) return true;
  return std::fabs(AngleDifference(std::atan2(dz, dx), player.GetHeading())) <= CPlayerActionRotateTo::kFacingTolerance;
}

int32_t AimZoneOf(const CAITargetChoice& choice) {
  if (choice.Zones[1]) return 1;
  if (choice.Zones[0]) return 0;
  if (choice.Zones[2]) return 2;
  return 3;
}

}  // namespace

void RemoveOutsideCone(std::vector<CMatVector3>& positions, const CMatVector3& origin, float angle,
                       float halfAngleDegrees) {
  const float half = std::fabs(halfAngleDegrees * kAIDegrees);
  std::erase_if(positions, [&](const CMatVector3& position) {
    const float dx = position.x - origin.x;
    const float dz = position.z - origin.z;
    if (std::sqrt(dx * dx + dz * dz) < kAIEpsilon) return false;
    return std::fabs(AngleDifference(angle, std::atan2(dz, dx))) > half;
  });
}

CBehaviour Attack(CBrainInfo& info, bool rangeCheck) {
  CBehaviour behaviour = info.MakeBehaviour(BehaviourId::kAttack);
  CBrainControl& control = *info.Control;
  CBaseRandom& random = control.GetRandom();
  if (random.NextBelow(4) == 0) return behaviour;
  if (control.GetKnowledge().GetKnownPlayerCount() == 0) return behaviour;
  CTacticalPlayer& player = control.GetPlayer();
  const CPlayerPose pose = player.MakePose();
  CAITargetChoice choice = control.ChooseBestTarget(pose, 0.0f, true);
  if (choice.Record == nullptr || choice.PoseId == -1) return behaviour;
  const CMatVector3 target = choice.Record->Position;
  if (rangeCheck) {
    const float distance = (target - player.GetPosition()).Length();
    const float range = EffectiveRange(info);
    const float skip = range > 0.0f ? std::clamp((distance - range) / range, 0.0f, 1.0f) : 1.0f;
    if (random.NextFloat() < skip) return behaviour;
  }
  if (player.GetStance() > 1) {
    const CMatVector3 own = player.GetPosition();
    const float away = WrapAngle(std::atan2(target.z - own.z, target.x - own.x) + kAIPi);
    std::vector<CMatVector3> friends;
    control.QueryFriendPositions(kFriendRadius, friends);
    RemoveOutsideCone(friends, own, away, kFriendCone);
    if (!friends.empty()) {
      CPlayerPose ducked = pose;
      ducked.SetStance(1);
      const CAITargetChoice second = control.ChooseBestTarget(ducked, 0.0f, true);
      if (second.Record != nullptr && second.PoseId != -1 && second.HitValue > kAIEpsilon) {
        choice = second;
        behaviour.Commands.push_back(CPlayerCommand::MakeTakeStance(1));
      }
    }
  }
  if (choice.HitValue > kAIEpsilon) {
    behaviour.Commands.push_back(CPlayerCommand::MakeAttackPlayer(choice.Record->Id, AimZoneOf(choice)));
  } else if (choice.Indirect && random.NextBelow(5) != 0) {
    behaviour.Commands.push_back(CPlayerCommand::MakeAttack(choice.IndirectPoint));
  }
  return behaviour;
}

CBehaviour TakeAttackPosition(CBrainInfo& info, const AttackPositionArgs& args) {
  CBehaviour behaviour = info.MakeBehaviour(BehaviourId::kTakeAttackPos);
  CBrainControl& control = *info.Control;
  if (info.GetWeaponClass() == 3) return behaviour;
  const AttackSpot best = FindAttackPosition(info, args);
  if (best.Score > 0.0f) {
    for (const CPlayerCommand& command : MoveIntoPose(info, best.Pose, best.PathDistance, 1.5f)) {
      behaviour.Commands.push_back(command);
    }
    // A character already in the best pose and facing the target has no
    // place to take: the offer is left to the attack, which would otherwise
    // lose to a turn that does nothing nine times in ten.
    if (best.Choice.Record != nullptr &&
        (behaviour.HasCommands() || !IsFacing(control.GetPlayer(), best.Choice.Record->Position))) {
      behaviour.Commands.push_back(CPlayerCommand::MakeRotateTo(best.Choice.Record->Position, CMatVector3()));
    }
  }
  return behaviour;
}

AttackSpot FindAttackPosition(CBrainInfo& info, const AttackPositionArgs& args) {
  CBrainControl& control = *info.Control;
  AttackSpot best;
  const auto consider = [&](const AttackPlace& place) {
    AttackSpot spot = EvaluateAttackSpot(info, place, args);
    if (spot.Score > best.Score) best = spot;
  };
  std::vector<CGridPoint*> points;
  if (CGrid* grid = control.GetGrid()) {
    grid->QueryPoints(args.Center, args.Radius, points, GetMoveEntityPreset(control.GetMoveEntityType()));
  }
  if (!points.empty()) {
    const float chance = 3.0f / static_cast<float>(points.size());
    int32_t evaluated = 0;
    for (const CGridPoint* point : points) {
      if (evaluated >= kMaxGridEvaluations) break;
      if (control.GetRandom().NextFloat() < chance) {
        consider({point->GetPosition(), point->GetPathDistance()});
        ++evaluated;
      }
    }
  }
  std::vector<AttackPlace> places;
  if (args.Radius > kAIEpsilon) AddLineCandidates(info, places, args.Radius);
  places.push_back({args.Center, 0.0f});
  for (const AttackPlace& place : places) consider(place);
  return best;
}

void AddLineCandidates(CBrainInfo& info, std::vector<AttackPlace>& places, float radius) {
  CBrainControl& control = *info.Control;
  const CAIKnownPlayer* enemy = control.GetKnowledge().GetBestByRecency();
  CNavMesh* mesh = control.GetNavMesh();
  if (enemy == nullptr || mesh == nullptr) return;
  const CMatVector3 own = control.GetPlayer().GetPosition();
  CMatVector3 toward = enemy->Position - own;
  toward.y = 0.0f;
  const float length = toward.Length();
  if (length < kAIEpsilon) return;
  const CMatVector3 unit = toward * (1.0f / length);
  const CMatVector3 across(-unit.z, 0.0f, unit.x);
  const CMatVector3 base = enemy->Position - unit * std::min(length, EffectiveRange(info));
  for (int32_t k = -2; k <= 2; ++k) {
    CMatVector3 place = base + across * (10.0f * static_cast<float>(k));
    if (!mesh->SnapPointBySize(place, 4, 8)) continue;
    if (!IsDirectlyWalkable(*mesh, own, place)) continue;
    const float distance = (place - own).Length();
    if (distance < radius) places.push_back({place, distance});
  }
}

AttackSpot EvaluateAttackSpot(CBrainInfo& info, const AttackPlace& place, const AttackPositionArgs& /*args*/) {
  AttackSpot candidate;
  CBrainControl& control = *info.Control;
  if (!control.IsPositionFree(place.Position, kSpotSpacing)) return candidate;
  CTacticalPlayer& player = control.GetPlayer();
  const float travel = TravelFactor(info, (place.Position - player.GetPosition()).Length());
  for (int32_t stance = 0; stance < 4; ++stance) {
    if (stance == 0 && !HasProneSpace(info, place.Position)) continue;
    const CPlayerPose pose(control.GetCharacterId(), place.Position, stance, FacingOf(player));
    // The attack position looks for indirect targets as the attack does.
    const CAITargetChoice choice = control.ChooseBestTarget(pose, place.PathDistance, true);
    const float score = ScoreAttackStance(info, choice.TargetValue, travel, stance);
    if (score > candidate.Score) {
      candidate.Pose = pose;
      candidate.Choice = choice;
      candidate.PathDistance = place.PathDistance;
      candidate.Score = score;
    }
  }
  return candidate;
}

float ScoreAttackStance(CBrainInfo& info, float targetValue, float travelFactor, int32_t stance) {
  if (targetValue < kAIEpsilon || stance < 0 || stance > 3) return 0.0f;
  const CBrainWeapon* weapon = info.GetWeapon();
  const float weaponValue = weapon != nullptr ? weapon->StanceValues[stance] : 0.0f;
  const int32_t current = info.Control->GetPlayer().GetStance();
  return 2.0f * targetValue + travelFactor +
         0.2f *
             (weaponValue - 0.5f * kStanceConstants[stance] - 0.11f * static_cast<float>(std::abs(current - stance)));
}

}  // namespace Logic::KS
