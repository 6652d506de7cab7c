/*
 * Filters and delays the announcements of one character. Post checks the kind's rule against
 * running cooldowns and queued events, then stores the event and starts its cooldown; Update later
 * counts the times down and plays what is due. Cooldowns therefore run from posting, not from
 * playing. Between calls, an event without the always-queue mark is never queued together with one
 * of higher priority.
 */
#include "rules/campaign/character_event_queue.h"

#include <utility>

namespace Logic::KS {

namespace character_event_queue_detail {

// Searched in row order for the first row of a kind; kind 76 ends the table.
constexpr CCharacterEventQueue::CKindRule kKindRules[] = {
    {0, 0, 3.0f, false},   {1, 1, 3.0f, false},   {2, 0, 2.0f, false},   {3, 2, -1.0f, true},   {4, 2, -1.0f, true},
    {5, 1, -1.0f, false},  {6, 0, 1.0f, false},   {7, 0, 2.0f, false},   {8, 0, 3.0f, false},   {9, 0, 600.0f, false},
    {10, 0, 5.0f, false},  {11, 0, 3.0f, false},  {12, 0, 4.5f, false},  {13, 0, 5.0f, false},  {16, 1, 2.0f, false},
    {17, 1, 5.0f, false},  {18, 1, -1.0f, false}, {21, 0, 5.0f, false},  {40, 1, 5.0f, false},  {41, 0, 1200.0f, false},
    {42, 1, -1.0f, false}, {43, 1, -1.0f, false}, {44, 1, -1.0f, true},  {46, 1, -1.0f, true},  {47, 1, -1.0f, true},
    {48, 1, -1.0f, true},  {49, 1, 1.0f, true},   {50, 1, 500.0f, true}, {53, 0, 10.0f, false}, {58, 0, 10.0f, false},
    {69, 3, -1.0f, true},  {76, 0, -1.0f, true},
};
constexpr int32_t kEndKind = 76;

}  // namespace character_event_queue_detail

CCharacterEventQueue::CKindRule CCharacterEventQueue::GetKindRule(int32_t kind) {
  for (const CKindRule& rule : character_event_queue_detail::kKindRules) {
    // The search stops at kind 76 without returning its row; the fallback below gives 76 the same
    // values.
    if (rule.kind == character_event_queue_detail::kEndKind) break;
    if (rule.kind == kind) return rule;
  }
  return CKindRule{kind, 0, -1.0f, true};
}

bool CCharacterEventQueue::IsCoolingDown(int32_t kind) const {
  // A kind may have several entries, since Cancel and always-queued kinds such as 49 add one
  // without checking; it cools down until the last is gone.
  for (const CCooldown& cooldown : m_cooldowns) {
    if (cooldown.kind == kind) return true;
  }
  return false;
}

void CCharacterEventQueue::Post(std::unique_ptr<CCharacterEvent> event) {
  if (event == nullptr) return;
  const CKindRule rule = GetKindRule(event->kind);
  if (!rule.alwaysQueue && rule.cooldown > 0.0f && IsCoolingDown(event->kind)) return;

  bool drop = false;
  for (auto it = m_events.begin(); it != m_events.end();) {
    const CKindRule queued = GetKindRule((*it)->kind);
    // Kind 3 (priority 2) removes a waiting kind 0, but not a waiting kind 44, whose mark protects
    // it at priority 1.
    if (rule.priority > 0 && queued.priority < rule.priority && !queued.alwaysQueue) {
      it = m_events.erase(it);
      continue;
    }
    // A dropped event has erased nothing above: where a higher priority is queued, the lower
    // unmarked events are already gone.
    if (!rule.alwaysQueue && queued.priority > rule.priority) drop = true;
    ++it;
  }
  if (drop) return;

  // Read before the move, which leaves `event` empty.
  const int32_t kind = event->kind;
  m_events.push_back(std::move(event));
  if (rule.cooldown > 0.0f) m_cooldowns.push_back(CCooldown{kind, rule.cooldown});
}

void CCharacterEventQueue::Post(int32_t kind, int32_t value, float delay) {
  auto event = std::make_unique<CCharacterEvent>();
  event->Init(kind, delay);
  event->value = value;
  Post(std::move(event));
}

void CCharacterEventQueue::Cancel(int32_t kind, bool restartCooldown) {
  std::erase_if(m_events, [kind](const std::unique_ptr<CCharacterEvent>& event) { return event->kind == kind; });
  const CKindRule rule = GetKindRule(kind);
  if (restartCooldown && rule.cooldown > 0.0f) m_cooldowns.push_back(CCooldown{kind, rule.cooldown});
}

void CCharacterEventQueue::Update(float seconds, std::span<CCharacterEventListener* const> listeners) {
  for (CCooldown& cooldown : m_cooldowns) cooldown.remaining -= seconds;
  // A cooldown at exactly 0 still blocks its kind.
  std::erase_if(m_cooldowns, [](const CCooldown& cooldown) { return cooldown.remaining < 0.0f; });

  // Due events leave the queue before any listener hears of them, so that a
  // listener posting or cancelling here cannot disturb the walk.
  std::vector<std::unique_ptr<CCharacterEvent>> due;
  for (auto it = m_events.begin(); it != m_events.end();) {
    // An event whose delay runs out in this call stays queued until the next: 0.5 with steps of
    // 0.5 plays in the second update.
    if ((*it)->delay > 0.0f) {
      (*it)->delay -= seconds;
      ++it;
      continue;
    }
    due.push_back(std::move(*it));
    it = m_events.erase(it);
  }
  for (const auto& event : due) {
    for (CCharacterEventListener* listener : listeners) {
      if (listener != nullptr) listener->OnCommandEvent(*event);
    }
  }
}

}  // namespace Logic::KS
