#pragma once

// The way into the Old Mine the window tests share: a new campaign with two
// mercenaries hired, the location entered as soon as the campaign begins
// (the strategic map's entry is stood in for by KST_TEST_ENTER_LOCATION),
// the level drawn behind the loading screen's fade.
#include <gtest/gtest.h>

#include "tests/harness/game_harness.h"

namespace old_mine_entry {

inline constexpr const char* kLevel = "Old_Mine.lvl";
// Frames of the level fade: covered 0.7 s, uncovered 0.4 s later over 0.3 s.
inline constexpr uint32_t kFadeFrames = 150;

inline harness::GameOptions Options() {
  harness::GameOptions options;
  options.settings.push_back({"gamesettings", "disable_intro", 1});
  options.environment.push_back({"KST_TEST_HIRE", "Brann Tolle,Ilse Varga"});
  options.environment.push_back({"KST_TEST_ENTER_LOCATION", "Old Mine"});
  // The level loads inside one frame, on the software device.
  options.frameSeconds = 600.0;
  return options;
}

// From the main menu through the game start to the loaded level, uncovered.
inline ::testing::AssertionResult EnterOldMine(harness::Game& game) {
  if (auto started = game.Start(); !started) return started;
  if (auto menu = game.RunUntil("the main menu", [](const harness::StateReport& state) {
        return state.Has("module", {"2"}) && state.Has("fader", {"0"}) && state.Window("MAIN_NewGame").has_value();
      }, 120);
      !menu)
    return menu;
  if (auto click = game.ClickWindow("MAIN_NewGame"); !click) return click;
  if (auto hired = game.RunUntil("two mercenaries hired", [](const harness::StateReport& state) {
        return state.Has("module", {"3"}) && state.Number("hired") == 2;
      }, 20);
      !hired)
    return hired;
  if (auto click = game.ClickWindow("GSTART_StartButton"); !click) return click;
  if (auto level = game.RunUntil("the Old Mine loaded", [](const harness::StateReport& state) {
        return state.Has("level", {kLevel, "loaded"});
      }, 20);
      !level)
    return level;
  return game.RunUntil("the level uncovered", [](const harness::StateReport& state) {
    return state.Has("fader", {"0"});
  }, kFadeFrames);
}

}  // namespace old_mine_entry
