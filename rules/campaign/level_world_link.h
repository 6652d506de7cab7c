#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "code_shared/math/vector3.h"

namespace Logic::KS {

class CLevelMapPlacement;
class CWorld;
class CWorldCharacter;
class CWorldMapSetting;

// What the world link asks of a running tactical level: its characters (by
// the ids of their campaign characters, in the control manager's order),
// their controls' marks, the holders of its locations and its tanks. The
// level start implements it over the control manager and the combat state.
class CLinkedLevel {
 public:
  struct CVehicleInfo {
    int32_t kind = 0;  // 1 tank
    int32_t side = 0;
    float hitPoints = 0.0f;
    CMatVector3 position;
  };

  virtual ~CLinkedLevel() = default;
  virtual void GetCharacterIds(std::vector<int32_t>& out) const = 0;
  virtual CWorldCharacter* GetWorldCharacter(int32_t id) const = 0;
  // False when the level holds no such character.
  virtual bool GetPosition(int32_t id, CMatVector3& out) const = 0;
  // Taken out of the fight by the AI.
  virtual bool IsWithdrawn(int32_t id) const = 0;
  // The index of the computer squad its AI control belongs to, or -1.
  virtual int32_t GetNPCSquadIndex(int32_t id) const = 0;
  // The role of its AI control, -1 without one.
  virtual int32_t GetRole(int32_t id) const = 0;
  // The side of the combat group named by the location number; 6 for none.
  virtual int32_t GetHoldingSide(int32_t locationNumber) const = 0;
  virtual void GetVehicles(std::vector<CVehicleInfo>& out) const = 0;
  // Hands the level's doors, containers and mines to its settings record.
  virtual void StoreLevelState(CWorldMapSetting& setting) = 0;
  // Seconds since the fight began.
  virtual float GetElapsedTime() const = 0;
};

// Keeps the campaign world in step with a running tactical level: the
// level's characters by world squad, squads following their men on the
// map, squads that left, and the locations of the level's sector changing
// hands. Group keys: 0-55 player squads, 56 and above computer squads
// (index + 56), -1 mercenaries in no squad.
class CLevelWorldLink {
 public:
  static constexpr int32_t kFirstComputerKey = 56;
  static constexpr int32_t kLooseMercenaries = -1;
  static constexpr int32_t kTankKind = 1;
  static constexpr int32_t kGuardRole = 1;
  static constexpr int32_t kFightType = 4;
  static constexpr float kEncounterDistance = 80.0f;
  static constexpr float kLeaveTime = 2.0f;

  // Files every character of the level. All are the level's and outlive it.
  CLevelWorldLink(CLinkedLevel& level, const CLevelMapPlacement& placement, const std::string& levelName,
                  CWorld& world);

  void AddCharacter(int32_t id);
  void RemoveCharacter(int32_t id);
  void Update();
  void Finish();
  bool CanLeaveLevel() const;
  void StoreLevelState();

  const std::map<int32_t, std::vector<int32_t>>& GetGroups() const { return m_groups; }

 private:
  int32_t GroupKeyOf(int32_t id, const CWorldCharacter& character) const;
  void UpdateGroups();
  void UpdateOwners();

  CLinkedLevel& m_level;
  const CLevelMapPlacement& m_placement;
  CWorld& m_world;
  CWorldMapSetting* m_setting;
  std::map<int32_t, std::vector<int32_t>> m_groups;
};

}  // namespace Logic::KS
