/*
 * Builds the list of groups that take part in a level at a given world point. The point fixes the
 * sector and perhaps a location, and these decide who is near enough. Groups are appended in a
 * fixed order: player squads, players stationed at the location, NPC squads, then free militia
 * places. For NPC squads, the geometry helpers test whether the route touches a hostile location's
 * outline, which separates attackers from those passing by.
 */
#include "rules/campaign/level_groups.h"

#include <algorithm>
#include <cmath>

#include "rules/campaign/side_relations.h"
#include "rules/campaign/world_character.h"
#include "rules/campaign/world_locations.h"
#include "rules/campaign/world_map.h"
#include "rules/campaign/world_object_location.h"
#include "rules/campaign/world_object_npc_squad.h"
#include "rules/campaign/world_object_player.h"
#include "rules/campaign/world_object_player_squad.h"
#include "rules/campaign/world_troop_manager.h"

namespace Logic::KS {

namespace level_groups_detail {

// The comparisons below use `>`, so a squad at exactly this distance still takes part.
constexpr float kEncounterDistance = 80.0f;
constexpr int32_t kRoleAttack = 0;
constexpr int32_t kRoleGuard = 1;
constexpr int32_t kRolePassing = 4;
constexpr int32_t kRoleDefenders = 5;
constexpr int32_t kDefenderSide = 5;
constexpr int32_t kHostile = 2;

// The sign tells on which side of the line from o to a the point b lies, and zero means all three
// are in line. For (0,0), (1,0) and (0,1) the result is 1.
float Cross(const CMatVector2& o, const CMatVector2& a, const CMatVector2& b) {
  return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Checks only the bounding box of p and r, so it is valid only when q is already known to lie on
// their line.
bool OnSegment(const CMatVector2& p, const CMatVector2& q, const CMatVector2& r) {
  return std::min(p.x, r.x) <= q.x && q.x <= std::max(p.x, r.x) && std::min(p.y, r.y) <= q.y &&
         q.y <= std::max(p.y, r.y);
}

bool SegmentsMeet(const CMatVector2& a, const CMatVector2& b, const CMatVector2& c, const CMatVector2& d) {
  const float d1 = Cross(c, d, a);
  const float d2 = Cross(c, d, b);
  const float d3 = Cross(a, b, c);
  const float d4 = Cross(a, b, d);
  // A proper crossing needs the ends of each segment on opposite sides of the other. For
  // (0,0)-(2,2) and (0,2)-(2,0) the values are -4, 4, 4 and -4.
  if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0))) return true;
  // A zero means an end lies on the other segment's line; this catches touching ends and
  // overlapping segments, which the strict test above misses.
  return (d1 == 0 && OnSegment(c, a, d)) || (d2 == 0 && OnSegment(c, b, d)) || (d3 == 0 && OnSegment(a, c, b)) ||
         (d4 == 0 && OnSegment(a, d, b));
}

// Whether a segment meets an edge of one of the location's area outlines.
bool MeetsOutline(const CWorldObjectLocation& location, const CMatVector2& from, const CMatVector2& to) {
  for (const CWorldObjectLocation::CArea& area : location.GetAreas()) {
    const CMatVector2 corners[4] = {{area[0], area[1]}, {area[2], area[1]}, {area[2], area[3]}, {area[0], area[3]}};
    // The corners run round the rectangle and the modulo joins the last to the first. Only edges
    // are tested, so a segment wholly inside an area does not meet it.
    for (int32_t i = 0; i < 4; ++i) {
      if (SegmentsMeet(from, to, corners[i], corners[(i + 1) % 4])) return true;
    }
  }
  return false;
}

bool RouteMeets(const CWorldObjectSquad& squad, const CWorldObjectLocation& location) {
  std::vector<CMatVector2> points;
  squad.ForEachRoutePoint(points);
  // The first leg starts where the squad stands now. Without route points there is no leg, and the
  // answer is false.
  CMatVector2 from = squad.GetPosition();
  for (const CMatVector2& to : points) {
    if (MeetsOutline(location, from, to)) return true;
    from = to;
  }
  return false;
}

}  // namespace level_groups_detail

