#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "code_shared/math/vector2.h"
#include "rules/campaign/file_object.h"
#include "rules/campaign/game_time.h"
#include "rules/campaign/item_container.h"
#include "rules/campaign/network.h"
#include "rules/campaign/world_object_npc_squad.h"
#include "rules/campaign/world_troop_manager.h"

class CBaseRandom;

namespace Logic {
class CLevel;
}

namespace Logic::KS {

class CCatalogue;
class CCatalogueFileSource;
class CCharacterDefinition;
class CCombat;
class CPositionGrid;
class CWorldAI;
class CWorldCharacter;
class CWorldCommunication;
class CWorldEventLog;
class CWorldFinances;
class CWorldMap;
class CWorldObject;
class CWorldObjectCombat;
class CWorldObjectLocation;
class CWorldObjectSquad;
class CWorldQuestManager;
class CWorldTrader;

// The campaign: everything between tactical fights that goes into a save
// game. Owns the strategic map, the clock, the finances, the forces, the
// enemy's strategy, the quests, the message and event logs, the grid of
// map objects, and the campaign characters, traders and fights. Saved as
// the record `wrld`, version 1.
class CWorld : public CFileObject, public CTroopCharacters, public CTroopLevels {
 public:
  static constexpr uint32_t kSecondsPerRealSecond = 60;
  static constexpr float kEncounterDistance = 80.0f;
  static constexpr float kAtLocation = 1.1920929e-7f;
  static constexpr float kMapSize = 2880.0f;
  static constexpr float kGridCell = 80.0f;
  static constexpr uint32_t kMaxSpeed = 64;
  static constexpr int32_t kKeepSide = 6;
  static constexpr int32_t kSideMilitia = 1;
  static constexpr int32_t kSideReleased = 5;
  static constexpr uint32_t kLandingDelay = 43200;
  static constexpr float kLandingX = 2031.0f;
  static constexpr float kLandingY = 471.0f;
  static constexpr int32_t kContractOnJoining = 15000;
  static constexpr int32_t kContractOnHiring = 100000;
  static constexpr int32_t kEventJoined = 51;
  static constexpr int32_t kStatisticMilitia = 24;
  static constexpr const char* kFinalBoss = "Morvane";
  // Events of the world update.
  static constexpr int32_t kEventSquadSighted = 2;
  static constexpr int32_t kEventSquadAttacked = 3;
  static constexpr int32_t kEventSquadAttacks = 4;
  static constexpr int32_t kEventLocationAttacked = 5;
  static constexpr int32_t kEventLocationDiscovered = 11;
  static constexpr int32_t kEventSquadSightedFromLocation = 12;

  // Where a tactical level is to be entered: a point and the fight or the
  // player squad that goes there.
  struct CPendingEntry {
    float x = 0.0f;
    float y = 0.0f;
    CWorldObject* object = nullptr;
  };

  // A new campaign when `stream` is null; otherwise the world is read from
  // the stream's `wrld` record (see IsLoaded). The catalogue, the file
  // source, the generator and the statistics are the logic system's and
  // outlive the world; the statistics may be null.
  CWorld(std::string dataPath, const CCatalogue& catalogue, const CCatalogueFileSource& files, CBaseRandom& random,
         CNetwork* statistics, CBaseStreamIn* stream);
  ~CWorld() override;
  CWorld(const CWorld&) = delete;
  CWorld& operator=(const CWorld&) = delete;

  // False when the world was to be read from a stream and the record could
  // not be read whole; such a world is to be thrown away.
  bool IsLoaded() const { return m_loaded; }

  const CCatalogue& GetCatalogue() const { return m_catalogue; }
  CBaseRandom& GetRandom() const { return m_random; }
  CNetwork* GetStatistics() const { return m_statistics; }
  CWorldMap& GetMap() { return *m_map; }
  const CWorldMap& GetMap() const { return *m_map; }
  const CGameTime& GetTime() const { return m_time; }
  void SetTime(CGameTime time) { m_time = time; }
  CContainer& GetContainer() { return m_container; }
  CWorldTroopManager& GetTroops() { return *m_troops; }
  const CWorldTroopManager& GetTroops() const { return *m_troops; }
  CWorldAI& GetAI() { return *m_ai; }
  CPositionGrid& GetGrid() { return *m_grid; }
  CWorldEventLog& GetEventLog() { return *m_eventLog; }
  CWorldQuestManager& GetQuests() { return *m_quests; }
  const CWorldQuestManager& GetQuests() const { return *m_quests; }
  CWorldCommunication& GetMessages() { return *m_messages; }
  CWorldFinances& GetFinances() { return *m_finances; }
  const CWorldFinances& GetFinances() const { return *m_finances; }
  uint32_t GetSpeed() const { return m_speed; }
  uint32_t GetSavedSpeed() const { return m_savedSpeed; }
  float GetAccumulator() const { return m_accumulator; }
  bool IsCampaignStarted() const { return m_started != 0; }
  const std::vector<std::unique_ptr<CWorldCharacter>>& GetCharacters() const { return m_characters; }
  const std::vector<std::unique_ptr<CWorldTrader>>& GetTraders() const { return m_traders; }
  const std::vector<std::unique_ptr<CWorldObjectCombat>>& GetFights() const { return m_fights; }
  const std::optional<CPendingEntry>& GetPendingEntry() const { return m_pending; }
  // Where the next level is entered when no arrival chose it (a test's
  // direct entry).
  void SetPendingEntry(const CPendingEntry& entry) { m_pending = entry; }
  uint32_t GetLastId() const { return m_lastId; }

