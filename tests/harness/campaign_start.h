#pragma once
// The way into a new campaign that window tests share, every step a click or
// a key in the game's window as a player makes it: the main menu, New Game,
// the game start screen with the mercenaries hired, its start button, the
// strategic map; the squad's march to the Old Mine, whose level the map
// enters as the squad arrives; and the frames the fades of a level, the main
// menu and an overlay take.
#include <gtest/gtest.h>

#include <cstdint>

#include "tests/harness/game_harness.h"

namespace harness {

// The demo's only level, the Old Mine: its file and its yard on the world
// map.
inline constexpr const char* kOldMineLevel = "Old_Mine.lvl";
inline constexpr double kOldMineX = 240.0;
inline constexpr double kOldMineY = 740.0;
// Frames of a level's fade once the level has loaded: covered after 0.7 s,
// uncovered 0.4 s later over 0.3 s, at the fixed step, with room to spare.
inline constexpr uint32_t kLevelFadeFrames = 150;
// Frames the start's fade takes to uncover the main menu: 0.1 s held, 0.5 s
// thinning.
inline constexpr uint32_t kMenuFadeFrames = 60;
// Frames of an overlay's fade-in (0.3 s at the fixed step) and two more.
inline constexpr uint32_t kOverlayFadeFrames = 20;
// Frames of an overlay's fade-in and a little more, which the item screens',
// the laptop's and the calls' tests wait.
inline constexpr uint32_t kOverlayWaitFrames = 30;

// A game without the intro whose new campaigns hire these mercenaries at
// once (KST_TEST_HIRE, names separated by commas).
inline GameOptions HiredOptions(const char* names) {
  GameOptions options;
  options.settings.push_back({"gamesettings", "disable_intro", 1});
  options.environment.push_back({"KST_TEST_HIRE", names});
  return options;
}

// Until the main menu shows and the fade that brings it has ended.
::testing::AssertionResult ReachMainMenu(Game& game, uint32_t maxFrames = 600);
// From the main menu: New Game, until the game start screen shows.
::testing::AssertionResult NewGame(Game& game);
// Until the game start screen shows `hired` mercenaries (hired by the game's
// KST_TEST_HIRE or on the laptop) and its start button takes a click.
::testing::AssertionResult WaitForHired(Game& game, int hired);
// WaitForHired, then the start button, until the campaign has begun.
::testing::AssertionResult BeginCampaign(Game& game, int hired);
// ReachMainMenu, NewGame and BeginCampaign in a game just started.
::testing::AssertionResult StartCampaign(Game& game, int hired = 2);
// Until the strategic map shows the squad.
::testing::AssertionResult WaitForStrategicMap(Game& game);
// StartCampaign and WaitForStrategicMap.
::testing::AssertionResult ReachStrategicMap(Game& game, int hired = 2);
// On the strategic map: squad A chosen with key 1, the map turned out to its
// widest view and scrolled west and south with the arrow keys until the
// point (x, y) of the world map lies well inside the window, the squad sent
// there with a right click on it and the clock set to its fastest. Returns
// as it marches. `what` names the point in a failure.
::testing::AssertionResult SendSquadTo(Game& game, double x, double y, const char* what);
// SendSquadTo the Old Mine's yard.
::testing::AssertionResult SendSquadToTheOldMine(Game& game);
// Until that level is loaded and its fade has ended, at most `maxFrames`.
::testing::AssertionResult WaitForLevel(Game& game, uint32_t maxFrames, const char* level = kOldMineLevel);
// StartCampaign in a game started with KST_TEST_ENTER_LOCATION "Old Mine"
// (the squad arrives there as the campaign begins), until the mine's level
// is loaded and uncovered.
::testing::AssertionResult EnterOldMine(Game& game, int hired = 2);

}  // namespace harness