void CollectLevelGroups(const CWorldMap& map, const CWorldTroopManager& troops, const CMatVector2& point,
                        std::vector<CLevelGroup>& groups) {
  using namespace level_groups_detail;
  // Cleared before the sector lookup, so a point outside every sector gives an empty list rather
  // than the caller's old groups.
  groups.clear();
  const CWorldMap::CSector* sector = map.FindSectorAt(point);
  if (sector == nullptr) return;
  const CWorldLocations& locations = map.GetLocations();
  const CWorldObjectLocation* here = locations.GetLocationAt(point);
  const auto distanceTo = [&](const CWorldObject& object) {
    // At a location the distance is the one the location itself reports; elsewhere it is the
    // straight line from the point.
    if (here != nullptr) return here->GetDistance(object.GetPosition());
    const float dx = object.GetPosition().x - point.x;
    const float dy = object.GetPosition().y - point.y;
    return std::sqrt(dx * dx + dy * dy);
  };
  const auto inSector = [&](const CMatVector2& p) {
    // Lower bounds are included and upper bounds are not, so a position on the border between two
    // adjoining sectors belongs to one of them.
    return sector->area[0] <= p.x && p.x < sector->area[2] && sector->area[1] <= p.y && p.y < sector->area[3];
  };

  for (int32_t i = 0; i < troops.GetPlayerSquadCount(); ++i) {
    const CWorldObjectPlayerSquad& squad = *troops.GetPlayerSquad(i);
    if (distanceTo(squad) > kEncounterDistance) continue;
    CLevelGroup group;
    group.side = 0;
    group.x = squad.GetPosition().x;
    group.y = squad.GetPosition().y;
    group.role.groupId = squad.GetId();
    for (const CWorldObjectPlayer* member : squad.GetMembers()) group.names.push_back(member->GetCharacter().GetName());
    groups.push_back(std::move(group));
  }

  if (here != nullptr && here->GetStationedCount() != 0) {
    CLevelGroup group;
    group.x = here->GetPosition().x;
    group.y = here->GetPosition().y;
    for (int32_t i = 0; i < troops.GetPlayerCount(); ++i) {
      const CWorldObjectPlayer& player = *troops.GetPlayer(i);
      // Players in a squad are left out here because the loop above names them through their
      // squad.
      if (player.GetState() == CWorldObjectPlayer::kStateInSquad) continue;
      const CWorldObjectLocation* at = locations.GetLocationAt(player.GetPosition());
      if (at != nullptr && at->GetId() == here->GetId()) group.names.push_back(player.GetCharacter().GetName());
    }
    groups.push_back(std::move(group));
  }

  for (int32_t i = 0; i < troops.GetNPCSquadCount(); ++i) {
    const CWorldObjectNPCSquad& squad = *troops.GetNPCSquad(i);
    if (squad.GetMemberCount() == 0) continue;
    const CWorldObjectLocation* standing = locations.GetLocationAt(squad.GetPosition());
    const bool guarding = standing != nullptr && standing->GetGarrison() != nullptr &&
                          &standing->GetGarrison()->GetWorldObject() == &squad;
    // Inside the sector distance does not matter. From outside, a squad joins only when it is near
    // and is not a garrison, so guards of a neighbouring sector's location stay at their post.
    if (!inSector(squad.GetPosition()) && (guarding || distanceTo(squad) > kEncounterDistance)) continue;
    CLevelGroup group;
    group.side = squad.GetSide();
    group.x = squad.GetPosition().x;
    group.y = squad.GetPosition().y;
    group.names = squad.GetMembers();
    // Passing is the starting role, kept unless the squad proves to be a guard or an attacker
    // below.
    group.role.kind = kRolePassing;
    group.role.groupId = squad.GetId();
    if (guarding && standing->GetSectorNumber() == sector->number) {
      group.role.kind = kRoleGuard;
      group.role.targetId = standing->GetId();
    } else {
      // The loop runs to the end, so when the route meets several hostile locations the last one
      // in the list becomes the target.
      for (const CWorldObjectLocation* location : locations.GetLocationsInSector(sector->number)) {
        if (GetSideRelation(squad.GetSide(), location->GetSide()) != kHostile) continue;
        if (!RouteMeets(squad, *location)) continue;
        group.role.kind = kRoleAttack;
        group.role.targetId = location->GetId();
      }
    }
    groups.push_back(std::move(group));
  }

  for (const CWorldObjectLocation* location : locations.GetLocationsInSector(sector->number)) {
    const int32_t free = location->GetFreeMilitiaPlaces();
    if (free <= 0) continue;
    CLevelGroup group;
    group.side = kDefenderSide;
    group.x = location->GetPosition().x;
    group.y = location->GetPosition().y;
    group.role.kind = kRoleDefenders;
    group.role.targetId = location->GetId();
    // Militia have no names yet, so each free place becomes an empty string: three places give a
    // group of three. The check above ensures the count is positive before the cast to size_t.
    group.names.assign(static_cast<size_t>(free), std::string());
    groups.push_back(std::move(group));
  }
}

}  // namespace Logic::KS
