/*
 * Keeps one map of fighters by character id and answers the campaign's level calls from it, with
 * no tactical combat behind it. PlaceGroups fills the map with characters that belong to the
 * world, Update sets the dead flag on those same characters, and the queries read the map, so a
 * death shows in the world at once. Public members record calls or let a test set answers in
 * advance. The world must outlive the level, which holds a reference to it.
 */
#pragma once

// A stand-in for the tactical level start in the campaign tests: it sets the
// world's groups down as plain characters, fights by a fixed rule (the
// player's side kills one enemy per second while it has anyone standing) and
// answers the world link from that.
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "rules/campaign/level_map_placement.h"
#include "rules/campaign/system.h"
#include "rules/campaign/world.h"
#include "rules/campaign/world_character.h"
#include "rules/campaign/world_map.h"

namespace CampaignFixture {

class CFightLevel : public Logic::KS::CLevelInstance {
 public:
  // The character is borrowed from the world. The three numbers stay -1 for the player's side,
  // which gets no role.
  struct CFighter {
    Logic::KS::CWorldCharacter* character = nullptr;
    CMatVector3 position;
    int32_t npcSquad = -1;
    int32_t role = -1;
    int32_t target = -1;
  };

  // The placement is built from m_name because levelName has been moved from by then. This relies
  // on m_name being declared before m_placement, since members are initialised in declaration
  // order.
  CFightLevel(Logic::KS::CWorld& world, std::string levelName)
      : m_world(world), m_name(std::move(levelName)), m_placement(m_name, CMatVector3(), world.GetMap(), false) {}

  const std::string& GetLevelName() const override { return m_name; }
  const Logic::KS::CLevelMapPlacement& GetPlacement() const override { return m_placement; }
  void PlaceGroups(const std::vector<Logic::KS::CLevelGroup>& groups) override {
    for (const Logic::KS::CLevelGroup& group : groups) {
      for (const std::string& name : group.names) {
        // Side 0 is only looked up, so a name the world does not know is skipped; for other sides
        // the world may create the character.
        Logic::KS::CWorldCharacter* character =
            group.side == 0 ? m_world.FindCharacter(name) : m_world.GetOrCreateCharacter(name, group.side, false);
        if (character == nullptr) continue;
        CFighter fighter;
        fighter.character = character;
        // Everyone in a group gets the same point, with no spacing between them.
        fighter.position = m_placement.MapToLevel(CMatVector2(group.x, group.y));
        if (group.side != 0) {
          fighter.npcSquad = group.role.groupId;
          fighter.role = group.role.kind;
          fighter.target = group.role.targetId;
        }
        m_fighters[character->GetId()] = fighter;
      }
    }
  }
  void Update(float timeStep) override {
    m_elapsed += timeStep;
    m_strike += timeStep;
    // While nobody on side 0 stands, m_strike keeps growing, so the first update after someone
    // does can kill at once.
    if (m_strike < 1.0f || !Standing(0)) return;
    // The remainder is dropped, not carried over: with steps of 0.6 s a kill comes at every second
    // step, and one step of 2.5 s still kills one enemy.
    m_strike = 0.0f;
    // The map is ordered by id, so the living enemy with the lowest id falls first.
    for (auto& [id, fighter] : m_fighters) {
      if (fighter.character->GetSide() != 0 && !fighter.character->HasFlags(Logic::KS::CWorldCharacter::kFlagDead)) {
        fighter.character->SetFlags(Logic::KS::CWorldCharacter::kFlagDead, true);
        ++kills;
        return;
      }
    }
  }
  const Logic::CLevel* GetLogicLevel() const override { return nullptr; }
  Logic::KS::CCombat* GetCombat() override { return nullptr; }
  bool SaveLevel(CBaseStreamOut&) override { return true; }
  int32_t FindCharacterId(const std::string& name) const override {
    for (const auto& [id, fighter] : m_fighters) {
      if (fighter.character->GetName() == name) return id;
    }
    return -1;
  }
  // With the role at -1, GetAIRole returns false for this fighter. The side is not changed here,
  // and Update and Standing go by the side stored in the character.
  void SwitchToPlayer(int32_t id, int32_t squadId) override {
    m_fighters[id].npcSquad = -1;
    m_fighters[id].role = -1;
    switched.push_back({id, squadId});
  }
  // The role is left untouched when the result is false.
  bool GetAIRole(int32_t id, Logic::KS::CPlacementRole& role) const override {
    const auto found = m_fighters.find(id);
    if (found == m_fighters.end() || found->second.role < 0) return false;
    role.kind = found->second.role;
    role.groupId = found->second.npcSquad;
    role.targetId = found->second.target;
    return true;
  }
  // Only the kind is taken over; squad and target stay as they were.
  void AssignRole(int32_t id, const Logic::KS::CPlacementRole& role) override { m_fighters[id].role = role.kind; }
  void RequestReequip(int32_t id) override { reequipped.push_back(id); }

