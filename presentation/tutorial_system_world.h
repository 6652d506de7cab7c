#pragma once

#include <string>
#include <vector>

#include "presentation/tutorial_world.h"

namespace Logic {
class CObject;
}  // namespace Logic

namespace Logic::KS {
class CCombat;
class CCombatItem;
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

  explicit CTutorialSystemWorld(CSystem& game) : m_game(game) {}

  float GetCameraUsage(int32_t counter) const override;
  void ClearCameraUsage(int32_t counter) override;
  std::string GetFollowedName() const override;
  void StopFollowing() override;
  std::vector<std::string> GetSelectedNames() const override { return {}; }
  void ClearSelection() override {}
  bool GetTargetContext(std::string& /*selectedName*/, int32_t& /*kind*/) const override { return false; }
  bool IsPlanMode() const override;
  bool FindCharacter(const std::string& name, CTutorialCharacter& out) const override;
  void GetActivePlayers(std::vector<CTutorialCharacter>& out) const override;
  float GetItemMaximumCondition(int32_t item) const override;
  void GetQueuedCommands(const std::string& /*name*/, std::vector<CTutorialCommand>& out) const override {
    out.clear();
  }
  int32_t GetGroupedCommandKind(const std::string& /*name*/) const override { return -1; }
  void GetCombatItemsOfKind(int32_t kind, std::vector<CTutorialItem>& out) const override;
  bool GetCombatItem(int32_t id, CTutorialItem& out) const override;
  bool FindDoor(int32_t number, CTutorialItem& out) const override;
  void SetCombatItemState(int32_t id, int32_t state) override;
  void PlayEventSound(int32_t row, const CMatVector3& position) override;
  bool FindBox(const std::string& name, CMatVector3& markerPoint) const override;
  bool BoxContains(const std::string& name, const CMatVector3& point) const override;
  bool FindVehicle(const std::string& /*name*/, CMatVector3& /*position*/) const override { return false; }
  std::vector<std::string> TakeVehicleDamagers(const std::string& /*name*/) override { return {}; }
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

  CSystem& m_game;
};

}  // namespace Game::KS
