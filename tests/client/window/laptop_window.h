#pragma once
// What the laptop's window tests share: reading the report's values and
// clicking the n-th of the laptop's repeated windows (rows, articles).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/harness/game_harness.h"

namespace laptop_window {

// The value at `index` of every report line with that key, in order.
inline std::vector<std::string> Values(const harness::StateReport& state, const char* key, size_t index = 0) {
  return state.Column(key, index);
}

// The n-th window of that name in the order of the window tree.
inline ::testing::AssertionResult ClickNth(harness::Game& game, const std::string& name, size_t n) {
  const std::vector<harness::ReportedWindow> windows = game.State().Windows(name);
  if (windows.size() <= n) return ::testing::AssertionFailure() << "no window " << name << " #" << n;
  return game.Click(windows[n].CentreX(), windows[n].CentreY());
}

inline ::testing::AssertionResult WaitForLaptopPage(harness::Game& game, const char* page, uint32_t frames) {
  return game.RunUntil(
      std::string("laptop page ") + page,
      [page](const harness::StateReport& state) {
        return state.Has("overlay", {harness::overlay::kLaptop}) && state.Has("laptop_page", {page});
      },
      frames);
}

}  // namespace laptop_window
