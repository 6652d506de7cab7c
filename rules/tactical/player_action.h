#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "rules/tactical/player_command.h"

namespace Logic::KS {

class CCharacterEventQueue;
class CCombat;
class CPlayer;
class CPlayerListener;

// Type codes of the action classes; several classes share one. A character
// without an action reports kActionNone.
namespace ActionType {
inline constexpr int32_t kMove = 0;
inline constexpr int32_t kClimb = 1;
inline constexpr int32_t kAccessLadder = 2;
inline constexpr int32_t kAccessContainer = 3;
inline constexpr int32_t kRotateTo = 4;
inline constexpr int32_t kAim = 5;
inline constexpr int32_t kAttack = 6;
inline constexpr int32_t kJamming = 7;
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
inline constexpr int32_t kDyingFallForward = 24;
inline constexpr int32_t kDyingFallLadder = 25;
inline constexpr int32_t kWait = 26;
inline constexpr int32_t kBeg = 27;
inline constexpr int32_t kSetFireMode = 28;
inline constexpr int32_t kStagger = 29;
inline constexpr int32_t kActionNone = 30;
}  // namespace ActionType

// Character events shared by the skilled actions (doors, mines, healing,
// repairs): the character cannot do it, it worked, it failed this time.
namespace ActionEvent {
inline constexpr int32_t kCannot = 63;
inline constexpr int32_t kSucceeded = 62;
inline constexpr int32_t kFailedAgain = 64;
}  // namespace ActionEvent

// Answers of Start, Update and Run.
namespace ActionResult {
inline constexpr int32_t kFailed = 0;
inline constexpr int32_t kRunning = 1;
inline constexpr int32_t kDone = 2;
}  // namespace ActionResult

using PlayerListeners = std::vector<CPlayerListener*>;

// What a character does over time: a tree of an action, the pre-actions
// that run before its own work and the post-actions that run after it. The
// character owns its one current action and runs it once a frame. Time runs
// scaled by the character's action speed.
class CPlayerAction {
 public:
  // Open-ended actions last this long.
  static constexpr float kOpenEnded = 3600.0f;

  CPlayerAction(CCombat* combat, CPlayer* player, int32_t typeCode, float duration);
  // Sub-actions are deleted without being cancelled.
  virtual ~CPlayerAction() = default;
  CPlayerAction(const CPlayerAction&) = delete;
  CPlayerAction& operator=(const CPlayerAction&) = delete;

  int32_t GetTypeCode() const { return m_typeCode; }
  CPlayer* GetPlayer() const { return m_player; }
  CCombat* GetCombat() const { return m_combat; }
  float GetDuration() const { return m_duration; }
  float GetElapsed() const { return m_elapsed; }
  bool IsFinished() const { return m_finished; }
  bool IsPendingStart() const { return m_pendingStart; }
  int32_t GetExperienceAward() const { return m_experienceAward; }
  void SetExperienceAward(int32_t award) { m_experienceAward = award; }
  const std::deque<std::unique_ptr<CPlayerAction>>& GetPreActions() const { return m_preActions; }
  const std::deque<std::unique_ptr<CPlayerAction>>& GetPostActions() const { return m_postActions; }
  void AddPreAction(std::unique_ptr<CPlayerAction> action) { m_preActions.push_back(std::move(action)); }
  void AddPostAction(std::unique_ptr<CPlayerAction> action) { m_postActions.push_back(std::move(action)); }

  virtual int32_t GetVariant() const { return 0; }
  virtual int32_t GetTargetId() const { return -1; }
  // Cancels and deletes every sub-action, then runs the time out.
  virtual void Cancel(CCharacterEventQueue* events);
  virtual bool TryAbsorbCommand(const CPlayerCommand& /*command*/) { return false; }
  // How hard the action is to interrupt; an interruption of strength s stops
  // an active leaf of priority s or less.
  virtual int32_t GetPriority() const { return 0; }
  virtual int32_t Start(CCharacterEventQueue* events);
  virtual int32_t Update(float dt, CCharacterEventQueue* events, const PlayerListeners& listeners) = 0;
  virtual void Reset(CCharacterEventQueue* events);
  virtual void NotifyListener(CPlayerListener& /*listener*/) {}

  // The per-frame driver: start, pre-actions, timed update, post-actions.
  int32_t Run(float dt, CCharacterEventQueue* events, const PlayerListeners& listeners);
  void NotifyListenersOnce(const PlayerListeners& listeners);
  // The action doing the work now.
  CPlayerAction& GetActiveLeaf();
  // A hit makes most actions flinch first and start their timing over.
  void Stagger(CCharacterEventQueue* events);

 protected:
  // The action's time is up; it ends on its next frame.
  void RunOutTime() { m_elapsed = m_duration; }
  // The action's own time starts again from 0.
  void RestartTime() {
    m_elapsed = 0.0f;
    m_finished = false;
  }
  // Posts a character event with the usual 0.2 s delay; `at` places it at
  // the character.
  void PostEvent(CCharacterEventQueue* events, int32_t kind, bool at, int32_t value = -1,
                 int32_t secondValue = -1) const;
  // Start runs again on the next frame.
  void RequestRestart() { m_pendingStart = true; }

 private:
  int32_t RunFront(std::deque<std::unique_ptr<CPlayerAction>>& queue, float dt, CCharacterEventQueue* events,
                   const PlayerListeners& listeners);
  void AwardExperience();

  CCombat* m_combat;
  CPlayer* m_player;
  int32_t m_typeCode;
  float m_duration;
  float m_elapsed = 0.0f;
  bool m_finished = false;
  bool m_pendingStart = true;
  bool m_listenersNotified = false;
  int32_t m_experienceAward = 0;
  std::deque<std::unique_ptr<CPlayerAction>> m_preActions;
  std::deque<std::unique_ptr<CPlayerAction>> m_postActions;
};

// Flinching from a hit for half a second; hard to interrupt.
class CPlayerActionStagger : public CPlayerAction {
 public:
  static constexpr float kDuration = 0.5f;
  CPlayerActionStagger(CCombat* combat, CPlayer* player)
      : CPlayerAction(combat, player, ActionType::kStagger, kDuration) {}
  int32_t GetPriority() const override { return 2; }
  int32_t Update(float dt, CCharacterEventQueue* events, const PlayerListeners& listeners) override;
  void NotifyListener(CPlayerListener& listener) override;
};

// An ordnance order in a combat without ordnance services: it keeps the
// command it was made from and refuses to start, so the character drops it
// and the queue moves on.
class CPlayerActionPending : public CPlayerAction {
 public:
  // `value` is what the dispatcher derives beyond the command's parameters
  // (the armament code of a change of armament).
  CPlayerActionPending(CCombat* combat, CPlayer* player, int32_t typeCode, const CPlayerCommand& command,
                       int32_t value = 0)
      : CPlayerAction(combat, player, typeCode, kOpenEnded), m_command(command), m_value(value) {}

  const CPlayerCommand& GetCommand() const { return m_command; }
  int32_t GetValue() const { return m_value; }
  int32_t GetVariant() const override;
  int32_t GetTargetId() const override;
  int32_t Start(CCharacterEventQueue* /*events*/) override { return ActionResult::kFailed; }
  int32_t Update(float /*dt*/, CCharacterEventQueue* /*events*/, const PlayerListeners& /*listeners*/) override {
    return ActionResult::kFailed;
  }

 private:
  CPlayerCommand m_command;
  int32_t m_value;
};

}  // namespace Logic::KS
