#pragma once

#include <map>
#include <string>
#include <vector>

#include "presentation/tutorial_world.h"

namespace Logic {
class CObject;
}  // namespace Logic

namespace Logic::KS {
class CCombat;
class CCombatItem;
class CPlayerControlQueue;
class CVehicle;
class CWorldCharacter;
}  // namespace Logic::KS

namespace Game::KS {

class CSystem;

// The tutorial's view of the running campaign level: the camera control and
// plan mode of the game system, the level's trigger boxes by name, and the
// characters and combat items of the level instance when there is one.
//
// Main thread only; the game system outlives it.
class CTutorialSystemWorld final : public CTutorialWorld {
 public:
  // The logic layer of the level's trigger boxes.
  static constexpr int16_t kTriggerLayer = 9;
  // The logic layer of the camp's people: an object's name names the
  // character, its type the side.
  static constexpr int16_t kCharacterLayer = 3;
  // The logic layer of doors and target dummies.
  static constexpr int16_t kFixtureLayer = 6;

  // Reports where the current lesson's markers are on the screen.
  explicit CTutorialSystemWorld(CSystem& game);
  ~CTutorialSystemWorld() override;
  CTutorialSystemWorld(const CTutorialSystemWorld&) = delete;
  CTutorialSystemWorld& operator=(const CTutorialSystemWorld&) = delete;

  // Brings the camp's people the level names into the running fight, each
  // once; the squad's controls are rebuilt when mercenaries joined.
  void PlaceCharacters();

  float GetCameraUsage(int32_t counter) const override;
  void ClearCameraUsage(int32_t counter) override;
  std::string GetFollowedName() const override;
  void StopFollowing() override;
  std::vector<std::string> GetSelectedNames() const override;
  void ClearSelection() override;
  bool GetTargetContext(std::string& selectedName, int32_t& kind) const override;
  bool IsPlanMode() const override;
  bool FindCharacter(const std::string& name, CTutorialCharacter& out) const override;
  void GetActivePlayers(std::vector<CTutorialCharacter>& out) const override;
  float GetItemMaximumCondition(int32_t item) const override;
  void GetQueuedCommands(const std::string& name, std::vector<CTutorialCommand>& out) const override;
  int32_t GetGroupedCommandKind(const std::string& name) const override;
  void GetCombatItemsOfKind(int32_t kind, std::vector<CTutorialItem>& out) const override;
  bool GetCombatItem(int32_t id, CTutorialItem& out) const override;
  bool FindDoor(int32_t number, CTutorialItem& out) const override;
  void SetCombatItemState(int32_t id, int32_t state) override;
  void PlayEventSound(int32_t row, const CMatVector3& position) override;
  bool FindBox(const std::string& name, CMatVector3& markerPoint) const override;
  bool BoxContains(const std::string& name, const CMatVector3& point) const override;
  bool FindVehicle(const std::string& name, CMatVector3& position) const override;
  std::vector<std::string> TakeVehicleDamagers(const std::string& name) override;
  // Divides the condition of the item in the named container.
  void ScaleContainerItem(const std::string& container, int32_t item, int32_t divisor) override;
  void LearnDoor(int32_t number) override;
  void QueueFireMode(const std::string& name, int32_t fireMode) override;
  void HitCharacter(const std::string& name, int32_t hitKind, float fraction) override;
  void WoundAttribute(const std::string& name, int32_t attribute) override;

 private:
  Logic::KS::CCombat* GetCombat() const;
  Logic::KS::CWorldCharacter* FindWorldCharacter(const std::string& name) const;
  const Logic::CObject* FindBoxObject(const std::string& name) const;
  Logic::KS::CCombatItem* FindDoorItem(int32_t number) const;
  Logic::KS::CPlayerControlQueue* FindControl(const std::string& name) const;
  const Logic::KS::CVehicle* FindVehicleByName(const std::string& name) const;

  CSystem& m_game;
  // Per target dummy, how many of its recorded attackers were taken.
  std::map<int32_t, size_t> m_damagersTaken;
};

}  // namespace Game::KS
