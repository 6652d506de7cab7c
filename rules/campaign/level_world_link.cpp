/*
 * Carries what happens on a running level over to the campaign world. Characters are filed by id
 * under the key of their squad, and each Update drops the dead and withdrawn, moves the squads to
 * where their men stand and then lets the sector's locations change sides. Finish runs a last
 * Update before it stores the level and resolves the pending fight. The groups hold ids rather
 * than pointers, so each pass looks the characters up again and copes with those that are gone.
 */
#include "rules/campaign/level_world_link.h"

#include <algorithm>

#include "rules/campaign/level_map_placement.h"
#include "rules/campaign/side_relations.h"
#include "rules/campaign/world.h"
#include "rules/campaign/world_character.h"
#include "rules/campaign/world_locations.h"
#include "rules/campaign/world_map.h"
#include "rules/campaign/world_object_combat.h"
#include "rules/campaign/world_object_location.h"
#include "rules/campaign/world_object_npc_squad.h"
#include "rules/campaign/world_object_player.h"
#include "rules/campaign/world_object_player_squad.h"

namespace Logic::KS {

namespace level_world_link_detail {

// A character filed under no group.
constexpr int32_t kNoGroup = INT32_MIN;

}  // namespace level_world_link_detail

CLevelWorldLink::CLevelWorldLink(CLinkedLevel& level, const CLevelMapPlacement& placement, const std::string& levelName,
                                 CWorld& world)
    : m_level(level), m_placement(placement), m_world(world), m_setting(world.GetMap().GetSettingForLevel(levelName)) {
  std::vector<int32_t> ids;
  m_level.GetCharacterIds(ids);
  for (int32_t id : ids) AddCharacter(id);
}

// A player-side character that belongs to no campaign player falls through to the computer squads.
// Squad index 3 gives key 59, which keeps computer squads clear of the player squads' keys.
int32_t CLevelWorldLink::GroupKeyOf(int32_t id, const CWorldCharacter& character) const {
  if (character.GetSide() == kSidePlayer) {
    const CWorldObjectPlayer* player = m_world.GetTroops().FindPlayerOfCharacter(character);
    if (player != nullptr) return player->GetOwnSquad() >= 0 ? player->GetOwnSquad() : kLooseMercenaries;
  }
  const int32_t squad = m_level.GetNPCSquadIndex(id);
  return squad >= 0 ? squad + kFirstComputerKey : level_world_link_detail::kNoGroup;
}

void CLevelWorldLink::AddCharacter(int32_t id) {
  const CWorldCharacter* character = m_level.GetWorldCharacter(id);
  if (character == nullptr) return;
  const int32_t key = GroupKeyOf(id, *character);
  if (key != level_world_link_detail::kNoGroup) m_groups[key].push_back(id);
}

void CLevelWorldLink::RemoveCharacter(int32_t id) {
  const CWorldCharacter* character = m_level.GetWorldCharacter(id);
  if (character == nullptr) return;
  // The key is worked out from the character's present squad. A group emptied here stays in the
  // map until UpdateGroups closes it.
  const auto group = m_groups.find(GroupKeyOf(id, *character));
  if (group != m_groups.end()) std::erase(group->second, id);
}

void CLevelWorldLink::Update() {
  // The groups go first because UpdateOwners reads the squad positions set there and takes a
  // group's first id as its spokesman, which should not be a dead man's.
  UpdateGroups();
  if (m_placement.GetSector() != -1) UpdateOwners();
}

void CLevelWorldLink::UpdateGroups() {
  CWorldTroopManager& troops = m_world.GetTroops();
  for (auto it = m_groups.begin(); it != m_groups.end();) {
    const int32_t key = it->first;
    // Key 58 means computer squad 2; the loose mercenaries' key -1 matches neither range, so their
    // group has no squad to move.
    CWorldObjectPlayerSquad* playerSquad = key >= 0 && key < kFirstComputerKey ? troops.GetPlayerSquad(key) : nullptr;
    CWorldObjectNPCSquad* npcSquad = key >= kFirstComputerKey ? troops.GetNPCSquad(key - kFirstComputerKey) : nullptr;
    CWorldObjectSquad* squad = playerSquad != nullptr ? static_cast<CWorldObjectSquad*>(playerSquad) : npcSquad;
    std::vector<int32_t>& ids = it->second;
    CMatVector3 sum;
    size_t counted = 0;
    for (auto id = ids.begin(); id != ids.end();) {
      CWorldCharacter* character = m_level.GetWorldCharacter(*id);
      // An id whose character is gone counts as dead, but only a character that still exists can
      // be struck from the campaign's rolls.
      const bool dead = character == nullptr || character->HasFlags(CWorldCharacter::kFlagDead);
      if (dead && character != nullptr) {
        if (CWorldObjectPlayer* player = troops.FindPlayerOfCharacter(*character)) {
          troops.RemovePlayer(player->GetId());
        } else if (npcSquad != nullptr) {
          npcSquad->RemoveMember(character->GetName());
        }
      }
      // A withdrawn man leaves the group but stays a member of his squad, which is why a squad can
      // still have members when its group is empty.
      if (dead || m_level.IsWithdrawn(*id)) {
        id = ids.erase(id);
        continue;
      }
      CMatVector3 position;
      if (m_level.GetPosition(*id, position)) {
        sum = sum + position;
        ++counted;
      }
      ++id;
    }
    if (!ids.empty()) {
      // A garrison keeps its location's position. The count is tested because the level may know
      // no position for some men, and with none the mean would divide by zero.
      if (squad != nullptr && !squad->IsGarrison() && counted != 0) {
        squad->SetPosition(m_placement.LevelToMap(sum * (1.0f / static_cast<float>(counted))));
        if (squad->GetSide() == kSidePlayer) squad->ClearDestination();
      }
      ++it;
      continue;
    }
    // With nobody left on the level, a squad that still has members moves out of the sector; one
    // without members has nothing to move.
    if (squad != nullptr && squad->GetMemberCount() != 0 &&
        m_world.GetMap().FindSector(m_placement.GetSector()) != nullptr) {
      squad->LeaveArea(m_placement.GetSector());
    }
    it = m_groups.erase(it);
  }
}

void CLevelWorldLink::UpdateOwners() {
  CWorldTroopManager& troops = m_world.GetTroops();
  const CWorldLocations& locations = m_world.GetMap().GetLocations();
  std::vector<CLinkedLevel::CVehicleInfo> vehicles;
  m_level.GetVehicles(vehicles);
  for (CWorldObjectLocation* location : locations.GetLocationsInSector(m_placement.GetSector())) {
    const int32_t holder = m_level.GetHoldingSide(location->GetId());
    const int32_t owner = location->GetSide();
    if (holder == owner) continue;
    // A living tank of the owner that stands nearest to this location keeps it from changing
    // hands. Locations held by the player skip this test.
    if (owner != kSidePlayer) {
      const bool defended = std::any_of(vehicles.begin(), vehicles.end(), [&](const CLinkedLevel::CVehicleInfo& v) {
        return v.kind == kTankKind && v.side == owner && v.hitPoints > 0.0f &&
               locations.FindNearestLocation(m_placement.LevelToMap(v.position), false) == location;
      });
      if (defended) continue;
    }
    if (CLocationGarrison* garrison = location->GetGarrison()) {
      auto* squad = dynamic_cast<CWorldObjectNPCSquad*>(garrison);
      if (squad != nullptr) {
        // The group is found through the squad's id, so this comes before Disband. It is only
        // emptied, and the next UpdateGroups erases it.
        const auto group = m_groups.find(squad->GetId() + kFirstComputerKey);
        if (group != m_groups.end()) group->second.clear();
        location->SetGarrison(nullptr);
        squad->Disband();
      } else {
        location->SetGarrison(nullptr);
      }
    }
    if (location->GetStationedCount() != 0) {
      // This reference stays valid while squads are added below, because inserting into a std::map
      // does not move its other elements.
      std::vector<int32_t>& loose = m_groups[kLooseMercenaries];
      for (auto id = loose.begin(); id != loose.end();) {
        const CWorldCharacter* character = m_level.GetWorldCharacter(*id);
        CWorldObjectPlayer* player = character != nullptr ? troops.FindPlayerOfCharacter(*character) : nullptr;
        // Only loose mercenaries standing at this very location are put into a squad; the others
        // stay loose.
        if (player == nullptr || locations.GetLocationAt(player->GetPosition()) != location) {
          ++id;
          continue;
        }
        CWorldObjectPlayerSquad& squad = troops.GetFreePlayerSquad();
        squad.AddMember(*player);
        m_groups[squad.GetId()].push_back(*id);
        id = loose.erase(id);
      }
    }
    location->SetSide(holder);
    if (location->GetGarrison() != nullptr) continue;
    for (auto& [key, ids] : m_groups) {
      // The emptiness test must come before front(). The role of the first man stands for the
      // whole group.
      if (key < kFirstComputerKey || ids.empty() || m_level.GetRole(ids.front()) != kGuardRole) continue;
      CWorldObjectNPCSquad* squad = troops.GetNPCSquad(key - kFirstComputerKey);
      if (squad == nullptr || squad->IsGarrison() ||
          locations.FindNearestLocation(squad->GetPosition(), false) != location) {
        continue;
      }
      const int32_t slots = static_cast<int32_t>(location->GetDefenderSlots());
      // A squad too big for the location is split: with 7 members and 5 slots, the two at the
      // front go to a new squad and the remaining five become the garrison.
      if (squad->GetMemberCount() > slots) {
        CWorldObjectNPCSquad& split = troops.GetFreeNPCSquad();
        split.SetSide(squad->GetSide());
        split.SetPosition(squad->GetPosition());
        std::vector<int32_t>& moved = m_groups[split.GetId() + kFirstComputerKey];
        std::vector<int32_t>& kept = m_groups[key];
        while (squad->GetMemberCount() > slots) {
          // The name is copied because RemoveMember takes away the entry it came from.
          const std::string name = squad->GetMembers().front();
          split.AddMember(name);
          squad->RemoveMember(name);
          // The id follows its member, so that both groups still match their squads. The erase
          // ends the search, as it invalidates the iterator.
          for (auto id = kept.begin(); id != kept.end(); ++id) {
            const CWorldCharacter* character = m_level.GetWorldCharacter(*id);
            if (character != nullptr && character->GetName() == name) {
              moved.push_back(*id);
              kept.erase(id);
              break;
            }
          }
        }
      }
      location->SetGarrison(squad);
      // One garrison is enough, so the first fitting group wins, in key order.
      break;
    }
  }
}

void CLevelWorldLink::StoreLevelState() {
  if (m_setting != nullptr) m_level.StoreLevelState(*m_setting);
}

void CLevelWorldLink::Finish() {
  // Deaths, positions and owners have to reach the world before the fight is resolved from it.
  Update();
  StoreLevelState();
  const auto& pending = m_world.GetPendingEntry();
  // The type test is what makes the static_cast below valid.
  if (pending.has_value() && pending->object != nullptr && pending->object->GetType() == kFightType) {
    static_cast<CWorldObjectCombat*>(pending->object)->Resolve(m_world.GetTime());
  }
  for (const auto& [key, ids] : m_groups) {
    for (int32_t id : ids) {
      if (CWorldCharacter* character = m_level.GetWorldCharacter(id)) character->StopBleeding();
    }
  }
}

// Leaving is refused while a squad stands at a hostile location of the sector, while a player
// squad is near a computer squad in the field, or during the first two seconds. The squad
// positions are those of the last Update, and loose mercenaries are not considered.
bool CLevelWorldLink::CanLeaveLevel() const {
  CWorldTroopManager& troops = m_world.GetTroops();
  std::vector<const CWorldObjectSquad*> playerSquads;
  std::vector<const CWorldObjectSquad*> npcSquads;
  for (const auto& [key, ids] : m_groups) {
    if (key >= 0 && key < kFirstComputerKey) {
      if (const CWorldObjectSquad* squad = troops.GetPlayerSquad(key)) playerSquads.push_back(squad);
    } else if (key >= kFirstComputerKey) {
      if (const CWorldObjectSquad* squad = troops.GetNPCSquad(key - kFirstComputerKey)) npcSquads.push_back(squad);
    }
  }
  if (m_placement.GetSector() != -1) {
    for (const CWorldObjectLocation* location :
         m_world.GetMap().GetLocations().GetLocationsInSector(m_placement.GetSector())) {
      for (const auto* list : {&playerSquads, &npcSquads}) {
        for (const CWorldObjectSquad* squad : *list) {
          if (GetSideRelation(location->GetSide(), squad->GetSide()) == kRelationHostile &&
              location->GetDistance(squad->GetPosition()) <= CWorld::kAtLocation) {
            return false;
          }
        }
      }
    }
  }
  for (const CWorldObjectSquad* player : playerSquads) {
    for (const CWorldObjectSquad* npc : npcSquads) {
      // A garrison does not count as an encounter; the location test above covers it where the
      // sides are hostile.
      if (npc->IsGarrison()) continue;
      const CMatVector2 d(player->GetPosition().x - npc->GetPosition().x,
                          player->GetPosition().y - npc->GetPosition().y);
      // Squares are compared to save the root. Positions are in map units, so 80 means 800 level
      // units, and exactly 80 still blocks.
      if (d.x * d.x + d.y * d.y <= kEncounterDistance * kEncounterDistance) return false;
    }
  }
  return m_level.GetElapsedTime() >= kLeaveTime;
}

}  // namespace Logic::KS
