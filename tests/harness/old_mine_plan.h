#pragma once

// The Old Mine fought through the window: what the state says of each
// fighter, and the orders a player gives with the mouse and the keys
// (number keys to select, right clicks on the ground and on raiders, the
// action bar's guard button); and the fight as a player new to the game
// wins it, both members selected and each raider in sight attacked in turn.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>

#include "tests/harness/game_harness.h"
#include "tests/harness/level_view.h"

namespace harness {

// What the state says of one character of the level (`character` and
// `fighter` lines).
struct FighterState {
  int32_t side = -1;
  WorldPoint at;
  bool standing = false;
  // 1 while it has not noticed anything amiss.
  int32_t alert = 0;
  double health = 0.0;
  int64_t shots = 0;
  int64_t hits = 0;
};

std::map<int32_t, FighterState> FightersOf(const StateReport& state);
// The garrison's characters still standing.
int32_t RaidersStanding(const StateReport& state);
// The standing raider nearest a point, -1 when none stands.
int32_t RaiderNear(const StateReport& state, const WorldPoint& point);

// The selected members sent to a point of the ground with a right click
// (the camera brought onto it first); with a point to face, a right drag
// from the one to the other, which turns them to it where they stop. Where
// someone standing or lying before the point hides it from the pointer, the
// ground a little beside it is clicked: `clicked`, when given, receives the
// point the members were sent to.
::testing::AssertionResult RightClickGround(Game& game, const WorldPoint& point, const WorldPoint* face = nullptr,
                                            WorldPoint* clicked = nullptr);
// Both members (keys 1 and 2) sent to their own points of the ground, or
// the one still standing to its own; waits until each stands there, for as
// long as the walk may take a member that limps, or has fallen on the way.
::testing::AssertionResult SendPair(Game& game, const WorldPoint& first, const WorldPoint& second,
                                    const WorldPoint* face = nullptr);
// The members standing selected together (1, Shift+2) and put on guard
// with the action bar's button, unless they already guard.
::testing::AssertionResult GuardBoth(Game& game);
// The selected members' order on a character, right-clicked once the
// cursor offers an order in [firstOrder, lastOrder].
::testing::AssertionResult RightClickCharacter(Game& game, int32_t id, int64_t firstOrder, int64_t lastOrder);

// The mine as a player new to the game fights it: both members selected
// together and each raider the squad sees right-clicked in turn, the
// nearest first, until none stands; no walk, no stance, no guard. Fails
// when raiders still stand after `maxFrames` or no member does.
::testing::AssertionResult WinAsANewPlayer(Game& game, uint32_t maxFrames);

}  // namespace harness
