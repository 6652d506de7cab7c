/*
 * Keeps a character's orders in a queue and turns them, one at a time, into actions of the player
 * object. The Queue methods build a command and end in QueueCommand, which numbers it and either
 * replaces the waiting orders or appends to them, depending on m_appendMode. Update later takes
 * the front command once the player is ready and gives it to Dispatch, which stores it in
 * m_currentCommand and starts what belongs to it. A ladder order is split into two walks at that
 * point. Saving keeps the counter, the removal mark, the current command and the queue.
 */
#include "rules/tactical/player_control_queue.h"

#include <memory>
#include <vector>

#include "code_shared/base/stream_in.h"
#include "code_shared/base/stream_out.h"
#include "code_shared/navigation/path.h"
#include "rules/campaign/character_inventory.h"
#include "rules/campaign/combat.h"
#include "rules/campaign/item_record.h"
#include "rules/campaign/item_slot.h"
#include "rules/campaign/world_character.h"
#include "rules/tactical/access_actions.h"
#include "rules/tactical/armament_action.h"
#include "rules/tactical/combat_item_ladder.h"
#include "rules/tactical/attack_actions.h"
#include "rules/tactical/fire_mode_action.h"
#include "rules/tactical/gesture_actions.h"
#include "rules/tactical/goto_action.h"
#include "rules/tactical/guard_action.h"
#include "rules/tactical/handle_door_action.h"
#include "rules/tactical/heal_actions.h"
#include "rules/tactical/melee_actions.h"
#include "rules/tactical/reload_action.h"
#include "rules/tactical/rotate_action.h"
#include "rules/tactical/stance_actions.h"
#include "rules/tactical/player_action.h"
#include "rules/tactical/tactical_player.h"
#include "rules/tactical/combat_services.h"
#include "rules/tactical/ordnance_actions.h"
#include "rules/tactical/ordnance_item.h"

