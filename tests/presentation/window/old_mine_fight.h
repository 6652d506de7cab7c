#pragma once

// The fight in the Old Mine as a player wages it through the window, for
// the window tests and the playthrough: what the state says of each
// fighter, and the orders given with the mouse (the harness's plan for the
// mine holds them).
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/harness/game_harness.h"
#include "tests/harness/level_view.h"
#include "tests/harness/old_mine_plan.h"
#include "presentation/target_kind.h"

namespace old_mine_fight {

// A character of the level: `character` and `fighter` lines together.
using Fighter = harness::FighterState;

inline std::map<int32_t, Fighter> Fighters(const harness::StateReport& state) { return harness::FightersOf(state); }

// The enemy standing nearest a point of the ground, -1 when none stands.
inline int32_t EnemyNear(const harness::StateReport& state, const harness::WorldPoint& point) {
  return harness::RaiderNear(state, point);
}

inline int32_t EnemiesStanding(const harness::StateReport& state) { return harness::RaidersStanding(state); }

// Points at a character (the camera brought onto it first) and waits until
// the cursor offers an order in [first, last]; then right-clicks.
inline ::testing::AssertionResult OrderAt(harness::Game& game, int32_t id, int64_t first, int64_t last) {
  return harness::RightClickCharacter(game, id, first, last);
}

// The selected members sent to a point of the ground with a right click.
inline ::testing::AssertionResult OrderMove(harness::Game& game, const harness::WorldPoint& point) {
  return harness::RightClickGround(game, point);
}

// The quick bar that shows a member (`quickbar <bar> <character> ...`).
inline size_t BarOf(const harness::StateReport& state, int32_t member) {
  for (const harness::QuickBar& bar : state.QuickBars())
    if (bar.character == member) return static_cast<size_t>(bar.row);
  return 0;
}

// The grenade readied on member `bar`'s quick bar (its second slot).
inline ::testing::AssertionResult ReadyGrenade(harness::Game& game, size_t bar) {
  const std::vector<harness::ReportedWindow> slots = game.State().Windows("PQUICK_Slot2");
  if (slots.size() <= bar) return ::testing::AssertionFailure() << "no quick bar " << bar;
  return game.Click(slots[bar].CentreX(), slots[bar].CentreY());
}

}  // namespace old_mine_fight
