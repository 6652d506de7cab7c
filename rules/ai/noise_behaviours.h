#pragma once

#include <vector>

#include "code_shared/math/vector3.h"
#include "rules/ai/behaviour_args.h"
#include "rules/ai/brain_info.h"

namespace Logic::KS {

struct CAIKnownPlayer;

// Reactions to something heard or glimpsed outside a fight.
CBehaviour LookAtNoise(CBrainInfo& info, const LookAtNoiseArgs& args);
CBehaviour Investigate(CBrainInfo& info, const InvestigateArgs& args);
CBehaviour KeepDistance(CBrainInfo& info, const KeepDistanceArgs& args);

// Turns to the first open direction of 0, +30, -30, ... +150, -150 degrees
// from the direction and waits; nothing when every one is blocked.
std::vector<CPlayerCommand> LookAround(CBrainInfo& info, const CMatVector3& eye, const CMatVector3& direction,
                                       float maxWait);
bool IsLookDirectionOpen(CBrainInfo& info, const CMatVector3& eye, const CMatVector3& direction);

// The known character with the smallest age; null when none.
const CAIKnownPlayer* GetMostRecent(const CBrainInfo& info);

}  // namespace Logic::KS
