#pragma once
// What the Old Mine's window tests read of the combat HUD in plan mode and
// how they plan there: the icon stacks over the world, a member's row, a
// window of a quick bar or command line by its row, and walks planned with
// a right click on ground brought clear of the command lines.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/harness/game_harness.h"
#include "tests/harness/level_view.h"
#include "tests/harness/old_mine_plan.h"

namespace hud_plan {

// The icon stacks of one member, in report order.
using Stack = harness::CommandStack;
inline std::vector<Stack> StacksOf(const harness::StateReport& state, int32_t member) {
  std::vector<Stack> stacks;
  for (const Stack& stack : state.CommandStacks()) {
    if (stack.member == member) stacks.push_back(stack);
  }
  return stacks;
}

// The middle of a stack's top icon, the one a click takes back.
inline harness::Pixel TopIcon(const Stack& stack) {
  constexpr int32_t kIcon = 32;
  return {stack.x + kIcon / 2, stack.y + kIcon / 2 - kIcon * (stack.orders - 1)};
}

// The row of a member in the squad (its quick bar's), -1 when none.
inline int32_t RowOf(const harness::StateReport& state, int32_t id) {
  for (const harness::QuickBar& bar : state.QuickBars())
    if (bar.character == id) return bar.row;
  return -1;
}

// A window of a name on the row of a quick bar or command line: the n-th of
// its name, top to bottom.
inline std::optional<harness::ReportedWindow> NthWindow(const harness::StateReport& state, const char* name, size_t n) {
  std::vector<harness::ReportedWindow> windows = state.Windows(name);
  std::sort(windows.begin(), windows.end(), [](const auto& a, const auto& b) { return a.y < b.y; });
  if (n >= windows.size()) return std::nullopt;
  return windows[n];
}

// In plan mode the command lines take the screen's lower part and the
// markers of the characters below the view stand along their top: a point
// the pointer goes to is brought to the middle and up clear of them.
inline ::testing::AssertionResult BringUp(harness::Game& game, const harness::WorldPoint& point) {
  constexpr int32_t kClearOfTheLines = 420;
  if (auto r = harness::CentreOn(game, point); !r) return r;
  for (int32_t step = 0; step < 20; ++step) {
    const std::optional<harness::Pixel> pixel = harness::Project(game.State(), point);
    if (pixel && pixel->y < kClearOfTheLines) return ::testing::AssertionSuccess();
    if (auto r = game.KeyDown(XK_Down); !r) return r;
    if (auto r = game.KeyUp(XK_Down); !r) return r;
    if (auto r = game.RunFrames(4); !r) return r;
  }
  return ::testing::AssertionFailure() << "the point stays low on the screen";
}

// A walk planned with a right click on the ground.
inline ::testing::AssertionResult OrderInPlan(harness::Game& game, const harness::WorldPoint& point) {
  if (auto r = BringUp(game, point); !r) return r;
  return harness::RightClickGround(game, point);
}

}  // namespace hud_plan
