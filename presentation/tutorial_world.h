#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "code_shared/math/vector3.h"

namespace Game::KS {

// One inventory slot as the tutorial's lessons look at it.
struct CTutorialSlot {
  int32_t item = -1;
  int32_t amount = 0;
  float condition = 0.0f;
};

// A character of the level as the tutorial's lessons look at it.
struct CTutorialCharacter {
  static constexpr int32_t kBodySlots = 10;
  static constexpr int32_t kBagSlots = 18;

  std::string name;
  bool active = false;
  bool dead = false;
  CMatVector3 position;
  int32_t stance = 0;
  int32_t fireMode = 0;
  int32_t magazineLoaded = 0;
  int32_t magazineSize = 0;
  float pool0 = 0.0f;
  float pool0Maximum = 0.0f;
  CTutorialSlot body[kBodySlots];
  CTutorialSlot bag[kBagSlots];
};

// A combat item (door, explosives spot, mine, grenade...) of the level.
struct CTutorialItem {
  int32_t id = -1;
  int32_t kind = 0;
  int32_t state = 0;
  // Doors: 0 standard, 1 metal, 2 sliding jail door.
  int32_t soundKind = 0;
  CMatVector3 position;
};

// A queued command of a character's control.
struct CTutorialCommand {
  int32_t kind = 0;
  CMatVector3 point;
};

// What the tutorial reads and changes of the running game: the camera, the
// selection, the characters, combat items, trigger boxes and target dummies
// of the level, and the plan mode. The game system's own implementation
// reaches the logic; tests stand a small double in.
class CTutorialWorld {
 public:
  virtual ~CTutorialWorld() = default;

  // Camera.
  virtual float GetCameraUsage(int32_t counter) const = 0;
  virtual void ClearCameraUsage(int32_t counter) = 0;
  virtual std::string GetFollowedName() const = 0;
  virtual void StopFollowing() = 0;

  // Selection and the mouse's target.
  virtual std::vector<std::string> GetSelectedNames() const = 0;
  virtual void ClearSelection() = 0;
  // The character of the selected control and the kind of the valid
  // target context under the mouse; false when either is missing.
  virtual bool GetTargetContext(std::string& selectedName, int32_t& kind) const = 0;
  virtual bool IsPlanMode() const = 0;

  // Characters.
  virtual bool FindCharacter(const std::string& name, CTutorialCharacter& out) const = 0;
  // The player's active characters (side 0).
  virtual void GetActivePlayers(std::vector<CTutorialCharacter>& out) const = 0;
  virtual float GetItemMaximumCondition(int32_t item) const = 0;
  virtual void GetQueuedCommands(const std::string& name, std::vector<CTutorialCommand>& out) const = 0;
  // The kind of the command the command groups link for the character; -1
  // when there is none.
  virtual int32_t GetGroupedCommandKind(const std::string& name) const = 0;

  // Combat items.
  virtual void GetCombatItemsOfKind(int32_t kind, std::vector<CTutorialItem>& out) const = 0;
  virtual bool GetCombatItem(int32_t id, CTutorialItem& out) const = 0;
  virtual bool FindDoor(int32_t number, CTutorialItem& out) const = 0;
  virtual void SetCombatItemState(int32_t id, int32_t state) = 0;
  virtual void PlayEventSound(int32_t row, const CMatVector3& position) = 0;

  // Trigger boxes and target dummies by name.
  virtual bool FindBox(const std::string& name, CMatVector3& markerPoint) const = 0;
  virtual bool BoxContains(const std::string& name, const CMatVector3& point) const = 0;
  virtual bool FindVehicle(const std::string& name, CMatVector3& position) const = 0;
  // The names of the characters that damaged the vehicle since the last
  // call; the list is emptied.
  virtual std::vector<std::string> TakeVehicleDamagers(const std::string& name) = 0;

  // Level set-up.
  virtual void ScaleContainerItem(const std::string& container, int32_t item, int32_t divisor) = 0;
  virtual void LearnDoor(int32_t number) = 0;
  virtual void QueueFireMode(const std::string& name, int32_t fireMode) = 0;
  // A hit of the kind whose damage is the fraction of the character's pool
  // 0 maximum, truncated.
  virtual void HitCharacter(const std::string& name, int32_t hitKind, float fraction) = 0;
  virtual void WoundAttribute(const std::string& name, int32_t attribute) = 0;
};

}  // namespace Game::KS
