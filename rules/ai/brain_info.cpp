/*
 * Holds what a brain remembers between updates and stores it in saved games. A behaviour is a
 * queue of commands stamped with the alert state and priority that later offers are measured
 * against. Resetting it goes through the control, because the running action may refuse. Loading
 * and saving must handle the fields in the same order.
 */
#include "rules/ai/brain_info.h"

#include "code_shared/base/stream_in.h"
#include "code_shared/base/stream_out.h"
#include "rules/ai/brain_control.h"
#include "rules/tactical/tactical_player.h"

namespace Logic::KS {

namespace {

// The position is the behaviour id. Entries 5, 9 and 18 have no BehaviourId constant but must
// stay, or the later names would shift.
const char* const kBehaviourNames[] = {
    "Attack",
    "Berserk",
    "Melee",
    "Grenade",
    "Heal",
    "Call Help",
    "Investigate",
    "Stroll Around",
    "Run To/From",
    "Take A Walk",
    "Wander over Map",
    "Beg",
    "Flee",
    "CrouchFrightened",
    "Look At Noise",
    "Tactical Move",
    "Take Cover PreComb",
    "Take Cover",
    "Guard",
    "ReturnToGuardPos",
    "Reload",
    "ChangeArmament",
    "Take AttackPos",
    "EvadeOtherPlayer",
};
const char* const kRoleNames[] = {"Attacker", "BuldingDefender", "AreaDefender", "SelfDefender",
                                  "Wanderer", "Militia",         "Civilian",     "Child"};
const char* const kAlertStateNames[] = {"Invalid",           "Unalerted",          "HeardSth",
                                        "NoticedSth",        "SeenMerc",           "NearCombat",
                                        "KnowsEnemyInRange", "KnowsEnemyOutRange", "EnemyContact"};

template <size_t N>
const char* NameOf(const char* const (&names)[N], int32_t code) {
  // The sign is tested before the cast, which would turn a negative code into a large index.
  // BehaviourId::kNone is 24, one past the last name, and gives null.
  return code >= 0 && static_cast<size_t>(code) < N ? names[code] : nullptr;
}

}  // namespace

const char* GetBehaviourName(int32_t id) { return NameOf(kBehaviourNames, id); }
const char* GetRoleName(int32_t role) { return NameOf(kRoleNames, role); }
const char* GetAlertStateName(int32_t state) { return NameOf(kAlertStateNames, state); }

bool CBehaviour::ClearIfEmpty() {
  if (!Commands.empty()) return false;
  Priority = 0;
  AlertState = 0;
  // Before the :: the compiler looks up only namespaces and types, so the right side means the
  // namespace although a member has the same name.
  BehaviourId = BehaviourId::kNone;
  return true;
}

bool CBehaviour::PopCommand(CPlayerCommand& out) {
  if (Commands.empty()) return false;
  out = Commands.front();
  // Taking the last command leaves priority and alert state standing until ClearIfEmpty is called.
  Commands.pop_front();
  return true;
}

void CBehaviour::Clear() {
  // Emptying first guarantees that ClearIfEmpty does its reset.
  Commands.clear();
  ClearIfEmpty();
}

CBrainInfo::CBrainInfo(CBrainControl* control, const CNPCGroupOrders& orders, const CBrainAssignment& assignment)
    : CFileObject(FileTag::kBrainInfo, FileVersion::kBrainInfo), Control(control), Orders(orders),
      Assignment(assignment) {}

int32_t CBrainInfo::GetAlertState() const { return Control != nullptr ? Control->GetAlertState() : 0; }

CBehaviour CBrainInfo::MakeBehaviour(int32_t id) const { return CBehaviour(GetAlertState(), id); }

bool CBrainInfo::ResetBehaviour() {
  if (Control == nullptr) return false;
  // Comes first because it can refuse; the queue and Current are then still untouched.
  if (!Control->GetPlayer().TryInterruptAction(0)) return false;
  Control->CancelCommands();
  // Stamped with the present alert state, so CBrain::Update does not take the fresh value for one
  // from a lower state.
  Current = MakeBehaviour(BehaviourId::kNone);
  return true;
}

const CBrainWeapon* CBrainInfo::GetWeapon() const { return Control != nullptr ? Control->GetWeapon() : nullptr; }

int32_t CBrainInfo::GetWeaponClass() const {
  const CBrainWeapon* weapon = GetWeapon();
  return weapon != nullptr ? weapon->Class : 3;
}

bool CBrainInfo::LoadBody(CBaseStreamIn& stream, uint16_t version) {
  if (version < 1 || version > FileVersion::kBrainInfo) return false;
  int32_t waypointIndex = 0;
  // Version 1 records lack this field. It then stays 0, below the other alert states, so the next
  // update in one of those tries to reset the loaded behaviour.
  int32_t alertState = 0;
  int32_t behaviourId = 0;
  int32_t priority = 0;
  StreamReadI32(stream, waypointIndex);
  if (version >= 2) StreamReadI32(stream, alertState);
  StreamReadI32(stream, behaviourId);
  StreamReadI32(stream, priority);
  uint32_t count = 0;
  if (!BaseStreamDetail::ReadStoredCount(stream, 6 + CPlayerCommand::kBodySize, count)) return false;
  // The reads above are not checked one by one, so a failed stream is caught here. A count of 64
  // passes, 65 is refused.
  if (stream.HasFailed() || count > kMaxSavedCommands) return false;
  CBehaviour current(alertState, behaviourId);
  current.Priority = priority;
  for (uint32_t i = 0; i < count; ++i) {
    CPlayerCommand command;
    // A record that is not a command leaves the stream misaligned: the whole
    // body is refused rather than read on as garbage.
    if (!command.Load(stream)) return false;
    current.Commands.push_back(command);
  }
  // Members are assigned only after the whole body was read, so a refused record leaves the object
  // as it was.
  WaypointIndex = waypointIndex;
  Current = std::move(current);
  return true;
}

bool CBrainInfo::SaveBody(CBaseStreamOut& stream) {
  StreamWriteI32(stream, WaypointIndex);
  StreamWriteI32(stream, Current.AlertState);
  StreamWriteI32(stream, Current.BehaviourId);
  StreamWriteI32(stream, Current.Priority);
  StreamWriteU32(stream, static_cast<uint32_t>(Current.Commands.size()));
  bool written = true;
  // Save stands left of && so that later commands are still written after one fails; the loop
  // works on copies.
  for (CPlayerCommand command : Current.Commands) written = command.Save(stream) && written;
  return written;
}

}  // namespace Logic::KS
