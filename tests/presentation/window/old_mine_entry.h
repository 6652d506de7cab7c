#pragma once

// The way into the Old Mine the window tests share: a new campaign with two
// mercenaries hired, the squad standing at the mine as soon as the campaign
// begins (KST_TEST_ENTER_LOCATION stands in for its march), the level
// entered by the map and drawn behind the loading screen's fade.
#include <gtest/gtest.h>

#include <optional>

#include "tests/harness/campaign_start.h"
#include "tests/harness/game_harness.h"
#include "tests/harness/level_view.h"

namespace old_mine_entry {

inline harness::GameOptions Options() {
  harness::GameOptions options;
  options.settings.push_back({"gamesettings", "disable_intro", 1});
  options.environment.push_back({"KST_TEST_HIRE", "Brann Tolle,Ilse Varga"});
  options.environment.push_back({"KST_TEST_ENTER_LOCATION", "Old Mine"});
  // The level loads inside one frame, on the software device.
  options.frameSeconds = 600.0;
  return options;
}

// The same, with the garrison (side 2) down from the first frame by the
// test switch, for tests of what a player does in a quiet level.
inline harness::GameOptions OptionsWithTheRaidersDown() {
  harness::GameOptions options = Options();
  options.environment.push_back({"KST_TEST_DEFEAT_SIDE", "2"});
  return options;
}

// From the program's start to the loaded level, uncovered.
inline ::testing::AssertionResult EnterOldMine(harness::Game& game) {
  if (auto started = game.Start(); !started) return started;
  return harness::EnterOldMine(game);
}

// The middle of the building's door, its leaf in the south wall.
inline constexpr harness::WorldPoint kDoorway{0.0f, 12.0f, 29.0f};

// The door brought onto the screen and the pointer put on it: where it lies
// on the screen.
inline std::optional<harness::Pixel> PointAtTheDoor(harness::Game& game) {
  if (!harness::CentreOn(game, kDoorway)) return std::nullopt;
  // The camera glides a little after the keys are let go.
  if (!game.RunFrames(20)) return std::nullopt;
  const std::optional<harness::Pixel> door = harness::Project(game.State(), kDoorway);
  if (!door.has_value() || !game.MoveMouse(door->x, door->y) || !game.RunFrames(2)) return std::nullopt;
  return door;
}

}  // namespace old_mine_entry
