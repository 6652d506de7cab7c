#pragma once

#include <cstdint>
#include <memory>

#include "code_shared/math/vector3.h"
#include "rules/ai/brain_control.h"

namespace Logic::KS {

class CAIKnowledgeView;
class CBuildingTarget;
class CCombat;
class CDefenceArea;
class CGrid;
class CPlayerPose;
class CTacticalCharacter;
struct CBrainAssignment;
struct CNPCGroupOrders;

// What the AI needs of the running level beyond the combat: the knowledge of
// a new AI character (perception builds it), the target selector and the
// line-of-sight test of the tactical rules, the level's AI position grid,
// and the NPC groups with their buildings and posts. The level binds it.
class CAILevelServices {
 public:
  virtual ~CAILevelServices() = default;

  virtual std::unique_ptr<CAIKnowledgeView> CreateKnowledge(CTacticalCharacter& character, CCombat& combat) = 0;
  virtual CAITargetChoice ChooseBestTarget(CTacticalCharacter& character, CAIKnowledgeView& knowledge,
                                           const CPlayerPose& pose, float distance, bool indirect) = 0;
  // Query kind 3 from the viewer's pose to the pose of the character with
  // the id; 0 when that character is not in the level.
  virtual float TestLineOfSight(CTacticalCharacter& viewer, int32_t targetId) = 0;
  // Null when the level has none.
  virtual CGrid* GetGrid() = 0;

  // The side holding a building and whether hostiles are inside.
  virtual bool GetBuildingState(const CBuildingTarget& building, int32_t& side, bool& hostilePresent) = 0;
  // The building of the group nearest the position whose owner is hostile to
  // the side; null when the group has none.
  virtual const CBuildingTarget* NearestHostileBuilding(int32_t groupId, const CMatVector3& position, int32_t side) = 0;
  // A free post for the character from its group's orders: its kind as
  // Slot, building, route, position and heading. False when none is free.
  virtual bool AssignPost(int32_t characterId, const CNPCGroupOrders& orders, CBrainAssignment& post) = 0;
  virtual void ReleasePost(const CBrainAssignment& post, int32_t characterId) = 0;
  // A random point near one of the group's buildings; false when it has none.
  virtual bool RandomPositionNear(int32_t groupId, CMatVector3& position, float& heading) = 0;
  // The group's side; 6 when there is no such group.
  virtual int32_t GetGroupSide(int32_t groupId) = 0;
  virtual bool HasRoutePoints(const CDefenceArea& area) = 0;
};

}  // namespace Logic::KS
