#pragma once
// Where things of a level lie on the game's screen and how a player points
// at them: the characters' and doors' own `screen_point` lines, any world
// point through the camera's `view_projection` line, the squad's places from
// `squad_member`, and the camera scrolled with the arrow keys until a point
// shows. Tests never write pixel positions of the level.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "tests/harness/game_harness.h"
#include "tests/harness/state_report.h"
#include "presentation/target_kind.h"

namespace harness {

struct WorldPoint {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
};

struct Pixel {
  int32_t x = 0;
  int32_t y = 0;
};

// Distance on the ground (x and z).
float GroundDistance(const WorldPoint& a, const WorldPoint& b);
// Each squad member's place by character id (`squad_member`).
std::map<int32_t, WorldPoint> SquadMembers(const StateReport& state);
// `screen_point <what> <id> <x> <y>`: where the game draws a character or a
// door, when it is on the screen.
std::optional<Pixel> ScreenPoint(const StateReport& state, const std::string& what, int32_t id);
// The pixel a world point falls on through the camera, wherever it is in
// front of it; and the same only inside the view.
std::optional<Pixel> ProjectAnywhere(const StateReport& state, const WorldPoint& point);
std::optional<Pixel> Project(const StateReport& state, const WorldPoint& point);
// The characters the control has selected (`selected_character`).
std::set<int32_t> SelectedCharacters(const StateReport& state);
// Commands waiting in a character's queue (`queued`), -1 when unreported.
int64_t Queued(const StateReport& state, int32_t id);
// The world point under the cursor (`cursor_point`).
std::optional<WorldPoint> CursorPoint(const StateReport& state);
// A key pressed with Shift held.
::testing::AssertionResult PressWithShift(Game& game, uint32_t keySymbol);
// Scrolls the camera with the arrow keys until the world point shows near
// the middle of the screen.
::testing::AssertionResult CentreOn(Game& game, const WorldPoint& point);
// Puts the pointer on character `id`, the camera at rest, and goes down its
// body until the cursor offers `order`; then the right button gives it.
::testing::AssertionResult OrderOnCharacter(Game& game, int32_t id, uint32_t order);
// The same with the offer to talk to it (order 23).
::testing::AssertionResult TalkTo(Game& game, int32_t id);
// Puts the pointer on the ground at `at` until the cursor offers a walk;
// then the right button sends the selected there.
::testing::AssertionResult WalkToGround(Game& game, const Pixel& at);
// The left button pressed at `from`, the pointer carried over the halfway
// point to `to` and let go there, with frames between so the game follows
// the drag (an order's icon dragged onto another's).
::testing::AssertionResult DragPointer(Game& game, const Pixel& from, const Pixel& to);

}  // namespace harness
