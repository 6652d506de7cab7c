#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "rules/campaign/world_object.h"

namespace Logic::KS {

class CNetwork;
class CWorld;
class CWorldLocations;

// The computer squad stationed at a location, as the location drives it.
// The computer squads implement it.
class CLocationGarrison {
 public:
  virtual ~CLocationGarrison() = default;
  virtual CWorldObject& GetWorldObject() = 0;
  virtual int32_t GetMemberCount() const = 0;
  // False when the squad refuses the name.
  virtual bool AddMember(const std::string& name) = 0;
  // The first `count` members leave, as if one after the other by name;
  // all of them when there are fewer.
  virtual void RemoveFirstMembers(size_t count) = 0;
  // The garrison's own daily step while stationed.
  virtual void RunGarrisonStep(CWorld* world) = 0;
};

// Where a location gets a new garrison from: the troop manager.
class CGarrisonSource {
 public:
  virtual ~CGarrisonSource() = default;
  // A new, empty computer squad owned by the source.
  virtual CLocationGarrison& CreateComputerSquad() = 0;
  // A character template name for the side and rank 1-5; empty when none.
  virtual std::string DrawTemplateName(int32_t side, int32_t rank) = 0;
};

// A location as a world object (type 0): areas on the map, function,
// income, militia and defenders, a loyalty that drifts with the owner, and
// the garrison. Its record is the world object's body followed by loyalty
// and history.
class CWorldObjectLocation : public CWorldObject {
 public:
  using CArea = std::array<float, 4>;  // x0, y0, x1, y1

  static constexpr int32_t kFunctionHospital = 10;
  static constexpr int32_t kFunctionFarm = 11;
  static constexpr int32_t kFunctionSam = 12;
  static constexpr int32_t kFunctionHideOut = 14;
  static constexpr int32_t kFunctionLaboratory = 16;
  static constexpr int32_t kFunctionPlayerBase = 19;
  static constexpr int32_t kNoAchievement = 52;
  static constexpr int32_t kHistoryOwnerChanged = 0;
  static constexpr int32_t kHistoryFight = 1;
  static constexpr int32_t kEventFight = 7;
  static constexpr int32_t kMessagePlayerBaseTaken = 4;

  struct CHistoryEntry {
    int32_t kind = 0;
    CGameTime time;
    friend bool operator==(const CHistoryEntry&, const CHistoryEntry&) = default;
  };

  CWorldObjectLocation(int32_t number, int32_t sectorNumber, std::vector<CArea> areas, std::string name, bool city,
                       int32_t function, uint32_t income, uint32_t militiaSlots, uint32_t defenderSlots,
                       const std::array<uint32_t, 5>& defenders, int32_t conquestAchievement, CWorldEventLog* eventLog,
                       CNetwork* achievements);

  int32_t GetSectorNumber() const { return m_sectorNumber; }
  const std::vector<CArea>& GetAreas() const { return m_areas; }
  const std::string& GetName() const { return m_name; }
  int32_t GetFunction() const { return m_function; }
  bool IsCity() const { return m_city != 0; }
  uint32_t GetIncome() const { return m_income; }
  uint32_t GetMilitiaSlots() const { return m_militiaSlots; }
  uint32_t GetDefenderSlots() const { return m_defenderSlots; }
  const std::array<uint32_t, 5>& GetDefenders() const { return m_defenders; }
  int32_t GetConquestAchievement() const { return m_conquestAchievement; }
  int16_t GetDescription() const { return m_description; }
  int16_t GetPicture() const { return m_picture; }
  const std::array<int16_t, 4>& GetPictureCell() const { return m_pictureCell; }
  void SetPictureInfo(int16_t description, int16_t picture, const std::array<int16_t, 4>& cell);
  const std::vector<CHistoryEntry>& GetHistory() const { return m_history; }
  int32_t GetLoyalty() const { return m_loyalty; }
  void SetLoyalty(int32_t loyalty) { m_loyalty = loyalty; }
  CLocationGarrison* GetGarrison() const { return m_garrison; }
  // Mercenaries outside squads standing here; not saved.
  int32_t GetStationedCount() const { return m_stationed; }
  void AddStationed(int32_t delta) { m_stationed += delta; }

  float GetDistance(const CMatVector2& point) const override;
  CWorldPerception* GetPerception() override { return &m_perception; }

  bool ContainsPoint(const CMatVector2& point) const;
  int32_t GetDailyIncome(const CWorldLocations& locations) const;
  int32_t GetFreeMilitiaPlaces() const;
  void HourlyUpdate(CWorld* world);
  void SetGarrison(CLocationGarrison* squad);
  void CreateGarrison(CGarrisonSource& troops);
  void RecordFight(CGameTime time);
  void ChangeOwner(int32_t side, CGameTime time, const CWorldLocations& locations);

 protected:
  bool LoadBody(CBaseStreamIn& stream, uint16_t version) override;
  bool SaveBody(CBaseStreamOut& stream) override;

 private:
  CNetwork* m_achievements;
  int32_t m_sectorNumber;
  std::vector<CArea> m_areas;
  std::string m_name;
  int32_t m_function;
  uint8_t m_city;
  uint32_t m_income;
  uint32_t m_militiaSlots;
  uint32_t m_defenderSlots;
  int32_t m_conquestAchievement;
  std::array<uint32_t, 5> m_defenders;
  int16_t m_description = -1;
  int16_t m_picture = -1;
  std::array<int16_t, 4> m_pictureCell{};
  CWorldPerception m_perception;
  std::vector<CHistoryEntry> m_history;
  float m_hourAccumulator = 0.0f;
  int32_t m_loyalty = 0;
  CLocationGarrison* m_garrison = nullptr;
  int32_t m_stationed = 0;
};

}  // namespace Logic::KS
