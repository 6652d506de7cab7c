#pragma once

// The way into the tutorial camp the window tests share: Play Tutorial on
// the main menu, the confirmation, the camp's level loaded with its lessons
// running.
#include <gtest/gtest.h>

#include <string>

#include "tests/harness/game_harness.h"

namespace tutorial_entry {

// `firstStep` >= 0 begins the tutorial at that lesson, without the opening
// speech.
inline harness::GameOptions Options(int firstStep = -1) {
  harness::GameOptions options;
  options.settings.push_back({"gamesettings", "disable_intro", 1});
  if (firstStep >= 0) options.environment.push_back({"KST_TEST_TUTORIAL_STEP", std::to_string(firstStep)});
  // The level loads inside one frame, on the software device.
  options.frameSeconds = 600.0;
  // The lessons' long walks leave the window undrawn.
  options.undrawnWaits = true;
  return options;
}

// Play Tutorial on the main menu, the confirmation, the level loaded.
inline ::testing::AssertionResult EnterTutorial(harness::Game& game) {
  if (auto r = game.Start(); !r) return r;
  if (auto r = game.RunUntil(
          "the main menu",
          [](const harness::StateReport& state) {
            return state.ShowsModule(harness::module::kMainMenu) && state.Fader() == harness::kFaderOff &&
                   state.Window("MAIN_PlayTutorial").has_value();
          },
          120);
      !r)
    return r;
  if (auto r = game.ClickWindow("MAIN_PlayTutorial"); !r) return r;
  if (auto r = game.RunUntil(
          "the question whether to start the tutorial",
          [](const harness::StateReport& state) { return state.Window("CONFIRM_Yes").has_value(); }, 60);
      !r)
    return r;
  // The options window takes no clicks while it fades in.
  if (auto r = game.RunFrames(30); !r) return r;
  if (auto r = game.ClickWindow("CONFIRM_Yes"); !r) return r;
  return game.RunUntil(
      "the tutorial level loaded",
      [](const harness::StateReport& state) {
        return state.Has("level", {"tutorial.lvl", "loaded"}) && state.Tutorial().has_value();
      },
      60);
}

}  // namespace tutorial_entry
