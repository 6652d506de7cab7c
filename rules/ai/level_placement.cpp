#include "rules/ai/level_placement.h"

#include "rules/campaign/level_groups.h"
#include "rules/tactical/npc_groups.h"

namespace Logic::KS {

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

void RingPoints(const CMatVector3&, float, int32_t, std::vector<CMatVector3>&) {}
void GridPointsInCircle(const CFreeCircle&, float, std::vector<CMatVector3>&) {}

CLevelPlacement::CLevelPlacement(const CPlacementContext& context) : m_context(context) {}

void CLevelPlacement::PlaceCharacters(std::vector<CLevelParty>& parties) {
  PlanRoutes(parties);
  PlaceNamedCharacters();
  PlaceOnFreeGround(parties);
  PlaceAtPosts(parties);
}

void CLevelPlacement::PlanRoutes(std::vector<CLevelParty>&) {}
void CLevelPlacement::PlaceNamedCharacters() {}
void CLevelPlacement::PlaceOnFreeGround(const std::vector<CLevelParty>&) {}
void CLevelPlacement::PlaceAtPosts(const std::vector<CLevelParty>&) {}
bool CLevelPlacement::FindFreeCircle(const CMatVector3&, CFreeCircle&) { return false; }
bool CLevelPlacement::TryRings(const CMatVector3&, int32_t, float, float, CFreeCircle&) { return false; }
CFreeCircle CLevelPlacement::FindPartySpot(const CMatBoundingBox&, const CLevelParty&) { return {}; }
void CLevelPlacement::MakePoses(const CFreeCircle&, int32_t, std::vector<CPlacement>&) {}

}  // namespace Logic::KS
