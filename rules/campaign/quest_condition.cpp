/*
 * Measures how far quest targets are met, as a number to hold against GetTarget. The item and
 * ownership conditions read the campaign world, the area and kill conditions read the running
 * level, and each inherits a result of 0 for the side it does not cover. Evaluating changes
 * nothing; only Fulfil of the item condition takes something, and it takes it from a single
 * character.
 */
#include "rules/campaign/quest_condition.h"

#include <utility>
#include <vector>

#include "engine/logic/level.h"
#include "engine/logic/object.h"
#include "rules/campaign/character_inventory.h"
#include "rules/campaign/combat.h"
#include "rules/campaign/combat_interfaces.h"
#include "rules/campaign/item_slot.h"
#include "rules/campaign/world.h"
#include "rules/campaign/world_character.h"
#include "rules/campaign/world_locations.h"
#include "rules/campaign/world_map.h"
#include "rules/campaign/world_object_location.h"
#include "rules/campaign/world_object_player.h"
#include "rules/campaign/world_object_player_squad.h"
#include "rules/campaign/world_troop_manager.h"

namespace Logic::KS {

CWorldQuestConditionItems::CWorldQuestConditionItems(int32_t itemIndex, int32_t amount)
    : CWorldQuestCondition(amount, false, false), m_itemIndex(itemIndex) {}

// Sums in 64 bits and caps the result, so large stacks across many members cannot wrap to a
// negative count.
int32_t CWorldQuestConditionItems::EvaluateWorld(const CWorld& world) const {
  const CWorldTroopManager& troops = world.GetTroops();
  int64_t total = 0;
  for (int32_t squad = 0; squad < troops.GetPlayerSquadCount(); ++squad) {
    for (const CWorldObjectPlayer* member : troops.GetPlayerSquad(squad)->GetMembers()) {
      total += member->GetCharacter().GetInventory().CountItem(static_cast<int16_t>(m_itemIndex));
    }
  }
  return total > INT32_MAX ? INT32_MAX : static_cast<int32_t>(total);
}

// One character must carry the whole amount. With a target of 5, members holding 3 and 2 satisfy
// EvaluateWorld, yet neither can fulfil the condition.
bool CWorldQuestConditionItems::CanFulfil(const CWorldCharacter& character) const {
  return character.GetInventory().CountItem(static_cast<int16_t>(m_itemIndex)) >= GetTarget();
}

// With a target of 5, a bag holding 2 and a body slot holding 4, the bag gives 2, the slot gives 3
// and keeps 1. Nothing is put back when the total falls short, so ask CanFulfil first.
bool CWorldQuestConditionItems::Fulfil(CWorldCharacter& character) const {
  if (GetTarget() <= 0) return false;
  CWorldCharacterInventory& inventory = character.GetInventory();
  const int16_t index = static_cast<int16_t>(m_itemIndex);
  int32_t removed = inventory.RemoveFromBag(index, GetTarget());
  for (int32_t slot = 0; slot < CWorldCharacterInventory::kBodySlotCount && removed < GetTarget(); ++slot) {
    CItemSlot held = inventory.GetSlot(slot, -1);
    if (held.itemIndex != index) continue;
    // A held item with an amount of 0 or less still counts as one unit.
    const int32_t units = held.amount > 0 ? held.amount : 1;
    const int32_t wanted = GetTarget() - removed;
    if (units <= wanted) {
      // Units are counted only if the slot really gave up the item.
      if (inventory.TakeOut(slot, -1).itemIndex == index) removed += units;
    } else {
      held.amount = static_cast<int16_t>(units - wanted);
      inventory.SetSlot(slot, -1, held);
      removed += wanted;
    }
  }
  return removed == GetTarget();
}

CWorldQuestConditionOwnLocation::CWorldQuestConditionOwnLocation(int32_t locationNumber)
    : CWorldQuestCondition(1, false, false), m_location(locationNumber) {}

// An unknown location number yields 0, the same as a location held by another side.
int32_t CWorldQuestConditionOwnLocation::EvaluateWorld(const CWorld& world) const {
  const CWorldObjectLocation* location = world.GetMap().GetLocations().GetLocation(m_location);
  return location != nullptr && (location->GetSide() == 0 || location->GetSide() == 1) ? 1 : 0;
}

CWorldQuestConditionAreaEntered::CWorldQuestConditionAreaEntered(std::string areaName, int32_t count)
    : CWorldQuestCondition(count, true, false), m_area(std::move(areaName)) {}

int32_t CWorldQuestConditionAreaEntered::EvaluateLevel(const Logic::CLevel& level, const CCombat& combat) const {
  std::vector<Logic::CObject*> objects;
  level.GetObjectsOfGroup(kAreaLayer, m_area, objects);
  if (objects.empty()) return 0;
  std::vector<CPlayer*> players;
  combat.GetPlayersOfSide(players, 0);
  int32_t count = 0;
  // Counts pairs of area object and character: someone standing where two objects of the group
  // overlap adds 2.
  for (const Logic::CObject* object : objects) {
    for (const CPlayer* player : players) {
      // Works on a copy, so raising the test point by kRaise does not move the character.
      CMatVector3 point = player->GetPosition();
      point.y += kRaise;
      if (object->Contains(point)) ++count;
    }
  }
  return count;
}

// Accumulates because the count covers one frame only, and is the one condition here that also
// counts before activation.
CWorldQuestConditionNPCKilled::CWorldQuestConditionNPCKilled(std::string typeName, int32_t count)
    : CWorldQuestCondition(count, true, true), m_type(std::move(typeName)) {}

int32_t CWorldQuestConditionNPCKilled::EvaluateLevel(const Logic::CLevel& /*level*/, const CCombat& combat) const {
  return combat.CountName(m_type);
}

}  // namespace Logic::KS
