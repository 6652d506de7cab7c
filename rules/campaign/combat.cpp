/*
 * Owns and drives the running state of one tactical level. Update rebuilds the position grids,
 * then runs knowledge, items, characters, vehicles, groups, area watch and event tracker in that
 * order, and last tells the listeners when fighting starts or ends. Items and characters live in
 * maps ordered by id, which lets objects be removed while a walk over them is under way.
 * Companions missing from the setup are replaced by idle ones, so the update calls them without
 * null checks.
 */
#include "rules/campaign/combat.h"

#include <algorithm>
#include <utility>

#include "engine/logic/object.h"
#include "rules/campaign/combat_item.h"
#include "rules/campaign/world_character.h"

namespace Logic::KS {

namespace combat_detail {

// Companions for a combat state built without the AI: they keep nothing.
class CIdleKnowledge : public CCombatKnowledge {
 public:
  void Update(float, CCombat&, bool) override {}
  bool KnowsItem(int32_t) const override { return false; }
  void LearnItem(int32_t, CCombatItem&, float) override {}
};
class CIdleGroups : public CCombatGroups {
 public:
  void Update(float, CCombat&) override {}
};
class CIdleAreaWatch : public CAreaWatch {
 public:
  void Update(CCombat&) override {}
  const std::vector<std::string>& GetAreaNames() const override { return m_names; }
  size_t GetAreaCount() const override { return 0; }

