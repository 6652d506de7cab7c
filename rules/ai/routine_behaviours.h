#pragma once

#include <cstdint>
#include <vector>

#include "code_shared/math/vector3.h"
#include "rules/ai/behaviour_args.h"
#include "rules/ai/brain_info.h"

namespace Logic::KS {

// The route of the character: a wanderer's orders route, else the patrol of
// its defence area.
std::vector<CMatVector3> GetRoute(CBrainInfo& info);
int32_t LastRouteIndex(CBrainInfo& info);
bool GetRoutePoint(CBrainInfo& info, CMatVector3& out);
// True when an arrival at the route point was registered. A wanderer's index
// runs past the end; a patrol wraps.
bool AdvanceWaypoint(CBrainInfo& info);
bool IsRouteFinished(CBrainInfo& info);
std::vector<CPlayerCommand> RouteStepCommands(const CMatVector3& point);

CBehaviour FollowRoute(CBrainInfo& info);
CBehaviour LeaveMap(CBrainInfo& info);
CBehaviour ReturnToPost(CBrainInfo& info);
CBehaviour StrollAround(CBrainInfo& info, const StrollArgs& args);
CBehaviour Beg(CBrainInfo& info);
CBehaviour Flee(CBrainInfo& info);
CBehaviour CrouchFrightened(CBrainInfo& info);

}  // namespace Logic::KS
