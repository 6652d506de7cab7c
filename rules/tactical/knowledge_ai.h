#pragma once

#include <cstdint>
#include <vector>

#include "code_shared/math/vector3.h"
#include "rules/campaign/side_relations.h"
#include "rules/tactical/knowledge.h"

namespace Logic::KS {

class CAIArmyController;
class CTacticalPlayer;
class CKnowledgeAI;

// An AI control that keeps a knowledge of its own; friends standing close
// share it through the army controller.
class CKnowledgeAIOwner {
 public:
  virtual ~CKnowledgeAIOwner() = default;
  virtual CKnowledgeAI& GetKnowledgeAI() = 0;
};

// The knowledge of one computer-controlled character: it absorbs the
// character's own perception at each think, pools what friends within 75
// units know of characters, and scores the known enemies for the brain.
class CKnowledgeAI : public CKnowledge {
 public:
  static constexpr float kShareDistance = 75.0f;
  static constexpr float kRefreshVisibility = 80.0f;
  static constexpr float kRefreshSeconds = 3.0f;
  static constexpr float kRecentLimit = 3600.0f;

  CKnowledgeAI(CTacticalPlayer& owner, CCombat& combat);

  int32_t NoticePlayer(const CKnowledgePlayer& record) override;

  // Ages everything and refreshes the poses of characters seen clearly in
  // the last 3 s; every control update.
  void Update(float dt, CCombat& combat);
  // At each think: takes over (and empties) the perception, then scores.
  void Absorb(CKnowledge& perception, const CAIArmyController* army);
  void AbsorbPerception(CKnowledge& perception, const CAIArmyController* army);
  void UpdateRecencyScores();
  void UpdateProximityScores();
  void RefreshSeenPoses(CCombat& combat);

  // Null when nothing qualifies.
  CKnowledgePlayer* GetBestByRecency();
  CKnowledgePlayer* GetMostRecent();
  void CollectEnemies(std::vector<CKnowledgePlayer*>& out, const CMatVector3& origin, float maximumAge,
                      float maximumDistance, const CSideFilter& filter);
  // The collected candidate with the shortest path from the owner.
  CKnowledgePlayer* FindNearestReachable(float maximumAge, float maximumDistance, const CSideFilter& filter);
  CKnowledgePlayer* FindNearestReachableByRelation(float maximumAge, float maximumDistance, int32_t relation);

  CTacticalPlayer& GetOwner() const { return m_owner; }

 private:
  CCombat& m_combat;
  CTacticalPlayer& m_owner;
  std::vector<CKnowledgePlayer*> m_candidates;
};

// The candidate whose path from the walker is shortest; candidates without
// a path are skipped. Null when none has one.
CKnowledgePlayer* FindNearestKnownByPath(const CTacticalPlayer& walker,
                                         const std::vector<CKnowledgePlayer*>& candidates);

}  // namespace Logic::KS