  CWorldCharacter* FindCharacter(const std::string& name) const override;
  CWorldCharacter* FindActiveCharacter(const std::string& name) const override;
  CWorldCharacter* FindCharacterById(int32_t id) const;
  CWorldTrader* FindTrader(const std::string& name) const;
  CWorldObjectCombat* FindFight(int32_t id) const;
  CWorldObject* GetWorldObject(int32_t type, int32_t index) const;

  CWorldCharacter* CreateCharacter(const std::string& definitionName, int32_t id);
  CWorldCharacter* GetOrCreateCharacter(const std::string& name, int32_t side, bool generated);
  CWorldCharacter* CreateGeneratedCharacter(const std::string& templateName);
  int32_t GetCharacterLevel(const std::string& name) const;
  int32_t GetTroopLevel(const std::string& name) const override { return GetCharacterLevel(name); }

  bool JoinPlayer(CWorldCharacter& character, CWorldObjectPlayerSquad* squad);
  bool HireMercenary(CWorldCharacter& character, int32_t price);
  // What the agency's hiring call answers (world_hiring.cpp).
  enum EHireAnswer : int32_t { kHireAccepted = 0, kHireNotOffered = 1, kHireNoMoney = 2, kHireTeamFull = 3 };
  // Why hiring the character for the price would be refused, or accepted.
  EHireAnswer CheckHire(const CWorldCharacter& character, int32_t price) const;
  // HireMercenary for a hire that CheckHire accepts; a refused one changes
  // nothing.
  EHireAnswer HireCharacter(CWorldCharacter& character, int32_t price);
  // The price the agency asks: the fee with the starting equipment.
  static int32_t GetHiringPrice(const CCharacterDefinition& definition);
  bool JoinMilitia(CWorldCharacter& character, int32_t locationId);
  bool LeaveMilitia(CWorldCharacter& character, int32_t locationId);
  void RemoveTemporaryCharacters();
  void ClearObjects();

  void SpeedUp();
  void SlowDown();
  void TogglePause();
  void SetSpeed(uint32_t speed) { m_speed = speed; }

  void StartCampaign();
  void UpdateQuests(const Logic::CLevel* level, CCombat* combat);

  bool IsFinalBossDead() const;
  bool IsCampaignLost() const;
  int32_t GetDailyIncome() const;
  int32_t GetTeamSize() const;
  int32_t GetFallenMercenaryCount() const;
  int32_t GetConquestPercentage() const;
  bool HasPlayerBase() const;
  bool IsBeforeLanding() const;
  bool IsKnownThreatAt(const CMatVector2& point);

  // The strategic update of a frame (world_update.cpp).
  void Update(float frameTime);
  void RebuildPositionGrid();
  void UpdateSightings();
  void DetectEncounters();
  void StartOrJoinFight(CWorldObjectSquad& squad, CWorldObject& other);
  void ResolveFights();
  void ChoosePendingEntry();

  // The key of a map object in the grid: type in the top four bits.
  static uint32_t MakeObjectKey(int32_t type, int32_t index) {
    return (static_cast<uint32_t>(type) << 28) | (static_cast<uint32_t>(index) & 0x0FFFFFFFu);
  }

 protected:
  // Only for a world under construction from a stream (any other call is
  // refused): on failure the world is left half read, to be thrown away.
  bool LoadBody(CBaseStreamIn& stream, uint16_t version) override;
  bool SaveBody(CBaseStreamOut& stream) override;

 private:
  void CreateInitialCharacters();
  void PostOpeningMessages();
  void RestockTraders();
  CWorldObjectSquad* FindFightParty(CWorldObject& other) const;
  int32_t CountLocations(int32_t side) const;

  CNullNetwork m_nullStatistics;
  CNetwork* m_statistics;
  const CCatalogue& m_catalogue;
  const CCatalogueFileSource& m_files;
  std::string m_dataPath;
  CBaseRandom& m_random;
  CGameTime m_time{CGameTime::kCampaignStart};
  std::unique_ptr<CWorldCommunication> m_messages;
  std::unique_ptr<CWorldEventLog> m_eventLog;
  std::unique_ptr<CWorldMap> m_map;
  CContainer m_container;
  std::unique_ptr<CPositionGrid> m_grid;
  std::unique_ptr<CWorldQuestManager> m_quests;
  std::unique_ptr<CWorldFinances> m_finances;
  std::unique_ptr<CWorldTroopManager> m_troops;
  std::unique_ptr<CWorldAI> m_ai;
  uint32_t m_speed = 1;
  uint32_t m_savedSpeed = 0;
  float m_accumulator = 0.0f;
  uint8_t m_started = 0;
  std::vector<std::unique_ptr<CWorldCharacter>> m_characters;
  std::vector<std::unique_ptr<CWorldTrader>> m_traders;
  std::vector<std::unique_ptr<CWorldObjectCombat>> m_fights;
  std::optional<CPendingEntry> m_pending;
  uint32_t m_lastId = 0;
  bool m_loaded = true;
  bool m_reading = false;
};

}  // namespace Logic::KS