  // Ids are appended in ascending order without clearing the list, and the dead are included
  // because fighters stay in the map.
  void GetCharacterIds(std::vector<int32_t>& out) const override {
    for (const auto& [id, fighter] : m_fighters) out.push_back(id);
  }
  Logic::KS::CWorldCharacter* GetWorldCharacter(int32_t id) const override {
    const auto found = m_fighters.find(id);
    return found == m_fighters.end() ? nullptr : found->second.character;
  }
  bool GetPosition(int32_t id, CMatVector3& out) const override {
    const auto found = m_fighters.find(id);
    if (found == m_fighters.end()) return false;
    out = found->second.position;
    return true;
  }
  bool IsWithdrawn(int32_t) const override { return false; }
  int32_t GetNPCSquadIndex(int32_t id) const override {
    const auto found = m_fighters.find(id);
    return found == m_fighters.end() ? -1 : found->second.npcSquad;
  }
  int32_t GetRole(int32_t id) const override {
    const auto found = m_fighters.find(id);
    return found == m_fighters.end() ? -1 : found->second.role;
  }
  // The player holds every location once no enemy stands.
  int32_t GetHoldingSide(int32_t locationNumber) const override {
    // An entry set by the test overrides the rule. Otherwise a living fighter of side 2 holds the
    // location, and without one the answer is 0, also on an empty level.
    const auto held = holders.find(locationNumber);
    if (held != holders.end()) return held->second;
    return Standing(2) ? 2 : 0;
  }
  void GetVehicles(std::vector<CVehicleInfo>& out) const override { out = vehicles; }
  void StoreLevelState(Logic::KS::CWorldMapSetting&) override { ++stores; }
  float GetElapsedTime() const override { return m_elapsed; }

  std::map<int32_t, CFighter>& Fighters() { return m_fighters; }

  // Character id and squad id of each SwitchToPlayer call, in call order.
  std::vector<std::pair<int32_t, int32_t>> switched;
  std::vector<int32_t> reequipped;
  int32_t kills = 0;
  int32_t stores = 0;
  std::map<int32_t, int32_t> holders;
  std::vector<CVehicleInfo> vehicles;

 private:
  // False for a side with no fighters, so an empty level does not strike.
  bool Standing(int32_t side) const {
    for (const auto& [id, fighter] : m_fighters) {
      if (fighter.character->GetSide() == side && !fighter.character->HasFlags(Logic::KS::CWorldCharacter::kFlagDead)) {
        return true;
      }
    }
    return false;
  }

  Logic::KS::CWorld& m_world;
  std::string m_name;
  Logic::KS::CLevelMapPlacement m_placement;
  std::map<int32_t, CFighter> m_fighters;
  float m_elapsed = 0.0f;
  float m_strike = 0.0f;
};

}  // namespace CampaignFixture
