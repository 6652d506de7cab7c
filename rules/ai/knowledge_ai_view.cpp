/*
 * Turns one computer character's knowledge record into two plain lists, characters and items, that
 * are read by index. Update and Absorb change the record and then rebuild both lists from scratch.
 * Between rebuilds the lists are a snapshot, so code that changes the record by another way must
 * call Refresh before it reads them.
 */
#include "rules/ai/knowledge_ai_view.h"

#include "rules/campaign/combat.h"
#include "rules/tactical/tactical_character.h"

namespace Logic::KS {

CKnowledgeAIView::CKnowledgeAIView(CTacticalCharacter& character, CCombat& combat, const CAIArmyController* army)
    : m_character(character), m_army(army), m_record(character, combat) {}

int32_t CKnowledgeAIView::AlertLevelOfKind(int32_t kind) {
  switch (kind) {
    case CCombatItem::kKindBulletImpact:
    case CCombatItem::kKindEmission:
    case CCombatItem::kKindEmissionSecond:
    case CCombatItem::kKindSmokePlume:
    case CCombatItem::kKindExplosion:
    case CCombatItem::kKindGrenade:
    case CCombatItem::kKindMissile: return 3;
    default: return 1;
  }
}

float CKnowledgeAIView::GetKindAge(int32_t slot) const {
  if (slot < 0 || slot >= CKnowledge::kKindAgeCount) return CKnowledge::kNever;
  return m_record.KindAges()[static_cast<size_t>(slot)];
}

const CAIKnownPlayer& CKnowledgeAIView::GetKnownPlayer(int32_t index) const {
  // A bad index gets the default-built m_noPlayer, so the reference holds even while the list is
  // empty.
  if (index < 0 || index >= GetKnownPlayerCount()) return m_noPlayer;
  return m_players[static_cast<size_t>(index)];
}

const CAIKnownItem& CKnowledgeAIView::GetKnownItem(int32_t index) const {
  if (index < 0 || index >= GetKnownItemCount()) return m_noItem;
  return m_items[static_cast<size_t>(index)];
}

const CAIKnownPlayer* CKnowledgeAIView::GetBestByRecency() const {
  // The pointer leads into m_players and goes stale at the next Rebuild.
  return m_best >= 0 ? &m_players[static_cast<size_t>(m_best)] : nullptr;
}

void CKnowledgeAIView::Update(float dt, CCombat& combat) {
  m_record.Update(dt, combat);
  Rebuild();
}

void CKnowledgeAIView::Absorb(CCombat& /*combat*/) {
  // Without perception knowledge the army's share is not taken in either, yet the lists are still
  // rebuilt.
  if (CKnowledge* perception = m_character.GetPerceptionKnowledge()) m_record.Absorb(*perception, m_army);
  Rebuild();
}

void CKnowledgeAIView::Rebuild() {
  m_players.clear();
  m_items.clear();
  m_best = -1;
  const CKnowledgePlayer* best = m_record.GetBestByRecency();
  // Copies keep the order of the records and none is skipped, because
  // CSystemLevelInstance::ChooseBestTarget finds a copy by its record's place.
  for (const CKnowledgePlayer& record : m_record.Players()) {
    // Taken before the push, the size is the place the copy will get: 2 for the third record. An
    // index survives the growth of the vector, a pointer would not.
    if (&record == best) m_best = static_cast<int32_t>(m_players.size());
    CAIKnownPlayer known;
    known.Id = record.GetCharacterId();
    known.Side = record.side;
    known.StateFlags = record.flags;
    known.Age = record.age;
    known.Visibility = record.visibility;
    known.AlertState = record.alertState;
    known.ObserverId = record.observerId;
    known.RecencyScore = record.recencyScore;
    known.Position = record.GetPosition();
    known.Pose = record.pose;
    m_players.push_back(known);
  }
  for (const CKnowledgeItem& record : m_record.Items()) {
    CAIKnownItem known;
    known.Kind = record.kind;
    known.Age = record.age;
    known.Side = record.side;
    known.Position = record.position;
    m_items.push_back(known);
  }
}

}  // namespace Logic::KS
