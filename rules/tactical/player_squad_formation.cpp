/*
 * Finds one standing point per control around a target on the navigation mesh and hands the points
 * to a new control group. ComputeFormation snaps the target to the mesh and spreads a pattern
 * there; if that snap fails, it retries with another preset and lines the points up beside a wall.
 * When the chosen layout does not fit, it tries a grid of nearby candidates. CreateFormationGroup
 * runs this for the able controls of a selection and creates the group only on success.
 */
#include <array>
#include <utility>

#include "code_shared/navigation/mesh.h"
#include "rules/campaign/player_control.h"
#include "rules/tactical/player_control_queue.h"
#include "rules/tactical/player_squad.h"

namespace Logic::KS {

namespace {

constexpr float kTiny = 1.1920929e-7f;
constexpr int32_t kSnapVertical = 2;
constexpr int32_t kSnapDestination = 3;
constexpr int32_t kSnapWide = 8;
constexpr int32_t kReachPreset = 1;
constexpr float kPatternRoom = 15.0f;
constexpr float kWallSearch = 30.0f;
constexpr float kWallNear = 5.0f;
constexpr float kWallStep = 8.5f;
constexpr float kWallOut = 0.5f;

using Offset = std::pair<float, float>;

// The index is the member count: entry n holds n offsets, x first and z second. The table is built
// once, on the first call, so the returned reference stays valid.
const std::vector<Offset>& PatternFor(size_t count) {
  static const std::array<std::vector<Offset>, 7> kPatterns = {{
      {},
      {{0.0f, 0.0f}},
      {{3.4f, 3.4f}, {-3.4f, -3.4f}},
      {{0.0f, 2.125f}, {4.25f, -4.25f}, {-4.25f, -4.25f}},
      {{4.25f, 4.25f}, {4.25f, -4.25f}, {-4.25f, 4.25f}, {-4.25f, -4.25f}},
      {{0.0f, 0.0f}, {6.375f, 6.375f}, {6.375f, -6.375f}, {-6.375f, 6.375f}, {-6.375f, -6.375f}},
      {{-8.5f, 4.25f}, {0.0f, 4.25f}, {8.5f, 4.25f}, {-8.5f, -4.25f}, {0.0f, -4.25f}, {8.5f, -4.25f}},
  }};
  static const std::vector<Offset> kNone;
  return count < kPatterns.size() ? kPatterns[count] : kNone;
}

// Sorted by distance from the centre: 8.5, about 12, 17, about 19, then 25.5. Candidates are taken
// in this order, so the nearest usable points win.
constexpr std::array<Offset, 24> kFallbackGrid = {{
    {8.5f, 0.0f},   {-8.5f, 0.0f},  {0.0f, 8.5f},   {0.0f, -8.5f},   {8.5f, 8.5f},    {8.5f, -8.5f},
    {-8.5f, 8.5f},  {-8.5f, -8.5f}, {17.0f, 0.0f},  {-17.0f, 0.0f},  {0.0f, 17.0f},   {0.0f, -17.0f},
    {17.0f, 8.5f},  {17.0f, -8.5f}, {-17.0f, 8.5f}, {-17.0f, -8.5f}, {-8.5f, -17.0f}, {8.5f, -17.0f},
    {-8.5f, 17.0f}, {8.5f, 17.0f},  {25.5f, 0.0f},  {-25.5f, 0.0f},  {0.0f, 25.5f},   {0.0f, -25.5f},
}};

// A vector with almost no horizontal length comes back unscaled, which avoids dividing by zero.
CMatVector3 FlatUnit(CMatVector3 v) {
  v.y = 0.0f;
  const float length = v.Length();
  return length > kTiny ? v * (1.0f / length) : v;
}

// Open ground: the pattern's directions pushed out as far as the free space
// allows, up to 15. False (out untouched) when the pattern does not fit.
bool PlacePattern(CNavMesh& mesh, const CMatVector3& point, size_t count, int32_t filter,
                  std::vector<CMatVector3>& out) {
  float room = 0.0f;
  mesh.DistanceToWall(point, room, kPatternRoom, filter);
  // Caps the radius at 15. The negated comparison sends a NaN to the cap as well.
  if (!(room < kPatternRoom)) room = kPatternRoom;
  const std::vector<Offset>& pattern = PatternFor(count);
  // Runs before out is cleared, so a refusal leaves it as it was. The four-member offsets are
  // about 6.01 long: a room of 6 refuses them, 7 accepts them.
  for (const Offset& offset : pattern) {
    if (CMatVector3(offset.first, 0.0f, offset.second).Length() > room) return false;
  }
  out.clear();
  for (const Offset& offset : pattern) {
    // Only the direction of an offset survives: with a room of 10, {3.4, 3.4} lands about 7.07
    // away on each axis.
    CMatVector3 destination = point + CMatVector3(offset.first, 0.0f, offset.second).GetNormalized() * room;
    mesh.SnapPointBySize(destination, filter, kSnapDestination);
    out.push_back(destination);
  }
  return true;
}

// A click on a building: a line along its wall, the centre first.
bool PlaceAlongWall(CNavMesh& mesh, const CMatVector3& target, CMatVector3 wall, size_t count, int32_t filter,
                    std::vector<CMatVector3>& out) {
  // Points from the clicked target to the snapped mesh point, so it leads away from the building.
  // Without horizontal distance there is no such direction, and out is still untouched.
  CMatVector3 outward = wall - target;
  outward.y = 0.0f;
  if (outward.Length() <= kTiny) return false;
  wall = wall + outward.GetNormalized() * kWallOut;
  out.clear();
  float distance = 0.0f;
  CMatVector3 hitPoint, normal;
  mesh.FindWallHit(wall, distance, hitPoint, normal, kWallSearch, filter);
  // Crossing the flat wall normal with the up axis gives a horizontal direction along the wall.
  // Its sign only decides which side is tried first.
  const CMatVector3 along = FlatUnit(FlatUnit(normal).CrossProduct3(CMatVector3(0.0f, 1.0f, 0.0f)));
  // Nine candidates alternate between the sides: 0, +8.5, -8.5, +17, -17 and so on to 34, so the
  // line grows evenly from the centre.
  std::vector<CMatVector3> candidates{wall};
  for (int32_t k = 1; k <= 4; ++k) {
    candidates.push_back(wall + along * (kWallStep * static_cast<float>(k)));
    candidates.push_back(wall - along * (kWallStep * static_cast<float>(k)));
  }
  for (CMatVector3 candidate : candidates) {
    if (out.size() >= count) break;
    if (!mesh.SnapPointBySize(candidate, filter, kSnapDestination)) continue;
    // A candidate cut off from the centre is dropped, and so is one with 5 or more of free space
    // around it, which keeps the line beside a wall.
    if (!mesh.IsRayClear(wall, candidate, filter)) continue;
    float room = 0.0f;
    mesh.DistanceToWall(candidate, room, kWallSearch, filter);
    if (room < kWallNear) out.push_back(candidate);
  }
  // A line that is too short counts as failure. The points left in out are cleared by the caller
  // before it tries the grid.
  return out.size() == count;
}

}  // namespace

bool CPlayerSquadManager::ComputeFormation(std::vector<CPlayerControl*> controls, const CMatVector3& target,
                                           std::vector<CMatVector3>& out, bool alternativeFilter) {
  const size_t count = controls.size();
  if (count == 0 || controls.front() == nullptr || m_navMesh == nullptr) return false;
  CNavMesh& mesh = *m_navMesh;
  const int32_t filter = alternativeFilter ? 3 : 1;
  const CMatVector3 start = controls.front()->GetBody().GetPosition();

  CMatVector3 point = target;
  // Snapping moves the copy; the original target is needed later to work out the wall's direction.
  // An unreachable point ends the search at once, without trying the grid.
  if (mesh.SnapPointBySize(point, filter, kSnapVertical)) {
    if (!mesh.IsReachable(start, point, kReachPreset)) return false;
    if (PlacePattern(mesh, point, count, filter, out)) return true;
  } else {
    CMatVector3 wall = target;
    if (mesh.SnapPointBySize(wall, filter, kSnapWide)) {
      if (!mesh.IsReachable(start, wall, kReachPreset)) return false;
      if (PlaceAlongWall(mesh, target, wall, count, filter, out)) return true;
    }
  }

  CMatVector3 centre = target;
  if (!mesh.SnapPointBySize(centre, filter, kSnapWide)) {
    out.clear();
    return false;
  }
  if (!mesh.IsReachable(start, centre, kReachPreset)) return false;
  out.clear();
  std::vector<CMatVector3> candidates{centre};
  for (const Offset& offset : kFallbackGrid)
    candidates.push_back(centre + CMatVector3(offset.first, 0.0f, offset.second));
  // Each candidate is a copy because snapping moves it. The centre and 24 offsets give at most 25
  // tries, and those without a clear ray from the centre are skipped.
  for (CMatVector3 candidate : candidates) {
    if (out.size() >= count) break;
    if (mesh.SnapPointBySize(candidate, filter, kSnapDestination) && mesh.IsRayClear(centre, candidate, filter)) {
      out.push_back(candidate);
    }
  }
  if (out.size() >= count) return true;
  out.clear();
  return false;
}

bool CPlayerSquadManager::CreateFormationGroup(const CPlayerControlList& selection, const CMatVector3& target,
                                               bool alternativeFilter) {
  std::vector<CPlayerControl*> able;
  selection.CollectAble(able);
  std::vector<CMatVector3> destinations;
  // With no able controls this fails just as for an unreachable target, and no group is created.
  if (!ComputeFormation(able, target, destinations, alternativeFilter)) return false;
  std::vector<CPlayerControlQueue*> members;
  for (CPlayerControl* control : able) {
    if (auto* queue = dynamic_cast<CPlayerControlQueue*>(control)) members.push_back(queue);
  }
  CreateGroup(members, destinations);
  return true;
}

}  // namespace Logic::KS
