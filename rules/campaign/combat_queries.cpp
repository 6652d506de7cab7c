/*
 * Looks up the players, vehicles and items of a combat by id, name, side, kind or place, turns
 * perception records into character events, and ages the attacker slots of an event record. Radius
 * searches ask a grid for ids, collect them in the shared m_queryResults and resolve each through
 * the id maps, skipping ids that have no entry. Each such search clears that buffer first, so a
 * search must not be started while another is still reading it. The returned pointers are borrowed
 * from the maps that own the objects.
 */
#include <algorithm>
#include <memory>
#include <utility>

#include "engine/logic/object.h"
#include "rules/campaign/combat.h"
#include "rules/campaign/combat_item.h"
#include "rules/campaign/item_container.h"
#include "rules/campaign/world_character.h"

namespace Logic::KS {

namespace combat_queries_detail {

// The delay of the character events that perception posts.
constexpr float kPerceptionEventDelay = 0.2f;
// Kinds 7 to 11 are posted to the character that perceives, 13 and 14 to the one that is
// perceived.
constexpr int32_t kEventSawItem = 7;
constexpr int32_t kEventNoticedEnemy = 8;
constexpr int32_t kEventSawKnownEnemy = 9;
constexpr int32_t kEventSawMine = 10;
constexpr int32_t kEventRecognisedEnemy = 11;
constexpr int32_t kEventWasNoticed = 13;
constexpr int32_t kEventWasRecognised = 14;
// Flag of a known-character record that keeps its sighting from being told.
constexpr uint32_t kRecordSilent = 0x4;
// Compared with a strict greater-than, so an alert state of 4 is the first that counts as alerted.
constexpr int32_t kAlertNoticedSomething = 3;
constexpr int32_t kRecognisedLevel = 99;
// Polygons a door's footprint search may visit.
constexpr int32_t kDoorFootprintPolys = 64;

// The caller owns the new event until it hands it to a queue or the event tracker. A firstId of -1
// means that the event names no other character.
std::unique_ptr<CCharacterEvent> MakeEvent(int32_t kind, const CMatVector3& position, int32_t firstId) {
  auto event = std::make_unique<CCharacterEvent>();
  event->InitAt(kind, position, kPerceptionEventDelay);
  event->value = firstId;
  event->secondValue = -1;
  return event;
}

// Either flag alone is enough to rule the character out.
bool IsAble(const CPlayer& player) {
  return player.IsActive() &&
         (player.GetWorldCharacter().GetFlags() & (CWorldCharacter::kFlagDowned | CWorldCharacter::kFlagDead)) == 0;
}

}  // namespace combat_queries_detail

using namespace combat_queries_detail;

// The shape keeps a bare pointer to the object, so it must not outlive it.
CNavObjectShape MakeNavObjectShape(const Logic::CObject& object) {
  CNavObjectShape shape;
  // The mesh hands the object back to its listeners, which may change it.
  shape.object = const_cast<Logic::CObject*>(&object);
  shape.shapeKind = object.shape;
  shape.position = object.position;
  shape.extents = object.extents;
  shape.heading = object.GetHeading();
  return shape;
}

// Negative ids mean "nobody", as in records or events that carry -1, and are answered without a
// lookup.
CPlayer* CCombat::GetPlayerById(int32_t characterId) const {
  if (characterId < 0) return nullptr;
  auto it = m_players.find(characterId);
  return it == m_players.end() ? nullptr : it->second.get();
}

// Walks the players in map order, so of several with the same name the first is returned.
CPlayer* CCombat::FindPlayerByName(const std::string& name) const {
  for (const auto& [id, player] : m_players) {
    if (player->GetWorldCharacter().GetName() == name) return player.get();
  }
  return nullptr;
}

CVehicle* CCombat::GetVehicleById(int32_t vehicleId) const {
  auto it = m_vehicles.find(vehicleId);
  return it == m_vehicles.end() ? nullptr : it->second.get();
}

CCombatItem* CCombat::GetCombatItemById(int32_t itemId) const {
  auto it = m_items.find(itemId);
  return it == m_items.end() ? nullptr : it->second.get();
}

// Null covers both an unknown id and an item of another kind; the kind is tested before the cast.
CCombatItemDoor* CCombat::GetDoorById(int32_t itemId) const {
  CCombatItem* item = GetCombatItemById(itemId);
  if (item == nullptr || item->GetKind() != CCombatItem::kKindDoor) return nullptr;
  return dynamic_cast<CCombatItemDoor*>(item);
}

// The container is a part of its item and lives only as long as that item does.
CContainer* CCombat::GetContainerById(int32_t itemId) const {
  CCombatItem* item = GetCombatItemById(itemId);
  if (item == nullptr || item->GetKind() != CCombatItem::kKindContainer) return nullptr;
  auto* container = dynamic_cast<CCombatItemContainer*>(item);
  return container == nullptr ? nullptr : &container->GetContainer();
}

CCombatItem* CCombat::FindItemBySourceObject(uint32_t objectId) const {
  for (const auto& [id, item] : m_items) {
    if (item->GetSourceObject() != nullptr && item->GetSourceObject()->id == objectId) return item.get();
  }
  return nullptr;
}

// Tests the polygon against the footprint of each door in turn, built afresh from the source
// object's current position and heading. Doors without a source object have no footprint and are
// passed over; without a navigation mesh there is no answer.
CCombatItemDoor* CCombat::FindDoorOnPolygon(NavPolyRef polygon) const {
  if (m_navMesh == nullptr) return nullptr;
  for (const auto& [id, item] : m_items) {
    if (item->GetKind() != CCombatItem::kKindDoor || item->GetSourceObject() == nullptr) continue;
    const CNavObjectShape shape = MakeNavObjectShape(*item->GetSourceObject());
    if (m_navMesh->IsPolyInObjectShape(polygon, shape, kDoorFootprintPolys, false)) {
      return dynamic_cast<CCombatItemDoor*>(item.get());
    }
  }
  return nullptr;
}

CCombatItem* CCombat::FindNearestCombatItem(const CMatVector3& point, float radius, int32_t kind) {
  m_queryResults.clear();
  m_itemGrid.QueryIds(point, radius, m_queryResults, kGridMaskAll);
  // Starting one unit above the radius lets an item that the grid reports slightly outside still
  // win: with radius 2 the start is 3, so an item at 2.5 is accepted and one at 3 is not.
  float best = radius + 1.0f;
  CCombatItem* result = nullptr;
  for (uint32_t id : m_queryResults) {
    CCombatItem* item = GetCombatItemById(static_cast<int32_t>(id));
    if (item == nullptr) continue;
    if (kind != CCombatItem::kKindAny && item->GetKind() != kind) continue;
    const float distance = (item->GetPosition() - point).Length();
    // The strict comparison keeps the first of two equally distant items.
    if (distance < best) {
      result = item;
      best = distance;
    }
  }
  return result;
}

void CCombat::GetActivePlayers(std::vector<CPlayer*>& out) const {
  out.clear();
  for (const auto& [id, player] : m_players) {
    if (player->IsActive()) out.push_back(player.get());
  }
}

void CCombat::GetPlayersOfSide(std::vector<CPlayer*>& out, int32_t side) const {
  out.clear();
  for (const auto& [id, player] : m_players) {
    if (player->IsActive() && player->GetWorldCharacter().GetSide() == side) out.push_back(player.get());
  }
}

// The relation is asked from the player's side towards the given side, in that order.
void CCombat::GetPlayersByRelation(std::vector<CPlayer*>& out, int32_t side, int32_t relation) const {
  out.clear();
  for (const auto& [id, player] : m_players) {
    if (player->IsActive() && GetSideRelation(player->GetWorldCharacter().GetSide(), side) == relation) {
      out.push_back(player.get());
    }
  }
}

// Appends to the output without clearing it, so a caller can gather several searches in one list.
// A character is left out when it has any one of the excluded flags, not only when it has all of
// them. Activity is not tested here.
void CCombat::QueryPlayersInRadius(const CMatVector3& point, float radius, std::vector<CPlayer*>& out,
                                   uint32_t gridMask, const CSideFilter& filter, uint32_t excludedFlags) {
  m_queryResults.clear();
  m_playerGrid.QueryIds(point, radius, m_queryResults, gridMask);
  for (uint32_t id : m_queryResults) {
    CPlayer* player = GetPlayerById(static_cast<int32_t>(id));
    if (player == nullptr) continue;
    const CWorldCharacter& character = player->GetWorldCharacter();
    if ((character.GetFlags() & excludedFlags) != 0 || !SideFilterMatches(filter, character.GetSide())) continue;
    out.push_back(player);
  }
}

// kKindAny acts as a wildcard here, while GetCombatItemsOfKindExact compares it like any other
// kind.
void CCombat::GetCombatItemsOfKind(std::vector<CCombatItem*>& out, int32_t kind) const {
  out.clear();
  for (const auto& [id, item] : m_items) {
    if (kind == CCombatItem::kKindAny || item->GetKind() == kind) out.push_back(item.get());
  }
}

void CCombat::GetCombatItemsOfKindExact(std::vector<CCombatItem*>& out, int32_t kind) const {
  out.clear();
  for (const auto& [id, item] : m_items) {
    if (item->GetKind() == kind) out.push_back(item.get());
  }
}

void CCombat::QueryCombatItemsInRadius(const CMatVector3& point, float radius, const std::array<bool, 12>& kinds,
                                       std::vector<CCombatItem*>& out, uint32_t gridMask) {
  m_queryResults.clear();
  m_itemGrid.QueryIds(point, radius, m_queryResults, gridMask);
  for (uint32_t id : m_queryResults) {
    CCombatItem* item = GetCombatItemById(static_cast<int32_t>(id));
    if (item == nullptr) continue;
    const int32_t kind = item->GetKind();
    // The range test must come before the array access, since a kind outside the range would index
    // past the flags.
    if (kind >= 0 && kind < CCombatItem::kKindCount && kinds[static_cast<size_t>(kind)]) out.push_back(item);
  }
}

// Appends to the output; an unknown group leaves it as it was. Members that are inactive, downed
// or dead stay in the group but are not listed.
void CCombat::GetActiveGroupMembers(int32_t group, std::vector<CPlayer*>& out) const {
  auto members = m_groupMembers.find(group);
  if (members == m_groupMembers.end()) return;
  for (int32_t id : members->second) {
    CPlayer* player = GetPlayerById(id);
    if (player != nullptr && IsAble(*player)) out.push_back(player);
  }
}

bool CCombat::HasHostiles() const {
  return std::any_of(m_players.begin(), m_players.end(), [](const auto& entry) {
    return entry.second->IsActive() &&
           GetSideRelation(entry.second->GetWorldCharacter().GetSide(), kSidePlayer) == kRelationHostile;
  });
}

bool CCombat::HasAlertedEnemy() const {
  return std::any_of(m_players.begin(), m_players.end(), [](const auto& entry) {
    const CPlayer& player = *entry.second;
    return player.IsActive() &&
           GetSideRelation(player.GetWorldCharacter().GetSide(), kSidePlayer) == kRelationHostile &&
           player.GetAlertState() > kAlertNoticedSomething;
  });
}

// Repeated entries count separately: a name stored three times gives 3.
int32_t CCombat::CountName(const std::string& name) const {
  return static_cast<int32_t>(std::count(m_killNames.begin(), m_killNames.end(), name));
}

// Puts the items into the nearest container around the point if that one is of kind 0, otherwise
// into a new heap. Only the nearest is considered, so a container of another kind lying closer
// leads to a new heap even when a kind 0 one is a little farther off. If an existing heap takes
// three of five occupied slots, the other two form a new heap at the point.
void CCombat::DropItems(bool tellKnowledge, bool mark, const CMatVector3& point, const std::vector<CItemSlot>& slots) {
  // Without this an empty drop would leave an empty heap behind.
  if (slots.empty()) return;
  auto* existing =
      dynamic_cast<CCombatItemContainer*>(FindNearestCombatItem(point, kDropSearchRadius, CCombatItem::kKindContainer));
  if (existing != nullptr && existing->GetContainer().GetKind() != 0) existing = nullptr;
  std::vector<CItemSlot> rest;
  if (existing != nullptr) {
    for (const CItemSlot& slot : slots) {
      // A full heap must not swallow the items: what it refuses goes into a
      // new heap below.
      if (!existing->GetContainer().AddItem(slot) && slot.IsOccupied()) rest.push_back(slot);
    }
    if (tellKnowledge) m_knowledge->LearnItem(-1, *existing, 0.0f);
    if (!mark) existing->SetState(CCombatItem::kStateDefault);
    if (rest.empty()) return;
  } else {
    rest = slots;
  }
  auto heap = std::make_unique<CCombatItemContainer>(*this, point, nullptr, -1, 0, rest);
  // The unique_ptr is moved away here, so the code below works through the returned reference.
  CCombatItemContainer& created = static_cast<CCombatItemContainer&>(RegisterCombatItem(std::move(heap)));
  // Later radius searches go through the grid, so this entry is what lets the next drop nearby
  // find the heap.
  m_itemGrid.Insert(static_cast<uint32_t>(created.GetId()), created.GetPosition());
  if (tellKnowledge) m_knowledge->LearnItem(-1, created, 0.0f);
  if (mark) created.SetState(CCombatItem::kStateActive);
}

void CCombat::PostEvent(CWorldCharacter& character, int32_t kind, const CMatVector3& position, int32_t firstId) {
  character.GetEventQueue().Post(MakeEvent(kind, position, firstId));
}

void CCombat::OnItemDiscovered(const CKnownItemInfo& record) {
  // Done before the knower is looked up, so the item materialises even when the knower's id
  // resolves to nobody.
  if (CCombatItem* item = GetCombatItemById(record.itemId)) item->Materialise();
  CPlayer* knower = GetPlayerById(record.knowerId);
  if (knower == nullptr) return;
  const int32_t kind = record.itemKind == CCombatItem::kKindMine ? kEventSawMine : kEventSawItem;
  PostEvent(knower->GetWorldCharacter(), kind, record.position, -1);
}

// Only a first sighting of a hostile character is told to both sides; a repeated one gives the
// knower a shorter notice and returns early.
void CCombat::OnPlayerNoticed(const CKnownPlayerInfo& record) {
  CPlayer* knower = GetPlayerById(record.knowerId);
  if (knower == nullptr) return;
  CWorldCharacter& knowerCharacter = knower->GetWorldCharacter();
  // The side comes from the record, so this test works even when the known character cannot be
  // found.
  if (GetSideRelation(knowerCharacter.GetSide(), record.knownSide) != kRelationHostile) return;
  if ((record.flags & kRecordSilent) != 0) return;
  if (record.seenBefore) {
    PostEvent(knowerCharacter, kEventSawKnownEnemy, record.position, record.knownId);
    return;
  }
  m_eventTracker->PostCharacterEvent(*this, knowerCharacter,
                                     MakeEvent(kEventNoticedEnemy, record.position, record.knownId));
  CPlayer* known = GetPlayerById(record.knownId);
  if (known != nullptr && known->CanAct()) {
    // The event carries the noticed character's own position and -1, so it does not tell who
    // noticed it.
    PostEvent(known->GetWorldCharacter(), kEventWasNoticed, known->GetReferencePoint(), -1);
  }
}

void CCombat::OnPlayerRecognised(const CKnownPlayerInfo& record) {
  // Level 99 is still refused; 100 passes.
  if (record.knowledgeLevel <= kRecognisedLevel) return;
  if (CPlayer* knower = GetPlayerById(record.knowerId)) {
    PostEvent(knower->GetWorldCharacter(), kEventRecognisedEnemy, record.position, record.knownId);
  }
  // Looked up independently of the knower, so either one is told even if the other is gone.
  if (CPlayer* known = GetPlayerById(record.knownId)) {
    PostEvent(known->GetWorldCharacter(), kEventWasRecognised, known->GetReferencePoint(), -1);
  }
}

float GetHealthFraction(const CPlayer& player) {
  const CWorldCharacter& character = player.GetWorldCharacter();
  // A limit of at least 1 keeps the division defined for a pool limit of 0. Health 45 with limit
  // 60 gives 0.75.
  const int32_t limit = std::max(character.GetPoolLimit(0), 1);
  return static_cast<float>(CWorldCharacter::Round(character.GetHealth())) / static_cast<float>(limit);
}

void CCombatEventRecord::Init(const CPlayer& player) {
  count = 0;
  healthFraction = GetHealthFraction(player);
  attackers = {-1, -1, -1};
  seconds = {kNever, kNever, kNever};
}

// A key already present only restarts its timer, so one attacker never fills two slots. Otherwise
// the slot with the longest time is replaced: with 4, 9 and 2 seconds the new key goes into the
// middle one. On a tie the lowest slot is taken.
void CCombatEventRecord::RecordAttacker(int32_t key) {
  for (size_t slot = 0; slot < attackers.size(); ++slot) {
    if (attackers[slot] == key) {
      seconds[slot] = 0.0f;
      return;
    }
  }
  size_t oldest = 0;
  for (size_t slot = 1; slot < seconds.size(); ++slot) {
    if (seconds[slot] > seconds[oldest]) oldest = slot;
  }
  attackers[oldest] = key;
  seconds[oldest] = 0.0f;
}

// One slot above the limit is enough for false; a time equal to the limit still counts as recent.
bool CCombatEventRecord::HasThreeRecentAttackers() const {
  return std::none_of(seconds.begin(), seconds.end(), [](float value) { return value > kRecentSeconds; });
}

void CCombatEventRecord::AdvanceTimers(float elapsed) {
  for (float& value : seconds) {
    // Slots at kNever stand still, so an unused slot does not grow with time.
    if (value < kNever) value += elapsed;
  }
}

}  // namespace Logic::KS
