#pragma once

#include <cstdint>

#include "rules/ai/ai_level_services.h"

namespace Logic::KS {

class CCombatGroupTable;

// The NPC-group half of the AI's level services, answered from the combat's
// group table; the level derives from it and supplies the rest. Without a
// table every question gets the empty answer.
class CGroupLevelServices : public CAILevelServices {
 public:
  void SetGroups(CCombatGroupTable* groups) { m_groups = groups; }
  CCombatGroupTable* GetGroups() const { return m_groups; }

  bool GetBuildingState(const CBuildingTarget& building, int32_t& side, bool& hostilePresent) override;
  const CBuildingTarget* NearestHostileBuilding(int32_t groupId, const CMatVector3& position, int32_t side) override;
  bool AssignPost(int32_t characterId, const CNPCGroupOrders& orders, CBrainAssignment& post) override;
  void ReleasePost(const CBrainAssignment& post, int32_t characterId) override;
  bool RandomPositionNear(int32_t groupId, CMatVector3& position, float& heading) override;
  int32_t GetGroupSide(int32_t groupId) override;
  bool HasRoutePoints(const CDefenceArea& area) override;

 private:
  CCombatGroupTable* m_groups = nullptr;
};

}  // namespace Logic::KS
