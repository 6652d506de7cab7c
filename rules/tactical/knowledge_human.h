#pragma once

#include <cstdint>

#include "rules/campaign/combat_interfaces.h"
#include "rules/tactical/knowledge.h"

namespace Logic::KS {

// The knowledge of the player's side (side 0, no owner): it pools what the
// player's characters and their allies perceive every frame, tells the
// combat about newly noticed and lost characters and discovered items, and
// is what the presentation shows.
class CKnowledgeHuman : public CKnowledge, public CCombatKnowledge {
 public:
  // A record whose age passes this in one update is reported lost.
  static constexpr float kLostSeconds = 10.0f;

  // The combat may be bound later, by the first update: the combat is made
  // with its knowledge. Until then nothing is reported.
  explicit CKnowledgeHuman(CCombat* combat);

  int32_t NoticePlayer(const CKnowledgePlayer& record) override;
  bool RecordItem(const CKnowledgeItem& record) override;

  // CCombatKnowledge: revealAll is set when no active character is hostile
  // to side 0.
  void Update(float dt, CCombat& combat, bool revealAll) override;
  bool KnowsItem(int32_t itemId) const override { return IsItemKnown(itemId); }
  void LearnItem(int32_t observerId, CCombatItem& item, float value) override;
};

// What the combat's perception hooks are told of a character record.
CKnownPlayerInfo MakeKnownPlayerInfo(const CKnowledgePlayer& record);

}  // namespace Logic::KS
