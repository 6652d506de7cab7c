/*
 * Checks how the tutorial's instruction window and result window follow a tutorial controller over
 * time. The tests change a fake world, the controller judges it, and the presenter turns the
 * controller's step and status into texts, sounds and fades. Run moves all of them on in frames of
 * a sixtieth of a second, so an expectation depends on the time that the calls before it add up
 * to. The mapping of steps to lines of speech is tested without this setup.
 */
#include "client/interface/tutorial_windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "client/interface/desktop.h"
#include "presentation/tutorial_controller.h"
#include "tests/client/interface/desktop_fixture.h"
#include "tests/presentation/tutorial/tutorial_fixture.h"

namespace tutorial_windows_test {

using Client::Interface::CDesktop;
using Client::Interface::CTutorial;
using Client::Interface::CTutorialMainWindow;
using Client::Interface::CTutorialResultWindow;

constexpr float kFrame = 1.0f / 60.0f;

// The desktop with the interface sounds it plays.
class SoundDesktop final : public CDesktop {
 public:
  using CDesktop::CDesktop;
  void PlaySound(int32_t sound) override { played.push_back(sound); }
  std::vector<int32_t> played;
};

// The presenter over a controller of the stand-in level.
class TestTutorial final : public CTutorial {
 public:
  TestTutorial(CDesktop* desktop, Game::KS::CSystem* game, const Game::KS::CTutorialController& controller)
      : CTutorial(desktop, desktop->GetRect(), game), m_controller(controller) {}

 protected:
  const Game::KS::CTutorialController* GetController() const override { return &m_controller; }

 private:
  const Game::KS::CTutorialController& m_controller;
};

class TutorialWindowsTest : public desktop_test::DesktopTest {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    m_sounds = std::make_unique<SoundDesktop>("bin_win32\\", UserFolder(), CUIRect(0, 0, kWidth, kHeight), &m_cursor,
                                              nullptr, m_game.get(), &m_callbacks);
    ASSERT_EQ(m_sounds->GetStartError(), "");
    m_sounds->CreateScreens(nullptr);
    m_game->StartNewGame(1);
    m_controller = std::make_unique<Game::KS::CTutorialController>(m_world);
    m_tutorial = std::make_unique<TestTutorial>(m_sounds.get(), m_game.get(), *m_controller);
    m_tutorial->Reset();
  }
  // Goes in the reverse order of SetUp: the presenter refers to the desktop and the controller,
  // and the desktop to the game and cursor of the base fixture.
  void TearDown() override {
    m_tutorial.reset();
    m_controller.reset();
    m_sounds.reset();
    DesktopTest::TearDown();
  }

  // The game's order: the controller, then the interface.
  void Run(float seconds) {
    // Adding 0.5 rounds to the nearest frame: 0.1 s is 6 frames, where a product just below 6
    // would otherwise be cut to 5.
    for (int frame = 0; frame < static_cast<int>(seconds * 60.0f + 0.5f); ++frame) {
      m_controller->Update(kFrame);
      m_tutorial->Update(kFrame);
      CUIControls input{};
      // The windows get their time through OnMouse; the blank input lets it pass without a click.
      m_tutorial->GetMainWindow()->OnMouse(input, kFrame);
      m_tutorial->GetResultWindow()->OnMouse(input, kFrame);
    }
  }
  // Passes the camera and selection lessons up to the follow lesson (step
  // 5) and lets its instruction show; each lesson clears its counter when
  // it starts, so the counter is set once the lesson runs.
  void ReachFollowLesson() {
    Run(1.2f);
    const float usage[4] = {3.0f, 3.0f, 1.3f, 1.0f};
    // Steps 0 to 3 pass on their own entry of usage, step 4 on the selection below. The 4 s let
    // the next lesson start before its entry is set.
    for (int32_t step = 0; step < 4; ++step) {
      m_world.usage[step] = usage[step];
      Run(4.0f);
    }
    m_world.selection = {"Joker"};
    Run(8.0f);
  }
  std::string MainText() const {
    return desktop_test::TextOf(m_tutorial->GetMainWindow()->GetElements().GetWindow(CTutorialMainWindow::kText));
  }
  std::string ResultText() const {
    return desktop_test::TextOf(m_tutorial->GetResultWindow()->GetElements().GetWindow(CTutorialResultWindow::kText));
  }
  // Asks the window as well as the element, whose own flag need not change when the window hides.
  // A missing element counts as not shown.
  bool ResultShows(uint32_t element) const {
    CUIWindow* window = m_tutorial->GetResultWindow()->GetElements().GetWindow(element);
    return m_tutorial->GetResultWindow()->IsVisible() && window != nullptr && window->IsVisible();
  }
  std::string Help(int32_t id) const {
    std::string out;
    NarrowString(m_sounds->GetText(CDesktop::kHelpTexts, id), out);
    return out;
  }
  // Counts from SetUp on, as nothing clears the list. Sound 21 goes with a success, 20 with a
  // failure.
  int Count(int32_t sound) const {
    return static_cast<int>(std::count(m_sounds->played.begin(), m_sounds->played.end(), sound));
  }

