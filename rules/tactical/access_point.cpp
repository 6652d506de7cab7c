/*
 * Plans a path from the walker to the stand point of each access ray and keeps the ray with the
 * shortest one, so a point that is near but only reached by a detour can lose.
 */
#include "rules/tactical/access_point.h"

#include "code_shared/navigation/path.h"
#include "rules/tactical/tactical_character.h"

namespace Logic::KS {

namespace access_point_detail {

constexpr float kUnreachablePath = 3.4028235e38f;

}  // namespace access_point_detail

bool ChooseAccessPoint(const CTacticalCharacter& character, const std::vector<CMatRay>& points, CMatRay& chosen) {
  const CTacticalAgent* agent = character.GetAgent();
  return agent != nullptr && ChooseAccessPoint(character, agent->GetPosition(), points, chosen);
}

bool ChooseAccessPoint(const CTacticalPlayer& walker, const CMatVector3& from, const std::vector<CMatRay>& points,
                       CMatRay& chosen) {
  float best = access_point_detail::kUnreachablePath;
  bool found = false;
  for (const CMatRay& point : points) {
    CNavPath path(from, point.origin);
    if (!walker.FindPath(path)) continue;
    const float length = path.GetLength();
    // Lengths of 12, 9 and 9 choose the second point. If nothing is reachable, the caller's ray
    // stays untouched.
    if (length < best) {
      best = length;
      chosen = point;
      found = true;
    }
  }
  return found;
}

}  // namespace Logic::KS