 private:
  // Stays empty; it is a member because GetAreaNames returns a reference, which must outlive the
  // call.
  std::vector<std::string> m_names;
};
class CIdleEventTracker : public CCombatEventTracker {
 public:
  void Update(float, CCombat&) override {}
  // Even without a tracker the event must reach the character, so it goes straight into the queue.
  void PostCharacterEvent(CCombat&, CWorldCharacter& character, std::unique_ptr<CCharacterEvent> event) override {
    character.GetEventQueue().Post(std::move(event));
  }
};

// The grids cover the level's bounds on the x-z plane.
CPositionGrid MakeGrid(const CPositionGrid::CCornerSource* bounds) {
  if (bounds == nullptr) return CPositionGrid(0.0f, 0.0f, 0.0f, 0.0f, CCombat::kGridCellSize);
  return CPositionGrid(*bounds, CCombat::kGridCellSize);
}

}  // namespace combat_detail

CCombat::CCombat(CCombatSetup setup)
    : m_catalogue(setup.catalogue), m_stimulusWeights(setup.stimulusWeights), m_gameTime(setup.gameTime),
      m_statistics(setup.statistics), m_playerGrid(combat_detail::MakeGrid(setup.levelBounds)),
      m_itemGrid(combat_detail::MakeGrid(setup.levelBounds)), m_knowledge(std::move(setup.knowledge)),
      m_navMesh(setup.navMesh), m_mapArea(std::move(setup.mapArea)), m_random(setup.random),
      m_groups(std::move(setup.groups)), m_areaWatch(std::move(setup.areaWatch)),
      m_eventTracker(std::move(setup.eventTracker)) {
  if (!m_knowledge) m_knowledge = std::make_unique<combat_detail::CIdleKnowledge>();
  if (!m_groups) m_groups = std::make_unique<combat_detail::CIdleGroups>();
  if (!m_areaWatch) m_areaWatch = std::make_unique<combat_detail::CIdleAreaWatch>();
  if (!m_eventTracker) m_eventTracker = std::make_unique<combat_detail::CIdleEventTracker>();
  if (setup.physics != nullptr) {
    // Layouts are added in kind order, so a layout's index is its kind; GetItemLayout relies on
    // that.
    for (int32_t kind = 0; kind < CCombatItem::kKindCount; ++kind) {
      m_itemLayouts.push_back(std::make_unique<CCombatItemLayout>(kind, *setup.physics));
    }
  }
  if (setup.collisionGroups != nullptr) {
    // The range 0 to 10 includes the smoke group itself, so smoke spheres do not collide with each
    // other either.
    for (int32_t group = 0; group <= 10; ++group) setup.collisionGroups->SetGroupCollision(group, kSmokeGroup, false);
  }
}

CCombat::~CCombat() {
  if (m_navMesh != nullptr) m_navMesh->RemoveListener(this);
  // Items may hold actors made from the layouts, yet the layouts go first:
  // the kit releases a layout's actors with it.
  m_itemLayouts.clear();
  m_items.clear();
  // A character's running action may look up others as it lets go of them,
  // so each leaves the list before it goes: the lookups find only the living.
  while (!m_players.empty()) m_players.extract(m_players.begin());
  // The companions go after the items, characters and vehicles, whose destructors may still reach
  // them through the getters, which dereference without a check.
  m_vehicles.clear();
  m_groupMembers.clear();
  m_eventTracker.reset();
  m_areaWatch.reset();
  m_groups.reset();
  m_knowledge.reset();
}

// Null for a kind out of range, and for every kind when the setup had no physics, since the list
// is then empty.
const CCombatItemLayout* CCombat::GetItemLayout(int32_t kind) const {
  if (kind < 0 || static_cast<size_t>(kind) >= m_itemLayouts.size()) return nullptr;
  return m_itemLayouts[static_cast<size_t>(kind)].get();
}

void CCombat::AddListener(CCombatListener* listener) {
  if (listener == nullptr) return;
  // A listener is kept once however often it is added; a second entry would get each call twice.
  if (std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end()) {
    m_listeners.push_back(listener);
  }
}

void CCombat::AddPlayer(std::unique_ptr<CPlayer> player, int32_t group) {
  if (!player) return;
  // The id is read first, because the move below leaves player empty.
  const int32_t id = player->GetWorldCharacter().GetId();
  // A replaced character is deleted here rather than left behind unowned.
  m_players[id] = std::move(player);
  m_groupMembers[group].push_back(id);
}

void CCombat::AddVehicle(int32_t vehicleId, std::unique_ptr<CVehicle> vehicle) {
  if (vehicle) m_vehicles[vehicleId] = std::move(vehicle);
}

void CCombat::SetItemIdPlan(std::vector<CPlannedItemId> plan, int32_t nextId) {
  m_itemIdPlan = std::move(plan);
  // The counter never moves back: with 12 as the next id, a plan that asks for 5 leaves it at 12,
  // so ids already handed out are not repeated.
  m_nextItemId = std::max(m_nextItemId, nextId);
}

int32_t CCombat::GetMapAreaAt(const CMatVector3& point) const {
  constexpr int32_t kOffTheMap = 7;
  if (!m_mapArea) return kOffTheMap;
  const int32_t area = m_mapArea(point);
  return area >= 0 && area < kOffTheMap ? area : kOffTheMap;
}

// Picks the nearest planned entry of the kind and uses it up, or falls back to the running counter
// when none is in reach.
int32_t CCombat::TakeItemId(int32_t kind, const CMatVector3& position) {
  auto best = m_itemIdPlan.end();
  float nearest = kPlannedItemReach;
  for (auto it = m_itemIdPlan.begin(); it != m_itemIdPlan.end(); ++it) {
    // A planned id that a present item already holds is passed over, as registering under it again
    // would replace that item.
    if (it->kind != kind || m_items.contains(it->id)) continue;
    const float distance = (it->position - position).Length();
    // The second test lets a first match lie exactly at the reach of 5.0. After that only a
    // strictly nearer entry wins: with entries at 5.0, 3.0 and 3.0, the first 3.0 is taken.
    if (distance < nearest || (best == m_itemIdPlan.end() && distance <= nearest)) {
      nearest = distance;
      best = it;
    }
  }
  if (best == m_itemIdPlan.end()) return TakeNextItemId();
  // Copied before the erase, which invalidates the iterator.
  const int32_t id = best->id;
  m_itemIdPlan.erase(best);
  return id;
}

CCombatItem& CCombat::RegisterCombatItem(std::unique_ptr<CCombatItem> item) {
  // The reference is taken before the move empties the pointer; it stays valid because the map
  // takes over the same heap object. The item must not be null.
  CCombatItem& stored = *item;
  m_items[stored.GetId()] = std::move(item);
  NotifyObjectAdded(stored);
  return stored;
}

void CCombat::NotifyItemAdded(CCombatItem& item) {
  // Listeners are walked in place here and in the other notifications, so a callback must not add
  // a listener: growing the vector would invalidate the walk.
  for (CCombatListener* listener : m_listeners) {
    listener->OnItemAdded(item);
    listener->OnItemEvent(item);
  }
}

void CCombat::NotifyItemState(CCombatItem& item, int32_t oldState, int32_t newState) {
  for (CCombatListener* listener : m_listeners) listener->OnItemStateChanged(item, oldState, newState);
}

void CCombat::NotifyObjectAdded(CCombatItem& item) {
  for (CCombatListener* listener : m_listeners) listener->OnObjectAdded(item);
}

void CCombat::NotifyHit(CPlayer* shooter, CPlayer* hit, const CCombatHitRecord& record) {
  for (CCombatListener* listener : m_listeners) listener->OnHit(shooter, hit, record);
}

// Listeners hear of the change before any linked item goes. If items 4 and 9 both list part 17 and
// item 4 becomes damaged, item 9 is removed and item 4 stays.
void CCombat::OnItemObjectState(CCombatItem& item, int32_t oldState, int32_t newState) {
  for (CCombatListener* listener : m_listeners) listener->OnObjectStateChanged(item, oldState, newState);
  if (newState != CCombatItem::kStateDamaged || item.GetSourceObject() == nullptr) return;
  const int32_t ownId = item.GetId();
  // A copy: removing items must not touch the list being walked.
  const std::vector<uint32_t> parts = item.GetSourceObject()->lists[Logic::CObject::kListDisabledEntities];
  // Matches are gathered first and removed afterwards, since RemoveCombatItem erases from the map
  // being searched.
  std::vector<int32_t> linked;
  for (uint32_t part : parts) {
    if (part == 0) continue;
    linked.clear();
    for (const auto& [id, other] : m_items) {
      if (id == ownId || other->GetSourceObject() == nullptr) continue;
      const auto& otherParts = other->GetSourceObject()->lists[Logic::CObject::kListDisabledEntities];
      if (std::find(otherParts.begin(), otherParts.end(), part) != otherParts.end()) linked.push_back(id);
    }
    for (int32_t id : linked) RemoveCombatItem(id);
  }
}

void CCombat::RemovePlayer(int32_t characterId) {
  auto it = m_players.find(characterId);
  if (it == m_players.end()) return;
  it->second.reset();
  for (CCombatListener* listener : m_listeners) listener->OnPlayerRemoved(characterId);
  m_players.erase(it);
}

void CCombat::RemoveCombatItem(int32_t itemId) {
  auto it = m_items.find(itemId);
  if (it == m_items.end()) return;
  if (itemId == m_updatingItemId) {
    // The item is inside its own update: it leaves when the update returns.
    if (!m_updatingItemRemoved) {
      // Set before the listeners are called, so a callback that removes the same item again does
      // not announce it twice.
      m_updatingItemRemoved = true;
      for (CCombatListener* listener : m_listeners) listener->OnItemRemoved(*it->second);
    }
    return;
  }
  // The listeners come before the erase, while the item they are handed still exists.
  for (CCombatListener* listener : m_listeners) listener->OnItemRemoved(*it->second);
  m_items.erase(it);
}

// The grids hold the positions from the start of the frame. Later moves show only after the next
// rebuild, and RemoveCombatItem leaves the item's id in the grid until then, so an id found there
// may no longer have an item.
void CCombat::RebuildGrids() {
  m_playerGrid.Clear();
  for (const auto& [id, player] : m_players) m_playerGrid.Insert(static_cast<uint32_t>(id), player->GetPosition());
  m_itemGrid.Clear();
  for (const auto& [id, item] : m_items) m_itemGrid.Insert(static_cast<uint32_t>(id), item->GetPosition());
}

void CCombat::Update(float frameTime, bool skipItems) {
  RebuildGrids();
  m_knowledge->Update(frameTime, *this, !HasHostiles());
  if (!skipItems) {
    // An update may remove other items (a blast taking linked parts with
    // it), so the walk goes on from the id rather than a kept iterator.
    for (auto it = m_items.begin(); it != m_items.end();) {
      const int32_t id = it->first;
      m_updatingItemId = id;
      m_updatingItemRemoved = false;
      const bool alive = it->second->Update(frameTime);
      m_updatingItemId = kNoItemId;
      it = m_items.find(id);
      // An item removed during its own update was already announced by RemoveCombatItem; only one
      // that ended by returning false is announced here.
      if (!alive && !m_updatingItemRemoved) {
        for (CCombatListener* listener : m_listeners) listener->OnItemRemoved(*it->second);
      }
      if (!alive || m_updatingItemRemoved) {
        it = m_items.erase(it);
      } else {
        // The map is ordered by id, so an item made during the walk is still updated this frame if
        // its id is higher than the current one.
        ++it;
      }
    }
  }
  // Characters may take others out of the level in their update; the walk
  // goes on from the id. A character never removes itself in its update.
  for (auto it = m_players.begin(); it != m_players.end();) {
    const int32_t id = it->first;
    it->second->Update(frameTime, *this);
    // With characters 3, 5 and 8, if 3 takes out 5 in its update, the search for the first id
    // above 3 goes on at 8.
    it = m_players.upper_bound(id);
  }
  for (const auto& [id, vehicle] : m_vehicles) vehicle->Update(frameTime, *this);
  m_groups->Update(frameTime, *this);
  m_areaWatch->Update(*this);
  m_eventTracker->Update(frameTime, *this);
  // With skipItems set the calm time is not advanced either, so no start or end of combat is
  // reported in such a frame.
  if (!skipItems && UpdateCalmTime(frameTime)) {
    const bool calm = m_calmTime >= kCalmSeconds;
    for (CCombatListener* listener : m_listeners) {
      if (calm) {
        listener->OnCombatEnded();
      } else {
        listener->OnCombatStarted();
      }
    }
  }
}

// Returns true only when the state flips between calm and fighting. After a fight, frames of 0.5 s
// bring the time to 0.5, 1.0, 1.5 and 2.0, and only the fourth returns true. The time starts above
// the limit, so a quiet level begins calm without reporting an end.
bool CCombat::UpdateCalmTime(float frameTime) {
  const bool wasCalm = m_calmTime >= kCalmSeconds;
  bool fighting = HasAlertedEnemy();
  if (!fighting) {
    fighting =
        std::any_of(m_vehicles.begin(), m_vehicles.end(), [](const auto& entry) { return entry.second->IsFighting(); });
  }
  if (!fighting) {
    // A downed character of any side keeps the fight going.
    fighting = std::any_of(m_players.begin(), m_players.end(), [](const auto& entry) {
      return (entry.second->GetWorldCharacter().GetFlags() & CWorldCharacter::kFlagDowned) != 0;
    });
  }
  if (!fighting) {
    // Grenades and missiles count as fighting for as long as they exist as items, even with no
    // enemy alerted.
    fighting = std::any_of(m_items.begin(), m_items.end(), [](const auto& entry) {
      const int32_t kind = entry.second->GetKind();
      return kind == CCombatItem::kKindGrenade || kind == CCombatItem::kKindMissile;
    });
  }
  if (fighting) {
    m_calmTime = 0.0f;
    return wasCalm;
  }
  m_calmTime += frameTime;
  return (m_calmTime >= kCalmSeconds) != wasCalm;
}

void CCombat::OnNavMeshEvent(Logic::CObject* object, int32_t event) {
  if (event != kNavEventDoorFlags || object == nullptr) return;
  // The reach grows with the object: an extents length of 50 gives 2 * 50 + 20 = 120 units around
  // its position.
  const float radius = 2.0f * object->extents.Length() + 20.0f;
  std::vector<CPlayer*> nearby;
  // Asks for characters of every side except the dead, who need no new path.
  QueryPlayersInRadius(object->position, radius, nearby, kGridMaskAll, CSideFilter{kSideNone, kRelationAny},
                       CWorldCharacter::kFlagDead);
  for (CPlayer* player : nearby) player->RequestReplan();
}

}  // namespace Logic::KS
