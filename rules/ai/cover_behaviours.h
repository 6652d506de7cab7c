#pragma once

#include <vector>

#include "rules/ai/behaviour_args.h"
#include "rules/ai/brain_info.h"
#include "rules/tactical/player_pose.h"

namespace Logic::KS {

class CGridPoint;

// A covered place a character could take: the pose at a grid point and how
// good it is (0 for none).
struct CoverSpot {
  CPlayerPose Pose;
  float PathDistance = 0.0f;
  float Score = 0.0f;
};

// Moving between covered grid points rather than straight at the enemy.
CBehaviour TakeCover(CBrainInfo& info, const TakeCoverArgs& args);
CBehaviour TakeCoverBeforeCombat(CBrainInfo& info, const CoverSpotArgs& args);
CBehaviour TakeCoverByStances(CBrainInfo& info, const StanceListArgs& args);
CBehaviour TacticalMove(CBrainInfo& info, const TacticalMoveArgs& args);

CoverSpot FindBestCover(CBrainInfo& info, const CMatVector3& centre, const TakeCoverArgs& args);
CoverSpot ScoreCoverPoint(CBrainInfo& info, const CGridPoint& point, const TakeCoverArgs& args);
// Cover near the centre against an imagined enemy 150 units along the
// facing, then a look around and a reload or a wait.
std::vector<CPlayerCommand> CoverCommandsNear(CBrainInfo& info, const CoverSpotArgs& args);

}  // namespace Logic::KS
