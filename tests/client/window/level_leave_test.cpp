// Entering and leaving the Old Mine as a player does it: the squad marches
// to the mine on the strategic map and enters its level; while the level
// loads, its loading screen shows the sector's title, a picture, the first
// hint and the turning ring; while the raiders hold the mine the combat
// HUD's Exit is not available.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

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
  if (auto r = game.RunUntil("the main menu", [](const harness::StateReport& state) {
        return state.Has("module", {"2"}) && state.Has("fader", {"0"}) && state.Window("MAIN_NewGame").has_value();
      }, 600);
      !r)
    return r;
  if (auto r = game.ClickWindow("MAIN_NewGame"); !r) return r;
  if (auto r = game.RunUntil("two hired", [](const harness::StateReport& state) {
        return state.Has("module", {"3"}) && state.Number("hired") == 2;
      }, 60);
      !r)
    return r;
  if (auto r = game.ClickWindow("GSTART_StartButton"); !r) return r;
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
  int garrison = 0;
  for (const auto* line : game.State().FindAll("side"))
    if (line->size() >= 3 && (*line)[0] == "2") garrison = std::stoi((*line)[2]);
  EXPECT_EQ(garrison, 5) << "the garrison stands in the level";
  const auto exit = game.State().Window("CMD_LeaveLevel");
  ASSERT_TRUE(exit.has_value());
  EXPECT_FALSE(exit->enabled);
  EXPECT_TRUE(game.State().Window("CMD_LeaveLevelUnavailable").has_value());
  EXPECT_TRUE(game.State().Has("level", {kLevel, "loaded"}));

  ASSERT_TRUE(game.RequestClose());
  ASSERT_TRUE(game.RunUntilExit(60));
  EXPECT_EQ(game.ExitStatus(), 0) << game.StandardError();
}

}  // namespace level_leave_test
