/*
 * Tests named time samples that are opened with Begin and closed with End, which returns the
 * accumulated seconds. Most tests drive the profiler from a hand-moved counter, through a timer,
 * so the expected times are exact up to rounding. The last test uses the shared instance on real
 * time and checks that it can be destroyed and obtained again.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "code_shared/base/profiler.h"
#include "code_shared/base/timer.h"

namespace profiler_test {

// A counter in milliseconds that the test moves by hand.
class ManualCounter : public CBaseTimerCounter {
 public:
  uint64_t now = 1000;
  uint64_t GetCounter() const override { return now; }
  uint64_t GetFrequency() const override { return 1000; }
};

class ProfilerOnManualClock : public ::testing::Test {
 protected:
  // The order of these members matters: the clock is built on the counter and the profiler on the
  // clock, and they are destroyed in reverse.
  ManualCounter counter;
  CBaseTimer clock{counter};
  CBaseProfiler profiler{clock};
};

TEST_F(ProfilerOnManualClock, end_without_begin_answers_zero_and_creates_nothing) {
  EXPECT_EQ(profiler.End("never"), 0.0f);
  EXPECT_EQ(profiler.FindSample("never"), nullptr);
}

TEST_F(ProfilerOnManualClock, stretches_accumulate_until_a_reset) {
  profiler.Begin("x", true);
  counter.now += 2;
  EXPECT_NEAR(profiler.End("x"), 0.002f, 1e-6f);

  // False keeps the earlier total, so 2 ms and 3 ms give 0.005.
  profiler.Begin("x", false);
  counter.now += 3;
  EXPECT_NEAR(profiler.End("x"), 0.005f, 1e-6f);
  ASSERT_NE(profiler.FindSample("x"), nullptr);
  EXPECT_EQ(profiler.FindSample("x")->count, 2);

  // Only an opening restarts the clock: a second End adds the whole stretch
  // since that opening again (0.005 + 0.004).
  counter.now += 1;
  EXPECT_NEAR(profiler.End("x"), 0.009f, 1e-6f);

  // True clears the total and the count, and this opening itself counts as the first.
  profiler.Begin("x", true);
  EXPECT_EQ(profiler.FindSample("x")->count, 1);
  EXPECT_EQ(profiler.FindSample("x")->total, 0.0f);
  counter.now += 4;
  EXPECT_NEAR(profiler.End("x"), 0.004f, 1e-6f);
}

TEST(Profiler, instance_runs_on_the_frame_timer_and_is_destroyed_with_the_singletons) {
  CBaseProfiler* profiler = CBaseProfiler::Instance();
  ASSERT_NE(profiler, nullptr);
  EXPECT_EQ(CBaseProfiler::Instance(), profiler);
  profiler->Begin("CScnList::RenderPass: Waiting for shadow volumes", true);
  EXPECT_GE(profiler->End("CScnList::RenderPass: Waiting for shadow volumes"), 0.0f);
  profiler->DestroyInstance();
  // Only non-null is checked, as a new instance may get the address of the old one.
  EXPECT_NE(CBaseProfiler::Instance(), nullptr);
  CBaseProfiler::Instance()->DestroyInstance();
}

}  // namespace profiler_test
