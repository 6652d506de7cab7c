// The tutorial as a player starts it in the game's window: Play Tutorial on
// the main menu, the confirmation, the tutorial level with the instruction
// of the first step, and the camera lessons passed with the keys and the
// mouse wheel. The lessons after them need the camp's characters in the
// level; the test ends where the selection lesson begins.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "tests/harness/game_harness.h"

namespace tutorial_window_test {

constexpr const char* kLevel = "tutorial.lvl";

// The report's "tutorial" line: the controller's step, status, failed step,
// end and pause, then the step shown and the two windows' visibility.
struct Tutorial {
  int step = -1;
  int status = -1;
  int failed = -1;
  bool finished = false;
  bool waiting = false;
  int shown = -1;
  bool mainShown = false;
  bool resultShown = false;
};

std::optional<Tutorial> ReadTutorial(const harness::StateReport& state) {
  const auto* line = state.Find("tutorial");
  if (line == nullptr || line->size() != 8) return std::nullopt;
  const auto& v = *line;
  return Tutorial{std::stoi(v[0]), std::stoi(v[1]), std::stoi(v[2]), v[3] == "1",
                  v[4] == "1",     std::stoi(v[5]), v[6] == "1",     v[7] == "1"};
}

// The controller runs step `step`, past its pause.
std::function<bool(const harness::StateReport&)> Evaluating(int step) {
  return [step](const harness::StateReport& state) {
    const std::optional<Tutorial> tutorial = ReadTutorial(state);
    return tutorial && tutorial->step == step && !tutorial->waiting;
  };
}

harness::GameOptions Options() {
  harness::GameOptions options;
  options.settings.push_back({"gamesettings", "disable_intro", 1});
  // The level loads inside one frame, on the software device.
  options.frameSeconds = 600.0;
  return options;
}

}  // namespace tutorial_window_test

namespace tw = tutorial_window_test;

TEST(TutorialWindow, PlayTutorialStartsTheLevelAndTheCameraLessonsPassWithKeysAndWheel) {
  harness::Game game(tw::Options());
  ASSERT_TRUE(game.Start());
  ASSERT_TRUE(game.RunUntil("the main menu", [](const harness::StateReport& state) {
    return state.Has("module", {"2"}) && state.Has("fader", {"0"}) && state.Window("MAIN_PlayTutorial").has_value();
  }, 120));
  ASSERT_TRUE(game.ClickWindow("MAIN_PlayTutorial"));
  ASSERT_TRUE(game.RunUntil("the question whether to start the tutorial", [](const harness::StateReport& state) {
    return state.Window("CONFIRM_Yes").has_value();
  }, 60));
  // The options window takes no clicks while it fades in.
  ASSERT_TRUE(game.RunFrames(30));
  ASSERT_TRUE(game.ClickWindow("CONFIRM_Yes"));
  ASSERT_TRUE(game.RunUntil("the tutorial level loaded", [](const harness::StateReport& state) {
    return state.Has("level", {tw::kLevel, "loaded"}) && tw::ReadTutorial(state).has_value();
  }, 60));
  EXPECT_TRUE(game.State().Has("module", {"1"})) << "the combat module shows the level";
  std::optional<tw::Tutorial> tutorial = tw::ReadTutorial(game.State());
  ASSERT_TRUE(tutorial);
  EXPECT_EQ(tutorial->step, 0);
  EXPECT_TRUE(tutorial->waiting) << "the first step waits for the opening speech";
  EXPECT_FALSE(tutorial->mainShown);

  // After the opening speech the first instruction fades in; the lesson
  // starts a little later.
  ASSERT_TRUE(game.RunUntil("the first instruction", [](const harness::StateReport& state) {
    const std::optional<tw::Tutorial> t = tw::ReadTutorial(state);
    return t && t->shown == 0 && t->mainShown && state.Window("TUTORIAL_Text").has_value();
  }, 1200));
  ASSERT_TRUE(game.RunFrames(30));
  EXPECT_TRUE(game.ExpectGolden("tutorial_first_step", {12, 3000}));
  ASSERT_TRUE(game.RunUntil("the pan lesson", tw::Evaluating(0), 600));

  // Lesson 0: pan for more than 2.5 s (W held).
  ASSERT_TRUE(game.KeyDown(XK_w));
  ASSERT_TRUE(game.RunFrames(100));
  tutorial = tw::ReadTutorial(game.State());
  ASSERT_TRUE(tutorial);
  EXPECT_EQ(tutorial->step, 0) << "1.7 s of panning are not enough";
  ASSERT_TRUE(game.RunUntil("the pan lesson passed", [](const harness::StateReport& state) {
    const std::optional<tw::Tutorial> t = tw::ReadTutorial(state);
    return t && t->step == 1;
  }, 120));
  ASSERT_TRUE(game.KeyUp(XK_w));
  // The success notice of step 0 shows; the next instruction follows.
  ASSERT_TRUE(game.RunUntil("the success notice", [](const harness::StateReport& state) {
    const std::optional<tw::Tutorial> t = tw::ReadTutorial(state);
    return t && t->resultShown && t->shown == 1 && state.Window("TUTORIAL_Success").has_value() &&
           !state.Window("TUTORIAL_Fail").has_value();
  }, 60));

  // Lesson 1: turn for more than 2.5 s (Alt held).
  ASSERT_TRUE(game.RunUntil("the turn lesson", tw::Evaluating(1), 120));
  ASSERT_TRUE(game.KeyDown(XK_Alt_L));
  ASSERT_TRUE(game.RunUntil("the turn lesson passed", [](const harness::StateReport& state) {
    const std::optional<tw::Tutorial> t = tw::ReadTutorial(state);
    return t && t->step == 2;
  }, 240));
  ASSERT_TRUE(game.KeyUp(XK_Alt_L));

  // Lesson 2: zoom for more than 1.2 s; each frame the wheel turns counts
  // ten times.
  ASSERT_TRUE(game.RunUntil("the zoom lesson", tw::Evaluating(2), 120));
  for (int notch = 0; notch < 20 && tw::ReadTutorial(game.State())->step == 2; ++notch) {
    ASSERT_TRUE(game.MouseButton(notch % 2 == 0 ? 4 : 5, true));
    ASSERT_TRUE(game.MouseButton(notch % 2 == 0 ? 4 : 5, false));
    ASSERT_TRUE(game.RunFrames(2));
  }
  ASSERT_TRUE(game.RunUntil("the zoom lesson passed", [](const harness::StateReport& state) {
    const std::optional<tw::Tutorial> t = tw::ReadTutorial(state);
    return t && t->step == 3;
  }, 120));

  // Lesson 3: reset the camera once (X).
  ASSERT_TRUE(game.RunUntil("the reset lesson", tw::Evaluating(3), 120));
  ASSERT_TRUE(game.PressKey(XK_x));
  ASSERT_TRUE(game.RunUntil("the reset lesson passed", [](const harness::StateReport& state) {
    const std::optional<tw::Tutorial> t = tw::ReadTutorial(state);
    return t && t->step == 4;
  }, 120));
  tutorial = tw::ReadTutorial(game.State());
  ASSERT_TRUE(tutorial);
  EXPECT_EQ(tutorial->failed, 0) << "no lesson failed";
  EXPECT_FALSE(tutorial->finished);

  ASSERT_TRUE(game.RequestClose());
  ASSERT_TRUE(game.RunUntilExit(30));
  EXPECT_EQ(game.ExitStatus(), 0) << game.StandardError();
}
