/*
 * Plays the intro videos on a clock the test moves by hand, with Escape fed in through scripted
 * input. The intro and the video class read the same m_now, in seconds and in milliseconds, so
 * they stay in step without real waiting. The pass callback drives a run: it moves the time on and
 * sets the key for that pass.
 */
#include "client/intro_screen.h"

#include <gtest/gtest.h>

#include "code_shared/ui/video.h"
#include "tests/client/client_fixture.h"
#include "tests/code_shared/input/scripted_input.h"

namespace intro_screen_test {

class IntroScreenTest : public client_test::ClientWorld {
 protected:
  // Clips of 30 s, longer than any test waits.
  ui_fixture::Options Files() const override {
    ui_fixture::Options options;
    options.videoFrames = 300;
    return options;
  }
  void SetUp() override {
    ClientWorld::SetUp();
    m_input = new input_test::CScriptedInput();
    // The clock is static and the lambda holds this fixture, so TearDown has to replace it before
    // the fixture is gone.
    CUIVideo::Clock = [this] { return static_cast<int64_t>(m_now * 1000.0); };
  }
  void TearDown() override {
    CUIVideo::Clock = [] { return int64_t{0}; };
    m_input->DestroyInstance();
    ClientWorld::TearDown();
  }

  double m_now = 0.0;
  input_test::CScriptedInput* m_input = nullptr;
};

}  // namespace intro_screen_test

using namespace intro_screen_test;

TEST_F(IntroScreenTest, escape_skips_a_video_only_once_it_has_run_its_minimum_time) {
  Client::CIntroScreen intro("bin_win32\\");
  intro.Clock = [this] { return m_now; };
  // Each pass is 0.1 s. Escape goes down at 1.9 s in the first video (too
  // early), is held, then goes down again at 2.1 s; in the next videos it
  // goes down in the pass after the minimum.
  intro.OnPass = [this](int32_t index, float elapsed) {
    m_now += 0.1;
    int32_t counter = 0;
    if (index == 0) {
      // Each window reaches half a pass to either side, so rounding in the summed time cannot miss
      // a pass or match two: 1.9 s gives 1, 2.0 s gives 2 for held, and 2.1 s gives 1 again as a
      // new press.
      if (elapsed > 1.85f && elapsed < 1.95f) counter = 1;
      else if (elapsed > 1.95f && elapsed < 2.05f) counter = 2;
      else if (elapsed > 2.05f) counter = 1;
    } else {
      // The extra 0.01 keeps a sum that rounds to just above the minimum from counting as past it.
      counter = elapsed > Client::CIntroScreen::kMinimumTimes[index] + 0.01f ? 1 : 0;
    }
    m_input->Set(Client::CIntroScreen::kEscapeKey, counter);
  };
  intro.Play();
  EXPECT_EQ(intro.GetIndex(), Client::CIntroScreen::kNoVideo);
  const auto& played = intro.GetPlayedTimes();
  EXPECT_NEAR(played[0], 2.1f, 0.02f) << "not at 1.9 s, nor while held";
  // The tolerance allows about one pass either way, from just under the minimum to 0.21 s over it.
  for (int32_t i = 1; i < Client::CIntroScreen::kVideoCount; ++i)
    EXPECT_NEAR(played[i], Client::CIntroScreen::kMinimumTimes[i] + 0.1f, 0.11f) << i;
}

TEST_F(IntroScreenTest, videos_that_cannot_be_read_are_passed_over) {
  std::filesystem::remove_all(m_root / "bin_win32" / "videos");
  testing::internal::CaptureStderr();
  Client::CIntroScreen intro("bin_win32\\");
  int32_t passes = 0;
  intro.OnPass = [&passes](int32_t, float) { ++passes; };
  intro.Play();
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(passes, Client::CIntroScreen::kVideoCount);
  EXPECT_NE(said.find("story_intro.wmv"), std::string::npos) << said;
}
