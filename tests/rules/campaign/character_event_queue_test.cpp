/*
 * Events are posted to a queue by hand, time is passed in fixed steps, and the tests check which
 * events stay queued and which reach the listeners. A per-kind rule of priority, cooldown and
 * always-queue flag decides in Post whether an event is kept, dropped or pushes others out. Update
 * runs down delays and cooldowns and plays due events to the listeners passed to it. One listener
 * records what it hears, another posts back into the queue during playback.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <vector>

#include "rules/campaign/character_event_queue.h"

namespace character_event_queue_test {

using Logic::KS::CCharacterEvent;
using Logic::KS::CCharacterEventListener;
using Logic::KS::CCharacterEventQueue;

// Kinds and values are kept in parallel, so entry i of both belongs to the same event and the
// order of play can be checked.
class CRecordingListener : public CCharacterEventListener {
 public:
  std::vector<int32_t> kinds;
  std::vector<int32_t> values;
  void OnCommandEvent(const CCharacterEvent& event) override {
    kinds.push_back(event.kind);
    values.push_back(event.value);
  }
};

std::vector<int32_t> QueuedKinds(const CCharacterEventQueue& queue) {
  std::vector<int32_t> kinds;
  for (const auto& event : queue.GetEvents()) kinds.push_back(event->kind);
  return kinds;
}

TEST(CharacterEventQueue, KindTableGivesPriorityCooldownAndAlwaysQueueForEveryRow) {
  struct Case {
    int32_t kind;
    int32_t priority;
    float cooldown;
    bool alwaysQueue;
  };
  // Every row of the table, then kinds without a row of their own.
  const Case rows[] = {
      {0, 0, 3.0f, false},   {1, 1, 3.0f, false},   {2, 0, 2.0f, false},  {3, 2, -1.0f, true},
      {4, 2, -1.0f, true},   {5, 1, -1.0f, false},  {6, 0, 1.0f, false},  {7, 0, 2.0f, false},
      {8, 0, 3.0f, false},   {9, 0, 600.0f, false}, {10, 0, 5.0f, false}, {11, 0, 3.0f, false},
      {12, 0, 4.5f, false},  {13, 0, 5.0f, false},  {16, 1, 2.0f, false}, {17, 1, 5.0f, false},
      {18, 1, -1.0f, false}, {21, 0, 5.0f, false},  {40, 1, 5.0f, false}, {41, 0, 1200.0f, false},
      {42, 1, -1.0f, false}, {43, 1, -1.0f, false}, {44, 1, -1.0f, true}, {46, 1, -1.0f, true},
      {47, 1, -1.0f, true},  {48, 1, -1.0f, true},  {49, 1, 1.0f, true},  {50, 1, 500.0f, true},
      {53, 0, 10.0f, false}, {58, 0, 10.0f, false}, {69, 3, -1.0f, true},
  };
  static_assert(std::size(rows) == 31);
  std::vector<Case> cases(std::begin(rows), std::end(rows));
  // Adds the kinds the table leaves out, such as 14, 15 and 19, with the rule expected for them:
  // priority 0, no cooldown and always queued.
  for (int32_t kind = -1; kind <= 80; ++kind) {
    const bool listed =
        std::any_of(std::begin(rows), std::end(rows), [kind](const Case& row) { return row.kind == kind; });
    if (!listed) cases.push_back({kind, 0, -1.0f, true});
  }
  cases.push_back({500, 0, -1.0f, true});
  for (const Case& c : cases) {
    const CCharacterEventQueue::CKindRule rule = CCharacterEventQueue::GetKindRule(c.kind);
    EXPECT_EQ(rule.priority, c.priority) << c.kind;
    EXPECT_EQ(rule.cooldown, c.cooldown) << c.kind;
    EXPECT_EQ(rule.alwaysQueue, c.alwaysQueue) << c.kind;
  }
}

TEST(CharacterEventQueue, ASecondEventOfAKindIsDroppedWhileItCoolsDown) {
  CCharacterEventQueue queue;
  CRecordingListener listener;
  CCharacterEventListener* listeners[] = {&listener};
  // The cooldown runs from the post: 3 s less 2 s and then 1.5 s is below 0 when the third event
  // arrives, so values 1 and 3 are heard.
  queue.Post(0, 1, 0.0f);
  queue.Update(2.0f, listeners);
  queue.Post(0, 2, 0.0f);  // 1 s of the 3 s cooldown left
  queue.Update(1.5f, listeners);
  queue.Post(0, 3, 0.0f);  // the cooldown has run out
  queue.Update(0.1f, listeners);
  EXPECT_EQ(listener.values, (std::vector<int32_t>{1, 3}));

  // Kind 5 has no cooldown and never enters the list.
  queue.Post(5, -1, 0.0f);
  EXPECT_FALSE(queue.IsCoolingDown(5));
}

TEST(CharacterEventQueue, HigherPriorityDisplacesLowerAndLowerIsDroppedUnlessAlwaysQueued) {
  CCharacterEventQueue queue;
  queue.Post(1, -1, 1.0f);
  queue.Post(3, -1, 1.0f);
  // Kind 1 has priority 1 and is not always queued, so kind 3 with priority 2 removes it.
  EXPECT_EQ(QueuedKinds(queue), (std::vector<int32_t>{3}));

  queue.Post(16, -1, 1.0f);  // priority 1 behind priority 2: dropped
  queue.Post(44, -1, 1.0f);  // always-queue: kept
  queue.Post(0, -1, 1.0f);   // priority 0 displaces nothing and is dropped
  EXPECT_EQ(QueuedKinds(queue), (std::vector<int32_t>{3, 44}));

  // Always-queue events survive a higher priority, others do not.
  queue.Post(69, -1, 1.0f);
  EXPECT_EQ(QueuedKinds(queue), (std::vector<int32_t>{3, 44, 69}));
  CCharacterEventQueue other;
  other.Post(2, -1, 1.0f);
  other.Post(2, -1, 1.0f);  // same kind cooling down
  // Equal priority neither displaces nor drops, so kind 6 joins kind 2 in the queue.
  other.Post(6, -1, 1.0f);
  other.Post(5, -1, 1.0f);  // priority 1 removes both priority-0 events
  EXPECT_EQ(QueuedKinds(other), (std::vector<int32_t>{5}));
}

TEST(CharacterEventQueue, AlwaysQueuedKindsStillStartTheirCooldown) {
  CCharacterEventQueue queue;
  queue.Post(49, -1, 0.0f);
  // Kind 49 cools down for 1 s, yet the second post is kept because the kind is always queued.
  // Each post adds its own cooldown entry, hence two.
  queue.Post(49, -1, 0.0f);
  EXPECT_EQ(QueuedKinds(queue), (std::vector<int32_t>{49, 49}));
  EXPECT_EQ(queue.GetCooldowns().size(), 2u);
}

TEST(CharacterEventQueue, DelayedEventsPlayOnTheUpdateAfterTheirDelayRanOut) {
  CCharacterEventQueue queue;
  CRecordingListener first;
  CRecordingListener second;
  CCharacterEventListener* listeners[] = {&first, &second};
  queue.Post(46, 500, 0.2f);
  queue.Post(44, 7, 0.0f);
  // An event plays when its delay had already run out before the update. Kind 44 therefore
  // overtakes kind 46, which was posted earlier with 0.2 s to wait.
  queue.Update(0.1f, listeners);
  EXPECT_EQ(first.kinds, (std::vector<int32_t>{44}));
  queue.Update(0.1f, listeners);  // the delay reaches 0 in this update
  EXPECT_EQ(first.kinds, (std::vector<int32_t>{44}));
  queue.Update(0.1f, listeners);
  EXPECT_EQ(first.kinds, (std::vector<int32_t>{44, 46}));
  EXPECT_EQ(second.kinds, first.kinds);
  EXPECT_EQ(first.values, (std::vector<int32_t>{7, 500}));
  EXPECT_TRUE(queue.GetEvents().empty());
}

TEST(CharacterEventQueue, CancelRemovesAKindAndMayRestartItsCooldown) {
  CCharacterEventQueue queue;
  queue.Post(10, -1, 1.0f);
  // 6 s outlasts both the 5 s cooldown and the 1 s delay, but a delay that runs out during an
  // update is played in the next one, so the event is still there to cancel.
  queue.Update(6.0f, {});
  EXPECT_FALSE(queue.IsCoolingDown(10));
  queue.Cancel(10, true);
  EXPECT_TRUE(queue.GetEvents().empty());
  EXPECT_TRUE(queue.IsCoolingDown(10));
  queue.Cancel(3, true);  // no cooldown to restart
  EXPECT_FALSE(queue.IsCoolingDown(3));
}

// A listener that answers an event by posting another one.
class CPostingListener : public CCharacterEventListener {
 public:
  explicit CPostingListener(CCharacterEventQueue& queue) : m_queue(queue) {}
  void OnCommandEvent(const CCharacterEvent& event) override {
    if (event.kind == 44) m_queue.Post(69, -1, 0.0f);
  }

 private:
  CCharacterEventQueue& m_queue;
};

TEST(CharacterEventQueue, ListenersMayPostWhileEventsAreBeingPlayed) {
  CCharacterEventQueue queue;
  CPostingListener poster(queue);
  CRecordingListener recorder;
  CCharacterEventListener* listeners[] = {&poster, &recorder};
  // Kind 69, posted by the listener, has a higher priority than both of these; 47 stays queued
  // behind it because it is an always-queue kind.
  queue.Post(44, -1, 0.0f);
  queue.Post(47, -1, 0.0f);
  queue.Update(0.1f, listeners);
  // The event posted during playback waits for the next update, although its delay is 0.
  EXPECT_EQ(recorder.kinds, (std::vector<int32_t>{44, 47}));
  queue.Update(0.1f, listeners);
  EXPECT_EQ(recorder.kinds, (std::vector<int32_t>{44, 47, 69}));
}

}  // namespace character_event_queue_test
