/*
 * Checks the level loading screen's state from one load to the next: the hint chosen from the
 * desktop's counter, the picture, the countdown of the ring's frames, and the frames presented as
 * progress changes. The hint counter lives in the desktop and not in the screen, so a test can set
 * it to stand for earlier loads.
 */
#include "client/level_loading_screen.h"

#include <gtest/gtest.h>

#include "tests/client/loading_screen_fixture.h"

namespace level_loading_screen_test {

using Client::Interface::CLevelLoadingScreen;

class LevelLoadingScreenTest : public client_test::LoadingScreenFixture {
 protected:
  void SetUp() override {
    LoadingScreenFixture::SetUp();
    m_screen = std::make_unique<CLevelLoadingScreen>(m_view, &m_fader, m_desktop.get(), nullptr);
  }
  void ReleaseScreen() override { m_screen.reset(); }

  std::unique_ptr<CLevelLoadingScreen> m_screen;
};

}  // namespace level_loading_screen_test

using namespace level_loading_screen_test;

TEST_F(LevelLoadingScreenTest, the_hints_follow_each_other_across_loads_and_wrap_after_the_twenty_fifth) {
  m_screen->Start(u"Loading");
  // The hint is 324 plus the counter before the load: 0 gives 324 and 24 gives 348, after which
  // the counter returns to 0.
  EXPECT_EQ(m_screen->GetHint(), 324);
  EXPECT_EQ(m_desktop->GetHintCounter(), 1u);
  // A counter of 24 kept from an earlier run shows the last hint, then the
  // first again.
  m_desktop->SetHintCounter(24);
  m_screen->Start(u"Loading");
  EXPECT_EQ(m_screen->GetHint(), 348);
  EXPECT_EQ(m_desktop->GetHintCounter(), 0u);
  m_screen->Start(u"Loading");
  EXPECT_EQ(m_screen->GetHint(), 324);
  for (int load = 0; load < 4; ++load) {
    m_screen->Start(u"Loading");
    const int picture = m_screen->GetPicture();
    EXPECT_TRUE(picture == 385 || picture == 403 || picture == 404 || picture == 405) << picture;
  }
}

TEST_F(LevelLoadingScreenTest, the_ring_steps_once_per_call_however_late_and_wraps_below_zero) {
  EXPECT_EQ(m_screen->GetRingFrame(), 10000);
  m_screen->StepRing(0.5f);
  EXPECT_EQ(m_screen->GetRingFrame(), 9999) << "half a second late still steps one frame";
  m_screen->StepRing(0.01f);
  EXPECT_EQ(m_screen->GetRingFrame(), 9999) << "within a thirtieth of a second";
  // 0.03 s alone is short of a thirtieth, but with the 0.01 s before it makes 0.04 s, so the time
  // of calls that do not step is kept.
  m_screen->StepRing(0.03f);
  EXPECT_EQ(m_screen->GetRingFrame(), 9998);
  // From 9998, the first 9998 steps reach 0 and the last one passes below it.
  for (int step = 0; step < 9999; ++step) m_screen->StepRing(1.0f);
  EXPECT_EQ(m_screen->GetRingFrame(), 10000) << "below 0 it starts again";
}

TEST_F(LevelLoadingScreenTest, every_progress_change_of_a_load_presents_a_frame) {
  m_screen->Start(u"Loading the Old Mine");
  // The 3 matches the three progress calls in the lambda; Start has already run outside it.
  EXPECT_TRUE(PresentsFrames(*m_screen, 3, [&] {
    m_screen->BeginStep(0.5f, "Init Level");
    m_screen->Advance(0.25f, true);
    m_screen->EndStep();
  }));
}
