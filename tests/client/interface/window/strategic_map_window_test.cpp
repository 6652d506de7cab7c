// The campaign on the strategic map as a player meets it in the game's
// window: the team lands and is shown with the towns around it, the squad
// is chosen and its window opens, a route to a town is planned with its
// hours and ordered with a right click, the clock is paused and sped up,
// the squad marches in the hours estimated for it and takes the town it
// arrives in while the world tells
// its events, whose level the map enters and Exit leaves, and goes on to
// the Old Mine, whose level the map enters as the squad arrives. The status
// bar's clock and money read as two numbers.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "rules/campaign/side_relations.h"
#include "tests/client/window/save_list.h"
#include "tests/harness/campaign_start.h"
#include "tests/harness/game_harness.h"
#include "tests/harness/picture.h"
#include "tests/harness/world_map.h"

namespace strategic_map_window_test {

// Varno's market: its location number and the town's level.
constexpr int kVarnoMarket = 1;
constexpr const char* kVarnoLevel = "Varno.lvl";
// The bar across the top of the screen, in pixels.
constexpr int kBarHeight = 38;
// Game seconds a march may end beside the hour it was estimated at: two
// frames at the highest speed.
constexpr int64_t kFrameSlack = 128;
// X mouse buttons of the wheel.
constexpr uint32_t kWheelDown = 5;

harness::GameOptions Options() {
  harness::GameOptions options;
  options.settings.push_back({"gamesettings", "disable_intro", 1});
  options.environment.push_back({"KST_TEST_HIRE", "Brann Tolle,Ilse Varga,Otto Kern"});
  return options;
}

using Squad = harness::MapSquad;

// The status bar's text and symbols against its dark backdrop: brighter by
// more than this (red + green + blue).
constexpr int32_t kBarInkMargin = 150;
// Rows of the bar's frame and edge that the ink test leaves out.
constexpr int32_t kBarEdge = 4;

// Runs of columns lit by ink in the bar, in screen columns.
using Runs = std::vector<std::pair<int32_t, int32_t>>;

bool Within(const std::pair<int32_t, int32_t>& run, const harness::ReportedWindow& field) {
  return run.first >= field.x && run.second < field.x + field.width;
}

std::optional<Squad> FirstSquad(const harness::StateReport& state) { return state.FirstMapSquad(); }

}  // namespace strategic_map_window_test

using namespace strategic_map_window_test;