  CFakeTutorialWorld m_world;
  std::unique_ptr<SoundDesktop> m_sounds;
  std::unique_ptr<Game::KS::CTutorialController> m_controller;
  std::unique_ptr<TestTutorial> m_tutorial;
};

}  // namespace tutorial_windows_test

using Client::Interface::CTutorialResultWindow;
using tutorial_windows_test::TutorialWindowsTest;

TEST_F(TutorialWindowsTest, APassedStepShowsItsSuccessThenTheNextInstruction) {
  EXPECT_FALSE(m_tutorial->GetMainWindow()->IsVisible());
  Run(3.6f);
  ASSERT_TRUE(m_tutorial->GetMainWindow()->IsVisible());
  EXPECT_EQ(MainText(), Help(693));
  EXPECT_FALSE(m_tutorial->GetResultWindow()->IsVisible());

  m_world.usage[0] = 3.0f;
  Run(0.1f);
  ASSERT_EQ(m_controller->GetCurrentStep(), 1);
  EXPECT_TRUE(ResultShows(CTutorialResultWindow::kSuccess));
  EXPECT_FALSE(ResultShows(CTutorialResultWindow::kFail));
  // The text belongs to the step just passed, not to the current one: 1095 + 0, though the
  // controller is already at step 1.
  EXPECT_EQ(ResultText(), Help(1095));
  EXPECT_EQ(Count(21), 1);
  // The old instruction fades out after a second; the new one shows 3.5 s
  // after the success, while the notice stays for 4 s.
  Run(1.6f);
  EXPECT_FALSE(m_tutorial->GetMainWindow()->IsVisible());
  EXPECT_TRUE(m_tutorial->GetResultWindow()->IsVisible());
  // By the end of this run 0.1 + 1.6 + 2.0 = 3.7 s have gone by: past the 3.5 s of the next
  // instruction, short of the notice's 4 s.
  Run(2.0f);
  EXPECT_TRUE(m_tutorial->GetMainWindow()->IsVisible());
  EXPECT_EQ(MainText(), Help(694));
  Run(1.0f);
  EXPECT_FALSE(m_tutorial->GetResultWindow()->IsVisible());
}

TEST_F(TutorialWindowsTest, AFailureIsShownOnceAndAnOpenOverlayHoldsEverything) {
  ReachFollowLesson();
  ASSERT_EQ(m_controller->GetCurrentStep(), 5);
  ASSERT_EQ(m_tutorial->GetShownStep(), 5);
  // The steps passed on the way here have played this sound too, so the later check compares with
  // this number and not with zero.
  const int successes = Count(21);

  // An options overlay freezes the presenter, not the controller.
  m_sounds->ShowOverlay(CDesktop::kOptions);
  m_world.followed = "Joker";
  Run(3.0f);
  EXPECT_EQ(m_controller->GetStatus(), 0);
  EXPECT_FALSE(m_tutorial->GetResultWindow()->IsVisible());
  EXPECT_EQ(Count(20), 0);
  m_sounds->CloseOverlay();
  Run(10.0f);  // the closing overlay fades, then the failure shows once
  EXPECT_EQ(Count(20), 1);
  EXPECT_EQ(Count(21), successes);

  // Passing the step again counts as a success.
  m_world.followed = "Hartman";
  Run(0.5f);
  // The failure left step 5 open, so following the right person still passes it.
  EXPECT_EQ(m_controller->GetCurrentStep(), 6);
  EXPECT_TRUE(ResultShows(CTutorialResultWindow::kSuccess));
  EXPECT_EQ(ResultText(), Help(1095 + 5));
}

TEST_F(TutorialWindowsTest, FailureTextsNameTheFailedStepAndLeavingTheTutorialClosesTheWindows) {
  Run(3.6f);
  ASSERT_TRUE(m_tutorial->GetMainWindow()->IsVisible());
  ReachFollowLesson();
  m_world.followed = "Stanley";
  Run(1.2f);
  EXPECT_TRUE(ResultShows(CTutorialResultWindow::kFail));
  EXPECT_FALSE(ResultShows(CTutorialResultWindow::kSuccess));
  // Failure texts are numbered by step as the success texts are, but from 894: step 5 gives 899.
  EXPECT_EQ(ResultText(), Help(894 + 5));

  m_game->StartNewGame(0);
  // A single frame: 1/60 * 60 + 0.5 is 1.5, cut to 1. Both windows must be gone by then, with no
  // time for a fade.
  Run(tutorial_windows_test::kFrame);
  EXPECT_FALSE(m_tutorial->GetMainWindow()->IsVisible());
  EXPECT_FALSE(m_tutorial->GetResultWindow()->IsVisible());
}

// A line of -1 means no speech, which is also the answer for step -1.
TEST(TutorialSpeech, TheStepsWithALineOfSpeechAndTheirLines) {
  for (const auto& [step, line] : std::vector<std::pair<int32_t, int32_t>>{
           {0, 1}, {6, -1}, {7, 2}, {8, -1}, {22, 7}, {27, 5}, {57, 13}, {58, -1}, {-1, -1}}) {
    EXPECT_EQ(Client::Interface::CTutorial::SpeechLine(step), line) << step;
  }
}
