/*
 * Picks covered grid points and turns them into command lists for the brain. Candidates come from
 * the grid through QueryNear, which also leaves in each point the path distance that scoring and
 * moving read later. TakeCover rates points by the world's cover value and the travel to them,
 * while TakeCoverBeforeCombat and TacticalMove use CoverCommandsNear, which rates protection from
 * a single imagined enemy. A search that finds nothing shows as an empty result, not as an error.
 */
#include "rules/ai/cover_behaviours.h"

#include <algorithm>

#include "code_shared/base/random.h"
#include "code_shared/navigation/mesh.h"
#include "code_shared/navigation/path.h"
#include "rules/ai/ai_constants.h"
#include "rules/ai/behaviour_utilities.h"
#include "rules/ai/behaviour_world.h"
#include "rules/ai/brain_control.h"
#include "rules/ai/grid.h"
#include "rules/ai/noise_behaviours.h"
#include "rules/tactical/tactical_player.h"

namespace Logic::KS {

namespace {

// Indexed by TakeCoverArgs::Weighting: the larger the weight, the more cover counts against
// travel. The last two steps weigh the same.
constexpr float kWeights[4] = {0.1f, 1.0f, 3.0f, 3.0f};
constexpr uint32_t kFlagUsable = 0x1;
constexpr uint32_t kFlagExcluded = 0x4;
constexpr float kSpacing = 6.0f;
constexpr float kImaginedEnemy = 150.0f;
constexpr float kLookWait = 5.0f;
constexpr float kStanceRoom = 10.0f;
constexpr float kAheadDistance = 100.0f;
constexpr float kCoverRadius = 50.0f;

// A point takes part when its usable flag is set, its excluded flag is clear and the control
// reports its position free at kSpacing. The flags come first, so the position query runs only for
// points that pass them.
bool TakesPart(CBrainControl& control, const CGridPoint& point) {
  const uint32_t flags = point.GetFlags();
  return (flags & kFlagUsable) != 0 && (flags & kFlagExcluded) == 0 &&
         control.IsPositionFree(point.GetPosition(), kSpacing);
}

// A grid point without a standing sector is low cover: firing over it is
// worth a bonus.
bool HasShortTrack(const CGridPoint& point) { return point.GetSectors(2).empty(); }

// The returned pointers belong to the grid. Their path distances are those of this query and are
// overwritten by the next one that reaches the same points, so use them before querying again.
// Without a grid the list is empty.
std::vector<CGridPoint*> QueryNear(CBrainControl& control, const CMatVector3& centre, float radius) {
  std::vector<CGridPoint*> points;
  if (CGrid* grid = control.GetGrid()) {
    grid->QueryPoints(centre, radius, points, GetMoveEntityPreset(control.GetMoveEntityType()));
  }
  return points;
}

// The facing is a fixed +x, not a direction chosen for the cover.
CPlayerPose GridPose(CBrainControl& control, const CGridPoint& point, int32_t stance) {
  return CPlayerPose(control.GetCharacterId(), point.GetPosition(), stance, CMatVector3(1.0f, 0.0f, 0.0f));
}

}  // namespace

// Tries the stances from low to high and keeps the best. Only a strictly higher score replaces the
// last, so on a tie the lower stance stays. A score of 0 means that the point is of no use.
CoverSpot ScoreCoverPoint(CBrainInfo& info, const CGridPoint& point, const TakeCoverArgs& args) {
  CoverSpot best;
  CBrainControl& control = *info.Control;
  CBehaviourWorld* world = control.GetBehaviourWorld();
  if (world == nullptr || !TakesPart(control, point)) return best;
  const float weight = kWeights[std::clamp(args.Weighting, 0, 3)];
  for (int32_t stance = args.AllowProne != 0 ? 0 : 1; stance <= 2; ++stance) {
    if (stance == 0 && !HasProneSpace(info, point.GetPosition())) continue;
    const float cover = world->GetCoverValue(point, stance);
    // Skipped before the bonus is added, so low cover cannot win a score for a stance that has no
    // cover at all.
    if (cover < kAIEpsilon) continue;
    const float bonus = args.FireBonus != 0 && HasShortTrack(point) ? 1.0f : 0.0f;
    // With Weighting 1, cover 0.6 and the bonus, the cover part is (0.6 + 1.0) * 1.0 = 1.6; with
    // Weighting 0 it is 0.16, and the travel factor matters far more.
    const float score = TravelFactor(info, point.GetPathDistance()) + (cover + bonus) * weight;
    if (score > best.Score) {
      best.Pose = GridPose(control, point, stance);
      best.PathDistance = point.GetPathDistance();
      best.Score = score;
    }
  }
  return best;
}

CoverSpot FindBestCover(CBrainInfo& info, const CMatVector3& centre, const TakeCoverArgs& args) {
  CoverSpot best;
  for (const CGridPoint* point : QueryNear(*info.Control, centre, args.Radius)) {
    const CoverSpot spot = ScoreCoverPoint(info, *point, args);
    if (spot.Score > best.Score) best = spot;
  }
  return best;
}

CBehaviour TakeCover(CBrainInfo& info, const TakeCoverArgs& args) {
  CBehaviour behaviour = info.MakeBehaviour(BehaviourId::kTakeCover);
  const CoverSpot best = FindBestCover(info, info.Control->GetPlayer().GetPosition(), args);
  if (best.Score > kAIEpsilon) AppendCommands(behaviour, MoveIntoPose(info, best.Pose, best.PathDistance, 1.5f));
  return behaviour;
}

// Unlike ScoreCoverPoint this leaves the path distance out of the score: within the radius only
// protection and the bonus decide, and the distance is just passed on to the move. The empty list
// is the signal on which TacticalMove falls back to a plain move.
std::vector<CPlayerCommand> CoverCommandsNear(CBrainInfo& info, const CoverSpotArgs& args) {
  CBrainControl& control = *info.Control;
  CBehaviourWorld* world = control.GetBehaviourWorld();
  if (world == nullptr) return {};
  // The facing should have unit length, or the enemy is not kImaginedEnemy away: centre x = 10 and
  // facing +x put it at x = 160.
  const CMatVector3 enemy = args.Center + args.Facing * kImaginedEnemy;
  CoverSpot best;
  for (const CGridPoint* point : QueryNear(control, args.Center, args.Radius)) {
    if (!TakesPart(control, *point)) continue;
    for (int32_t stance = args.AllowProne != 0 ? 0 : 1; stance <= 2; ++stance) {
      if (stance == 0 && !HasProneSpace(info, point->GetPosition())) continue;
      float protection = world->GetProtectionFrom(*point, stance, enemy);
      // The bonus goes only to a stance that already protects, and it outweighs any difference in
      // protection below 1.
      if (protection > kAIEpsilon && args.FireBonus != 0 && HasShortTrack(*point)) protection += 1.0f;
      if (protection > best.Score) {
        best.Pose = GridPose(control, *point, stance);
        best.PathDistance = point->GetPathDistance();
        best.Score = protection;
      }
    }
  }
  if (best.Score <= kAIEpsilon) return {};
  std::vector<CPlayerCommand> commands = MoveIntoPose(info, best.Pose, best.PathDistance, 1.5f);
  for (const CPlayerCommand& command : LookAround(info, best.Pose.GetPosition(), args.Facing, kLookWait)) {
    commands.push_back(command);
  }
  if (world->IsMagazineBelow(0.8f)) {
    commands.push_back(CPlayerCommand::MakeReload());
  } else {
    commands.push_back(CPlayerCommand::MakeWait(control.GetRandom().NextFloatRange(0.0f, kLookWait)));
  }
  return commands;
}

CBehaviour TakeCoverBeforeCombat(CBrainInfo& info, const CoverSpotArgs& args) {
  CBehaviour behaviour = info.MakeBehaviour(BehaviourId::kTakeCoverPreComb);
  AppendCommands(behaviour, CoverCommandsNear(info, args));
  return behaviour;
}

CBehaviour TakeCoverByStances(CBrainInfo& info, const StanceListArgs& args) {
  CBehaviour behaviour = info.MakeBehaviour(BehaviourId::kTakeCover);
  for (size_t i = 0; i < args.Stances.size(); ++i) {
    // Waits stand between stances only, so three stances get two waits.
    if (i > 0) behaviour.Commands.push_back(CPlayerCommand::MakeWait(args.Wait));
    behaviour.Commands.push_back(CPlayerCommand::MakeTakeStance(args.Stances[i]));
  }
  // A list that opens with stance 0, prone, needs kStanceRoom to the nearest wall. The room starts
  // at 0, so without a mesh the whole behaviour is dropped.
  if (!args.Stances.empty() && args.Stances.front() == 0) {
    float room = 0.0f;
    CNavMesh* mesh = info.Control->GetNavMesh();
    if (mesh != nullptr) mesh->DistanceToWall(info.Control->GetPlayer().GetPosition(), room, kStanceRoom, 1);
    if (room < kStanceRoom) behaviour.Clear();
  }
  return behaviour;
}

// Advances one leg along the path to the target, to cover near the leg's end if there is some. No
// path, or a path no longer than the stop distance, gives a behaviour without commands.
CBehaviour TacticalMove(CBrainInfo& info, const TacticalMoveArgs& args) {
  CBehaviour behaviour = info.MakeBehaviour(BehaviourId::kTacticalMove);
  CBrainControl& control = *info.Control;
  CTacticalPlayer& player = control.GetPlayer();
  CNavPath path(player.GetPosition(), args.Target);
  if (!player.FindPath(path)) return behaviour;
  const float length = path.GetLength();
  if (length <= args.StopDistance) return behaviour;
  CBaseRandom& random = control.GetRandom();
  // The leg never runs past the stop distance: a path of 200 with a stop distance of 100 caps a
  // roll of 130 at 100.
  const float advance = std::min(length - args.StopDistance, random.NextFloatRange(75.0f, 150.0f));
  CMatVector3 point;
  if (!path.GetPointAtDistance(advance, point)) return behaviour;
  FindReachablePointNear(info, point, args.Search);
  if (args.MoveMode != 3) {
    CMatVector3 ahead;
    // Near the end of the path there is no point that far ahead, so the target itself gives the
    // direction.
    if (!path.GetPointAtDistance(advance + kAheadDistance, ahead)) ahead = args.Target;
    CMatVector3 facing = ahead - point;
    facing.y = 0.0f;
    // In about 15% of the legs the cover is sought against an enemy behind instead of ahead.
    if (random.NextFloat() < 0.15f) facing = -facing;
    const CoverSpotArgs cover{point, facing.GetNormalized(), kCoverRadius,
                              static_cast<uint8_t>(info.GetWeaponClass() != 3 ? 1 : 0), 0};
    const std::vector<CPlayerCommand> commands = CoverCommandsNear(info, cover);
    if (!commands.empty()) {
      AppendCommands(behaviour, commands);
      return behaviour;
    }
  }
  // Reached in move mode 3, which skips the cover search, or when that search found nothing.
  behaviour.Commands.push_back(CPlayerCommand::MakeTakeStance(2));
  behaviour.Commands.push_back(CPlayerCommand::MakeGoto(point, 0, 1.5f));
  return behaviour;
}

}  // namespace Logic::KS
