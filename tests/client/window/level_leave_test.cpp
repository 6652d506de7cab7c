// Entering and leaving the Old Mine as a player does it: the squad marches
// to the mine on the strategic map and enters its level; while the level
// loads, its loading screen shows the sector's title, a picture, the first
// hint and the turning ring; while the raiders hold the mine the combat
// HUD's Exit is not available. Once they have fallen, Exit leads back to
// the map with the mine taken, and a save made there loads after a restart
// and saves again to the same bytes.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "tests/client/window/save_list.h"
#include "tests/harness/game_harness.h"
#include "tests/harness/world_map.h"

namespace level_leave_test {

constexpr const char* kLevel = "Old_Mine.lvl";
constexpr int kOldMine = 4;
// The mine's area on the world map: x0, y0, x1, y1.
constexpr double kMineArea[4] = {200.0, 700.0, 280.0, 780.0};
// The first hint of a fresh user folder and the level loading screen's
// pictures.
constexpr int kFirstHint = 324;
constexpr int kPictures[4] = {385, 403, 404, 405};
constexpr uint32_t kWheelDown = 5;
// The mine's yard.
constexpr double kMineX = 240.0;
constexpr double kMineY = 740.0;
constexpr int kRaiders = 2;
constexpr int kPlayer = 0;

harness::GameOptions Options() {
  harness::GameOptions options;
  options.settings.push_back({"gamesettings", "disable_intro", 1});
  options.environment.push_back({"KST_TEST_HIRE", "Brann Tolle,Ilse Varga"});
  // Every redraw of a level load is a frame the test can look at.
  options.environment.push_back({"KST_TEST_LOADING_FRAMES", "1"});
  return options;
}

struct Squad {
  double x = 0.0;
  double y = 0.0;
  int members = 0;
};

// The `squad <id> <x> <y> <members> <state> <route points>` line.
std::optional<Squad> FirstSquad(const harness::StateReport& state) {
  const std::vector<std::string>* line = state.Find("squad");
  if (line == nullptr || line->size() < 6) return std::nullopt;
  return Squad{std::stod((*line)[1]), std::stod((*line)[2]), std::stoi((*line)[3])};
}

bool AtTheMine(const Squad& squad) {
  return squad.x >= kMineArea[0] && squad.x <= kMineArea[2] && squad.y >= kMineArea[1] && squad.y <= kMineArea[3];
}

// The `level_loading <redraws> <picture> <hint> <ring frame>` line.
std::vector<int> Loading(const harness::StateReport& state) {
  std::vector<int> values;
  if (const std::vector<std::string>* line = state.Find("level_loading"))
    for (const std::string& value : *line) values.push_back(std::stoi(value));
  return values;
}


::testing::AssertionResult ReachTheMap(harness::Game& game) {
  if (auto r = save_list::StartANewGame(game); !r) return r;
  return game.RunUntil("the strategic map", [](const harness::StateReport& state) {
    return state.Has("module", {"0"}) && state.Has("squad");
  }, 60);
}

// Out to the widest view and west until the mine's yard shows; the squad
// chosen marches there at the fastest speed until the mine's level is
// offered.
::testing::AssertionResult MarchToTheMine(harness::Game& game) {
  if (auto r = game.PressKey(XK_1); !r) return r;
  if (auto r = game.RunFrames(30); !r) return r;
  const auto squadMarker = game.State().Window("MapSquad0");
  if (!squadMarker.has_value()) return ::testing::AssertionFailure() << "no squad marker";
  if (auto r = game.MoveMouse(squadMarker->CentreX() - 200, squadMarker->CentreY() + 100); !r) return r;
  for (int notch = 0; notch < 6; ++notch) {
    if (auto r = game.MouseButton(kWheelDown, true); !r) return r;
    if (auto r = game.MouseButton(kWheelDown, false); !r) return r;
  }
  if (auto r = game.RunFrames(120); !r) return r;
  if (auto r = game.KeyDown(XK_Left); !r) return r;
  if (auto r = game.RunUntil("the mine in view", [](const harness::StateReport& state) {
        int32_t x = 0, y = 0;
        return harness::WorldMapScreenPoint(state, kMineX, kMineY, x, y) && x > 300;
      }, 600);
      !r)
    return r;
  if (auto r = game.KeyUp(XK_Left); !r) return r;
  if (auto r = game.RunFrames(60); !r) return r;
  int32_t mineX = 0, mineY = 0;
  if (!harness::WorldMapScreenPoint(game.State(), kMineX, kMineY, mineX, mineY)) return ::testing::AssertionFailure() << "no map view";
  if (auto r = game.Click(mineX, mineY, harness::Game::kRightButton); !r) return r;
  if (auto r = game.ClickWindow("MAP_Speed24"); !r) return r;
  if (auto r = game.ClickWindow("MAP_Faster"); !r) return r;
  if (auto r = game.ClickWindow("MAP_Faster"); !r) return r;
  return game.RunUntil("the mine's level offered", [](const harness::StateReport& state) {
    return state.Has("offer", {std::to_string(kOldMine)}) && state.Window("MapStartLevel").has_value();
  }, 6000);
}

// The `location <number> <side> <garrison members>` line of the mine.
std::optional<std::pair<int, int>> Mine(const harness::StateReport& state) {
  for (const auto* line : state.FindAll("location"))
    if (line->size() >= 3 && std::stoi((*line)[0]) == kOldMine) return std::make_pair(std::stoi((*line)[1]), std::stoi((*line)[2]));
  return std::nullopt;
}

// The `side <side> <present> <standing> <shots>` line's standing count.
int Standing(const harness::StateReport& state, int side) {
  for (const auto* line : state.FindAll("side"))
    if (line->size() >= 3 && std::stoi((*line)[0]) == side) return std::stoi((*line)[2]);
  return 0;
}

TEST(LevelLeaveWindow, TheMinesLevelLoadsBehindItsLoadingScreenAndExitIsUnavailableWhileTheRaidersHoldIt) {
  harness::Game game(Options());
  ASSERT_TRUE(game.Start());
  ASSERT_TRUE(ReachTheMap(game));
  ASSERT_TRUE(MarchToTheMine(game));
  const std::optional<Squad> arrived = FirstSquad(game.State());
  ASSERT_TRUE(arrived.has_value());
  EXPECT_TRUE(AtTheMine(*arrived)) << arrived->x << " " << arrived->y;

  // The level loading screen, as soon as the level's load begins.
  ASSERT_TRUE(game.ClickWindow("MapStartLevel"));
  ASSERT_TRUE(game.RunUntil("the level loading screen", [](const harness::StateReport& state) {
    return state.Has("level_loading");
  }, 20));
  const std::vector<int> first = Loading(game.State());
  ASSERT_EQ(first.size(), 4u);
  EXPECT_NE(std::find(std::begin(kPictures), std::end(kPictures), first[1]), std::end(kPictures));
  EXPECT_EQ(first[2], kFirstHint) << "the first load of a new user shows the first hint";
  EXPECT_TRUE(game.ExpectGolden("level_loading_screen", {12, 1500}));
  // The ring turns while the load goes on: a frame a thirtieth of a second.
  ASSERT_TRUE(game.RunUntil("the ring turned", [&first](const harness::StateReport& state) {
    const std::vector<int> now = Loading(state);
    return now.size() == 4 && now[3] < first[3];
  }, 2000));
  ASSERT_TRUE(game.RunUntil("the Old Mine loaded and uncovered", [](const harness::StateReport& state) {
    return state.Has("level", {kLevel, "loaded"}) && state.Has("fader", {"0"}) && !state.Has("level_loading");
  }, 3000));
  EXPECT_TRUE(game.State().Has("module", {"1"}));

  // While the raiders hold the mine no squad may leave: the action bar's
  // Exit stays unavailable, marked so, as long as its garrison stands.
  ASSERT_TRUE(game.RunFrames(60));
  EXPECT_EQ(Standing(game.State(), kRaiders), 5) << "the garrison stands in the level";
  EXPECT_EQ(Mine(game.State()), std::make_pair(kRaiders, 5)) << "the raiders' troop holds the mine";
  const auto exit = game.State().Window("CMD_LeaveLevel");
  ASSERT_TRUE(exit.has_value());
  EXPECT_FALSE(exit->enabled);
  EXPECT_TRUE(game.State().Window("CMD_LeaveLevelUnavailable").has_value());
  EXPECT_TRUE(game.State().Has("level", {kLevel, "loaded"}));

  ASSERT_TRUE(game.RequestClose());
  ASSERT_TRUE(game.RunUntilExit(60));
  EXPECT_EQ(game.ExitStatus(), 0) << game.StandardError();
}

// The fight won: the raiders fall as the level starts (the test's stand-in
// for the squad's fight). The map is paused once the squad is back, so that
// the saves made there are of one moment.
TEST(LevelLeaveWindow, OnceTheGarrisonHasFallenExitLeadsBackToTheMapWithTheMineTakenAndItsSaveLoadsToTheSameBytes) {
  harness::GameOptions options;
  options.name = "LevelLeaveWindow.Won";
  options.settings.push_back({"gamesettings", "disable_intro", 1});
  options.environment.push_back({"KST_TEST_HIRE", "Brann Tolle,Ilse Varga"});
  options.environment.push_back({"KST_TEST_ENTER_LOCATION", "Old Mine"});
  options.environment.push_back({"KST_TEST_DEFEAT_SIDE", std::to_string(kRaiders)});
  harness::Game game(options);
  ASSERT_TRUE(game.Start());
  ASSERT_TRUE(save_list::StartANewGame(game));
  ASSERT_TRUE(game.RunUntil("the Old Mine, uncovered", [](const harness::StateReport& state) {
    return state.Has("module", {"1"}) && state.Has("level", {kLevel, "loaded"}) && state.Has("fader", {"0"});
  }, 600));

  // The raiders down, the mine changes hands in the level and Exit becomes
  // available once the fight has run its first seconds.
  ASSERT_TRUE(game.RunUntil("Exit available", [](const harness::StateReport& state) {
    const auto exit = state.Window("CMD_LeaveLevel");
    return exit.has_value() && exit->enabled;
  }, 600));
  EXPECT_EQ(Standing(game.State(), kRaiders), 0);
  EXPECT_EQ(Standing(game.State(), kPlayer), 2);
  EXPECT_EQ(Mine(game.State()), std::make_pair(kPlayer, 0)) << "the raiders' troop is gone from the mine";
  const auto unavailable = game.State().Window("CMD_LeaveLevelUnavailable");
  EXPECT_TRUE(!unavailable.has_value() || !unavailable->enabled) << "no longer marked unavailable";

  ASSERT_TRUE(game.ClickWindow("CMD_LeaveLevel"));
  ASSERT_TRUE(game.RunUntil("back on the map", [](const harness::StateReport& state) {
    return state.Has("module", {"0"}) && !state.Has("level", {kLevel, "loaded"}) && state.Has("squad");
  }, 120));
  ASSERT_TRUE(game.ClickWindow("MAP_Pause"));
  ASSERT_TRUE(game.RunUntil("the map's clock stopped", [](const harness::StateReport& state) {
    return state.Number("map_speed") == 0;
  }, 20));
  const std::optional<Squad> back = FirstSquad(game.State());
  ASSERT_TRUE(back.has_value());
  EXPECT_TRUE(AtTheMine(*back)) << back->x << " " << back->y;
  EXPECT_EQ(back->members, 2);
  EXPECT_EQ(game.State().Number("mercenaries"), 2);
  EXPECT_EQ(Mine(game.State()), std::make_pair(kPlayer, 0)) << "the mine stays taken";
  EXPECT_FALSE(game.State().Has("pending_entry"));
  EXPECT_TRUE(game.ExpectGolden("map_after_the_mine_taken", {12, 1500}));
  const int64_t money = game.State().Number("money").value_or(-1);

  save_list::CSavedTwice saved;
  ASSERT_TRUE(save_list::SaveTwice(game, saved));
  ASSERT_TRUE(game.RequestClose());
  ASSERT_TRUE(game.RunUntilExit(60));
  EXPECT_EQ(game.ExitStatus(), 0) << game.StandardError();

  // A new start loads the first save onto the map: the mine still the
  // squad's, and saved again the same bytes.
  harness::GameOptions plain;
  plain.name = "LevelLeaveWindow.Loaded";
  plain.settings.push_back({"gamesettings", "disable_intro", 1});
  // The loaded world runs at its first speed (the speed is not saved): the
  // map's clock stands instead.
  plain.environment.push_back({"KST_TEST_HOLD_CLOCK", "1"});
  harness::Game second(save_list::Again(plain, game));
  ASSERT_TRUE(second.Start());
  ASSERT_TRUE(save_list::LoadTheOlderFromTheMainMenu(second));
  ASSERT_TRUE(second.RunUntil("the loaded map", [](const harness::StateReport& state) {
    return state.Has("module", {"0"}) && state.Has("fader", {"0"}) && state.Has("squad");
  }, 120));
  EXPECT_EQ(Mine(second.State()), std::make_pair(kPlayer, 0));
  EXPECT_EQ(second.State().Number("money"), money);
  std::string resaved;
  ASSERT_TRUE(save_list::SaveAgain(second, game, saved, resaved));
  EXPECT_EQ(resaved.size(), saved.bytes.size());
  EXPECT_TRUE(resaved == saved.bytes) << "the loaded map saves to the same bytes";
  ASSERT_TRUE(second.RequestClose());
  ASSERT_TRUE(second.RunUntilExit(60));
  EXPECT_EQ(second.ExitStatus(), 0) << second.StandardError();
}

}  // namespace level_leave_test
