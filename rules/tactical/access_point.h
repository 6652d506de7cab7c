#pragma once

#include <vector>

#include "code_shared/math/ray.h"

namespace Logic::KS {

class CTacticalCharacter;
class CTacticalPlayer;

// Among the access points of an item, the one whose stand point the walker
// reaches from `from` by the shortest planned path; ties keep the earlier
// one. False when none is reachable.
bool ChooseAccessPoint(const CTacticalPlayer& walker, const CMatVector3& from, const std::vector<CMatRay>& points,
                       CMatRay& chosen);
// From where the character's agent stands; false without an agent.
bool ChooseAccessPoint(const CTacticalCharacter& character, const std::vector<CMatRay>& points, CMatRay& chosen);

}  // namespace Logic::KS
