#pragma once
// How the window tests of the Old Mine work the character screen as a player
// does: opened with its key (C) and waited for until it takes input, items
// dragged with the mouse between its places; and which mercenary's quick bar
// comes first.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/harness/game_harness.h"

namespace character_screen {

// The first squad member's id (the quick bar of row 0); -1 when none shows.
inline int32_t FirstMember(const harness::StateReport& state) {
  for (const harness::QuickBar& bar : state.QuickBars())
    if (bar.row == 0) return bar.character;
  return -1;
}

// A drag with the left button from the middle of one window to the middle
// of another, in steps as a hand moves.
inline ::testing::AssertionResult Drag(harness::Game& game, const harness::ReportedWindow& from,
                                       const harness::ReportedWindow& to) {
  if (auto r = game.MoveMouse(from.CentreX(), from.CentreY()); !r) return r;
  if (auto r = game.MouseButton(harness::Game::kLeftButton, true); !r) return r;
  for (int32_t step = 1; step <= 6; ++step) {
    const int32_t x = from.CentreX() + (to.CentreX() - from.CentreX()) * step / 6;
    const int32_t y = from.CentreY() + (to.CentreY() - from.CentreY()) * step / 6;
    if (auto r = game.MoveMouse(x, y); !r) return r;
  }
  if (auto r = game.MouseButton(harness::Game::kLeftButton, false); !r) return r;
  return game.RunFrames(4);
}

// C, then the frames until the screen shows its places and has faded in.
inline ::testing::AssertionResult Open(harness::Game& game) {
  if (auto r = game.PressKey(XK_c); !r) return r;
  // Nothing on the screen takes input while it fades in.
  if (auto r = game.RunUntil(
          "the character screen",
          [](const harness::StateReport& state) {
            return state.Has("overlay", {harness::overlay::kCharacter}) && state.Windows("CD_INV_Bag").size() == 18 &&
                   state.Window("CD_INV_Secondary").has_value() && state.Window("CD_INV_Head").has_value();
          },
          120);
      !r)
    return r;
  return game.RunFrames(40);
}

}  // namespace character_screen
