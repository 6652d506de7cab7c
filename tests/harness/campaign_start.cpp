/*
 * Drives the game's window from the main menu to a marching squad or a loaded level, each step
 * ending once the game's state report shows its effect. The longer routes chain the shorter ones:
 * StartCampaign runs ReachMainMenu, NewGame and BeginCampaign, and the map and level routes build
 * on it. No step goes back to an earlier screen, so each must be called on the screen it starts
 * from. A failed step returns at once with its own message, and the steps after it never run.
 */
#include "tests/harness/campaign_start.h"

#include <X11/keysym.h>

#include <functional>
#include <string>
#include <string_view>

#include "tests/harness/world_map.h"

namespace harness {

namespace campaign_start {

// X mouse button of the wheel turned towards the player.
constexpr uint32_t kWheelDown = 5;
// Notches that turn the map out to its widest view.
constexpr int kNotchesOut = 6;
// Frames for the map's zoom and scroll to settle.
constexpr uint32_t kSettleFrames = 60;
// How far inside the window the mine's yard is brought before the click.
constexpr int32_t kMargin = 200;
// Frames the arrow keys may scroll.
constexpr uint32_t kScrollFrames = 600;
// Frames for a screen to follow a click (an overlay's or a module's switch).
constexpr uint32_t kSwitchFrames = 60;

// A window missing from the report counts as not enabled, so a wait on this also covers the time
// before the button exists.
bool Enabled(const StateReport& state, std::string_view window) {
  const auto found = state.Window(window);
  return found.has_value() && found->enabled;
}

// Holds the arrow key down until the condition holds.
::testing::AssertionResult ScrollUntil(Game& game, uint32_t key, std::string_view what,
                                       const std::function<bool(const StateReport&)>& condition) {
  // KeyDown and KeyUp each run input frames of their own, so the map may move a little even when
  // the condition already holds.
  if (auto r = game.KeyDown(key); !r) return r;
  ::testing::AssertionResult scrolled = game.RunUntil(what, condition, kScrollFrames);
  // The key goes up before the result of the wait is looked at; otherwise a timed-out scroll would
  // leave the arrow held down for whatever the test does next.
  if (auto r = game.KeyUp(key); !r) return r;
  return scrolled;
}

}  // namespace campaign_start

namespace cs = campaign_start;

::testing::AssertionResult ReachMainMenu(Game& game, uint32_t maxFrames) {
  return game.RunUntil(
      "the main menu",
      [](const StateReport& state) {
        // The module alone is not enough: the fade may still cover the screen, and NewGame needs
        // the button in the report to find where to click.
        return state.ShowsModule(module::kMainMenu) && state.Fader() == kFaderOff &&
               state.Window("MAIN_NewGame").has_value();
      },
      maxFrames);
}

::testing::AssertionResult NewGame(Game& game) {
  if (auto r = game.ClickWindow("MAIN_NewGame"); !r) return r;
  return game.RunUntil(
      "the game start screen", [](const StateReport& state) { return state.ShowsModule(module::kGameStart); },
      cs::kSwitchFrames);
}

::testing::AssertionResult WaitForHired(Game& game, int hired) {
  return game.RunUntil(
      std::to_string(hired) + " hired on the game start screen",
      [hired](const StateReport& state) {
        // The number must match exactly: when waiting for 2, a report of 1 or 3 keeps the wait
        // going until it runs out.
        return state.ShowsModule(module::kGameStart) && state.Number("hired") == hired &&
               cs::Enabled(state, "GSTART_StartButton");
      },
      cs::kSwitchFrames);
}

::testing::AssertionResult BeginCampaign(Game& game, int hired) {
  if (auto r = WaitForHired(game, hired); !r) return r;
  if (auto r = game.ClickWindow("GSTART_StartButton"); !r) return r;
  return game.RunUntil(
      "the campaign begun", [](const StateReport& state) { return state.Has("campaign_started", {"1"}); },
      cs::kSwitchFrames);
}

::testing::AssertionResult StartCampaign(Game& game, int hired) {
  if (auto r = ReachMainMenu(game); !r) return r;
  if (auto r = NewGame(game); !r) return r;
  return BeginCampaign(game, hired);
}

::testing::AssertionResult WaitForStrategicMap(Game& game) {
  return game.RunUntil(
      "the strategic map",
      [](const StateReport& state) { return state.ShowsModule(module::kStrategicMap) && state.Has("squad"); },
      cs::kSwitchFrames);
}

::testing::AssertionResult ReachStrategicMap(Game& game, int hired) {
  if (auto r = StartCampaign(game, hired); !r) return r;
  return WaitForStrategicMap(game);
}

::testing::AssertionResult SendSquadTo(Game& game, double x, double y, const char* what) {
  int32_t left = 0, top = 0, width = 0, height = 0;
  if (auto r = game.WindowGeometry(left, top, width, height); !r) return r;
  if (auto r = game.PressKey(XK_1); !r) return r;
  // PressKey has run frames since the key was sent, so this report already shows the map after the
  // choice. The position serves just to place the wheel; zooming and scrolling make it out of
  // date.
  const auto squad = game.State().Window("MapSquad0");
  if (!squad.has_value()) return ::testing::AssertionFailure() << "no squad on the map:\n" << game.State().Text();
  // The wheel turns over open map, away from the squad's marker: west of it,
  // or east where the squad stands by the window's left edge.
  const int32_t wheelX =
      squad->CentreX() >= cs::kMargin ? squad->CentreX() - cs::kMargin : squad->CentreX() + cs::kMargin;
  // A marker at 500,300 puts the pointer at 300,400; one at 120,300 is too near the left edge and
  // puts it at 320,400.
  if (auto r = game.MoveMouse(wheelX, squad->CentreY() + cs::kMargin / 2); !r) return r;
  for (int notch = 0; notch < cs::kNotchesOut; ++notch) {
    // X has no wheel event of its own here: one notch is a press and a release of button 5, and
    // each half gets its own input frames.
    if (auto r = game.MouseButton(cs::kWheelDown, true); !r) return r;
    if (auto r = game.MouseButton(cs::kWheelDown, false); !r) return r;
  }
  if (auto r = game.RunFrames(2 * cs::kSettleFrames); !r) return r;
  // The scrolling goes west and then south, never back. A target that lies east or north of the
  // view is not brought in and ends in the failure further down.
  if (auto r = cs::ScrollUntil(game, XK_Left, std::string(what) + " in view",
                               [x, y](const StateReport& state) {
                                 int32_t sx = 0, sy = 0;
                                 return WorldMapScreenPoint(state, x, y, sx, sy) && sx > cs::kMargin;
                               });
      !r)
    return r;
  // With a window 768 high the point must rise above row 568 before the key is let go.
  if (auto r = cs::ScrollUntil(game, XK_Down, std::string(what) + " above the window's bottom",
                               [x, y, height](const StateReport& state) {
                                 int32_t sx = 0, sy = 0;
                                 return WorldMapScreenPoint(state, x, y, sx, sy) && sy < height - cs::kMargin;
                               });
      !r)
    return r;
  // The map may still glide after the key is up. The point is worked out anew once it rests, since
  // the place seen during the scroll could be off by then.
  if (auto r = game.RunFrames(cs::kSettleFrames); !r) return r;
  int32_t pointX = 0, pointY = 0;
  if (!WorldMapScreenPoint(game.State(), x, y, pointX, pointY) || pointX < 0 || pointX >= width || pointY < 0 ||
      pointY >= height)
    return ::testing::AssertionFailure() << what << " is not in the window:\n" << game.State().Text();
  if (auto r = game.Click(pointX, pointY, Game::kRightButton); !r) return r;
  if (auto r = game.ClickWindow("MAP_Speed24"); !r) return r;
  if (auto r = game.ClickWindow("MAP_Faster"); !r) return r;
  return game.ClickWindow("MAP_Faster");
}

::testing::AssertionResult SendSquadToTheOldMine(Game& game) {
  return SendSquadTo(game, kOldMineX, kOldMineY, "the mine");
}

::testing::AssertionResult WaitForLevel(Game& game, uint32_t maxFrames, const char* level) {
  return game.RunUntil(
      std::string("the level ") + level + " loaded and uncovered",
      [level](const StateReport& state) {
        return state.ShowsModule(module::kCombat) && state.Has("level", {level, "loaded"}) &&
               state.Fader() == kFaderOff;
      },
      maxFrames);
}

::testing::AssertionResult EnterOldMine(Game& game, int hired) {
  if (auto r = StartCampaign(game, hired); !r) return r;
  // The level loads inside the first frame on the map.
  return WaitForLevel(game, cs::kSwitchFrames + kLevelFadeFrames);
}

}  // namespace harness
