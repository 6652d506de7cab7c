#pragma once

#include <cstdint>

#include "rules/tactical/player_action.h"

namespace Logic::KS {

class CCombatItemDoor;
class CTacticalCharacter;

// Walks to a door and opens, closes, unlocks, forces or picks it. Forcing
// and picking repeat until they succeed or the action is cancelled.
class CPlayerActionHandleDoor : public CPlayerAction {
 public:
  enum : int32_t { kOpen = 0, kClose = 1, kUnlock = 2, kForce = 3, kPick = 4 };
  static constexpr float kDurations[5] = {1.01f, 0.9f, 1.4f, 2.83f, 2.77f};
  // Seconds into an opening (row 0) or closing (row 1) when the door moves,
  // by door type.
  static constexpr float kSwitchTimes[2][3] = {{0.7f, 0.7f, 0.5f}, {0.6f, 0.5f, 0.5f}};
  static constexpr int32_t kNoise[5] = {7, 7, 8, 10, 9};
  static constexpr float kNotSet = 3.4028235e38f;

  CPlayerActionHandleDoor(CCombat* combat, CPlayer* player, int32_t doorId, int32_t operation);

  int32_t GetDoorId() const { return m_doorId; }
  int32_t GetDoorType() const { return m_doorType; }
  bool GetSideFlag() const { return m_side; }
  float GetSwitchTime() const { return m_switchTime; }
  int32_t GetVariant() const override { return m_operation; }
  int32_t GetTargetId() const override { return m_doorId; }
  void Cancel(CCharacterEventQueue* events) override;
  void Reset(CCharacterEventQueue* events) override;
  int32_t Start(CCharacterEventQueue* events) override;
  int32_t Update(float dt, CCharacterEventQueue* events, const PlayerListeners& listeners) override;
  void NotifyListener(CPlayerListener& listener) override;

  // May the character try the operation on a locked door?
  bool CanHandle(const CCombatItemDoor* door) const;

 private:
  CTacticalCharacter* Character() const;
  // A locked door that the player's side knows of, which the operation
  // cannot handle.
  bool IsRefused(const CCombatItemDoor& door) const;
  // The player's side learns the door its character handled.
  void RecordDoor(CCombatItemDoor& door) const;

  int32_t m_doorId;
  int32_t m_operation;
  int32_t m_doorType = 3;
  bool m_side = true;
  float m_switchTime = kNotSet;
};

}  // namespace Logic::KS
