// The strategic update of the world: the clock's schedule, movement, the
// grid of map objects, sightings, encounters, fights and the pending entry.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "rules/campaign/character_definition.h"
#include "rules/campaign/catalogue.h"
#include "rules/campaign/finances.h"
#include "rules/campaign/message_log.h"
#include "rules/campaign/position_grid.h"
#include "rules/campaign/side_relations.h"
#include "rules/campaign/trader.h"
#include "rules/campaign/world.h"
#include "rules/campaign/world_ai.h"
#include "rules/campaign/world_event_log.h"
#include "rules/campaign/world_locations.h"
#include "rules/campaign/world_map.h"
#include "rules/campaign/world_object_combat.h"
#include "rules/campaign/world_object_location.h"
#include "rules/campaign/world_object_player_squad.h"

namespace Logic::KS {

namespace world_update_detail {

// The most game seconds one update runs: the span of the 32-bit clock.
constexpr uint64_t kMaxTicksPerUpdate = UINT32_MAX;

// The map is flat with x and y, while the grid takes three-dimensional points, so the map's y goes
// into z and the height stays zero.
CMatVector3 GridPoint(const CMatVector2& point) { return CMatVector3(point.x, 0.0f, point.y); }

bool IsHostile(const CWorldObject& a, const CWorldObject& b) {
  return GetSideRelation(a.GetSide(), b.GetSide()) == kRelationHostile;
}

// The squad that stands as the garrison of the location at its position.
bool GuardsLocationHere(const CWorldObjectNPCSquad& squad, const CWorldLocations& locations) {
  const CWorldObjectLocation* location = locations.GetLocationAt(squad.GetPosition());
  // Standing on the location is not enough: the pointers must match, so a squad that only passes
  // over a guarded location does not count.
  return location != nullptr && location->GetGarrison() == &squad;
}

}  // namespace world_update_detail

// Runs the clock second by second and the map work once per batch of m_speed seconds. With m_speed
// 3 and 7 whole seconds due, the batches are 3, 3 and 1, the last one run after the loop.
void CWorld::Update(float frameTime) {
  // A frame time that is no number (or no finite one) would stop the clock
  // for good; such a frame adds nothing.
  const float added = frameTime * static_cast<float>(m_speed) * static_cast<float>(kSecondsPerRealSecond);
  if (std::isfinite(added)) m_accumulator += added;
  // The whole seconds are taken out at once and counted as an integer: a
  // float counted down by 1 stops moving at 2^24. For any smaller value the
  // remainder is exactly what subtracting 1 again and again would leave.
  // More seconds than the clock can hold are dropped.
  const float whole = std::floor(m_accumulator);
  uint64_t ticks = 0;
  if (whole >= 1.0f) {
    // The limit is 2^32 because a float holds it exactly, while UINT32_MAX would round up to it.
    // The cast is reached only by values below the limit, so it cannot overflow.
    ticks = whole >= 4294967296.0f ? world_update_detail::kMaxTicksPerUpdate : static_cast<uint64_t>(whole);
    m_accumulator -= whole;
  }
  uint32_t batch = 0;
  // The order matters: squads move first, the grid is rebuilt from their new positions, and both
  // sightings and encounters then query that grid.
  const auto runBatch = [this](uint32_t seconds) {
    m_troops->Update(static_cast<float>(seconds));
    RebuildPositionGrid();
    UpdateSightings();
    DetectEncounters();
  };
  for (; ticks != 0; --ticks) {
    // The result is a set of flags, so one second can begin a minute, an hour and a day together.
    // The blocks below then run in their written order, with the traders last.
    const uint32_t began = m_time.Tick();
    m_finances->Update(m_time, *m_eventLog);
    if ((began & CGameTime::kDayBegan) != 0) {
      const int32_t income = GetDailyIncome();
      // Only a positive balance is booked; a day of zero or negative income leaves no transaction.
      if (income > 0) m_finances->ApplyTransaction(CWorldFinances::kKindDailyIncome, u"", income);
      m_ai->DailyUpdate();
    }
    if ((began & CGameTime::kHourBegan) != 0) {
      m_messages->HourlyCheck(m_time, *m_finances);
      for (const auto& [number, location] : m_map->GetLocations().GetLocations()) location->HourlyUpdate(this);
    }
    if ((began & CGameTime::kMinuteBegan) != 0) {
      m_troops->MinuteUpdate(m_time);
      // Fights advance on the minute, inside a batch, while encounters are looked for at its end.
      // A fight started there therefore waits for the next minute to begin.
      ResolveFights();
    }
    if ((began & CGameTime::kDayBegan) != 0) RestockTraders();
    ++batch;
    if (batch == m_speed) {
      runBatch(batch);
      batch = 0;
    }
  }
  // Ticks short of a whole batch still move the squads, so that they never
  // fall behind the clock.
  if (batch != 0) runBatch(batch);
  // This runs once per call, after the last batch, even when the frame was too short for a single
  // tick.
  ChoosePendingEntry();
}

// A locked trader, or one whose name the catalogue does not hold, is passed over and keeps its
// money as it is.
void CWorld::RestockTraders() {
  for (const auto& trader : m_traders) {
    if (trader->IsLocked()) continue;
    const CCharacterDefinition* definition = m_catalogue.FindByName(trader->GetName());
    if (definition != nullptr) trader->RefillDaily(definition->traderMoney);
  }
}

void CWorld::RebuildPositionGrid() {
  using namespace world_update_detail;
  // The grid is filled anew each time, so a squad that has moved or lost its last member leaves no
  // old entry behind.
  m_grid->Clear();
  for (int32_t i = 0; i < m_troops->GetPlayerSquadCount(); ++i) {
    const CWorldObjectPlayerSquad& squad = *m_troops->GetPlayerSquad(i);
    if (squad.GetMemberCount() == 0) continue;
    m_grid->Insert(MakeObjectKey(squad.GetType(), squad.GetId()), GridPoint(squad.GetPosition()));
  }
  for (int32_t i = 0; i < m_troops->GetNPCSquadCount(); ++i) {
    const CWorldObjectNPCSquad& squad = *m_troops->GetNPCSquad(i);
    // A garrison is represented by its location, which is inserted below. Code that searches the
    // grid must therefore reach a garrison through the location and not expect its own key.
    if (squad.GetMemberCount() == 0 || GuardsLocationHere(squad, m_map->GetLocations())) continue;
    m_grid->Insert(MakeObjectKey(squad.GetType(), squad.GetId()), GridPoint(squad.GetPosition()));
  }
  for (const auto& [number, location] : m_map->GetLocations().GetLocations()) {
    m_grid->Insert(MakeObjectKey(location->GetType(), location->GetId()), GridPoint(location->GetPosition()));
  }
}

// Works in three passes: observers of both sides fill their perception, computer squads lose their
// known flag, and the player's observers set it again for what they see now. Locations are not
// cleared here, so one that was discovered stays known.
void CWorld::UpdateSightings() {
  using namespace world_update_detail;
  std::vector<CWorldObject*> observers;
  for (int32_t i = 0; i < m_troops->GetPlayerSquadCount(); ++i) {
    CWorldObjectPlayerSquad* squad = m_troops->GetPlayerSquad(i);
    if (squad->GetMemberCount() != 0) observers.push_back(squad);
  }
  for (const auto& [number, location] : m_map->GetLocations().GetLocations()) {
    if (location->GetSide() == kSidePlayer) observers.push_back(location.get());
  }
  for (int32_t i = 0; i < m_troops->GetNPCSquadCount(); ++i) {
    CWorldObjectNPCSquad* squad = m_troops->GetNPCSquad(i);
    if (squad->GetMemberCount() != 0 && squad->GetSide() == CWorldAI::kEnemySide) observers.push_back(squad);
  }
  std::vector<uint32_t> keys;
  for (CWorldObject* observer : observers) {
    CWorldPerception* perception = observer->GetPerception();
    perception->Clear();
    keys.clear();
    m_grid->QueryIds(GridPoint(observer->GetPosition()), perception->GetSightRadius() + kEncounterDistance, keys,
                     MakeObjectKey(observer->GetType(), observer->GetId()));
    for (uint32_t key : keys) {
      // The key carries the type in its top four bits and the id in the lower 28: 0x20000005 is
      // type 2, id 5. An id must fit into those 28 bits.
      CWorldObject* other = GetWorldObject(static_cast<int32_t>(key >> 28), static_cast<int32_t>(key & 0x0FFFFFFFu));
      if (other == nullptr || other->GetSide() == kSideNone || other->GetSide() == observer->GetSide()) continue;
      perception->Perceive(*observer, *other, m_time);
    }
  }
  for (int32_t i = 0; i < m_troops->GetNPCSquadCount(); ++i) {
    CWorldObjectNPCSquad* squad = m_troops->GetNPCSquad(i);
    // Enemy squads must be seen again in every batch to stay known. A squad of another side that
    // still has members keeps its flag.
    if (squad->GetMemberCount() == 0 || squad->GetSide() == CWorldAI::kEnemySide) squad->SetKnown(false);
  }
  for (CWorldObject* observer : observers) {
    const bool isSquad = observer->GetType() == CWorldObject::kTypePlayerSquad;
    // Enemy squads observe for their own perception only; what they see must not become known to
    // the player.
    if (!isSquad && observer->GetType() != CWorldObject::kTypeLocation) continue;
    for (const CWorldPerception::CSighting& sighting : observer->GetPerception()->GetSightings()) {
      CWorldObject* other = GetWorldObject(sighting.type, sighting.id);
      if (other == nullptr) continue;
      if (!other->IsKnown()) {
        // Equal times mark a first sighting. A squad that was lost and is seen again has differing
        // times and becomes known without another event.
        const bool newSquad =
            other->GetType() == CWorldObject::kTypeComputerSquad && other->GetFirstSeen() == other->GetLastSeen();
        if (isSquad && other->GetType() == CWorldObject::kTypeLocation) {
          m_eventLog->Post(kEventLocationDiscovered, other->GetId());
        } else if (isSquad && newSquad) {
          m_eventLog->Post(kEventSquadSighted, observer->GetId());
        } else if (!isSquad && newSquad) {
          m_eventLog->Post(kEventSquadSightedFromLocation, observer->GetId());
        }
      }
      // Set inside the loop, so a second observer of the same object posts nothing. Player squads
      // come before locations among the observers, so a squad's report wins over a location's.
      other->SetKnown(true);
    }
  }
}

// Relies on the grid of the current batch. Player squads are checked against nearby computer
// squads, the location they stand on and their destination; enemy squads are checked against
// locations and destinations.
void CWorld::DetectEncounters() {
  using namespace world_update_detail;
  std::vector<CWorldObjectPlayerSquad*> squads;
  for (int32_t i = 0; i < m_troops->GetPlayerSquadCount(); ++i) {
    CWorldObjectPlayerSquad* squad = m_troops->GetPlayerSquad(i);
    if (squad->GetMemberCount() != 0) squads.push_back(squad);
  }
  std::vector<uint32_t> keys;
  for (CWorldObjectPlayerSquad* squad : squads) {
    keys.clear();
    m_grid->QueryIds(GridPoint(squad->GetPosition()), kEncounterDistance, keys,
                     MakeObjectKey(squad->GetType(), squad->GetId()));
    for (uint32_t key : keys) {
      if (static_cast<int32_t>(key >> 28) != CWorldObject::kTypeComputerSquad) continue;
      CWorldObjectNPCSquad* other = m_troops->GetNPCSquad(static_cast<int32_t>(key & 0x0FFFFFFFu));
      if (other != nullptr && IsHostile(*other, *squad)) StartOrJoinFight(*squad, *other);
    }
    if (CWorldObjectLocation* location = m_map->GetLocations().GetLocationAt(squad->GetPosition())) {
      if (IsHostile(*location, *squad)) {
        StartOrJoinFight(*squad, *location);
      } else if (location->GetGarrison() != nullptr) {
        // The location is not hostile, but its garrison may be under attack. The squad then joins
        // that very fight, passed as the object itself, so no second one is created; without such
        // a fight nothing happens.
        auto* garrison = dynamic_cast<CWorldObjectSquad*>(&location->GetGarrison()->GetWorldObject());
        if (garrison != nullptr && garrison->GetState() == CWorldObjectSquad::kStateHeld) {
          for (const auto& fight : m_fights) {
            if (fight->Contains(*garrison)) {
              StartOrJoinFight(*squad, *fight);
              break;
            }
          }
        }
      }
    }
    CWorldObject* destination = squad->GetDestination();
    if (squad->GetState() == CWorldObjectSquad::kStateArrived && destination != nullptr &&
        IsHostile(*destination, *squad)) {
      // This check waits until every player squad bound for the same destination has arrived. With
      // two there and a third still travelling, allArrived is false for both; once the third
      // arrives, the first call starts the fight and the others join it.
      bool allArrived = true;
      for (int32_t i = 0; i < m_troops->GetPlayerSquadCount(); ++i) {
        const CWorldObjectPlayerSquad* other = m_troops->GetPlayerSquad(i);
        if (other->GetDestination() == destination && other->GetState() != CWorldObjectSquad::kStateArrived) {
          allArrived = false;
        }
      }
      if (allArrived) StartOrJoinFight(*squad, *destination);
    }
  }
  for (int32_t i = 0; i < m_troops->GetNPCSquadCount(); ++i) {
    CWorldObjectNPCSquad* squad = m_troops->GetNPCSquad(i);
    if (squad->GetSide() != CWorldAI::kEnemySide) continue;
    // A travelling enemy squad attacks any hostile location it crosses, an arrived one only its
    // destination. In any other state it starts nothing here.
    if (squad->GetState() == CWorldObjectSquad::kStateTravelling) {
      CWorldObjectLocation* location = m_map->GetLocations().GetLocationAt(squad->GetPosition());
      if (location != nullptr && IsHostile(*location, *squad)) StartOrJoinFight(*squad, *location);
    } else if (squad->GetState() == CWorldObjectSquad::kStateArrived) {
      CWorldObject* destination = squad->GetDestination();
      if (destination != nullptr && IsHostile(*destination, *squad)) StartOrJoinFight(*squad, *destination);
    }
  }
}

// Finds who fights for an object. A garrison comes first, then the first player squad close enough
// to the location; null means nobody defends it.
CWorldObjectSquad* CWorld::FindFightParty(CWorldObject& other) const {
  switch (other.GetType()) {
    case CWorldObject::kTypeLocation: {
      auto& location = static_cast<CWorldObjectLocation&>(other);
      if (location.GetGarrison() != nullptr) {
        // The garrison's world object need not be a squad; the cast then gives null and the player
        // squads below are not tried.
        return dynamic_cast<CWorldObjectSquad*>(&location.GetGarrison()->GetWorldObject());
      }
      for (int32_t i = 0; i < m_troops->GetPlayerSquadCount(); ++i) {
        CWorldObjectPlayerSquad* squad = m_troops->GetPlayerSquad(i);
        if (squad->GetSeparation(location) <= kAtLocation) return squad;
      }
      return nullptr;
    }
    case CWorldObject::kTypePlayerSquad: return m_troops->GetPlayerSquad(other.GetId());
    case CWorldObject::kTypeComputerSquad: return m_troops->GetNPCSquad(other.GetId());
    default: return nullptr;
  }
}

// Brings a squad into the fight over an object, creating the fight if the object's party is in
// none. Against an undefended location the party is null, so the fight has attackers only, and
// ResolveFights closes it at the next minute unless a defender has joined by then.
void CWorld::StartOrJoinFight(CWorldObjectSquad& squad, CWorldObject& other) {
  using namespace world_update_detail;
  // Done before the search and the Contains test, so a computer squad already in the fight has its
  // destination set again as well.
  if (squad.GetType() == CWorldObject::kTypeComputerSquad) squad.SetDestination(&other, 1, 0);
  CWorldObjectCombat* fight = nullptr;
  CWorldObjectSquad* party = nullptr;
  if (other.GetType() == CWorldObject::kTypeFight) {
    // The party stays null here: everyone else is already in the fight, and only the squad is
    // added.
    fight = static_cast<CWorldObjectCombat*>(&other);
  } else {
    party = FindFightParty(other);
    if (party != nullptr) {
      for (const auto& each : m_fights) {
        if (each->Contains(*party)) {
          fight = each.get();
          break;
        }
      }
    }
    if (fight == nullptr) {
      auto created =
          std::make_unique<CWorldObjectCombat>(static_cast<int32_t>(++m_lastId), m_random, m_eventLog.get(), *m_map);
      if (other.GetType() == CWorldObject::kTypeLocation) {
        created->SetPosition(other.GetPosition());
      } else {
        // Two squads fight halfway between them: from (10, 20) and (30, 40) the fight is placed at
        // (20, 30).
        const CMatVector2& a = squad.GetPosition();
        const CMatVector2& b = other.GetPosition();
        created->SetPosition(CMatVector2((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f));
      }
      m_fights.push_back(std::move(created));
      // The local pointer is empty after the move, so the fight is read back from the list that
      // now owns it.
      fight = m_fights.back().get();
    }
  }
  // Encounters are looked for in every batch while the squad stays where
  // the fight is: one already in it neither changes sides nor is announced
  // again.
  if (fight->Contains(squad)) return;
  // The first attacker decides, or the first defender if nobody attacks. In a new fight both lists
  // are empty and the squad attacks; a player squad reaching a fight whose first attacker is
  // hostile to it joins the defenders.
  bool attacks = true;
  if (fight->GetAttackers().empty()) {
    attacks = fight->GetDefenders().empty() || IsHostile(*fight->GetDefenders().front(), squad);
  } else {
    attacks = !IsHostile(*fight->GetAttackers().front(), squad);
  }
  if (attacks) {
    fight->JoinAttackers(squad);
    if (party != nullptr) fight->JoinDefenders(*party);
  } else {
    fight->JoinDefenders(squad);
    if (party != nullptr) fight->JoinAttackers(*party);
  }
  if (other.GetSide() == kSidePlayer) {
    if (other.GetType() == CWorldObject::kTypeLocation) m_eventLog->Post(kEventLocationAttacked, other.GetId());
    if (other.GetType() == CWorldObject::kTypePlayerSquad) m_eventLog->Post(kEventSquadAttacked, other.GetId());
  }
  if (squad.GetSide() == kSidePlayer) m_eventLog->Post(kEventSquadAttacks, squad.GetId());
}

// A fight goes on while both sides have someone left after attrition; once either is empty it is
// resolved and removed.
void CWorld::ResolveFights() {
  for (auto it = m_fights.begin(); it != m_fights.end();) {
    CWorldObjectCombat& fight = **it;
    fight.UpdateAttrition(*this);
    if (!fight.GetAttackers().empty() && !fight.GetDefenders().empty()) {
      ++it;
      continue;
    }
    fight.Resolve(m_time);
    // The pending entry points at the fight without owning it, so it must be dropped before the
    // erase destroys the fight.
    if (m_pending.has_value() && m_pending->object == &fight) m_pending.reset();
    it = m_fights.erase(it);
  }
}

// Picks at most one entry, anew in each update: the first two-sided fight that involves more than
// computer squads, otherwise the first squad that has arrived at a location not hostile to it.
void CWorld::ChoosePendingEntry() {
  m_pending.reset();
  for (const auto& fight : m_fights) {
    if (fight->GetAttackers().empty() || fight->GetDefenders().empty() || fight->IsComputerOnly()) continue;
    m_pending = CPendingEntry{fight->GetPosition().x, fight->GetPosition().y, fight.get()};
    return;
  }
  for (int32_t i = 0; i < m_troops->GetPlayerSquadCount(); ++i) {
    CWorldObjectPlayerSquad* squad = m_troops->GetPlayerSquad(i);
    CWorldObject* destination = squad->GetDestination();
    if (squad->GetState() != CWorldObjectSquad::kStateArrived || destination == nullptr ||
        destination->GetType() != CWorldObject::kTypeLocation) {
      continue;
    }
    const int32_t relation = GetSideRelation(destination->GetSide(), squad->GetSide());
    // Hostile destinations are left to DetectEncounters, which turns them into fights.
    if (relation == kRelationHostile) continue;
    m_pending = CPendingEntry{destination->GetPosition().x, destination->GetPosition().y, squad};
    // Entering a friendly location makes it the player's own; one with any other relation keeps
    // its side.
    if (relation == kRelationFriendly) destination->SetSide(kSidePlayer);
    // Without a destination the squad is not offered again for the same arrival. The next call
    // resets the entry, so a visit lasts for one update, while a fight is picked again as long as
    // it qualifies.
    squad->ClearDestination();
    return;
  }
}

}  // namespace Logic::KS
