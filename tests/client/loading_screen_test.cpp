/*
 * Drives a loading screen on the fixture's recorded display, checking that progress calls present
 * exactly one frame each, that dots follow the total, and that redraws keep the shared fader
 * moving.
 */
#include "client/loading_screen.h"

#include <gtest/gtest.h>

#include "tests/client/loading_screen_fixture.h"

namespace loading_screen_test {

class LoadingScreenTest : public client_test::LoadingScreenFixture {
 protected:
  void SetUp() override {
    LoadingScreenFixture::SetUp();
    // The base set-up has to run first, since it makes the view and desktop passed here.
    m_screen = std::make_unique<Client::CLoadingScreen>(m_view, &m_fader, m_desktop.get(), nullptr, nullptr);
  }
  void ReleaseScreen() override { m_screen.reset(); }

  std::unique_ptr<Client::CLoadingScreen> m_screen;
};

}  // namespace loading_screen_test

using namespace loading_screen_test;

TEST_F(LoadingScreenTest, every_progress_step_draws_a_frame_with_a_dot_for_each_fiftieth) {
  // The fixture's font has the dot but no letter of the title, so a frame's
  // primitives are two per dot.
  m_screen->BeginStep(1.0f, "Load");
  const struct {
    float total;
    // Fiftieths are cut off, not rounded: 0.499 * 50 = 24.95 gives 24 dots.
    uint32_t dots;
  } cases[] = {{0.5f, 25}, {0.499f, 24}, {0.999f, 49}, {1.0f, 50}};
  for (const auto& c : cases) {
    m_screen->Reset();
    // Begun outside the measured call, because beginning a step redraws too and would add a second
    // frame.
    m_screen->BeginStep(1.0f, "Load");
    EXPECT_TRUE(PresentsFrames(*m_screen, 1, [&] { m_screen->Advance(c.total, true); })) << c.total;
    EXPECT_EQ(DrawnPrimitives(), 2 * c.dots) << c.total;
  }
  EXPECT_TRUE(PresentsFrames(*m_screen, 1, [&] { m_screen->EndStep(); }));
}

TEST_F(LoadingScreenTest, the_background_is_loaded_once_per_name_and_the_fade_runs_meanwhile) {
  m_screen->SetBackground("demo_01");
  const CDspStdTexture* first = m_screen->GetBackground();
  ASSERT_NE(first, nullptr);
  m_screen->SetBackground("demo_01");
  EXPECT_EQ(m_screen->GetBackground(), first);
  const float black[3] = {0.0f, 0.0f, 0.0f};
  // Even a zero-length fade is covered only after an update, which the step's redraw must supply.
  m_fader.FadeOut(0.0f, black);
  m_screen->BeginStep(1.0f, "Load");
  EXPECT_EQ(m_fader.GetState(), Client::CScreenFader::kStateCovered) << "the redraw advances the fader";
}
