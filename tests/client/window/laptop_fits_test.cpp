// The laptop fits the window at the smallest size the launcher offers
// (1024 x 768) and at the game's own default (1280 x 720): its title, tabs
// and Close button lie wholly inside the window and clear of the status
// bar, and so does the browser's frame, the tallest of its pages.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/client/window/laptop_window.h"
#include "tests/harness/campaign_start.h"
#include "tests/harness/game_harness.h"

namespace laptop_fits_test {

struct WindowSize {
  int32_t width;
  int32_t height;
  const char* golden;  // empty: no picture taken
};

struct Box {
  int32_t left, top, right, bottom;
};

Box BoxOf(const harness::ReportedWindow& window) {
  return {window.x, window.y, window.x + window.width, window.y + window.height};
}

bool Inside(const Box& inner, const Box& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

bool Overlap(const Box& a, const Box& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

std::string Printed(const Box& box) {
  return "(" + std::to_string(box.left) + ", " + std::to_string(box.top) + ") - (" + std::to_string(box.right) + ", " +
         std::to_string(box.bottom) + ")";
}

// Each named element is shown and lies inside the window; with
// `clearOfStatusBar` it also leaves the status bar free.
void ExpectFits(const harness::StateReport& state, const Box& screen, const Box& statusBar,
                const std::vector<const char*>& names, bool clearOfStatusBar) {
  for (const char* name : names) {
    const std::optional<harness::ReportedWindow> window = state.Window(name);
    if (!window.has_value()) {
      ADD_FAILURE() << name << " is not shown";
      continue;
    }
    const Box box = BoxOf(*window);
    EXPECT_TRUE(Inside(box, screen)) << name << " at " << Printed(box) << " leaves the window " << Printed(screen);
    if (clearOfStatusBar) {
      EXPECT_FALSE(Overlap(box, statusBar))
          << name << " at " << Printed(box) << " meets the status bar at " << Printed(statusBar);
    }
  }
}

class LaptopFits : public ::testing::TestWithParam<WindowSize> {};

TEST_P(LaptopFits, TitleTabsAndCloseLieInsideTheWindowClearOfTheStatusBar) {
  const WindowSize size = GetParam();
  harness::GameOptions options;
  options.width = size.width;
  options.height = size.height;
  options.settings.push_back({"gamesettings", "disable_intro", 1});
  harness::Game game(options);
  ASSERT_TRUE(game.Start());
  ASSERT_TRUE(harness::ReachMainMenu(game));
  ASSERT_TRUE(harness::NewGame(game));
  const std::optional<harness::ReportedWindow> bar = game.State().Window("GLOB_Background");
  ASSERT_TRUE(bar.has_value()) << "the game start screen shows the status bar";
  const Box statusBar = BoxOf(*bar);
  const Box screen{0, 0, size.width, size.height};
  EXPECT_TRUE(Inside(statusBar, screen));

  ASSERT_TRUE(game.ClickWindow("GLOB_Laptop"));
  ASSERT_TRUE(game.RunUntil(
      "the laptop", [](const harness::StateReport& state) { return state.Has("overlay", {harness::overlay::kLaptop}); },
      10));
  ASSERT_TRUE(game.RunFrames(harness::kOverlayWaitFrames));
  ExpectFits(game.State(), screen, statusBar,
             {"LT_Title", "LT_EMails", "LT_KVR", "LT_Shop", "LT_Financial", "LT_Files", "LT_Personnel", "LT_Close"},
             true);
  ExpectFits(game.State(), screen, statusBar, {"LT_Case"}, false);

  // The agency's page hangs in the browser's frame, the tallest page.
  ASSERT_TRUE(game.ClickWindow("LT_KVR"));
  ASSERT_TRUE(laptop_window::WaitForLaptopPage(game, "1", harness::kOverlayWaitFrames));
  ExpectFits(game.State(), screen, statusBar, {"BROWSER_Frame", "BROWSER_Bar", "KVR_Title"}, false);
  if (std::string(size.golden).empty()) return;
  ASSERT_TRUE(game.RunFrames(harness::kOverlayWaitFrames));
  EXPECT_TRUE(game.ExpectGolden(size.golden));
}

INSTANTIATE_TEST_SUITE_P(LauncherAndDefaultSizes, LaptopFits,
                         ::testing::Values(WindowSize{1024, 768, ""}, WindowSize{1280, 720, "laptop_1280x720"}),
                         [](const ::testing::TestParamInfo<WindowSize>& info) {
                           return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

}  // namespace laptop_fits_test
