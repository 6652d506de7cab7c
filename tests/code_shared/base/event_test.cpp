/*
 * Tests an event that threads wait on, in its automatic and manual kinds. A successful wait
 * consumes an automatic event, while a manual one stays set until it is reset. Wait returns true
 * when the event was set and false when the time ran out, and the tests cover polling, timed and
 * unlimited waits.
 */
#include "code_shared/base/event.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace event_test {

TEST(Event, WaitingZeroMillisecondsPollsAndResetRulesFollowTheKind) {
  const struct {
    bool manual;
    bool initially;
    bool firstPoll;
    bool secondPoll;  // right after the first, with no Set in between
  } cases[] = {
      {false, false, false, false},
      {false, true, true, false},  // automatic: the successful wait clears it
      {true, false, false, false},
      {true, true, true, true},  // manual: stays set until Reset
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "manual " << c.manual << " initially " << c.initially);
    CBaseEvent event(c.manual, c.initially);
    EXPECT_EQ(event.Wait(0), c.firstPoll);
    EXPECT_EQ(event.Wait(0), c.secondPoll);
    event.Set();
    EXPECT_TRUE(event.Wait(0));
    // The poll just before has consumed an automatic event, so only a manual one still answers
    // true.
    EXPECT_EQ(event.Wait(0), c.manual);
    event.Set();
    event.Reset();
    EXPECT_FALSE(event.Wait(0));
  }
}

TEST(Event, ATimedWaitOnAnUnsetEventTimesOutAfterItsTime) {
  CBaseEvent event(false, false);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(event.Wait(30));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
}

TEST(Event, SetFromAnotherThreadReleasesAWaiterWithoutTimeLimit) {
  CBaseEvent event(false, false);
  std::thread setter([&] {
    // The order does not matter for the result: a Set that came before the wait would stay
    // pending.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    event.Set();
  });
  EXPECT_TRUE(event.Wait(CBaseEvent::kInfinite));
  setter.join();
}

TEST(Event, AnAutomaticEventLetsOneOfTwoWaitersThroughAManualOneBoth) {
  for (const bool manual : {false, true}) {
    CBaseEvent event(manual, false);
    std::atomic<int> released{0};
    // The time limit lets the waiter that an automatic event does not release finish, so both
    // joins return.
    auto waiter = [&] { released += event.Wait(300) ? 1 : 0; };
    std::thread first(waiter);
    std::thread second(waiter);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    event.Set();
    first.join();
    second.join();
    EXPECT_EQ(released, manual ? 2 : 1) << "manual " << manual;
  }
}

}  // namespace event_test
