#pragma once

#include <cstdint>

#include "rules/tactical/player_command.h"

namespace Logic::KS {

class CCombat;
class CPlayer;

// Type codes of the action classes; several classes share one. A character
// without an action reports kActionNone.
namespace ActionType {
inline constexpr int32_t kMove = 0;
inline constexpr int32_t kAccessContainer = 3;
inline constexpr int32_t kRotateTo = 4;
inline constexpr int32_t kAttack = 6;
inline constexpr int32_t kReload = 8;
inline constexpr int32_t kCallHelp = 9;
inline constexpr int32_t kCommunicate = 10;
inline constexpr int32_t kTrade = 11;
inline constexpr int32_t kStance = 12;
inline constexpr int32_t kHeal = 13;
inline constexpr int32_t kRepair = 14;
inline constexpr int32_t kDisarm = 15;
inline constexpr int32_t kPlantMine = 16;
inline constexpr int32_t kPlantExplosives = 17;
inline constexpr int32_t kTriggerRemote = 18;
inline constexpr int32_t kThrowGrenade = 19;
inline constexpr int32_t kHandleDoor = 20;
inline constexpr int32_t kChangeArmament = 21;
inline constexpr int32_t kChangeOutfit = 22;
inline constexpr int32_t kGuard = 23;
inline constexpr int32_t kWait = 26;
inline constexpr int32_t kBeg = 27;
inline constexpr int32_t kSetFireMode = 28;
inline constexpr int32_t kActionNone = 30;
}  // namespace ActionType

// What a character does over time. The character owns its one current
// action and runs it once a frame.
class CPlayerAction {
 public:
  CPlayerAction(CCombat* combat, CPlayer* player, int32_t typeCode)
      : m_combat(combat), m_player(player), m_typeCode(typeCode) {}
  virtual ~CPlayerAction() = default;
  CPlayerAction(const CPlayerAction&) = delete;
  CPlayerAction& operator=(const CPlayerAction&) = delete;

  int32_t GetTypeCode() const { return m_typeCode; }
  CPlayer* GetPlayer() const { return m_player; }
  CCombat* GetCombat() const { return m_combat; }
  virtual int32_t GetVariant() const { return 0; }
  virtual int32_t GetTargetId() const { return -1; }
  // How hard the action is to interrupt; 0 gives way to any interruption.
  virtual int32_t GetPriority() const { return 0; }
  // The action ran and can never complete its work.
  virtual bool HasFailed() const { return false; }

 private:
  CCombat* m_combat;
  CPlayer* m_player;
  int32_t m_typeCode;
};

// Stands for an action whose behaviour is not in this build yet: it keeps
// the command it was made from and fails at once, so the queue moves on.
class CPlayerActionPending : public CPlayerAction {
 public:
  // `value` is what the dispatcher derives beyond the command's parameters
  // (the armament code of a change of armament).
  CPlayerActionPending(CCombat* combat, CPlayer* player, int32_t typeCode, const CPlayerCommand& command,
                       int32_t value = 0)
      : CPlayerAction(combat, player, typeCode), m_command(command), m_value(value) {}

  const CPlayerCommand& GetCommand() const { return m_command; }
  int32_t GetValue() const { return m_value; }
  int32_t GetVariant() const override;
  int32_t GetTargetId() const override;
  bool HasFailed() const override { return true; }

 private:
  CPlayerCommand m_command;
  int32_t m_value;
};

}  // namespace Logic::KS
