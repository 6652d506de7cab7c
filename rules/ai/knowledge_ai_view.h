#pragma once

#include <cstdint>
#include <vector>

#include "rules/ai/ai_knowledge_view.h"
#include "rules/tactical/knowledge_ai.h"

namespace Logic::KS {

class CAIArmyController;
class CTacticalCharacter;

// The AI's view of a computer character's own knowledge record: it takes in
// the character's perception and the army's shared knowledge, ages the
// record every frame and hands the brain copies of the known characters and
// items. The record is the one the level state saves ('know').
class CKnowledgeAIView : public CAIKnowledgeView {
 public:
  // The army controller (may be null) is where the shared knowledge lies.
  CKnowledgeAIView(CTacticalCharacter& character, CCombat& combat, const CAIArmyController* army);

  // Fresh item kinds that alarm (impacts, emissions, smoke, blasts, grenades,
  // missiles) answer 3, the others 1.
  static int32_t AlertLevelOfKind(int32_t kind);

  CKnowledgeAI& GetRecord() { return m_record; }
  // After the record was read from a save.
  void Refresh() { Rebuild(); }

  int32_t GetKindAgeCount() const override { return CKnowledge::kKindAgeCount; }
  float GetKindAge(int32_t slot) const override;
  int32_t GetKnownPlayerCount() const override { return static_cast<int32_t>(m_players.size()); }
  const CAIKnownPlayer& GetKnownPlayer(int32_t index) const override;
  int32_t GetKnownItemCount() const override { return static_cast<int32_t>(m_items.size()); }
  const CAIKnownItem& GetKnownItem(int32_t index) const override;
  int32_t GetItemKindAlertLevel(int32_t kind) const override { return AlertLevelOfKind(kind); }
  const CAIKnownPlayer* GetBestByRecency() const override;
  void Update(float dt, CCombat& combat) override;
  void Absorb(CCombat& combat) override;

 private:
  void Rebuild();

  CTacticalCharacter& m_character;
  const CAIArmyController* m_army;
  CKnowledgeAI m_record;
  std::vector<CAIKnownPlayer> m_players;
  std::vector<CAIKnownItem> m_items;
  int32_t m_best = -1;
  CAIKnownPlayer m_noPlayer;
  CAIKnownItem m_noItem;
};

}  // namespace Logic::KS
