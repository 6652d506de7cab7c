#pragma once
// What the window tests of the item screens read off the state report and
// how they click the screens' places.
#include <cstdint>
#include <string>

#include "tests/harness/game_harness.h"

namespace item_screens {

// The overlay kinds the report's `overlay` line names.
inline constexpr const char* kOverlayClosed = "8";
inline constexpr const char* kOverlayLooting = "1";
inline constexpr const char* kOverlayTrade = "2";
inline constexpr const char* kOverlayMilitia = "3";
inline constexpr const char* kOverlayTalk = "7";
// What Cora Lind costs and brings: her rifle, two grenades and 60 rounds.
inline constexpr int64_t kCoraPrice = 2502;
inline constexpr int64_t kCoraItems = 1 + 2 + 60;

// The number on the line `key store <n>`, -1 when there is none.
inline int64_t Count(const harness::StateReport& state, const char* key, const char* store) {
  for (const auto* line : state.FindAll(key))
    if (line->size() >= 2 && (*line)[0] == store) return std::stoll((*line)[1]);
  return -1;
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

}  // namespace item_screens
