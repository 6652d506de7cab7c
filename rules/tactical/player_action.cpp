/*
 * Drives a character's action frame by frame through its tree of sub-actions. Run performs a
 * pending start, works off the pre-actions, advances the action's own scaled time around the
 * subclass's Update, and last works off the post-actions. Sub-actions go through the same Run, so
 * trees can nest and a failure travels up to the root. Cancel, Reset and Stagger change only the
 * clock, the flags and the queues; the next Run acts on them.
 */
#include "rules/tactical/player_action.h"

#include "rules/campaign/character_event.h"
#include "rules/campaign/character_event_queue.h"
#include "rules/campaign/character_experience.h"
#include "rules/campaign/combat.h"
#include "rules/campaign/world_character.h"
#include "rules/tactical/experience_sink.h"
#include "rules/tactical/player_listener.h"

namespace Logic::KS {

namespace {

constexpr float kActionEventDelay = 0.2f;

// Codes over 28 include kStagger, so a flinch never gets another flinch put in front of it. Codes
// 26 to 28 (kWait, kBeg, kSetFireMode) can be staggered.
bool IsNeverStaggered(int32_t typeCode) {
  switch (typeCode) {
    case 1:
    case 2:
    case 3:
    case 6:
    case 10:
    case 11:
    case 12:
    case 18:
    case 22:
    case 24:
    case 25: return true;
    default: return typeCode > 28;
  }
}

}  // namespace

CPlayerAction::CPlayerAction(CCombat* combat, CPlayer* player, int32_t typeCode, float duration)
    : m_combat(combat), m_player(player), m_typeCode(typeCode), m_duration(duration) {}

void CPlayerAction::Cancel(CCharacterEventQueue* events) {
  for (auto* queue : {&m_preActions, &m_postActions}) {
    while (!queue->empty()) {
      std::unique_ptr<CPlayerAction> front = std::move(queue->front());
      queue->pop_front();
      front->Cancel(events);
    }
  }
  // Run compares with a strict less-than, so the extra 0.01 makes the next timed update see
  // IsFinished even when dt is 0.
  m_elapsed = m_duration + 0.01f;
}

int32_t CPlayerAction::Start(CCharacterEventQueue* /*events*/) { return ActionResult::kRunning; }

void CPlayerAction::PostEvent(CCharacterEventQueue* events, int32_t kind, bool at, int32_t value,
                              int32_t secondValue) const {
  if (events == nullptr) return;
  auto event = std::make_unique<CCharacterEvent>();
  if (at && m_player != nullptr) {
    event->InitAt(kind, m_player->GetPosition(), kActionEventDelay);
  } else {
    event->Init(kind, kActionEventDelay);
  }
  event->value = value;
  event->secondValue = secondValue;
  events->Post(std::move(event));
}

void CPlayerAction::Reset(CCharacterEventQueue* /*events*/) {
  m_elapsed = 0.0f;
  m_finished = false;
  m_listenersNotified = false;
}

// The queue must not be empty. A finished sub-action is removed but the parent still answers
// kRunning, so whatever follows begins on the next frame. A failure is passed up and leaves the
// sub-action queued.
int32_t CPlayerAction::RunFront(std::deque<std::unique_ptr<CPlayerAction>>& queue, float dt,
                                CCharacterEventQueue* events, const PlayerListeners& listeners) {
  const int32_t result = queue.front()->Run(dt, events, listeners);
  if (result != ActionResult::kDone) return result;
  queue.pop_front();
  return ActionResult::kRunning;
}

int32_t CPlayerAction::Run(float dt, CCharacterEventQueue* events, const PlayerListeners& listeners) {
  if (m_pendingStart) {
    // Cleared before Start, so that a Start calling RequestRestart is run again on the next frame.
    m_pendingStart = false;
    const int32_t started = Start(events);
    if (started != ActionResult::kRunning) {
      Cancel(events);
      return started;
    }
    // Movements update from the frame after their start.
    if (!m_preActions.empty() || m_typeCode == ActionType::kMove) return ActionResult::kRunning;
  }
  if (!m_preActions.empty()) return RunFront(m_preActions, dt, events, listeners);
  if (!m_finished) {
    const float speed =
        m_player->GetWorldCharacter().GetDerivedAttribute(CWorldCharacter::kDerivedSpeedFactor, nullptr);
    for (CPlayerListener* listener : listeners) {
      if (listener != nullptr) listener->SetAnimationSpeed(speed);
    }
    m_elapsed += dt * speed;
    // With dt 0.25 and speed 2 a frame adds 0.5: an action of 0.5 is not yet over after the first
    // frame, only in the second.
    m_finished = m_duration < m_elapsed;
    // Update must answer kDone on the frame the time runs out. If it answers kRunning there
    // without restarting the time, the next Run goes straight to the post-actions and no
    // experience is awarded.
    const int32_t updated = Update(dt, events, listeners);
    if (updated != ActionResult::kDone) return updated;
    m_finished = true;
    if (m_experienceAward > 0) AwardExperience();
    return ActionResult::kRunning;
  }
  if (m_postActions.empty()) return ActionResult::kDone;
  return RunFront(m_postActions, dt, events, listeners);
}

void CPlayerAction::AwardExperience() {
  if (m_combat == nullptr) return;
  CWorldCharacter& character = m_player->GetWorldCharacter();
  CTrackerExperienceSink sink(*m_combat, character);
  character.GetExperience().AwardExperience(m_experienceAward, character, sink);
}

// The flag is set even when the list is empty or holds only nulls; a listener added later hears
// nothing until Reset clears it.
void CPlayerAction::NotifyListenersOnce(const PlayerListeners& listeners) {
  if (m_listenersNotified) return;
  for (CPlayerListener* listener : listeners) {
    if (listener != nullptr) NotifyListener(*listener);
  }
  m_listenersNotified = true;
}

// Follows the same order as Run: pre-actions first, post-actions only once the action's own work
// is finished.
CPlayerAction& CPlayerAction::GetActiveLeaf() {
  CPlayerAction* leaf = this;
  for (;;) {
    if (!leaf->m_preActions.empty()) {
      leaf = leaf->m_preActions.front().get();
    } else if (leaf->m_finished && !leaf->m_postActions.empty()) {
      leaf = leaf->m_postActions.front().get();
    } else {
      return *leaf;
    }
  }
}

// The flinch joins the back of the pre-actions, behind those already waiting. Reset leaves both
// queues and a pending start as they are.
void CPlayerAction::Stagger(CCharacterEventQueue* events) {
  if (IsNeverStaggered(m_typeCode)) return;
  Reset(events);
  m_preActions.push_back(std::make_unique<CPlayerActionStagger>(m_combat, m_player));
}

int32_t CPlayerActionStagger::Update(float /*dt*/, CCharacterEventQueue* /*events*/, const PlayerListeners& listeners) {
  NotifyListenersOnce(listeners);
  return IsFinished() ? ActionResult::kDone : ActionResult::kRunning;
}

void CPlayerActionStagger::NotifyListener(CPlayerListener& listener) { listener.OnStagger(); }

// The slot depends on the kind: doors and intercepts keep an id in slot 0, which moves the variant
// to slot 1.
int32_t CPlayerActionPending::GetVariant() const {
  // A door action's variant is its door operation, a walk's its movement mode.
  switch (m_command.GetKind()) {
    case CommandKind::kHandleDoor:
    case CommandKind::kIntercept: return m_command.GetIntParam(1);
    case CommandKind::kGoto: return m_command.GetIntParam(0);
    default: return 0;
  }
}

int32_t CPlayerActionPending::GetTargetId() const {
  switch (m_command.GetKind()) {
    case CommandKind::kCommunicate:
    case CommandKind::kTrade:
    case CommandKind::kAccessContainer:
    case CommandKind::kDisarm: return m_command.GetIntParam(0);
    default: return -1;
  }
}

}  // namespace Logic::KS
