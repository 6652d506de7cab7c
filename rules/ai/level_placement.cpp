/*
 * Chooses positions and headings for the characters of a new fight and hands them to a factory
 * that makes the characters. Parties built by MakeLevelParty go through PlaceCharacters, which
 * fills in wanderers' routes and reveals and then splits the parties by role between guard posts
 * and open ground. Open ground is found by testing square rings of points against the navigation
 * mesh until a circle clear of walls turns up, and that circle is then filled with poses from a
 * grid. The steps share one random generator, so changing the number or order of draws changes the
 * poses that follow.
 */
#include "rules/ai/level_placement.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "code_shared/base/random.h"
#include "code_shared/navigation/mesh.h"
#include "rules/campaign/level_groups.h"
#include "rules/campaign/level_map_placement.h"
#include "rules/campaign/world_object.h"
#include "rules/campaign/world_object_npc_squad.h"
#include "rules/campaign/world_troop_manager.h"
#include "rules/tactical/npc_groups.h"

namespace Logic::KS {

namespace level_placement_detail {

constexpr int32_t kSeededPreset = 5;
// The preset the fallback snap uses: plain walkable ground, so that a level
// without seed-connected polygons still gets its parties onto the mesh.
constexpr int32_t kFallbackPreset = 1;
constexpr int32_t kNarrowExtents = 2;
constexpr int32_t kWideExtents = 4;
constexpr int32_t kNoAIRole = 8;
constexpr int32_t kSlotNamed = 1;
constexpr int32_t kSlotFree = 3;
constexpr float kTinyLength = 1.1920929e-7f;

// The searches for a free circle, widest first: rings, spacing, radius.
struct CRingSearch {
  int32_t rings;
  float spacing;
  float radius;
};
// The first three entries look near the point for radii 40, 25 and 15, the last three farther out
// for 25, 15 and 10, so a near circle of 15 wins over a far one of 25. Rings count from 0: 5 rings
// at 20 reach 80 along an axis and test up to 81 points, 15 rings at 15 reach 210 and test up to
// 841.
constexpr CRingSearch kRingSearches[] = {{5, 20.0f, 40.0f},  {6, 15.0f, 25.0f},  {6, 15.0f, 15.0f},
                                         {15, 15.0f, 25.0f}, {15, 15.0f, 15.0f}, {15, 15.0f, 10.0f}};

// PlaceOnFreeGround takes the parties for which this holds and PlaceAtPosts the others, so no
// party is placed by both. A new role counts as open ground unless it is listed here.
bool PlacesOnGround(int32_t role) { return role != Role::kBuildingDefender && role != Role::kMilitia; }

}  // namespace level_placement_detail

using namespace level_placement_detail;

// Orders.Unused does matter here: PlanRoutes looks up the world squad by it. Route and Reveal are
// left for PlanRoutes to fill.
CLevelParty MakeLevelParty(const CLevelGroup& group) {
  CLevelParty party;
  party.Names = group.names;
  party.Side = group.side;
  party.MapPosition = CMatVector2(group.x, group.y);
  party.Orders.Role = group.role.kind;
  party.Orders.Unused = group.role.groupId;
  party.Orders.TargetId = group.role.targetId;
  return party;
}

// Works from the middle of each side outwards, with both signs of the offset c. At i = 0 the
// mirrored point would be the same one, so it is skipped, and the left and right sides stop before
// i = ring because the corners already came from the first four lines. Ring 1 thus gives 4 side
// middles and 4 corners without duplicates.
void RingPoints(const CMatVector3& centre, float spacing, int32_t ring, std::vector<CMatVector3>& out) {
  if (ring < 0) return;
  if (ring == 0) {
    out.push_back(centre);
    return;
  }
  const float a = static_cast<float>(ring) * spacing;
  const float x = centre.x;
  const float y = centre.y;
  const float z = centre.z;
  for (int32_t i = 0; i <= ring; ++i) {
    const float c = static_cast<float>(i) * spacing;
    out.emplace_back(x + c, y, z + a);
    if (i > 0) out.emplace_back(x - c, y, z + a);
    out.emplace_back(x + c, y, z - a);
    if (i > 0) out.emplace_back(x - c, y, z - a);
    if (i < ring) {
      out.emplace_back(x - a, y, z + c);
      if (i > 0) out.emplace_back(x - a, y, z - c);
      out.emplace_back(x + a, y, z + c);
      if (i > 0) out.emplace_back(x + a, y, z - c);
    }
  }
}

// Filters just the part it appended, so earlier entries of out survive. Rings run from 0 to
// floor(Radius / spacing) - 1: at spacing 7 a radius of 40 gives 5 rings or 81 points, whose
// corners lie 39.6 away and pass, while a radius of 10 gives the centre alone. The negated test
// also turns away a NaN spacing.
void GridPointsInCircle(const CFreeCircle& circle, float spacing, std::vector<CMatVector3>& out) {
  if (!(spacing > 0.0f)) return;
  const auto rings = static_cast<int32_t>(std::floor(circle.Radius / spacing));
  const size_t first = out.size();
  for (int32_t ring = 0; ring < rings; ++ring) RingPoints(circle.Centre, spacing, ring, out);
  size_t kept = first;
  for (size_t i = first; i < out.size(); ++i) {
    if ((out[i] - circle.Centre).Length() <= circle.Radius) out[kept++] = out[i];
  }
  out.resize(kept);
}

CLevelPlacement::CLevelPlacement(const CPlacementContext& context) : m_context(context) {}

// Routes come first because the factory is handed party.Orders, Route and Reveal included, at the
// moment a character is made.
void CLevelPlacement::PlaceCharacters(std::vector<CLevelParty>& parties) {
  PlanRoutes(parties);
  PlaceNamedCharacters();
  PlaceOnFreeGround(parties);
  PlaceAtPosts(parties);
}

// Route is replaced but Reveal is appended to, so a second run over the same parties would list
// the sightings twice.
void CLevelPlacement::PlanRoutes(std::vector<CLevelParty>& parties) {
  for (CLevelParty& party : parties) {
    if (party.Orders.Role != Role::kWanderer) continue;
    std::deque<CMatVector3> route;
    CWorldObjectNPCSquad* squad =
        m_context.troops != nullptr ? m_context.troops->GetNPCSquad(party.Orders.Unused) : nullptr;
    // A party without a world squad has no world route: it keeps none.
    if (squad != nullptr && m_context.frame != nullptr) {
      std::vector<CMatVector2> points;
      squad->ForEachRoutePoint(points);
      for (const CMatVector2& point : points) route.push_back(m_context.frame->MapToLevel(point));
    }
    ClipRoute(route);
    party.Orders.Route.assign(route.begin(), route.end());
    if (squad == nullptr) continue;
    const CWorldPerception* perception = squad->GetPerception();
    if (perception == nullptr) continue;
    for (const CWorldPerception::CSighting& sighting : perception->GetSightings()) {
      if (sighting.type == CWorldObject::kTypePlayerSquad || sighting.type == CWorldObject::kTypeComputerSquad) {
        party.Orders.Reveal.emplace_back(sighting.id, kRevealSeconds);
      }
    }
  }
}

// The index moves on only past a point that is kept; after an erase the next point has slid into
// its place. Without a mesh nothing snaps and the route ends up empty.
void CLevelPlacement::ClipRoute(std::deque<CMatVector3>& route) {
  size_t at = 0;
  while (at < route.size()) {
    const CMatVector3 inside = m_context.levelBounds.ClosestPoint(route[at]);
    // Taking the height of the clamped point leaves just the horizontal distance to the box. With
    // the box ending at x = 1000, a point at 1060 is 60 outside and ends the route, while one at
    // 1040 is 40 outside and the route goes on; both are snapped from x = 1000.
    const CMatVector3 level(route[at].x, inside.y, route[at].z);
    const bool far = (level - inside).Length() > kRouteOutside;
    CMatVector3 snapped = inside;
    bool found =
        m_context.navMesh != nullptr && m_context.navMesh->SnapPointBySize(snapped, kSeededPreset, kNarrowExtents);
    if (!found && m_context.navMesh != nullptr) {
      snapped = inside;
      found = m_context.navMesh->SnapPointBySize(snapped, kSeededPreset, kWideExtents);
    }
    if (found) {
      route[at] = snapped;
      ++at;
    } else {
      route.erase(route.begin() + static_cast<std::ptrdiff_t>(at));
    }
    // The index now stands right behind the last kept point, so the far point itself stays if it
    // snapped and what follows it goes.
    if (far) {
      route.erase(route.begin() + static_cast<std::ptrdiff_t>(std::min(at, route.size())), route.end());
      return;
    }
  }
}

// The factory's result can be ignored here, since no post was reserved that would have to be given
// back.
void CLevelPlacement::PlaceNamedCharacters() {
  if (m_context.groups == nullptr || m_context.factory == nullptr) return;
  for (const CNamedSpot& spot : m_context.groups->GetNamedSpots()) {
    if (spot.Name.empty()) continue;
    CNPCGroupOrders orders;
    orders.Role = kNoAIRole;
    orders.Unused = -1;
    orders.TargetId = -1;
    CBrainAssignment assignment;
    assignment.Slot = kSlotNamed;
    assignment.GuardPosition = spot.Placement.position;
    assignment.GuardHeading = spot.Placement.heading;
    m_context.factory->CreateCombatPlayer(spot.Name, kSideNone, orders, assignment);
  }
}

// MakePoses yields one pose per name, so poses[i] belongs to party.Names[i]. It appends, which is
// why the list is cleared for each party.
void CLevelPlacement::PlaceOnFreeGround(const std::vector<CLevelParty>& parties) {
  if (m_context.factory == nullptr) return;
  std::vector<CPlacement> poses;
  for (const CLevelParty& party : parties) {
    if (!PlacesOnGround(party.Orders.Role)) continue;
    const CFreeCircle circle = FindPartySpot(m_context.levelBounds, party);
    poses.clear();
    MakePoses(circle, static_cast<int32_t>(party.Names.size()), poses);
    for (size_t i = 0; i < poses.size(); ++i) {
      CBrainAssignment assignment;
      assignment.Slot = kSlotFree;
      assignment.GuardPosition = poses[i].position;
      assignment.GuardHeading = poses[i].heading;
      m_context.factory->CreateCombatPlayer(party.Names[i], party.Side, party.Orders, assignment);
    }
  }
}

// A post is taken under kReservedCharacterId because the real id is known only once the factory
// has run. When AssignPost finds none, the rest of the party is not placed. The assignment's Area
// points at the post's own route, so the post must stay in place while the assignment is in use.
void CLevelPlacement::PlaceAtPosts(const std::vector<CLevelParty>& parties) {
  if (m_context.groups == nullptr || m_context.factory == nullptr) return;
  for (const CLevelParty& party : parties) {
    if (PlacesOnGround(party.Orders.Role)) continue;
    for (const std::string& partyName : party.Names) {
      CGuardPost* post = m_context.groups->AssignPost(kReservedCharacterId, party.Orders.Role, party.Orders.TargetId);
      if (post == nullptr) break;
      // A named post was laid out for that character.
      const std::string& name = !post->Name.empty() && post->Name != "patrol" ? post->Name : partyName;
      CBrainAssignment assignment;
      assignment.Slot = post->Kind;
      assignment.GuardPosition = post->Placement.position;
      assignment.GuardHeading = post->Placement.heading;
      assignment.Building = post->Building;
      assignment.Area = &post->Route;
      const int32_t id = m_context.factory->CreateCombatPlayer(name, party.Side, party.Orders, assignment);
      // On a refusal the post is given back under the same placeholder id it was taken with;
      // ReleasePost needs the building's group and index, hence the null checks.
      if (id != -1) {
        post->AssignedId = id;
      } else if (post->Building != nullptr && post->Building->Group != nullptr) {
        m_context.groups->ReleasePost(post->Building->Group->Id, post->Building->Index, post->Kind,
                                      kReservedCharacterId);
      }
    }
  }
}

bool CLevelPlacement::FindFreeCircle(const CMatVector3& point, CFreeCircle& out) {
  for (const CRingSearch& search : kRingSearches) {
    if (TryRings(point, search.rings, search.spacing, search.radius, out)) return true;
  }
  return false;
}

bool CLevelPlacement::TryRings(const CMatVector3& point, int32_t rings, float spacing, float radius, CFreeCircle& out) {
  if (m_context.navMesh == nullptr) return false;
  std::vector<CMatVector3> points;
  for (int32_t ring = 0; ring < rings; ++ring) {
    points.clear();
    RingPoints(point, spacing, ring, points);
    for (const CMatVector3& candidate : points) {
      CMatVector3 snapped = candidate;
      if (!m_context.navMesh->SnapPointBySize(snapped, kSeededPreset, kNarrowExtents)) continue;
      float distance = 0.0f;
      // The radius is also the limit of the wall search, so a smaller result means a wall inside
      // the circle. The exact comparison relies on the limit coming back unchanged.
      if (m_context.navMesh->DistanceToWall(snapped, distance, radius, kSeededPreset) && distance == radius) {
        out.Centre = snapped;
        out.Radius = radius;
        return true;
      }
    }
  }
  return false;
}

// The party's point is clamped into the box first, so a party off the level searches from the
// nearest edge. Each random try repeats the six ring searches, so a level without free ground
// costs 65 rounds before the fallback.
CFreeCircle CLevelPlacement::FindPartySpot(const CMatBoundingBox& box, const CLevelParty& party) {
  CMatVector3 start = m_context.frame != nullptr ? m_context.frame->MapToLevel(party.MapPosition) : box.GetCenter();
  start = box.ClosestPoint(start);
  CFreeCircle circle;
  if (FindFreeCircle(start, circle)) return circle;
  const CMatVector3 size = box.GetSize();
  for (int32_t attempt = 0; attempt < kMaxSpotTries; ++attempt) {
    // Separate statements fix the order of the draws, x before z; as arguments of one call C++
    // would leave it open.
    const float u1 = m_context.random->NextFloat();
    const float u2 = m_context.random->NextFloat();
    const CMatVector3 candidate = box.min + CMatVector3(size.x * u1, 0.0f, size.z * u2);
    if (FindFreeCircle(candidate, circle)) return circle;
  }
  // No free ground anywhere (a level without seed-connected polygons): the
  // party stands together at its own point, on the mesh where possible.
  circle.Centre = start;
  circle.Radius = kFallbackRadius;
  if (m_context.navMesh != nullptr) {
    CMatVector3 snapped = start;
    if (m_context.navMesh->SnapPointBySize(snapped, kFallbackPreset, kWideExtents)) circle.Centre = snapped;
  }
  return circle;
}

// Swapping the picked point to the back and popping it keeps two characters from getting the same
// one. Once the grid is used up, the remaining characters stand at the centre with a base heading
// of 0.
void CLevelPlacement::MakePoses(const CFreeCircle& circle, int32_t count, std::vector<CPlacement>& out) {
  std::vector<CMatVector3> grid;
  GridPointsInCircle(circle, kPoseSpacing, grid);
  for (int32_t i = 0; i < count; ++i) {
    CMatVector3 position = circle.Centre;
    float base = 0.0f;
    if (!grid.empty()) {
      const uint32_t k = m_context.random->NextBelow(static_cast<uint32_t>(grid.size()));
      std::swap(grid[k], grid.back());
      position = grid.back();
      grid.pop_back();
      const CMatVector3 away = position - circle.Centre;
      if (away.Length() >= kTinyLength) base = std::atan2(away.z, away.x);
    }
    // For draws from 0 to 1 the jitter is at most 0.314 rad, about 18 degrees, to either side of
    // the direction away from the centre. A pose 7 units along +z has base 1.571; a draw of 0.75
    // adds 0.157 and gives 1.728.
    const float heading = (m_context.random->NextFloat() - 0.5f) * kPoseJitter + base;
    out.emplace_back(position, heading);
  }
}

}  // namespace Logic::KS
