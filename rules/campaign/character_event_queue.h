#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "rules/campaign/character_event.h"

namespace Logic::KS {

// Hears the character events that the queue plays (the game side turns them
// into voice lines and feedback).
class CCharacterEventListener {
 public:
  virtual ~CCharacterEventListener() = default;
  virtual void OnCommandEvent(const CCharacterEvent& event) = 0;
};

// Decides which announcements of one character are played: each event kind
// has a priority, a cooldown and an always-queue mark. A new event displaces
// queued ones of lower priority, is dropped behind a queued one of higher
// priority, and is dropped while its kind cools down.
class CCharacterEventQueue {
 public:
  struct CKindRule {
    int32_t kind;
    int32_t priority;
    float cooldown;  // seconds; not above 0: no cooldown
    bool alwaysQueue;
  };
  struct CCooldown {
    int32_t kind;
    float remaining;
  };

  // The rule of a kind; kinds without a row of their own get priority 0,
  // no cooldown and the always-queue mark.
  static CKindRule GetKindRule(int32_t kind);

  CCharacterEventQueue() = default;
  CCharacterEventQueue(const CCharacterEventQueue&) = delete;
  CCharacterEventQueue& operator=(const CCharacterEventQueue&) = delete;

  // Queues the event or drops it.
  void Post(std::unique_ptr<CCharacterEvent> event);
  // A new event of the kind with the given value, delay and no place.
  void Post(int32_t kind, int32_t value, float delay);
  // Drops every queued event of the kind; with restartCooldown the kind
  // starts cooling down again.
  void Cancel(int32_t kind, bool restartCooldown);
  // Counts cooldowns and delays down by `seconds` and hands every due event
  // to the listeners in order. Listeners may post to this queue: what they
  // post waits for a later update.
  void Update(float seconds, std::span<CCharacterEventListener* const> listeners);

  const std::vector<std::unique_ptr<CCharacterEvent>>& GetEvents() const { return m_events; }
  const std::vector<CCooldown>& GetCooldowns() const { return m_cooldowns; }
  bool IsCoolingDown(int32_t kind) const;

 private:
  std::vector<std::unique_ptr<CCharacterEvent>> m_events;  // oldest first
  std::vector<CCooldown> m_cooldowns;
};

}  // namespace Logic::KS
