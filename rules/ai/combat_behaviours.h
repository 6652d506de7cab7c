#pragma once

#include <cstdint>
#include <vector>

#include "code_shared/math/vector3.h"
#include "rules/ai/behaviour_args.h"
#include "rules/ai/brain_info.h"

class CNavMesh;

namespace Logic::KS {

struct CAIKnownPlayer;

// The close-combat, grenade and healing behaviours of the combat offer.
CBehaviour Melee(CBrainInfo& info, const RangeArgs& args);
CBehaviour Berserk(CBrainInfo& info, const RangeArgs& args);
CBehaviour ThrowGrenade(CBrainInfo& info);
CBehaviour Heal(CBrainInfo& info);

std::vector<CMatVector3> CollectGrenadeTargets(CBrainInfo& info);
bool IsGrenadeTarget(CBrainInfo& info, const CMatVector3& position);
// The own place first, then 10 and 20 units farther from the target where
// the straight walk there is clear.
std::vector<CMatVector3> CollectThrowSpots(CNavMesh* mesh, const CMatVector3& own, const CMatVector3& target);
// Eight rays from the throw release point, 15 to 50 degrees off the vertical
// towards `to`, each free for 70 units.
bool IsThrowArcClear(CBrainInfo& info, const CMatVector3& from, const CMatVector3& to);

// Among the known characters in the relation to the character's side, seen
// within the age and standing within the distance, the one with the
// shortest planned path; null when none.
const CAIKnownPlayer* FindNearestReachableByRelation(CBrainInfo& info, float maxAge, float maxDistance, int32_t side,
                                                     int32_t relation);

}  // namespace Logic::KS
