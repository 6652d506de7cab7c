/*
 * Maintains what one computer-controlled character knows and ranks it for choosing targets. Update
 * ages the records and keeps clearly seen characters' poses current, while Absorb drains the
 * character's perception, pools the knowledge of nearby friends and then recomputes both scores.
 * The getters read those scores and ages, so the scores are as old as the last Absorb. The
 * pointers they return lead into the record vector and hold only until records are added or
 * cleared.
 */
#include "rules/tactical/knowledge_ai.h"

#include <algorithm>
#include <limits>

#include "code_shared/navigation/path.h"
#include "rules/campaign/ai_army_controller.h"
#include "rules/campaign/combat.h"
#include "rules/campaign/world_character.h"
#include "rules/tactical/knowledge_human.h"
#include "rules/tactical/tactical_player.h"

namespace Logic::KS {

// Owner and combat are kept as references, so both must outlive this object.
CKnowledgeAI::CKnowledgeAI(CTacticalPlayer& owner, CCombat& combat)
    : CKnowledge(owner.GetWorldCharacter().GetSide(), owner.GetWorldCharacter().GetId(), &combat), m_combat(combat),
      m_owner(owner) {}

int32_t CKnowledgeAI::NoticePlayer(const CKnowledgePlayer& record) {
  const int32_t old = CKnowledge::NoticePlayer(record);
  // Reports a character when it is new or turns from sensed to seen. The observer check keeps
  // records pooled from friends, which carry the friend's id, from being reported again.
  const bool noticed =
      old == kNoticedNew || (old == CKnowledgePlayer::kStateSensed && record.state == CKnowledgePlayer::kStateSeen);
  if (noticed && record.observerId == GetOwnerId()) m_combat.OnPlayerNoticed(MakeKnownPlayerInfo(record));
  return old;
}

void CKnowledgeAI::Update(float dt, CCombat& combat) {
  // Aging comes first, so the 3 s limit for refreshing poses is tested against the current ages.
  CKnowledge::Update(dt);
  RefreshSeenPoses(combat);
}

void CKnowledgeAI::Absorb(CKnowledge& perception, const CAIArmyController* army) {
  // Must precede the scoring, because records overwritten here have their scores reset to 0.
  AbsorbPerception(perception, army);
  UpdateRecencyScores();
  UpdateProximityScores();
}

void CKnowledgeAI::AbsorbPerception(CKnowledge& perception, const CAIArmyController* army) {
  auto& ages = KindAges();
  for (size_t i = 0; i < ages.size(); ++i) ages[i] = std::min(ages[i], perception.KindAges()[i]);
  // Only the first new fallen friend counts at one think.
  for (int32_t id : perception.FallenIds()) {
    // Ids already known return false and the loop goes on. Those behind the first new one are not
    // stored, so they can still count at a later think if perceived again.
    if (AddFallenId(id)) {
      ages[kAgeFallenFriend] = std::min(ages[kAgeFallenFriend], 0.0f);
      break;
    }
  }
  const CMatVector3 here = m_owner.GetPosition();
  for (const CKnowledgePlayer& record : perception.Players()) {
    // Characters that are not friends become records; a friend instead serves as a link to its own
    // knowledge.
    if (GetSideRelation(GetSide(), record.side) != kRelationFriendly) {
      NoticePlayer(record);
      continue;
    }
    if (record.IsDead() || army == nullptr) continue;
    auto* friendControl = dynamic_cast<CKnowledgeAIOwner*>(army->GetControl(record.GetCharacterId()));
    const CPlayer* friendBody = m_combat.GetPlayerById(record.GetCharacterId());
    if (friendControl == nullptr || friendBody == nullptr) continue;
    CKnowledgeAI& shared = friendControl->GetKnowledgeAI();
    // Merging with itself would walk the same vectors that the merge writes to.
    if (&shared == this) continue;
    // Distance is measured to where the friend stands now, not where it was perceived. The
    // friend's knowledge includes what it pooled earlier, so sightings can travel along a chain of
    // friends. Items are not shared.
    if ((friendBody->GetPosition() - here).Length() < kShareDistance) Merge(shared, false);
  }
  for (const CKnowledgeItem& record : perception.Items()) NoticeItem(record);
  // Emptied so that the same observations are not absorbed again at the next think.
  perception.Reset();
}

void CKnowledgeAI::UpdateRecencyScores() {
  const CMatVector3 ground = m_owner.GetReferencePoint();
  for (CKnowledgePlayer& record : Players()) {
    if (record.IsDeadOrDowned() || GetSideRelation(GetSide(), record.side) != kRelationHostile) {
      // Below every valid score, which is 0 or more, so GetBestByRecency passes the record over.
      record.recencyScore = -1.0f;
      continue;
    }
    const float d = (record.GetPosition() - ground).Length();
    const float a = std::clamp(record.age, 0.0f, 6.0f);
    // Age weighs far more than distance: at 3000 units and 3 s the score is (100 - 10) * 0.5 = 45.
    // From 6 s on it is 0, which can still be chosen when nothing scores higher.
    record.recencyScore = std::max(0.0f, 100.0f - d / 300.0f) * (1.0f - a / 6.0f);
  }
}

void CKnowledgeAI::UpdateProximityScores() {
  const CMatVector3 ground = m_owner.GetReferencePoint();
  for (CKnowledgePlayer& record : Players()) {
    if (record.IsDeadOrDowned() || record.age > 4.0f || GetSideRelation(GetSide(), record.side) != kRelationHostile) {
      record.proximityScore = 0.0f;
      continue;
    }
    const float d = (record.GetPosition() - ground).Length();
    const float a = std::clamp(record.age, 0.0f, 4.0f);
    // Falls to 0 at 150 units or 4 s. At 75 units and 2 s it is 0.5 * 0.5 = 0.25.
    record.proximityScore = (1.0f - std::clamp(d / 150.0f, 0.0f, 1.0f)) * (1.0f - 0.25f * a);
  }
}

void CKnowledgeAI::RefreshSeenPoses(CCombat& combat) {
  for (CKnowledgePlayer& record : Players()) {
    // Only the pose is renewed, not the age, so a character is followed for at most 3 s after the
    // observation.
    if (record.visibility <= kRefreshVisibility || record.age >= kRefreshSeconds) continue;
    if (const CPlayer* character = combat.GetPlayerById(record.GetCharacterId())) {
      record.pose = CKnowledgePlayer(-1, *character, 0.0f).pose;
    }
  }
}

CKnowledgePlayer* CKnowledgeAI::GetBestByRecency() {
  CKnowledgePlayer* best = nullptr;
  float bestScore = -1.0f;
  for (CKnowledgePlayer& record : Players()) {
    // The strict comparison excludes records at -1 and lets the earlier record win a tie.
    if (record.recencyScore > bestScore) {
      bestScore = record.recencyScore;
      best = &record;
    }
  }
  return best;
}

// Considers records of either side, dead or alive, as long as they are younger than kRecentLimit.
CKnowledgePlayer* CKnowledgeAI::GetMostRecent() {
  CKnowledgePlayer* best = nullptr;
  float bestAge = kRecentLimit;
  for (CKnowledgePlayer& record : Players()) {
    if (record.age < bestAge) {
      bestAge = record.age;
      best = &record;
    }
  }
  return best;
}

void CKnowledgeAI::CollectEnemies(std::vector<CKnowledgePlayer*>& out, const CMatVector3& origin, float maximumAge,
                                  float maximumDistance, const CSideFilter& filter) {
  for (CKnowledgePlayer& record : Players()) {
    // The filter alone decides which sides qualify, and a record exactly at the maximum age is
    // left out.
    if (record.IsDeadOrDowned() || !SideFilterMatches(filter, record.side) || record.age >= maximumAge) continue;
    if ((record.GetPosition() - origin).Length() < maximumDistance) out.push_back(&record);
  }
}

CKnowledgePlayer* CKnowledgeAI::FindNearestReachable(float maximumAge, float maximumDistance,
                                                     const CSideFilter& filter) {
  // The member buffer is reused between calls and must be cleared, since CollectEnemies appends.
  m_candidates.clear();
  CollectEnemies(m_candidates, m_owner.GetPosition(), maximumAge, maximumDistance, filter);
  if (m_candidates.empty()) return nullptr;
  return FindNearestKnownByPath(m_owner, m_candidates);
}

CKnowledgePlayer* CKnowledgeAI::FindNearestReachableByRelation(float maximumAge, float maximumDistance,
                                                               int32_t relation) {
  return FindNearestReachable(maximumAge, maximumDistance, CSideFilter{GetSide(), relation});
}

// Compares walking length rather than straight distance, so a near character behind a long detour
// can lose to a farther one. Each candidate costs one path search.
CKnowledgePlayer* FindNearestKnownByPath(const CTacticalPlayer& walker,
                                         const std::vector<CKnowledgePlayer*>& candidates) {
  CKnowledgePlayer* best = nullptr;
  float bestLength = std::numeric_limits<float>::max();
  for (CKnowledgePlayer* candidate : candidates) {
    CNavPath path;
    path.AddPoint(walker.GetPosition(), 0);
    path.AddPoint(candidate->GetPosition(), 0);
    if (!walker.FindPath(path)) continue;
    const float length = path.GetLength();
    if (length < bestLength) {
      bestLength = length;
      best = candidate;
    }
  }
  return best;
}

}  // namespace Logic::KS
