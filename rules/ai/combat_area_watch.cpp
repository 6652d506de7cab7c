/*
 * Rebuilds the list of occupied area names from scratch on each refresh. An entry first has to
 * pass the state test of its linked item, and then IsAreaOccupied looks for a friendly character
 * or, for entries without an item, a clearly seen enemy.
 */
#include "rules/ai/combat_area_watch.h"

#include "engine/logic/object.h"
#include "rules/campaign/combat.h"
#include "rules/campaign/combat_item.h"
#include "rules/campaign/side_relations.h"
#include "rules/tactical/knowledge.h"

namespace Logic::KS {

void CCombatAreaWatch::AddArea(const Logic::CObject* area, int32_t linkedItemId) {
  // A null area is dropped here, which is why the other methods use entry.Area without a test.
  if (area != nullptr) m_entries.push_back(CAreaWatchEntry{area, linkedItemId});
}

void CCombatAreaWatch::RefreshOccupiedAreas(CCombat& combat) {
  m_occupiedAreaNames.clear();
  for (const CAreaWatchEntry& entry : m_entries) {
    // An id that finds no item skips the state test, so the area depends on its occupants alone.
    if (const CCombatItem* item = combat.GetCombatItemById(entry.LinkedItemId)) {
      const int32_t state = item->GetState();
      // A door's area counts while it is open, a spot's once it is blown.
      if (item->GetKind() == CCombatItem::kKindDoor && state == CCombatItem::kStateClosed) continue;
      if (item->GetKind() == CCombatItem::kKindExplosivesSpot && state != CCombatItem::kStateDamaged &&
          state != CCombatItem::kStateRemoved) {
        continue;
      }
    }
    // Names are not made unique: two occupied entries with the same name put it in the list twice.
    if (IsAreaOccupied(entry, combat)) m_occupiedAreaNames.push_back(entry.Area->name);
  }
}

bool CCombatAreaWatch::IsAreaOccupied(const CAreaWatchEntry& entry, CCombat& combat) {
  combat.GetPlayersByRelation(m_scratch, kSidePlayer, kRelationFriendly);
  for (const CPlayer* player : m_scratch) {
    if (entry.Area->Contains(player->GetPosition())) return true;
  }
  // An area with a linked item is occupied by friendly characters alone; enemies are considered
  // only where there is none.
  if (combat.GetCombatItemById(entry.LinkedItemId) != nullptr) return false;
  const auto* knowledge = dynamic_cast<const CKnowledge*>(&combat.GetKnowledge());
  if (knowledge == nullptr) return false;
  for (const CKnowledgePlayer& record : knowledge->Players()) {
    if (GetSideRelation(kSidePlayer, record.side) != kRelationHostile) continue;
    // The limits are 99.9 and 3 seconds: a record at 99.9 and 2.9 seconds counts, one at exactly
    // 3.0 seconds does not.
    if (record.visibility < kClearVisibility || record.age >= kRecentSeconds) continue;
    if (entry.Area->Contains(record.GetPosition())) return true;
  }
  return false;
}

}  // namespace Logic::KS
