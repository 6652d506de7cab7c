#pragma once

// A plan that wins the Old Mine with two mercenaries, given only through the
// window: number keys to select, right clicks on the ground, on the door and
// on raiders to attack them, the action bar's guard button. A squad that came
// in elsewhere than north-west of the building first walks there round the
// field's west side, out of the garrison's sight. The garrison faces south
// from its posts; the squad comes round the building's west side out of their
// sight to the door posts' flank, where each member fires on a raider of its
// own while both are still at ease, and guards; it waits there, out of the
// east post's sight, until that raider has settled at ease again, and comes
// up north of it where it has moved to the building's east wall (or meets it
// from the flank again when it has come round the front), fires on it and
// guards; then,
// prone, one opens the door and both look in through the doorway at each
// raider inside in turn, fire on it as soon as they see it, and guard, or
// wait before the doorway for one that stands beside it inside.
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

// The plan's stages, each waiting for its own outcome. The first walks a
// squad that stands elsewhere than the plan's start there, unseen.
::testing::AssertionResult ReachTheStart(Game& game);
::testing::AssertionResult TakeTheDoorPosts(Game& game);
::testing::AssertionResult TakeTheEastPost(Game& game);
::testing::AssertionResult TakeTheBuilding(Game& game);

// Every raider down, from the level just entered with Ilse Varga and Cora
// Lind, wherever the two came in; when one of them falls, the other goes
// on alone.
::testing::AssertionResult WinTheOldMine(Game& game);

}  // namespace harness
