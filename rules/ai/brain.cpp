/*
 * Runs the decision cycle of a computer character. An update moves the alert state, drops a
 * finished behaviour, lets the operation for the state make its offers through TryBehaviour, and
 * passes at most one command to the control. Offers compete by priority against the behaviour in
 * m_info.Current, so the order in which equal ones are made decides between them.
 */
#include "rules/ai/brain.h"

#include "code_shared/base/random.h"
#include "rules/ai/behaviour_args.h"
#include "rules/ai/brain_control.h"
#include "rules/tactical/tactical_player.h"

namespace Logic::KS {

namespace {

// Indexed by BehaviourFn, so the entries must keep the enum's order; the assertion below catches a
// wrong count but not a swap.
constexpr int32_t kBehaviourIds[] = {
    BehaviourId::kAttack,           BehaviourId::kBerserk,       BehaviourId::kMelee,
    BehaviourId::kGrenade,          BehaviourId::kHeal,          BehaviourId::kInvestigate,
    BehaviourId::kStrollAround,     BehaviourId::kRunToFrom,     BehaviourId::kWanderOverMap,
    BehaviourId::kWanderOverMap,    BehaviourId::kBeg,           BehaviourId::kFlee,
    BehaviourId::kCrouchFrightened, BehaviourId::kLookAtNoise,   BehaviourId::kTacticalMove,
    BehaviourId::kTakeCoverPreComb, BehaviourId::kTakeCover,     BehaviourId::kTakeCover,
    BehaviourId::kReturnToGuardPos, BehaviourId::kTakeAttackPos,
};
static_assert(sizeof kBehaviourIds / sizeof kBehaviourIds[0] == static_cast<size_t>(BehaviourFn::kCount));

constexpr float kMeleeRange = 20.0f;
constexpr float kBerserkRange = 250.0f;
constexpr float kGrenadeChance = 0.05f;
constexpr float kHealChance = 0.05f;
constexpr float kAttackPositionChance = 0.9f;

}  // namespace

int32_t GetBehaviourIdOf(BehaviourFn function) {
  // A negative value becomes a huge index here, so the single upper bound rejects it too.
  const auto index = static_cast<size_t>(function);
  return index < static_cast<size_t>(BehaviourFn::kCount) ? kBehaviourIds[index] : BehaviourId::kNone;
}

CBrain::CBrain(const CBrainInfo& info)
    : m_info(info), m_alertManager(CreateAlertManager(info.Orders.Role)), m_behaviours(&GetStandardBehaviours()) {}

int32_t CBrain::GetAlertState() const { return m_alertManager ? m_alertManager->GetState() : 0; }

// Needs a control; Update has already returned when there is none.
float CBrain::NextFloat() { return m_info.Control->GetRandom().NextFloat(); }

bool CBrain::TryBehaviour(int32_t priority, BehaviourFn function, const void* argument) {
  if (m_info.Control == nullptr) return false;
  if (m_info.Current.AlertState > m_info.GetAlertState()) return false;
  // Equal priority loses: with a 4 in progress another 4 is refused before its function runs,
  // while a 5 goes on.
  if (m_info.Current.Priority >= priority) return false;
  // The function runs even when its candidate is then thrown away; its side
  // effects stay.
  CBehaviour candidate = m_behaviours->Make(function, priority, m_info, argument);
  if (!candidate.HasCommands()) return false;
  // Asked only once the candidate has commands, so an empty offer never interrupts the running
  // action. It overwrites Current, hence the assignment afterwards.
  if (!m_info.ResetBehaviour()) return false;
  candidate.Priority = priority;
  m_info.Current = std::move(candidate);
  return true;
}

void CBrain::Update(float seconds) {
  if (m_info.Control == nullptr || !m_alertManager) return;
  m_alertManager->Update(m_info, seconds);
  // Waiting until the player is ready lets the behaviour keep its priority while its last command
  // is still being carried out.
  if (m_info.Control->GetPlayer().IsReadyForCommand()) m_info.Current.ClearIfEmpty();
  const int32_t state = m_alertManager->GetState();
  bool offer = true;
  // A raised alert state ends the old behaviour first. If the action refuses, no offers are made
  // in this update, but the old commands go on being issued.
  if (m_info.Current.AlertState < state) offer = m_info.ResetBehaviour();
  if (offer) DispatchAlertState(state);
  IssueNextCommand();
}

void CBrain::DispatchAlertState(int32_t state) {
  switch (state) {
    case AlertState::kUnalerted: OnUnalerted(); break;
    case AlertState::kHeardSth: OnHeardSth(); break;
    case AlertState::kNoticedSth: OnNoticedSth(); break;
    case AlertState::kSeenMerc: OnSeenMerc(); break;
    case AlertState::kNearCombat: OnNearCombat(); break;
    case AlertState::kKnowsEnemyInRange: OnKnowsEnemyInRange(); break;
    case AlertState::kKnowsEnemyOutRange: OnKnowsEnemyOutRange(); break;
    case AlertState::kEnemyContact: OnEnemyContact(); break;
    default: break;
  }
}

void CBrain::IssueNextCommand() {
  // The remaining commands wait in Current until the queue is empty, so a reset can still drop
  // them.
  if (m_info.Control == nullptr || !m_info.Control->IsCommandQueueEmpty()) return;
  CPlayerCommand command;
  if (m_info.Current.PopCommand(command)) m_info.Control->QueueCommand(command);
}

void CBrain::AddCombatBehaviours(uint8_t attack) {
  CBrainControl& control = *m_info.Control;
  const RangeArgs melee{kMeleeRange};
  TryBehaviour(5, BehaviourFn::kMelee, &melee);
  // The chance is drawn first because ReadyGrenade may move an item into the hand. After melee
  // succeeds at 5, the offers at 4 below are refused, though the draws still happen.
  if (NextFloat() < kGrenadeChance && !m_info.GrenadeThrown && control.ReadyGrenade()) {
    TryBehaviour(4, BehaviourFn::kGrenade, nullptr);
  }
  if (NextFloat() < kHealChance && control.ReadyMedikit()) TryBehaviour(4, BehaviourFn::kHeal, nullptr);
  const CBrainWeapon* weapon = m_info.GetWeapon();
  if (weapon != nullptr && weapon->Class != 3) {
    if (NextFloat() < kAttackPositionChance) {
      // Passed by address to a local, so the behaviour source must not keep the pointer after Make
      // returns.
      const AttackPositionArgs position{control.GetPlayer().GetPosition(), 0.0f};
      TryBehaviour(4, BehaviourFn::kTakeAttackPosition, &position);
    }
    TryBehaviour(4, BehaviourFn::kAttack, &attack);
  } else {
    const RangeArgs berserk{kBerserkRange};
    TryBehaviour(4, BehaviourFn::kBerserk, &berserk);
  }
}

void CBrain::AdvanceRoute() {
  if (m_behaviours->AdvanceWaypoint(m_info)) m_info.ResetBehaviour();
}

}  // namespace Logic::KS
