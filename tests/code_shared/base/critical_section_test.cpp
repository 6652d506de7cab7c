/*
 * Tests a lock that its holding thread may take repeatedly, and the scoped guard that enters on
 * construction and leaves on destruction. One thread holds the section while another tries to
 * enter, and an atomic flag shows whether it got in. Each Enter needs its own Leave before another
 * thread can proceed.
 */
#include "code_shared/base/critical_section.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

namespace critical_section_test {

TEST(CriticalSection, TheHoldingThreadMayEnterAgainAndOthersWaitForTheLastLeave) {
  CBaseCriticalSection section;
  std::atomic<bool> entered{false};
  section.Enter();
  section.Enter();
  std::thread other([&] {
    CBaseCriticalSectionLock lock(section);
    entered = true;
  });
  section.Leave();
  // The pause gives the other thread time to reach the lock. A slow start cannot make the check
  // below fail.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(entered);  // still held once
  // This must come before the join, or both threads would wait forever.
  section.Leave();
  other.join();
  EXPECT_TRUE(entered);
}

TEST(CriticalSection, ThreadsIncrementingUnderTheLockLoseNoUpdate) {
  CBaseCriticalSection section;
  // A plain integer is enough, since the lock guards each increment and the joins precede the
  // final read.
  int64_t counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 100000; ++i) {
        CBaseCriticalSectionLock lock(section);
        CBaseCriticalSectionLock again(section);
        ++counter;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(counter, 400000);
}

// Run in a fresh process, where no thread has been started yet: a lock taken
// while the process had one thread still keeps out the first thread started
// afterwards.
TEST(CriticalSectionDeathTest, ALockTakenBeforeAnyThreadExistsHoldsAgainstTheFirstThread) {
  // This style runs the test binary again for the child instead of only forking.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        CBaseCriticalSection section;
        std::atomic<int> stage{0};
        section.Enter();
        std::thread other([&] {
          section.Enter();
          stage = 2;
          section.Leave();
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const bool keptOut = stage == 0;
        section.Leave();
        other.join();
        std::exit(keptOut && stage == 2 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace critical_section_test
