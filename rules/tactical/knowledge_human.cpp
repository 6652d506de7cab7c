/*
 * Gathers the perceptions of the player's characters and their allies into one shared knowledge
 * and passes news on to the combat. Update binds the combat, ages the records, merges the
 * perceptions and finally reports sensed or lost characters. During the merge, the overridden
 * NoticePlayer and RecordItem send out reports of new characters and hidden items.
 */
#include "rules/tactical/knowledge_human.h"

#include <cmath>
#include <vector>

#include "rules/campaign/combat.h"
#include "rules/campaign/combat_item.h"
#include "rules/campaign/side_relations.h"
#include "rules/campaign/world_character.h"
#include "rules/tactical/tactical_player.h"

namespace Logic::KS {

CKnownPlayerInfo MakeKnownPlayerInfo(const CKnowledgePlayer& record) {
  CKnownPlayerInfo info;
  info.knowerId = record.observerId;
  info.knownId = record.GetCharacterId();
  info.knownSide = record.side;
  info.flags = record.flags;
  info.seenBefore = record.state != CKnowledgePlayer::kStateSeen;
  // Rounded up, so that "above 99" means the same as for the float.
  info.knowledgeLevel = static_cast<int32_t>(std::ceil(record.visibility));
  info.position = record.GetPosition();
  return info;
}

// With -1 as owner, NoticePlayer's check for the observer's own character excludes no real
// character.
CKnowledgeHuman::CKnowledgeHuman(CCombat* combat) : CKnowledge(kSidePlayer, -1, combat) {}

int32_t CKnowledgeHuman::NoticePlayer(const CKnowledgePlayer& record) {
  const int32_t old = CKnowledge::NoticePlayer(record);
  // Unlike the AI version there is no observer check, so a report goes out whichever character
  // made the observation.
  const bool noticed =
      old == kNoticedNew || (old == CKnowledgePlayer::kStateSensed && record.state == CKnowledgePlayer::kStateSeen);
  if (noticed && GetCombat() != nullptr) {
    GetCombat()->OnPlayerNoticed(MakeKnownPlayerInfo(record));
  }
  return old;
}

bool CKnowledgeHuman::RecordItem(const CKnowledgeItem& record) {
  const bool added = CKnowledge::RecordItem(record);
  // Overwriting a known item stays silent. An item forgotten by Update and then recorded again
  // counts as new and is reported again.
  if (added && record.hidden && GetCombat() != nullptr) {
    GetCombat()->OnItemDiscovered(CKnownItemInfo{record.observerId, record.kind, record.itemId, record.position});
  }
  return added;
}

void CKnowledgeHuman::Update(float dt, CCombat& combat, bool revealAll) {
  SetCombat(&combat);
  // Aging before the merge keeps records that arrive in this update from being aged by it.
  CKnowledge::Update(dt);
  std::vector<CPlayer*> players;
  combat.GetPlayersByRelation(players, kSidePlayer, kRelationFriendly);
  for (CPlayer* player : players) {
    auto* tactical = dynamic_cast<CTacticalPlayer*>(player);
    CKnowledge* perception = tactical != nullptr ? tactical->GetPerceptionKnowledge() : nullptr;
    if (perception == nullptr) continue;
    // The player's own characters are emptied here; allies keep theirs for
    // their own AI.
    if (player->GetWorldCharacter().GetSide() == kSidePlayer) {
      MergeAndReset(*perception, true);
    } else {
      Merge(*perception, true);
    }
  }
  if (revealAll) {
    combat.GetActivePlayers(players);
    for (CPlayer* player : players) {
      if (GetSideRelation(player->GetWorldCharacter().GetSide(), kSidePlayer) != kRelationFriendly) {
        // Visibility 100 is above the 99 limit, so the character is stored as seen.
        NoticePlayer(CKnowledgePlayer(-1, *player, 100.0f));
      }
    }
  }
  for (const CKnowledgePlayer& record : Players()) {
    if (record.side == kSidePlayer || record.side == 1) continue;
    // True only in the update that crosses the limit: with dt 0.1, age 10.05 was 9.95 before and
    // reports, while 10.15 does not.
    const bool passedLost = record.age > kLostSeconds && record.age - dt <= kLostSeconds;
    if (record.state == CKnowledgePlayer::kStateSensed || passedLost) {
      // The loop is walking the record vector, so this call must not add or remove records.
      combat.OnPlayerRecognised(MakeKnownPlayerInfo(record));
    }
  }
}

void CKnowledgeHuman::LearnItem(int32_t observerId, CCombatItem& item, float value) {
  // Skips NoticeItem, so the item is stored whatever its kind, no kind age changes and its owner
  // is not revealed.
  RecordItem(CKnowledgeItem(observerId, item, value));
}

}  // namespace Logic::KS
