/*
 * Checks that a monitor frame makes glitch patches only when active, and that a spent patch is
 * replaced in place. A random source with a constant answer makes each patch's life and position
 * exact.
 */
#include "client/interface/monitor_frame.h"

#include <gtest/gtest.h>

#include "code_shared/base/random_source.h"

namespace monitor_frame_test {

// Answers 1 to every draw, the value that makes a patch each frame.
class Ones final : public CBaseRandomSource {
 public:
  void Srand(uint32_t) override {}
  int32_t Rand() override { return 1; }
  uint32_t Clock() override { return 0; }
};

}  // namespace monitor_frame_test

TEST(MonitorFrame, only_an_active_frame_makes_glitches_and_spent_ones_are_reused) {
  monitor_frame_test::Ones ones;
  // The source is installed for the whole program and lives on this stack frame, so it is taken
  // out again at the end.
  BaseSetRandomSource(&ones);
  Client::Interface::CMonitorFrame idle;
  idle.Init(nullptr, CUIRect(0, 0, 400, 300), 5, 1.0f, false);
  idle.Update(0.5f, CUIRect(0, 0, 800, 600));
  EXPECT_FLOAT_EQ(idle.GetTime(), 0.5f);
  EXPECT_TRUE(idle.GetPatches().empty());

  Client::Interface::CMonitorFrame active;
  active.Init(nullptr, CUIRect(0, 0, 400, 300), 5, 1.0f, true);
  active.Update(0.1f, CUIRect(0, 0, 800, 600));
  ASSERT_EQ(active.GetPatches().size(), 1u);
  const Client::Interface::CMonitorFrame::Patch& patch = active.GetPatches()[0];
  // Life 1 + 0.025 x 1; place 0.05 of the frame; width 12 + 4 x 1, height 8.
  EXPECT_FLOAT_EQ(patch.life, 1.025f);
  // That is 19, so the right edge lies at 35.
  EXPECT_FLOAT_EQ(patch.left, 0.05f * 380.0f);
  EXPECT_FLOAT_EQ(patch.right - patch.left, 16.0f);
  EXPECT_FLOAT_EQ(patch.bottom - patch.top, 8.0f);
  EXPECT_EQ(patch.source, CUIRect(41, 27, 49, 33));
  // Two seconds outlast the life of 1.025, so the patch expires within this step.
  active.Update(2.0f, CUIRect(0, 0, 800, 600));
  EXPECT_EQ(active.GetPatches().size(), 1u) << "the spent patch is made again";
  BaseSetRandomSource(nullptr);
}
