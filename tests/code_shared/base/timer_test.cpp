/*
 * Drives CBaseTimer from a counter that moves only when a test says so, which makes each frame
 * time exact. Step advances the counter and then calls Update, which puts the scaled and clamped
 * frame into the last history slot and publishes the mean of the history. A first Update is needed
 * before stepping, because it sets the starting point and publishes zero. The last test leaves the
 * manual counter and checks the shared instance and its registration.
 */
#include "code_shared/base/timer.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace timer_test {

// A counter in milliseconds that the test moves by hand.
class ManualCounter : public CBaseTimerCounter {
 public:
  uint64_t GetCounter() const override { return m_now; }
  uint64_t GetFrequency() const override { return m_frequency; }
  uint64_t m_now = 5000;
  uint64_t m_frequency = 1000;
};

class Timer : public testing::Test {
 protected:
  ManualCounter counter;
  CBaseTimer* timer = nullptr;
  void SetUp() override { timer = new CBaseTimer(counter); }
  void TearDown() override { delete timer; }
  void Step(uint64_t milliseconds) {
    counter.m_now += milliseconds;
    timer->Update();
  }
};

TEST_F(Timer, TheFirstUpdatePublishesZeroAndTheMeanRampsOverFiveFrames) {
  const double expected[] = {0.0, 0.02, 0.04, 0.06, 0.08, 0.1, 0.1};
  timer->Update();  // the first frame: no time has passed by definition
  EXPECT_EQ(timer->m_frameTime, 0.0);
  float total = 0.0f;
  // Each 100 ms step puts 0.1 s into one of five history slots, so the mean grows by 0.1 / 5 =
  // 0.02 until all five are filled.
  for (size_t i = 1; i < std::size(expected); ++i) {
    Step(100);
    EXPECT_NEAR(timer->m_frameTime, expected[i], 1e-12) << i;
    EXPECT_FLOAT_EQ(timer->m_frameTimeSingle, static_cast<float>(expected[i]));
    // The sum is narrowed to float after each frame, so that its rounding follows a
    // single-precision running total.
    total = static_cast<float>(total + timer->m_frameTime);
  }
  EXPECT_FLOAT_EQ(timer->m_totalTime, total);
}

TEST_F(Timer, AStallIsClampedToTheMaximumFrameTime) {
  timer->Update();
  for (int i = 0; i < 4; ++i) Step(100);
  Step(2000);
  EXPECT_EQ(timer->m_history[CBaseTimer::kHistorySize - 1], 1.0);
  // Four entries of 0.1 and one clamped from 2.0 to 1.0 give 1.4 * 0.2 = 0.28.
  EXPECT_NEAR(timer->m_frameTime, (0.1 * 4 + 1.0) * 0.2, 1e-12);

  timer->m_maxFrameTime = 0.25;
  Step(2000);
  EXPECT_EQ(timer->m_history[CBaseTimer::kHistorySize - 1], 0.25);
}

TEST_F(Timer, TheTimeScaleScalesEveryNewEntry) {
  timer->Update();
  timer->m_timeScale = 0.5f;
  Step(100);
  EXPECT_NEAR(timer->m_history[CBaseTimer::kHistorySize - 1], 0.05, 1e-12);
  // 4 s * 0.5 = 2 s, clamped to 1.0; clamping before scaling would leave 0.5.
  Step(4000);
  EXPECT_EQ(timer->m_history[CBaseTimer::kHistorySize - 1], 1.0);  // scaled first, then clamped
  timer->m_timeScale = 0.0f;
  Step(100);
  EXPECT_EQ(timer->m_history[CBaseTimer::kHistorySize - 1], 0.0);
}

TEST_F(Timer, GetTimeIsTheCounterInSecondsAndACounterWithoutFrequencyStandsStill) {
  EXPECT_DOUBLE_EQ(timer->GetTime(), 5.0);
  ManualCounter broken;
  // With a frequency of 0, ticks cannot be turned into seconds, so frame time and GetTime both
  // stay 0 although the counter moves.
  broken.m_frequency = 0;
  CBaseTimer still(broken);
  still.Update();
  broken.m_now += 1000;
  still.Update();
  EXPECT_EQ(still.m_frameTime, 0.0);
  EXPECT_EQ(still.GetTime(), 0.0);
}

TEST(TimerInstance, TheProcessTimerIsARegisteredSingletonOnTheMonotonicClock) {
  CBaseTimer* timer = CBaseTimer::Instance();
  ASSERT_NE(timer, nullptr);
  EXPECT_EQ(CBaseTimer::Instance(), timer);
  EXPECT_TRUE(timer->IsRegistered());
  const double before = timer->GetTime();
  EXPECT_GE(timer->GetTime(), before);
  const size_t registered = CBaseSingletonList::Get().GetCount();
  timer->DestroyInstance();
  EXPECT_EQ(CBaseSingletonList::Get().GetCount(), registered - 1);
  // Asked again, the accessor makes a new timer.
  ASSERT_NE(CBaseTimer::Instance(), nullptr);
  // Removes the second timer too, so the test leaves no instance behind.
  CBaseTimer::Instance()->DestroyInstance();
}

}  // namespace timer_test
