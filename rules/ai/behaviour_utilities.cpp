/*
 * Turns a computer character's intentions into points on the navigation mesh, movement commands
 * and argument structs for behaviours. Point searches draw random candidates from the control's
 * generator, cut them at the mesh edge and then test them for reach. Moving into a pose becomes a
 * short ordered command list for a behaviour to issue from the front. No state is kept here
 * between calls; it comes through CBrainInfo, whose control must be set.
 */
#include "rules/ai/behaviour_utilities.h"

#include <algorithm>
#include <cmath>

#include "code_shared/base/random.h"
#include "code_shared/navigation/mesh.h"
#include "rules/ai/ai_constants.h"
#include "rules/ai/ai_knowledge_view.h"
#include "rules/ai/brain_control.h"
#include "rules/ai/brain_info.h"
#include "rules/tactical/tactical_player.h"

namespace Logic::KS {

namespace {

// Also the preset of the straight ray and the wall distance below, so those checks do not depend
// on the character's move-entity type.
constexpr int32_t kSnapPreset = 1;
constexpr int32_t kSnapExtents = 8;
constexpr int32_t kRaycastPreset = 4;
constexpr float kProneRoom = 10.0f;
constexpr float kTravelSeconds = 3.0f;
// Stance codes follow the order of CBrainWeapon::StanceValues: prone, ducked, standing, aiming.
constexpr int32_t kStanding = 2;
constexpr int32_t kDucked = 1;
constexpr int32_t kProne = 0;
constexpr int32_t kAiming = 3;
constexpr int32_t kNoStance = -1;

}  // namespace

void AppendCommands(CBehaviour& behaviour, const std::vector<CPlayerCommand>& commands) {
  behaviour.Commands.insert(behaviour.Commands.end(), commands.begin(), commands.end());
}

int32_t GetMoveEntityPreset(int32_t moveEntityType) {
  switch (moveEntityType) {
    case 1: return 2;
    case 2: return 4;
    default: return 1;
  }
}

CMatVector3 RandomPointAround(CBrainInfo& info, const CMatVector3& centre, float radius) {
  CBaseRandom& random = info.Control->GetRandom();
  const float angle = random.NextFloat() * 360.0f * kAIDegrees;
  const CMatVector3 direction(std::cos(angle), 0.0f, std::sin(angle));
  // The distance is drawn evenly along the radius, not over the area, so points crowd towards the
  // centre.
  const CMatVector3 goal = centre + direction * (random.NextFloat() * radius);
  // Stays 0 without a mesh, which makes the result the centre itself.
  float fraction = 0.0f;
  if (CNavMesh* mesh = info.Control->GetNavMesh()) mesh->Raycast(centre, goal, fraction, kRaycastPreset);
  return centre + (goal - centre) * fraction;
}

bool FindReachablePointNear(CBrainInfo& info, CMatVector3& point, const ReachSearch& search) {
  CBrainControl& control = *info.Control;
  // The point changes only on acceptance, so each try is drawn around the original. Mode 0 wants a
  // clear straight ray under the character's own preset, mode 1 a reachable goal; another mode
  // accepts nothing and falls through to the final test.
  for (uint32_t attempt = 0; attempt < search.Tries; ++attempt) {
    const CMatVector3 candidate = RandomPointAround(info, point, search.Radius);
    bool accepted = false;
    if (search.Mode == 0) {
      CNavMesh* mesh = control.GetNavMesh();
      accepted =
          mesh != nullptr && mesh->IsRayClear(point, candidate, GetMoveEntityPreset(control.GetMoveEntityType()));
    } else if (search.Mode == 1) {
      accepted = control.CanReach(candidate);
    }
    if (accepted) {
      point = candidate;
      return true;
    }
  }
  return control.CanReach(point);
}

bool IsDirectlyWalkable(CNavMesh& mesh, const CMatVector3& from, const CMatVector3& to) {
  // The snap only proves that the mesh is near the target; the ray still runs to the unsnapped
  // point.
  CMatVector3 snapped = to;
  return mesh.SnapPointBySize(snapped, kSnapPreset, kSnapExtents) && mesh.IsRayClear(from, to, kSnapPreset);
}

bool HasProneSpace(CBrainInfo& info, const CMatVector3& point) {
  CNavMesh* mesh = info.Control->GetNavMesh();
  if (mesh == nullptr) return false;
  float distance = 0.0f;
  mesh->DistanceToWall(point, distance, kProneRoom, kSnapPreset);
  return distance >= kProneRoom;
}

float TravelFactor(CBrainInfo& info, float pathLength) {
  const float speed = info.Control->GetPlayer().GetMoveSpeed();
  // A held character (speed 0) reaches nothing but the place it stands on.
  float seconds = speed > 0.0f ? pathLength / speed : (pathLength > 0.0f ? kTravelSeconds : 0.0f);
  // At speed 100 a path of 150 takes 1.5 seconds and gives 0.5. An unreachable length such as
  // 3.4028235e38 clamps to 3 seconds and gives 0.
  seconds = std::clamp(seconds, 0.0f, kTravelSeconds);
  return 1.0f - seconds / kTravelSeconds;
}

std::vector<CPlayerCommand> MoveIntoPose(CBrainInfo& info, const CPlayerPose& pose, float pathDistance,
                                         float threshold) {
  std::vector<CPlayerCommand> commands;
  CTacticalPlayer& player = info.Control->GetPlayer();
  const int32_t current = player.GetStance();
  const int32_t wanted = pose.GetStance();
  const float distance = (pose.GetPosition() - player.GetPosition()).Length();
  if (distance <= threshold && current == wanted) return commands;
  // Prone to prone over a path of 12 gives: duck, go, lie down. Over 5 or less no travel stance is
  // chosen, so the character sets off prone.
  int32_t travel = kNoStance;
  if (wanted == kAiming || current == kStanding) {
    travel = kStanding;
  } else if (wanted == kProne && current == kProne) {
    if (pathDistance > 40.0f) {
      travel = kStanding;
    } else if (pathDistance > 5.0f) {
      travel = kDucked;
    }
  } else {
    travel = pathDistance > 40.0f ? kStanding : kDucked;
  }
  if (travel != kNoStance && current != travel) commands.push_back(CPlayerCommand::MakeTakeStance(travel));
  const int32_t gait = travel == kStanding && pathDistance < 20.0f ? 1 : 0;
  commands.push_back(CPlayerCommand::MakeGoto(pose.GetPosition(), gait, 1.5f));
  // Also true when no travel stance was chosen, so the wanted stance is then still ordered after
  // the walk.
  if (wanted != travel) commands.push_back(CPlayerCommand::MakeTakeStance(wanted));
  return commands;
}

TacticalMoveArgs MakeTacticalMove(const CMatVector3& position, float stopDistance, const ReachSearch& search,
                                  int32_t moveMode) {
  return TacticalMoveArgs{position, stopDistance, search, moveMode};
}

TacticalMoveArgs MakeTacticalMoveNearEnemy(CBrainInfo& info, float stopDistance, const ReachSearch& search,
                                           int32_t moveMode) {
  const CAIKnownPlayer* enemy = info.Control->GetKnowledge().GetBestByRecency();
  const CMatVector3 target = enemy != nullptr ? enemy->Position : info.Control->GetPlayer().GetPosition();
  return MakeTacticalMove(target, stopDistance, search, moveMode);
}

CoverSpotArgs MakeCoverSpotArgs(const CMatVector3& centre, const CMatVector3& facing, float radius, uint8_t fireBonus) {
  // A zero vector has no direction to normalise, so it is replaced by a default vector.
  const CMatVector3 unit = facing.LengthSquared() > 0.0f ? facing.GetNormalized() : CMatVector3();
  return CoverSpotArgs{centre, unit, radius, fireBonus, 0};
}

}  // namespace Logic::KS