TEST(StrategicMapWindow, TheTeamLandsMarchesAtTheChosenSpeedAndEntersTheMineAsItArrives) {
  harness::Game game(Options());
  ASSERT_TRUE(game.Start());
  ASSERT_TRUE(harness::ReachStrategicMap(game, 3));

  // The team stands at the landing point by Cape Camp, at 1 x, the clock
  // running a game minute a second.
  ASSERT_TRUE(game.RunFrames(180));
  const std::optional<Squad> landed = FirstSquad(game.State());
  ASSERT_TRUE(landed.has_value());
  EXPECT_NEAR(landed->x, 2031.0, 1.0);
  EXPECT_NEAR(landed->y, 471.0, 1.0);
  EXPECT_EQ(landed->members, 3);
  EXPECT_EQ(game.State().Number("map_speed"), 1);
  const int64_t clock = game.State().Number("map_time").value_or(0);
  ASSERT_TRUE(game.RunFrames(60));
  EXPECT_EQ(game.State().Number("map_time").value_or(0) - clock, 60);
  EXPECT_TRUE(game.State().Window("MapSquad0").has_value());
  EXPECT_TRUE(game.State().Window("MapLocation6").has_value()) << "Cape Camp, seen from the landing";
  EXPECT_TRUE(game.ExpectGolden("strategic_map_landing"));

  // Key 1 chooses squad A: its window opens.
  ASSERT_TRUE(game.PressKey(XK_1));
  EXPECT_TRUE(game.State().Has("map_selection", {"2", "0"}));
  ASSERT_TRUE(game.RunFrames(30));
  EXPECT_TRUE(game.State().Window("MSQ_Button_Stop").has_value());
  EXPECT_TRUE(game.ExpectGolden("strategic_map_squad_window"));

  // Out to the widest view, where Varno lies on the screen; pointing at its
  // market plans the route there and says how many hours it takes.
  const auto squadMarker = game.State().Window("MapSquad0");
  ASSERT_TRUE(squadMarker.has_value());
  ASSERT_TRUE(game.MoveMouse(squadMarker->CentreX() - 200, squadMarker->CentreY() + 100));
  for (int notch = 0; notch < 6; ++notch) {
    ASSERT_TRUE(game.MouseButton(kWheelDown, true));
    ASSERT_TRUE(game.MouseButton(kWheelDown, false));
  }
  ASSERT_TRUE(game.RunFrames(120));
  // The arrow key scrolls west, until the market is well inside the view.
  ASSERT_TRUE(game.KeyDown(XK_Left));
  ASSERT_TRUE(game.RunUntil(
      "Varno in view",
      [](const harness::StateReport& state) {
        const auto town = state.Window("MapLocation1");
        return town.has_value() && town->x > 140;
      },
      300));
  ASSERT_TRUE(game.KeyUp(XK_Left));
  ASSERT_TRUE(game.RunFrames(60));
  // The widest view holds the whole map below the bar, from its northern
  // edge to the south coast, however the arrow key pushed it: Varno in the
  // west and Cape Camp in the east are both in view, neither over the bar.
  for (const char* place : {"MapLocation1", "MapLocation6"}) {
    const auto marker = game.State().Window(place);
    ASSERT_TRUE(marker.has_value()) << place;
    EXPECT_GE(marker->y, kBarHeight) << place;
  }
  {
    const std::optional<harness::MapView> view = game.State().ShownMapView();
    ASSERT_TRUE(view.has_value());
    const int32_t width = static_cast<int32_t>(view->width);
    const int32_t height = static_cast<int32_t>(view->size);
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    ASSERT_TRUE(harness::WorldMapScreenPoint(game.State(), 0.0, 0.0, left, top));
    ASSERT_TRUE(
        harness::WorldMapScreenPoint(game.State(), harness::kWorldMapSize, harness::kWorldMapSize, right, bottom));
    EXPECT_GE(top, kBarHeight);
    EXPECT_LE(bottom, height);
    EXPECT_GE(left, 0);
    EXPECT_LE(right, width);
  }
  const auto market = game.State().Window("MapLocation1");
  ASSERT_TRUE(market.has_value()) << game.State().Text();
  // The pointer comes up to the marker over the map, as a hand moves it.
  ASSERT_TRUE(game.MoveMouse(market->CentreX() + 40, market->CentreY() + 30));
  ASSERT_TRUE(game.MoveMouse(market->CentreX() + 12, market->CentreY() + 10));
  ASSERT_TRUE(game.MoveMouse(market->CentreX(), market->CentreY()));
  ASSERT_TRUE(game.RunFrames(10));
  const int64_t hours = game.State().Number("route_hours").value_or(-1);
  EXPECT_GE(hours, 8) << "some 80 km of road and bush";
  EXPECT_LE(hours, 30);
  EXPECT_TRUE(game.ExpectGolden("strategic_map_planned_route"));

  // A right click on the market sends the squad; the pause holds the clock
  // and the squad, and the speed buttons make it march faster.
  ASSERT_TRUE(game.ClickWindow("MapLocation1", harness::Game::kRightButton));
  ASSERT_TRUE(game.RunFrames(2));
  const int64_t orderedAt = game.State().Number("map_time").value_or(0);
  std::optional<Squad> marching = FirstSquad(game.State());
  ASSERT_TRUE(marching.has_value());
  EXPECT_GT(marching->routePoints, 0);
  ASSERT_TRUE(game.ClickWindow("MAP_Pause"));
  EXPECT_EQ(game.State().Number("map_speed"), 0);
  const int64_t paused = game.State().Number("map_time").value_or(0);
  const std::optional<Squad> held = FirstSquad(game.State());
  ASSERT_TRUE(game.RunFrames(60));
  EXPECT_EQ(game.State().Number("map_time"), paused);
  EXPECT_EQ(FirstSquad(game.State())->x, held->x);
  ASSERT_TRUE(game.ClickWindow("MAP_Pause"));
  EXPECT_EQ(game.State().Number("map_speed"), 1);
  ASSERT_TRUE(game.ClickWindow("MAP_Speed24"));
  ASSERT_TRUE(game.ClickWindow("MAP_Faster"));
  ASSERT_TRUE(game.ClickWindow("MAP_Faster"));
  EXPECT_EQ(game.State().Number("map_speed"), 64);
  const int64_t fast = game.State().Number("map_time").value_or(0);
  ASSERT_TRUE(game.RunFrames(60));
  EXPECT_EQ(game.State().Number("map_time").value_or(0) - fast, 60 * 64);

  // Arriving in Varno: the log and the narrator tell it, the town is the
  // player's from then on, and the map enters the town's level by itself
  // behind an autosave. Exit leads back to the map once the level has run
  // its first seconds.
  ASSERT_TRUE(harness::WaitForLevel(game, 1500, kVarnoLevel));
  // The march took the hours the map estimated for it: the estimate counts
  // whole hours (the rest cut off), so the squad arrives within the hour
  // after them, give or take two frames at 64 x (a player once saw a march
  // estimated at 8 h take 22 h 50 min).
  const int64_t marched = game.State().Number("map_time").value_or(0) - orderedAt;
  EXPECT_GE(marched, hours * 3600 - kFrameSlack) << "estimated at " << hours << " h";
  EXPECT_LE(marched, (hours + 1) * 3600 + kFrameSlack) << "estimated at " << hours << " h";
  EXPECT_GE(save_list::SaveFileCount(game), 1) << "the autosave before the level";
  ASSERT_TRUE(game.RunUntil(
      "Exit available",
      [](const harness::StateReport& state) {
        const auto exit = state.Window("CMD_LeaveLevel");
        return exit.has_value() && exit->enabled;
      },
      300));
  ASSERT_TRUE(game.ClickWindow("CMD_LeaveLevel"));
  ASSERT_TRUE(game.RunUntil(
      "back on the map in Varno",
      [](const harness::StateReport& state) {
        return state.ShowsModule(harness::module::kStrategicMap) && state.Has("squad") &&
               state.Has("location", {std::to_string(kVarnoMarket), std::to_string(Logic::KS::kSidePlayer)});
      },
      120));
  EXPECT_FALSE(game.State().Has("level_refused")) << game.State().Text();
  EXPECT_GT(game.State().Number("event_lines").value_or(0), 0);

  // On to the Old Mine, with the squad chosen again and the map turned out
  // to show the mine: as the squad arrives, the map enters the mine's level
  // by itself.
  ASSERT_TRUE(harness::SendSquadToTheOldMine(game));
  ASSERT_TRUE(harness::WaitForLevel(game, 1500));
  ASSERT_TRUE(game.RequestClose());
  ASSERT_TRUE(game.RunUntilExit(30));
  EXPECT_EQ(game.ExitStatus(), 0) << game.StandardError();
}

