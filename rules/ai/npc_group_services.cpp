/*
 * Forwards the AI's questions about combat groups to the group table and copies what comes back
 * into the AI's own structures. Questions that need the table return null, false or kSideNone
 * while m_groups is null, whereas building state and route points are read straight from the
 * object passed in.
 */
#include "rules/ai/npc_group_services.h"

#include "rules/ai/brain_info.h"
#include "rules/tactical/npc_groups.h"

namespace Logic::KS {

bool CGroupLevelServices::GetBuildingState(const CBuildingTarget& building, int32_t& side, bool& hostilePresent) {
  side = building.Side;
  hostilePresent = building.HostilePresent != 0;
  return true;
}

const CBuildingTarget* CGroupLevelServices::NearestHostileBuilding(int32_t groupId, const CMatVector3& position,
                                                                   int32_t side) {
  const CCombatGroup* group = m_groups != nullptr ? m_groups->FindGroup(groupId) : nullptr;
  if (group == nullptr) return nullptr;
  float distance = 0.0f;
  return group->NearestBuilding(position, distance, CSideFilter{side, kRelationHostile});
}

// On false, post keeps its earlier contents. On true, Building and Area point at the table's own
// data rather than at copies, so the assignment must not be used after the guard post it came from
// is gone.
bool CGroupLevelServices::AssignPost(int32_t characterId, const CNPCGroupOrders& orders, CBrainAssignment& post) {
  const CGuardPost* given =
      m_groups != nullptr ? m_groups->AssignPost(characterId, orders.Role, orders.TargetId) : nullptr;
  if (given == nullptr) return false;
  post.Slot = given->Kind;
  post.Building = given->Building;
  post.Area = &given->Route;
  post.GuardPosition = given->Placement.position;
  post.GuardHeading = given->Placement.heading;
  return true;
}

// Finds the post again through the building's group id and index plus the slot, so Building and
// Slot must still hold what AssignPost stored.
void CGroupLevelServices::ReleasePost(const CBrainAssignment& post, int32_t characterId) {
  const CBuildingTarget* building = post.Building;
  if (m_groups == nullptr || building == nullptr || building->Group == nullptr) return;
  m_groups->ReleasePost(building->Group->Id, building->Index, post.Slot, characterId);
}

bool CGroupLevelServices::RandomPositionNear(int32_t groupId, CMatVector3& position, float& heading) {
  CPlacement placement;
  if (m_groups == nullptr || !m_groups->RandomPositionNear(groupId, placement)) return false;
  position = placement.position;
  heading = placement.heading;
  return true;
}

int32_t CGroupLevelServices::GetGroupSide(int32_t groupId) {
  return m_groups != nullptr ? m_groups->GetGroupSide(groupId) : kSideNone;
}

bool CGroupLevelServices::HasRoutePoints(const CDefenceArea& area) { return !area.points.empty(); }

}  // namespace Logic::KS
