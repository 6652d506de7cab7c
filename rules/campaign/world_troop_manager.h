#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "rules/campaign/character_definition.h"
#include "rules/campaign/file_object.h"
#include "rules/campaign/game_time.h"
#include "rules/campaign/world_ai.h"
#include "rules/campaign/world_object_location.h"

class CBaseRandom;

namespace Logic::KS {

class CNetwork;
class CWorldCharacter;
class CWorldEventLog;
class CWorldMap;
class CWorldObjectNPCSquad;
class CWorldObjectPlayer;
class CWorldObjectPlayerSquad;

// Where a saved mercenary finds its campaign character again: the world.
class CTroopCharacters {
 public:
  virtual ~CTroopCharacters() = default;
  virtual CWorldCharacter* FindCharacter(const std::string& name) const = 0;
  // The character of that name only while it is active in the campaign.
  virtual CWorldCharacter* FindActiveCharacter(const std::string& name) const = 0;
};

// The moving forces of the campaign map: the player's mercenaries and
// squads and the computer's squads, their starting garrisons, free squads
// handed out, the mercenaries' minute rules, squad updates, player squads
// that meet merging and a computer squad reaching a location of its own
// side becoming its garrison. Saved as the record `tmng`, version 1.
class CWorldTroopManager : public CFileObject, public CGarrisonSource, public CWorldAITroops {
 public:
  static constexpr size_t kNameListCount = 30;
  // Built without the starting garrisons: its record is read next.
  struct CFromSave {};

  // A new campaign: every location, by ascending number, creates its
  // starting garrison. All references (the definitions too) are the world's
  // and outlive the manager; the event log and the statistics may be null.
  CWorldTroopManager(CBaseRandom& random, CWorldMap& map, CWorldEventLog* eventLog, CNetwork* statistics,
                     const CCharacterDefinitionMap& definitions);
  CWorldTroopManager(CBaseRandom& random, CWorldMap& map, CWorldEventLog* eventLog, CNetwork* statistics,
                     const CCharacterDefinitionMap& definitions, CFromSave);
  ~CWorldTroopManager() override;

  // Needed to load a record that holds mercenaries; not owned.
  void SetCharacterSource(const CTroopCharacters* characters) { m_characters = characters; }

  int32_t GetHireCount() const { return m_hireCount; }
  int32_t GetNPCSquadCount() const { return static_cast<int32_t>(m_npcSquads.size()); }
  CWorldObjectNPCSquad* GetNPCSquad(int32_t index) const;
  int32_t GetPlayerSquadCount() const { return static_cast<int32_t>(m_playerSquads.size()); }
  CWorldObjectPlayerSquad* GetPlayerSquad(int32_t index) const;
  int32_t GetPlayerCount() const { return static_cast<int32_t>(m_players.size()); }
  CWorldObjectPlayer* GetPlayer(int32_t index) const;
  bool HasPlayerFor(const std::string& name) const;
  CWorldObjectPlayer* FindPlayerById(int32_t id) const;
  CWorldObjectPlayer* FindPlayerOfCharacter(const CWorldCharacter& character) const;
  // The character is the world's and outlives its mercenary.
  CWorldObjectPlayer& GetOrCreatePlayer(CWorldCharacter& character, CGameTime time);
  void RemovePlayer(int32_t id);
  void IntroduceToAll(const CWorldObjectPlayer& mercenary);
  CWorldObjectPlayerSquad& GetFreePlayerSquad();
  const std::vector<std::string>& GetNameList(size_t index) const { return m_names[index]; }

  CWorldObjectNPCSquad& GetFreeNPCSquad() override;
  std::string RandomDefinitionName(int32_t side, int32_t level) override;
  std::vector<const CWorldObject*> GetMercenaries() const override;

  CLocationGarrison& CreateComputerSquad() override;
  std::string DrawTemplateName(int32_t side, int32_t rank) override { return RandomDefinitionName(side, rank); }

  void Update(float seconds);
  // A garrison's day of training: members promoted at random, by level and
  // the player's barracks.
  void TrainGarrison(CWorldObjectNPCSquad& squad);
  void MinuteUpdate(CGameTime time);

 protected:
  bool LoadBody(CBaseStreamIn& stream, uint16_t version) override;
  bool SaveBody(CBaseStreamOut& stream) override;

 private:
  struct CLoaded;

  void ApplyLoaded(CLoaded& loaded);

  void UpdatePlayerSquads(float seconds);
  void ArriveAtOwnLocation(CWorldObjectNPCSquad& squad);
  CWorldObject* FindDestination(uint32_t type, uint32_t id) const;

  const CCharacterDefinition* FindDefinition(const std::string& name) const;

  CBaseRandom& m_random;
  const CCharacterDefinitionMap& m_definitions;
  CWorldMap& m_map;
  CWorldEventLog* m_eventLog;
  CNetwork* m_statistics;
  const CTroopCharacters* m_characters = nullptr;
  std::array<std::vector<std::string>, kNameListCount> m_names;
  int32_t m_hireCount = 0;
  std::vector<std::unique_ptr<CWorldObjectPlayer>> m_players;
  std::vector<std::unique_ptr<CWorldObjectPlayerSquad>> m_playerSquads;
  std::vector<std::unique_ptr<CWorldObjectNPCSquad>> m_npcSquads;
};

}  // namespace Logic::KS
