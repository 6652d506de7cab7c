#pragma once

#include <cstdint>
#include <vector>

#include "code_shared/math/vector3.h"

class CBaseRandom;
class CNavMesh;

namespace Logic::KS {

class CAIKnowledgeView;
class CBehaviourWorld;
class CPlayerPose;
struct CAIKnownPlayer;
class CBuildingTarget;
class CGrid;
class CPlayerCommand;
class CTacticalPlayer;

// The weapon values the brain reads of the character's weapon.
struct CBrainWeapon {
  // 0 launcher, 1 rifle, 2 handgun, 3 knife, 4 none.
  int32_t Class = 4;
  // The brain's effective range is ten times this.
  float BestRange = 0.0f;
  // Per stance (prone, ducked, standing, aiming).
  float StanceValues[4] = {};
};

// The target selector's answer for one pose over the known characters.
struct CAITargetChoice {
  const CAIKnownPlayer* Record = nullptr;  // null when none was chosen
  int32_t PoseId = -1;                     // id of the record's known pose
  float HitValue = -1.0f;                  // above 0 when an aim zone can be hit
  bool Indirect = false;                   // may still be fired at indirectly
  bool Zones[3] = {};                      // aim zones 0, 1 and 2 can be hit
  // Hit value times the record's proximity score, or a hundredth of the
  // score for an indirect target, else 0.
  float TargetValue = 0.0f;
  // Body point 1 of the target's known pose, with the forward offset.
  CMatVector3 IndirectPoint;
};

// What a brain reaches through the AI control that owns it: the character,
// its knowledge, the level's services and the control's command queue. The
// AI control implements it; tests put a fake in its place.
class CBrainControl {
 public:
  virtual ~CBrainControl() = default;

  virtual CTacticalPlayer& GetPlayer() = 0;
  virtual int32_t GetCharacterId() const = 0;
  virtual CMatVector3 GetGroundPosition() const = 0;
  virtual CAIKnowledgeView& GetKnowledge() = 0;
  virtual CBaseRandom& GetRandom() = 0;
  virtual int32_t GetSide() const = 0;
  // The relation of the first side to the second: 0 friendly, 2 hostile.
  virtual int32_t GetSideRelation(int32_t first, int32_t second) const = 0;

  // The alert state kept in the character; the alert manager writes it and
  // posts the character events of entering a state.
  virtual int32_t GetAlertState() const = 0;
  virtual void SetAlertState(int32_t state) = 0;
  virtual void PostCharacterEvent(int32_t event) = 0;

  // The control's command queue.
  virtual bool IsCommandQueueEmpty() const = 0;
  virtual bool QueueCommand(CPlayerCommand& command) = 0;
  virtual void CancelCommands() = 0;

  // Null without a weapon in the first body slot.
  virtual const CBrainWeapon* GetWeapon() const = 0;
  // Range of the character's sight cone, unscoped.
  virtual float GetSightRange() const = 0;
  // Readies an item into the hand slot (the query may move it there).
  virtual bool ReadyGrenade() = 0;
  virtual bool ReadyMedikit() = 0;

  // The side holding a building and whether hostiles are inside; false when
  // the building is unknown.
  virtual bool GetBuildingState(const CBuildingTarget& building, int32_t& side, bool& hostilePresent) const = 0;
  // The line-of-sight value (query kind 3) from the character's pose to the
  // pose of the character with that id; 0 when it is not in the level.
  virtual float TestLineOfSight(int32_t characterId) = 0;
  // Chooses the best target among the known characters for a character
  // standing in the pose; `distance` is the pose's path distance.
  virtual CAITargetChoice ChooseBestTarget(const CPlayerPose& pose, float distance, bool indirect) = 0;
  // Positions of the characters within the radius that are friendly to the
  // character's side, not itself and neither downed nor dead.
  virtual void QueryFriendPositions(float radius, std::vector<CMatVector3>& out) = 0;
  // No other AI character stands within the radius of the point.
  virtual bool IsPositionFree(const CMatVector3& point, float radius) const = 0;

  // Null when the level has none.
  virtual CGrid* GetGrid() = 0;
  virtual CNavMesh* GetNavMesh() = 0;
  // 0, 1 or 2: the size class of the character's navigation agent.
  virtual int32_t GetMoveEntityType() const = 0;
  virtual bool CanReach(const CMatVector3& point) const = 0;
  // The level queries of the behaviours; null where there is none, and the
  // behaviours that need it then find nothing.
  virtual CBehaviourWorld* GetBehaviourWorld() { return nullptr; }
};

}  // namespace Logic::KS
