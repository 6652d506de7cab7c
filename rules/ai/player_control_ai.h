#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>

#include "rules/ai/brain.h"
#include "rules/ai/behaviour_world.h"
#include "rules/ai/brain_control.h"
#include "rules/campaign/ai_army_controller.h"
#include "rules/tactical/player_control_queue.h"

namespace Logic::KS {

class CAIArmy;
class CAIKnowledgeView;
class CAILevelServices;
class CTacticalCharacter;

// When a brain thinks next: at irregular intervals drawn from the
// character's slowness (derived attribute 3), at least 0.3 s apart.
struct CThinkTimer {
  static constexpr float kMaxRemaining = 10.0f;
  static constexpr float kMinInterval = 0.3f;

  float Remaining = 0.0f;
  float Interval = 0.0f;
  float LastInterval = 0.0f;

  // Counts dt off; true when the brain thinks now, with a new interval drawn.
  bool Advance(float dt, float slowness, CBaseRandom& random);
};

// The command queue of a computer-controlled character: its orders come
// from a brain. Each frame it keeps the character noticeable, works off the
// reveal orders, updates the knowledge, makes way for others, lets the brain
// think when the timer fires, and then runs the ordinary queue update.
class CPlayerControlAI : public CPlayerControlQueue, public CBrainControl, public CAIControl, public CBehaviourWorld {
 public:
  CPlayerControlAI(CTacticalCharacter* character, CCombat* combat, CAIArmy* army, CAILevelServices* services);
  ~CPlayerControlAI() override;

  // Installs the brain (a null brain changes nothing) and gives the
  // character its first behaviour: armament or a reload.
  void SetBrain(std::unique_ptr<CBrain> brain);
  void SetCurrentBehaviour(int32_t id, std::initializer_list<CPlayerCommand> commands);
  void Update(float dt, CCombat& combat) override;

  CBrain* GetBrain() const { return m_brain.get(); }
  CTacticalCharacter& GetCharacter() const { return *m_character; }
  CAIArmy* GetArmy() const { return m_army; }
  const CThinkTimer& GetThinkTimer() const { return m_timer; }
  CThinkTimer& GetThinkTimer() { return m_timer; }

  // CBrainControl
  CTacticalPlayer& GetPlayer() override;
  int32_t GetCharacterId() const override;
  CMatVector3 GetGroundPosition() const override;
  CAIKnowledgeView& GetKnowledge() override { return *m_knowledge; }
  CBaseRandom& GetRandom() override;
  int32_t GetSide() const override;
  int32_t GetSideRelation(int32_t first, int32_t second) const override;
  int32_t GetAlertState() const override;
  void SetAlertState(int32_t state) override;
  void PostCharacterEvent(int32_t event) override;
  bool IsCommandQueueEmpty() const override { return GetQueue().empty(); }
  bool QueueCommand(CPlayerCommand& command) override { return CPlayerControlQueue::QueueCommand(command); }
  void CancelCommands() override { CPlayerControlQueue::CancelCommands(); }
  const CBrainWeapon* GetWeapon() const override;
  float GetSightRange() const override;
  bool ReadyGrenade() override;
  bool ReadyMedikit() override;
  bool GetBuildingState(const CBuildingTarget& building, int32_t& side, bool& hostilePresent) const override;
  float TestLineOfSight(int32_t characterId) override;
  CAITargetChoice ChooseBestTarget(const CPlayerPose& pose, float distance, bool indirect) override;
  void QueryFriendPositions(float radius, std::vector<CMatVector3>& out) override;
  bool IsPositionFree(const CMatVector3& point, float radius) const override;
  CGrid* GetGrid() override;
  CNavMesh* GetNavMesh() override;
  int32_t GetMoveEntityType() const override;
  bool CanReach(const CMatVector3& point) const override;
  CBehaviourWorld* GetBehaviourWorld() override { return this; }

  // CBehaviourWorld (player_control_ai_world.cpp)
  void QueryCharacters(const CMatVector3& centre, float radius, int32_t side, int32_t relation, uint32_t excludedFlags,
                       std::vector<CAINearbyCharacter>& out) override;
  uint32_t GetOwnStateFlags() override;
  float GetThrowRange() override;
  bool IsSegmentBlocked(int32_t kind, const CMatVector3& from, const CMatVector3& to) override;
  float LineOfSightTo(int32_t kind, const CPlayerPose& target) override;
  void PostEvent(int32_t kind, float delay) override;
  float GetPathLengthTo(const CMatVector3& point) override;
  bool IsMagazineBelow(float fraction) override;
  void SetPendingRemoval() override { CPlayerControlQueue::SetPendingRemoval(true); }
  std::vector<CMatVector3> GetAreaRoute(const CDefenceArea& area) override;
  int32_t GetNpcKind() override;
  int32_t GetBodySize() override;
  float GetCoverValue(const CGridPoint& point, int32_t stance) override;
  float GetProtectionFrom(const CGridPoint& point, int32_t stance, const CMatVector3& from) override;

 private:
  float GetSlowness() const;
  void WorkRevealOrders(float dt, CCombat& combat);
  void MakeWay(CCombat& combat);

  CTacticalCharacter* m_character;
  CAIArmy* m_army;
  CAILevelServices* m_services;
  std::unique_ptr<CAIKnowledgeView> m_knowledge;
  std::unique_ptr<CBrain> m_brain;
  CThinkTimer m_timer;
  mutable CBrainWeapon m_weapon;
};

}  // namespace Logic::KS
