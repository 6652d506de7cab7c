#pragma once
// What the window tests of the item screens read off the state report and
// how they click the screens' places.
#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>

#include "tests/harness/game_harness.h"

namespace item_screens {

// What Cora Lind costs and brings: her rifle, two grenades and 60 rounds.
inline constexpr int64_t kCoraPrice = 2502;
inline constexpr int64_t kCoraItems = 1 + 2 + 60;

// The number on the line `key store <n>`, -1 when there is none.
inline int64_t Count(const harness::StateReport& state, const char* key, const char* store) {
  return state.NumberAfter(key, store).value_or(-1);
}

// What a player could count: money and items on both sides.
struct Holdings {
  int64_t money = -1;
  int64_t traderMoney = -1;
  int64_t playerItems = -1;
  int64_t traderItems = -1;
  int64_t containerItems = -1;
  bool operator==(const Holdings&) const = default;
};

inline Holdings Count(const harness::StateReport& state) {
  Holdings holdings;
  holdings.money = state.Number("money").value_or(-1);
  holdings.traderMoney = state.Number("trader_money").value_or(-1);
  holdings.playerItems = Count(state, "items", "player");
  holdings.traderItems = Count(state, "items", "trader");
  holdings.containerItems = Count(state, "items", "container");
  return holdings;
}

// A right click on the middle of a window, which moves what lies there.
inline ::testing::AssertionResult RightClick(harness::Game& game, const harness::ReportedWindow& window) {
  return game.Click(window.CentreX(), window.CentreY(), harness::Game::kRightButton);
}

// The picture of the screen's part that the named windows cover, with a
// margin, against the golden: the overlay alone, without the level behind
// it, where the people walk about.
inline ::testing::AssertionResult AreaMatches(harness::Game& game, std::initializer_list<const char*> windows,
                                              const std::string& golden, harness::GoldenTolerance tolerance = {},
                                              int32_t margin = 0) {
  int32_t left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
  for (const char* name : windows) {
    const std::optional<harness::ReportedWindow> window = game.State().Window(name);
    if (!window.has_value()) return ::testing::AssertionFailure() << "no window " << name;
    left = std::min(left, window->x - margin);
    top = std::min(top, window->y - margin);
    right = std::max(right, window->x + window->width + margin);
    bottom = std::max(bottom, window->y + window->height + margin);
  }
  harness::Picture screen;
  if (auto taken = game.TakePicture(screen); !taken) return taken;
  return harness::MatchesGolden(screen.Crop(left, top, right - left, bottom - top),
                                harness::GoldenFolder() + "/" + golden + ".png", tolerance, game.RunFolder());
}

}  // namespace item_screens
