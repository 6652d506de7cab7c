#pragma once

#include <cstdint>
#include <deque>

#include "rules/campaign/file_object.h"
#include "rules/campaign/player_control.h"
#include "rules/tactical/player_command.h"
#include "rules/tactical/player_pose.h"

namespace Logic::KS {

class CCombat;
class CTacticalPlayer;

// The command queue of one tactical character, saved as a 'pctl' record.
// Replace mode throws the waiting commands away and interrupts what runs;
// append mode adds behind them, up to kMaxEntries distinct entries. Once a
// frame Update hands the front command to Dispatch when the character is
// ready. The local and AI controls extend Update and call it at the end.
class CPlayerControlQueue : public CPlayerControl, public CFileObject {
 public:
  static constexpr int32_t kMaxEntries = 8;

  CPlayerControlQueue(CTacticalPlayer* player, CCombat* combat, bool isAIControl);
  ~CPlayerControlQueue() override = default;
  CPlayerControlQueue(const CPlayerControlQueue&) = delete;
  CPlayerControlQueue& operator=(const CPlayerControlQueue&) = delete;

  // The campaign side's view.
  CPlayer& GetBody() override;
  const CPlayer& GetBody() const override;
  bool IsActive() const override;
  bool HasCommand(int32_t sequence) const override { return FindQueuedCommand(sequence) != nullptr; }
  bool SetCommandWaiting(int32_t sequence, bool waiting) override;
  bool IsCommandReady(int32_t sequence) const override { return IsCommandDue(sequence); }

  CTacticalPlayer& GetPlayer() const { return *m_player; }
  CCombat& GetCombat() const { return *m_combat; }
  bool GetAppendMode() const { return m_appendMode != 0; }
  void SetAppendMode(bool append) { m_appendMode = append ? 1 : 0; }
  const CPlayerCommand& GetCurrentCommand() const { return m_currentCommand; }
  const std::deque<CPlayerCommand>& GetQueue() const { return m_queue; }
  int32_t GetSequenceCounter() const { return m_sequenceCounter; }
  int32_t GetSquadIndex() const { return m_squadIndex; }
  void SetSquadIndex(int32_t index) { m_squadIndex = index; }
  int32_t GetGroupId() const { return m_groupId; }
  void SetGroupId(int32_t id) { m_groupId = id; }
  bool IsAIControl() const { return m_isAIControl != 0; }
  bool IsPendingRemoval() const { return m_pendingRemoval; }
  void SetPendingRemoval(bool pending) { m_pendingRemoval = pending; }

  // Numbers the command (written back into it) and queues it by the mode.
  // False when append mode already holds kMaxEntries distinct entries; the
  // command is then dropped but keeps its number.
  bool QueueCommand(CPlayerCommand& command);
  // Drops every waiting command but changes of armament and outfit.
  void CancelCommands();
  void StopCurrentCommand();
  bool UndoLastCommand();
  bool HasCommandOfKind(int32_t kind) const;
  const CPlayerCommand* FindQueuedCommand(int32_t sequence) const;
  CPlayerCommand* FindQueuedCommand(int32_t sequence);
  bool IsCommandDue(int32_t sequence) const;
  CPlayerPose PredictFinalPose() const;
  bool CanAct() const;
  bool IsPlayerAiming() const;
  void ToggleAiming();
  void RequestChangeArmament();
  void RequestChangeOutfit();

  bool QueueStanceUp();
  bool QueueStanceDown();
  bool QueueTakeStance(int32_t stance);
  bool QueueGoto(const CMatVector3& point, int32_t mode, float radius);
  bool QueueHeal(int32_t id);
  bool QueueRepair(int32_t id);
  bool QueueDisarm(int32_t itemId);
  bool QueueAccessContainer(int32_t itemId);
  bool QueueTrade(int32_t id);
  bool QueueCommunicate(int32_t id);
  bool QueueHandleDoor(int32_t doorId, int32_t operation);
  bool QueueUseLadder(int32_t ladderId);
  bool QueueRotateTo(const CMatVector3& facePoint, const CMatVector3& standPoint);
  bool QueueReload();
  bool QueueThrowGrenade(const CMatVector3& fromPoint, const CMatVector3& targetPoint, float value);
  bool QueuePlantExplosives(int32_t itemId, int32_t value);
  bool QueueTriggerRemote();
  bool QueuePlantMine(const CMatVector3& point);
  bool QueueWait(float seconds);
  bool QueueSetFireMode(int32_t mode);
  // An empty magazine puts a reload in front of the attack.
  bool QueueAttack(const CMatVector3& point);
  bool QueueAttackPlayer(int32_t targetId, int32_t zone);
  bool QueueAttackRepeated(int32_t targetId, int32_t zone);
  // A character below the kneeling stance first rises to it.
  bool QueueMeleeAttack(int32_t targetId, int32_t value);

  // Makes the command current and starts its action.
  void Dispatch(CPlayerCommand command);
  // Walks to the ladder's nearer end and queues the walk to the other end
  // at the front; nothing when neither end is reachable.
  void DispatchLadder(int32_t ladderId);
  virtual void Update(float dt, CCombat& combat);
  virtual void OnHook(int32_t /*value*/) {}

 protected:
  bool LoadBody(CBaseStreamIn& stream, uint16_t version) override;
  bool SaveBody(CBaseStreamOut& stream) override;

 private:
  bool QueueMade(CPlayerCommand command);
  bool QueueAttackCommand(CPlayerCommand command);
  void RequestChange(int32_t kind);

  CTacticalPlayer* m_player;
  CCombat* m_combat;
  int32_t m_appendMode = 0;
  CPlayerCommand m_currentCommand;
  std::deque<CPlayerCommand> m_queue;
  int32_t m_sequenceCounter = 0;
  int32_t m_squadIndex = -1;
  int32_t m_groupId = -1;
  int32_t m_isAIControl;
  bool m_pendingRemoval = false;
};

// Distinct entries of a queue: a command that is the same attack as the one
// before it does not count.
int32_t CountQueueEntries(const std::deque<CPlayerCommand>& queue);

}  // namespace Logic::KS
