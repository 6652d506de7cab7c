#pragma once

#include <cstdint>
#include <vector>

#include "code_shared/math/vector3.h"
#include "rules/ai/behaviour_args.h"
#include "rules/tactical/player_command.h"

class CNavMesh;

namespace Logic::KS {

class CBehaviour;
class CBrainInfo;
class CPlayerPose;

// Adds the commands at the end of the behaviour's.
void AppendCommands(CBehaviour& behaviour, const std::vector<CPlayerCommand>& commands);

// The navigation filter preset of a move-entity type: 0 -> 1, 1 -> 2, 2 -> 4.
int32_t GetMoveEntityPreset(int32_t moveEntityType);

// A point up to the radius from the centre in a random direction, cut short
// where the straight walk leaves the mesh.
CMatVector3 RandomPointAround(CBrainInfo& info, const CMatVector3& centre, float radius);
// Tries random points around the point by the search's mode; the first
// accepted is written back. Without one: whether the point itself is reachable.
bool FindReachablePointNear(CBrainInfo& info, CMatVector3& point, const ReachSearch& search);
bool IsDirectlyWalkable(CNavMesh& mesh, const CMatVector3& from, const CMatVector3& to);
// Room to lie down: no wall within 10 of the point.
bool HasProneSpace(CBrainInfo& info, const CMatVector3& point);
// 1 for a place reached at once, falling to 0 at three seconds of travel.
float TravelFactor(CBrainInfo& info, float pathLength);
// The commands that bring the character into the pose (the pose's path
// distance from the search centre chooses the travel stance and gait).
std::vector<CPlayerCommand> MoveIntoPose(CBrainInfo& info, const CPlayerPose& pose, float pathDistance,
                                         float threshold);
TacticalMoveArgs MakeTacticalMove(const CMatVector3& position, float stopDistance, const ReachSearch& search,
                                  int32_t moveMode);
// Towards the known character of best recency, or the own position.
TacticalMoveArgs MakeTacticalMoveNearEnemy(CBrainInfo& info, float stopDistance, const ReachSearch& search,
                                           int32_t moveMode);
CoverSpotArgs MakeCoverSpotArgs(const CMatVector3& centre, const CMatVector3& facing, float radius, uint8_t fireBonus);

}  // namespace Logic::KS