TEST(StrategicMapWindow, TheStatusBarsClockAndMoneyStandApartWithTheDayOrNightSymbolBetween) {
  harness::Game game(Options());
  ASSERT_TRUE(game.Start());
  ASSERT_TRUE(harness::ReachStrategicMap(game, 3));
  ASSERT_TRUE(game.RunFrames(30));
  // The money runs to five figures and a separator, the clock to "hh:mm".
  EXPECT_GE(game.State().Number("money").value_or(0), 10000);
  const std::optional<harness::ReportedWindow> clock = game.State().Window("GLOB_CurrentTime");
  const std::optional<harness::ReportedWindow> symbol = game.State().Window("GLOB_DaytimeView");
  const std::optional<harness::ReportedWindow> money = game.State().Window("GLOB_Balance");
  ASSERT_TRUE(clock.has_value() && symbol.has_value() && money.has_value()) << game.State().Text();
  EXPECT_LE(clock->x + clock->width, symbol->x);
  EXPECT_LE(symbol->x + symbol->width, money->x);

  // What the player reads: the ink of the clock, of the symbol and of the
  // money, each inside its own field, with the symbol's between the other
  // two and the numbers far enough apart that no one reads them as one.
  harness::Picture screen;
  ASSERT_TRUE(game.TakePicture(screen));
  const int32_t left = clock->x;
  Runs runs = screen.Crop(left, clock->y + kBarEdge, money->x + money->width - left, clock->height - 2 * kBarEdge)
                  .ColumnsBrighterThanCorner(kBarInkMargin);
  for (auto& run : runs) run = {run.first + left, run.second + left};
  int32_t clockRight = -1, moneyLeft = -1, symbolLeft = -1, symbolRight = -1;
  for (const auto& run : runs) {
    if (Within(run, *clock)) {
      clockRight = run.second;
    } else if (Within(run, *symbol)) {
      if (symbolLeft < 0) symbolLeft = run.first;
      symbolRight = run.second;
    } else if (Within(run, *money)) {
      if (moneyLeft < 0) moneyLeft = run.first;
    } else {
      ADD_FAILURE() << "ink from column " << run.first << " to " << run.second << " spills over a field's edge";
    }
  }
  ASSERT_GE(clockRight, 0) << "the clock shows";
  ASSERT_GE(moneyLeft, 0) << "the money shows";
  ASSERT_GE(symbolLeft, 0) << "the day or night symbol shows between the clock and the money";
  EXPECT_LT(clockRight, symbolLeft);
  EXPECT_LT(symbolRight, moneyLeft);
  EXPECT_GE(moneyLeft - clockRight, 24) << "the clock ends at " << clockRight << ", the money begins at " << moneyLeft;
  ASSERT_TRUE(game.RequestClose());
  ASSERT_TRUE(game.RunUntilExit(30));
  EXPECT_EQ(game.ExitStatus(), 0) << game.StandardError();
}