namespace Logic::KS {

namespace {

constexpr int32_t kLoadedAmmunitionSlot = 8;
constexpr float kLadderTinyLength = 1.1920929e-7f;
constexpr float kLadderApproachOffset = 2.0f;
constexpr int32_t kLadderSnapPreset = 0;
constexpr int32_t kLadderSnapExtents = 8;
// The path length used for an end that no path leads to, so that a reachable end compares as
// nearer.
constexpr float kLadderUnreachable = 3.4028235e38f;
constexpr float kLadderOnwardRadius = 2.0f;
constexpr float kLadderApproachRadius = 1.5f;

CPlayerCommand EmptyCurrentCommand() { return CPlayerCommand(0, CommandKind::kNone); }

// The action type code of each command kind 0-30; -1 where no action is made
// (the death command, which runs the death handling at once).
constexpr int32_t kActionTypeOfKind[31] = {
    ActionType::kStance,
    ActionType::kStance,
    ActionType::kStance,
    ActionType::kGuard,
    ActionType::kChangeArmament,
    ActionType::kChangeOutfit,
    ActionType::kCallHelp,
    ActionType::kMove,
    ActionType::kMove,
    ActionType::kHeal,
    ActionType::kRepair,
    ActionType::kDisarm,
    ActionType::kAccessContainer,
    ActionType::kTrade,
    ActionType::kCommunicate,
    ActionType::kHandleDoor,
    ActionType::kMove,
    ActionType::kRotateTo,
    ActionType::kAttack,
    ActionType::kAttack,
    ActionType::kAttack,
    ActionType::kReload,
    ActionType::kThrowGrenade,
    ActionType::kAttack,
    ActionType::kPlantExplosives,
    ActionType::kTriggerRemote,
    ActionType::kPlantMine,
    -1,
    ActionType::kWait,
    ActionType::kBeg,
    ActionType::kSetFireMode,
};

}  // namespace

// Each command is compared only with the one just before it, so a run of the same attack counts as
// one entry. For attacks A, A, B, A the result is 3: the last A follows B and counts again.
int32_t CountQueueEntries(const std::deque<CPlayerCommand>& queue) {
  int32_t count = 0;
  const CPlayerCommand* previous = nullptr;
  for (const CPlayerCommand& command : queue) {
    if (previous == nullptr || !command.IsSameAttack(*previous)) ++count;
    previous = &command;
  }
  return count;
}

// Both pointers are kept and used without a null check, so they must stay valid for as long as the
// control is used.
CPlayerControlQueue::CPlayerControlQueue(CTacticalPlayer* player, CCombat* combat, bool isAIControl)
    : CFileObject(FileTag::kPlayerControl, FileVersion::kPlayerControl), m_player(player), m_combat(combat),
      m_currentCommand(EmptyCurrentCommand()), m_isAIControl(isAIControl ? 1 : 0) {}

CPlayer& CPlayerControlQueue::GetBody() { return *m_player; }
const CPlayer& CPlayerControlQueue::GetBody() const { return *m_player; }
bool CPlayerControlQueue::IsActive() const { return m_player->IsActive(); }

// Reaches only commands still in the queue and returns false once the command has been dispatched
// or cancelled. Update starts nothing while the front command is marked as linked.
bool CPlayerControlQueue::SetCommandWaiting(int32_t sequence, bool waiting) {
  CPlayerCommand* command = FindQueuedCommand(sequence);
  if (command == nullptr) return false;
  command->SetLinked(waiting);
  return true;
}

// Writes the new number back into command, which is why it is taken by reference. The counter goes
// up even when a full queue refuses the command, so numbers can have gaps. That refusal is the
// only case that returns false.
bool CPlayerControlQueue::QueueCommand(CPlayerCommand& command) {
  ++m_sequenceCounter;
  command.SetSequence(m_sequenceCounter);
  // Replace mode: cancellable orders go, the rest stay ahead of the new one. The entry limit is
  // not tested here.
  if (m_appendMode == 0) {
    CancelCommands();
    if (m_player->HasAction()) {
      const int32_t kind = command.GetKind();
      // A reload in progress is left to finish when the new order is one of these attacks.
      // kMeleeAttack is not among them and can still interrupt it.
      const bool attackAfterReload =
          m_currentCommand.GetKind() == CommandKind::kReload &&
          (kind == CommandKind::kAttack || kind == CommandKind::kAttackPlayer || kind == CommandKind::kAttackRepeated);
      if (!attackAfterReload && m_currentCommand.IsCancellable()) m_player->TryInterruptAction(0);
    }
    m_queue.push_back(command);
    return true;
  }
  if (CountQueueEntries(m_queue) >= kMaxEntries) return false;
  // A running guard ends as soon as another order is appended; other actions go on and the order
  // waits.
  if (m_currentCommand.GetKind() == CommandKind::kGuard && m_player->HasAction()) {
    m_player->TryInterruptAction(0);
    m_currentCommand = EmptyCurrentCommand();
  }
  m_queue.push_back(command);
  return true;
}

// Rebuilds the queue from copies of the commands that may not be cancelled, in their old order.
// The running action is not touched.
void CPlayerControlQueue::CancelCommands() {
  std::deque<CPlayerCommand> kept;
  for (const CPlayerCommand& command : m_queue) {
    if (!command.IsCancellable()) kept.push_back(command);
  }
  m_queue.swap(kept);
}

// Resetting m_currentCommand at once keeps HasCommandOfKind and PredictFinalPose from still
// counting the stopped order.
void CPlayerControlQueue::StopCurrentCommand() {
  if (!m_player->HasAction() || !m_currentCommand.IsCancellable()) return;
  m_player->TryInterruptAction(0);
  m_currentCommand = EmptyCurrentCommand();
}

// Takes back the newest order: the last one waiting, or the running one when nothing waits. With
// an empty queue it returns true even if there was nothing to stop. A last command that is not
// cancellable gives false, and the ones before it are not tried.
bool CPlayerControlQueue::UndoLastCommand() {
  if (m_queue.empty()) {
    StopCurrentCommand();
    return true;
  }
  if (!m_queue.back().IsCancellable()) return false;
  m_queue.pop_back();
  return true;
}

// Also looks at m_currentCommand, which can outlast its action until Update replaces it.
bool CPlayerControlQueue::HasCommandOfKind(int32_t kind) const {
  for (const CPlayerCommand& command : m_queue) {
    if (command.GetKind() == kind) return true;
  }
  return m_currentCommand.GetKind() == kind;
}

// Searches the waiting commands, not the current one. The pointer dangles once the command leaves
// the queue, and also after CancelCommands, which copies even the commands it keeps.
const CPlayerCommand* CPlayerControlQueue::FindQueuedCommand(int32_t sequence) const {
  for (const CPlayerCommand& command : m_queue) {
    if (command.GetSequence() == sequence) return &command;
  }
  return nullptr;
}

CPlayerCommand* CPlayerControlQueue::FindQueuedCommand(int32_t sequence) {
  for (CPlayerCommand& command : m_queue) {
    if (command.GetSequence() == sequence) return &command;
  }
  return nullptr;
}

// An empty queue gives true for whatever number is asked. Otherwise the command has to be at the
// front and the player free to start it.
bool CPlayerControlQueue::IsCommandDue(int32_t sequence) const {
  if (m_queue.empty()) return true;
  return m_queue.front().GetSequence() == sequence && CanAct() && !m_player->IsActionBusy() &&
         m_player->GetCharacterState() != CTacticalPlayer::kStateBusy;
}

// Plays the orders forward from the present pose: the current command first, then the queue in
// order, each working on the pose left by the one before.
CPlayerPose CPlayerControlQueue::PredictFinalPose() const {
  CPlayerPose pose = m_player->MakePose();
  if (m_currentCommand.GetKind() != CommandKind::kNone) m_currentCommand.PredictPose(pose, *m_combat);
  for (const CPlayerCommand& command : m_queue) command.PredictPose(pose, *m_combat);
  return pose;
}

bool CPlayerControlQueue::CanAct() const { return m_player->CanAct(); }
bool CPlayerControlQueue::IsPlayerAiming() const { return m_player->IsScopeOn(); }

// Turning aiming on only sets the flag; Update adds the guard order once the player has nothing
// else to do. Turning it off interrupts a running guard and, if a guard is current or queued,
// drops all cancellable orders, not just the guard.
void CPlayerControlQueue::ToggleAiming() {
  m_player->SetScopeOn(!m_player->IsScopeOn());
  if (m_player->IsScopeOn()) return;
  if (m_player->GetActionTypeCode() == ActionType::kGuard) m_player->TryInterruptAction(0);
  if (HasCommandOfKind(CommandKind::kGuard)) CancelCommands();
}

// A change already current or waiting makes a second request do nothing. The explicit cancel and
// stop clear the way even in append mode, where QueueCommand alone would put the change last. The
// -1 is overwritten by QueueCommand.
void CPlayerControlQueue::RequestChange(int32_t kind) {
  if (HasCommandOfKind(kind)) return;
  CancelCommands();
  StopCurrentCommand();
  QueueMade(CPlayerCommand(-1, kind));
}

void CPlayerControlQueue::RequestChangeArmament() { RequestChange(CommandKind::kChangeArmament); }
void CPlayerControlQueue::RequestChangeOutfit() { RequestChange(CommandKind::kChangeOutfit); }

// Taking the command by value gives QueueCommand the lvalue it needs, so the temporaries below can
// be passed straight in.
bool CPlayerControlQueue::QueueMade(CPlayerCommand command) { return QueueCommand(command); }

bool CPlayerControlQueue::QueueStanceUp() { return QueueMade(CPlayerCommand::MakeStanceUp()); }
bool CPlayerControlQueue::QueueStanceDown() { return QueueMade(CPlayerCommand::MakeStanceDown()); }
bool CPlayerControlQueue::QueueTakeStance(int32_t stance) { return QueueMade(CPlayerCommand::MakeTakeStance(stance)); }
bool CPlayerControlQueue::QueueGoto(const CMatVector3& point, int32_t mode, float radius) {
  return QueueMade(CPlayerCommand::MakeGoto(point, mode, radius));
}
bool CPlayerControlQueue::QueueHeal(int32_t id) { return QueueMade(CPlayerCommand::MakeHeal(id)); }
bool CPlayerControlQueue::QueueRepair(int32_t id) { return QueueMade(CPlayerCommand::MakeRepair(id)); }
bool CPlayerControlQueue::QueueDisarm(int32_t itemId) { return QueueMade(CPlayerCommand::MakeDisarm(itemId)); }
bool CPlayerControlQueue::QueueAccessContainer(int32_t itemId) {
  return QueueMade(CPlayerCommand::MakeAccessContainer(itemId));
}
bool CPlayerControlQueue::QueueTrade(int32_t id) { return QueueMade(CPlayerCommand::MakeTrade(id)); }
bool CPlayerControlQueue::QueueCommunicate(int32_t id) { return QueueMade(CPlayerCommand::MakeCommunicate(id)); }
bool CPlayerControlQueue::QueueHandleDoor(int32_t doorId, int32_t operation) {
  return QueueMade(CPlayerCommand::MakeHandleDoor(doorId, operation));
}
bool CPlayerControlQueue::QueueUseLadder(int32_t ladderId) {
  return QueueMade(CPlayerCommand::MakeUseLadder(ladderId));
}
bool CPlayerControlQueue::QueueRotateTo(const CMatVector3& facePoint, const CMatVector3& standPoint) {
  return QueueMade(CPlayerCommand::MakeRotateTo(facePoint, standPoint));
}
bool CPlayerControlQueue::QueueReload() { return QueueMade(CPlayerCommand::MakeReload()); }
bool CPlayerControlQueue::QueueThrowGrenade(const CMatVector3& fromPoint, const CMatVector3& targetPoint, float value) {
  return QueueMade(CPlayerCommand::MakeThrowGrenade(fromPoint, targetPoint, value));
}
bool CPlayerControlQueue::QueuePlantExplosives(int32_t itemId, int32_t value) {
  return QueueMade(CPlayerCommand::MakePlantExplosives(itemId, value));
}
bool CPlayerControlQueue::QueueTriggerRemote() { return QueueMade(CPlayerCommand::MakeTriggerRemote()); }
bool CPlayerControlQueue::QueuePlantMine(const CMatVector3& point) {
  return QueueMade(CPlayerCommand::MakePlantMine(point));
}
bool CPlayerControlQueue::QueueWait(float seconds) { return QueueMade(CPlayerCommand::MakeWait(seconds)); }
bool CPlayerControlQueue::QueueSetFireMode(int32_t mode) { return QueueMade(CPlayerCommand::MakeSetFireMode(mode)); }

// With no loaded ammunition a reload is queued before the attack. It goes in under the present
// mode, so in replace mode it clears the old orders; append mode is then forced so that the attack
// does not clear the reload. Example: replace mode with two cancellable walks waiting ends with
// the queue reload, attack.
bool CPlayerControlQueue::QueueAttackCommand(CPlayerCommand command) {
  const int32_t savedMode = m_appendMode;
  const CItemSlot& loaded = m_player->GetWorldCharacter().GetInventory().GetSlot(kLoadedAmmunitionSlot, -1);
  if (loaded.amount <= 0 && !HasCommandOfKind(CommandKind::kReload)) {
    QueueReload();
    m_appendMode = 1;
  }
  const bool queued = QueueCommand(command);
  // The caller's mode comes back also when the attack was refused. The result tells of the attack
  // alone, not of the reload.
  m_appendMode = savedMode;
  return queued;
}

bool CPlayerControlQueue::QueueAttack(const CMatVector3& point) {
  return QueueAttackCommand(CPlayerCommand::MakeAttack(point));
}
bool CPlayerControlQueue::QueueAttackPlayer(int32_t targetId, int32_t zone) {
  return QueueAttackCommand(CPlayerCommand::MakeAttackPlayer(targetId, zone));
}
bool CPlayerControlQueue::QueueAttackRepeated(int32_t targetId, int32_t zone) {
  return QueueAttackCommand(CPlayerCommand::MakeAttackRepeated(targetId, zone));
}

// The stance tested is the one predicted after the current and queued orders, not the present one.
// Below 2, a change to stance 2 is queued first, and forced append mode keeps the attack from
// replacing it.
bool CPlayerControlQueue::QueueMeleeAttack(int32_t targetId, int32_t value) {
  const int32_t savedMode = m_appendMode;
  if (PredictFinalPose().GetStance() < 2) {
    QueueTakeStance(2);
    m_appendMode = 1;
  }
  const bool queued = QueueMade(CPlayerCommand::MakeMeleeAttack(targetId, value));
  m_appendMode = savedMode;
  return queued;
}

// Handles a command that Update has taken off the queue or that LoadBody restores.
// m_currentCommand is set first, so it names the order even where no action follows, as for a
// death or a ladder that is not found.
void CPlayerControlQueue::Dispatch(CPlayerCommand command) {
  m_currentCommand = command;
  const int32_t kind = command.GetKind();
  // Keeps the kind inside kActionTypeOfKind, which is indexed at the end without another check.
  // The death command returns before that lookup, so its -1 is not used as an action type.
  if (kind < 0 || kind > CommandKind::kSetFireMode) return;
  if (kind == CommandKind::kDie) {
    m_player->OnKilled(command.GetPointParam(0), command.GetIntParam(0), *m_combat);
    return;
  }
  if (kind == CommandKind::kUseLadder) {
    DispatchLadder(command.GetIntParam(0));
    return;
  }
  int32_t value = 0;
  if (kind == CommandKind::kChangeArmament) {
    const CItemWeaponData* weapon = m_player->GetWorldCharacter().GetInventory().GetWeapon();
    // The class of the weapon in the inventory, or 4 when there is none; for other kinds value
    // stays 0.
    value = weapon != nullptr ? weapon->weaponClass : 4;
  }
  switch (kind) {
    case CommandKind::kStanceUp:
    case CommandKind::kStanceDown:
      m_player->SetAction(
          std::make_unique<CPlayerActionChangeStance>(m_combat, m_player, kind == CommandKind::kStanceUp));
      return;
    case CommandKind::kTakeStance:
      m_player->SetAction(std::make_unique<CPlayerActionTakeStance>(m_combat, m_player, command.GetIntParam(0)));
      return;
    case CommandKind::kRotateTo:
      m_player->SetAction(std::make_unique<CPlayerActionRotateTo>(m_combat, m_player, command.GetPointParam(0)));
      return;
    case CommandKind::kGuard:
      m_player->SetAction(std::make_unique<CPlayerActionGuard>(m_combat, m_player, &CGuardTargetSelection::Instance()));
      return;
    case CommandKind::kWait:
      m_player->SetAction(std::make_unique<CPlayerActionWait>(m_combat, m_player, command.GetFloatParam(0)));
      return;
    case CommandKind::kBeg:
      m_player->SetAction(std::make_unique<CPlayerActionBeg>(m_combat, m_player, command.GetFloatParam(0)));
      return;
    case CommandKind::kChangeOutfit:
      m_player->SetAction(std::make_unique<CPlayerActionChangeOutfit>(m_combat, m_player));
      return;
    case CommandKind::kChangeArmament:
      m_player->SetAction(std::make_unique<CPlayerActionChangeArmament>(m_combat, m_player, value));
      return;
    case CommandKind::kReload: m_player->SetAction(std::make_unique<CPlayerActionReload>(m_combat, m_player)); return;
    case CommandKind::kAttack:
      m_player->SetAction(std::make_unique<CPlayerActionAttack>(m_combat, m_player, command.GetPointParam(0), false));
      return;
    case CommandKind::kSetFireMode:
      m_player->SetAction(std::make_unique<CPlayerActionSetFireMode>(m_combat, m_player, command.GetIntParam(0)));
      return;
    case CommandKind::kGoto:
      m_player->SetAction(std::make_unique<CPlayerActionGoto>(m_combat, m_player, command.GetPointParam(0),
                                                              command.GetIntParam(0), command.GetFloatParam(0)));
      return;
    case CommandKind::kIntercept:
      m_player->SetAction(std::make_unique<CPlayerActionIntercept>(m_combat, m_player, command.GetIntParam(0),
                                                                   command.GetIntParam(1), command.GetFloatParam(0)));
      return;
    case CommandKind::kCallHelp:
      m_player->SetAction(std::make_unique<CPlayerActionCallHelp>(m_combat, m_player));
      return;
    case CommandKind::kAccessContainer:
      m_player->SetAction(std::make_unique<CPlayerActionAccessContainer>(m_combat, m_player, command.GetIntParam(0)));
      return;
    case CommandKind::kTrade:
      m_player->SetAction(std::make_unique<CPlayerActionTrade>(m_combat, m_player, command.GetIntParam(0)));
      return;
    case CommandKind::kCommunicate:
      m_player->SetAction(std::make_unique<CPlayerActionCommunicate>(m_combat, m_player, command.GetIntParam(0)));
      return;
    case CommandKind::kHandleDoor:
      m_player->SetAction(std::make_unique<CPlayerActionHandleDoor>(m_combat, m_player, command.GetIntParam(0),
                                                                    command.GetIntParam(1)));
      return;
    case CommandKind::kHeal:
      m_player->SetAction(std::make_unique<CPlayerActionHeal>(m_combat, m_player, command.GetIntParam(0)));
      return;
    case CommandKind::kRepair:
      m_player->SetAction(std::make_unique<CPlayerActionRepair>(m_combat, m_player, command.GetIntParam(0)));
      return;
    case CommandKind::kMeleeAttack:
      m_player->SetAction(std::make_unique<CPlayerActionMeleeAttack>(m_combat, m_player, command.GetIntParam(0),
                                                                     command.GetIntParam(1)));
      return;
    case CommandKind::kAttackPlayer:
      m_player->SetAction(std::make_unique<CPlayerActionAttackPlayer>(m_combat, m_player, command.GetIntParam(0),
                                                                      command.GetIntParam(1)));
      return;
    case CommandKind::kAttackRepeated:
      m_player->SetAction(std::make_unique<CPlayerActionAttackRepeated>(m_combat, m_player, command.GetIntParam(0),
                                                                        command.GetIntParam(1)));
      return;
    case CommandKind::kThrowGrenade:
    case CommandKind::kPlantMine:
    case CommandKind::kPlantExplosives:
    case CommandKind::kTriggerRemote:
    case CommandKind::kDisarm:
      if (const CCombatServices* services = GetCombatServices(m_combat); services && services->ordnance) {
        m_player->SetAction(MakeOrdnanceAction(*services->ordnance, *m_player, command));
        return;
      }
      break;
    default: break;
  }
  // Only ordnance orders in a combat without ordnance services get here: an
  // action that carries the order's parameters and fails at once, so that
  // the queue moves on.
  m_player->SetAction(
      std::make_unique<CPlayerActionPending>(m_combat, m_player, kActionTypeOfKind[kind], command, value));
}

// Starts a walk to the nearer end at once and puts the walk to the other end at the front of the
// queue. Nearer means the shorter path from where the player stands now. If the item is missing or
// is no ladder, no action starts and a later Update goes on with the next order.
void CPlayerControlQueue::DispatchLadder(int32_t ladderId) {
  const auto* ladder = dynamic_cast<const CCombatItemLadder*>(m_combat->GetCombatItemById(ladderId));
  if (ladder == nullptr) return;
  CMatVector3 foot = ladder->GetFootPoint();
  CMatVector3 top = ladder->GetTopPoint();
  CMatVector3 direction = top - foot;
  // Dropping the height leaves the horizontal lean. With foot (0, 0, 0) and top (0, 3, 1) the
  // direction is (0, 0, 1), so the ends move to (0, 0, -2) and (0, 3, 3) before snapping.
  direction.y = 0.0f;
  // An upright ladder has almost no horizontal length; skipping it here avoids dividing by a value
  // near zero, and its ends then hardly move.
  if (direction.Length() > kLadderTinyLength) direction = direction.GetNormalized();
  // The walks end 2 units beyond each end, along the ladder.
  foot = foot - direction * kLadderApproachOffset;
  top = top + direction * kLadderApproachOffset;
  if (CNavMesh* mesh = m_combat->GetNavMesh(); mesh != nullptr) {
    mesh->SnapPointBySize(foot, kLadderSnapPreset, kLadderSnapExtents);
    mesh->SnapPointBySize(top, kLadderSnapPreset, kLadderSnapExtents);
  }
  const auto length = [this](const CMatVector3& end) {
    CNavPath path(m_player->GetPosition(), end);
    return m_player->FindPath(path) ? path.GetLength() : kLadderUnreachable;
  };
  const float toFoot = length(foot);
  const float toTop = length(top);
  CMatVector3 nearEnd = top;
  CMatVector3 farEnd = foot;
  // With 4 to the foot and 9 to the top the walk starts at the foot. Equal lengths keep the top as
  // the near end. If neither end can be reached, both are kLadderUnreachable: the first test fails
  // and the second returns without a walk.
  if (toTop > toFoot) {
    nearEnd = foot;
    farEnd = top;
  } else if (!(toTop < kLadderUnreachable)) {
    return;
  }
  // Built by hand because QueueGoto would put the walk behind the waiting orders or, in replace
  // mode, cancel them. At the front it comes right after the first walk.
  ++m_sequenceCounter;
  CPlayerCommand onward(m_sequenceCounter, CommandKind::kGoto);
  onward.SetPointParam(0, farEnd);
  onward.SetIntParam(0, 0);
  onward.SetFloatParam(0, kLadderOnwardRadius);
  m_queue.push_front(onward);
  m_player->SetAction(std::make_unique<CPlayerActionGoto>(m_combat, m_player, nearEnd, 0, kLadderApproachRadius));
}

// Dispatches at most one command per call. A player that cannot act loses the whole queue,
// including orders that CancelCommands would keep.
void CPlayerControlQueue::Update(float /*dt*/, CCombat& /*combat*/) {
  if (!CanAct()) {
    m_queue.clear();
    return;
  }
  if (!m_queue.empty()) {
    if (m_queue.front().IsLinked()) return;
    // Copied because pop_front destroys the original before Dispatch reads it.
    const CPlayerCommand front = m_queue.front();
    if (m_player->IsReadyForCommand()) {
      m_queue.pop_front();
      Dispatch(front);
    } else {
      // The command stays queued for a later update; the player is only told which kind comes
      // next.
      m_player->SetCommandKind(front.GetKind());
    }
    return;
  }
  m_player->SetCommandKind(CommandKind::kNone);
  if (!m_player->IsReadyForCommand()) return;
  if (m_player->IsScopeOn()) {
    ++m_sequenceCounter;
    // The guard is only queued here and dispatched by a later call. QueueCommand numbers it again:
    // with the counter at 7 it is made with 8 and queued with 9.
    CPlayerCommand guard(m_sequenceCounter, CommandKind::kGuard);
    QueueCommand(guard);
  } else {
    m_currentCommand = CPlayerCommand::EmptyPlayerCommand();
  }
}

// Reads the fields in the order SaveBody writes them. Append mode is not in the record and keeps
// its present value.
bool CPlayerControlQueue::LoadBody(CBaseStreamIn& stream, uint16_t /*version*/) {
  // Everything is read into locals: a record that fails anywhere leaves the
  // control as it was.
  int32_t sequenceCounter = 0;
  bool pendingRemoval = false;
  StreamReadI32(stream, sequenceCounter);
  StreamReadBool(stream, pendingRemoval);
  CPlayerCommand current = EmptyCurrentCommand();
  if (stream.HasFailed() || !current.Load(stream)) return false;
  uint32_t count = 0;
  if (!BaseStreamDetail::ReadStoredCount(stream, 6 + CPlayerCommand::kBodySize, count)) return false;
  std::deque<CPlayerCommand> queue;
  for (uint32_t i = 0; i < count; ++i) {
    CPlayerCommand command = EmptyCurrentCommand();
    if (!command.Load(stream)) return false;
    queue.push_back(command);
    // A queue never holds more entries than append mode lets in.
    if (CountQueueEntries(queue) > kMaxEntries) return false;
  }
  // No read follows from here on, so the members change together or not at all.
  m_sequenceCounter = sequenceCounter;
  m_pendingRemoval = pendingRemoval;
  m_queue.swap(queue);
  // The running action is made anew. A ladder's split already put its second
  // walk into the saved queue, so it is not split again.
  if (current.GetKind() == CommandKind::kUseLadder) {
    m_currentCommand = current;
  } else {
    Dispatch(current);
  }
  return true;
}

bool CPlayerControlQueue::SaveBody(CBaseStreamOut& stream) {
  StreamWriteI32(stream, m_sequenceCounter);
  StreamWriteBool(stream, m_pendingRemoval);
  bool written = m_currentCommand.Save(stream);
  StreamWriteU32(stream, static_cast<uint32_t>(m_queue.size()));
  // Save stands left of && so that each command is still written after an earlier one failed, in
  // keeping with the count written before.
  for (CPlayerCommand& command : m_queue) written = command.Save(stream) && written;
  return written;
}

}  // namespace Logic::KS
