// The Old Mine's door through the game's window: shut at first with its leaf
// in the doorway; a mercenary ordered to the door (a right-click on it) walks
// there and opens it, the door passes through its moving state and the leaf
// swings a quarter turn, and the open doorway is what the player sees; the
// squad knows the door from then on. The raiders fall as the level starts,
// so that nobody shoots the mercenary on the way.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/harness/game_harness.h"
#include "tests/harness/level_view.h"
#include "tests/presentation/window/old_mine_entry.h"
#include "presentation/target_kind.h"

namespace door_window_test {
namespace {

// The leaf's entity in the level.
constexpr int32_t kLeaf = 30;

struct Door {
  int32_t id = -1;
  int32_t state = -1;
  int32_t leafTurn = 0;
  bool leafShown = false;
};

// The level's one door: `door <id> <state>` and its leaf's
// `door_leaf <door> <entity> <degrees>`.
std::optional<Door> ReadDoor(const harness::StateReport& state) {
  const std::vector<harness::ReportedDoor> doors = state.Doors();
  if (doors.empty()) return std::nullopt;
  Door door;
  door.id = doors.front().id;
  door.state = doors.front().state;
  for (const harness::DoorLeaf& leaf : state.DoorLeaves()) {
    if (leaf.door != door.id || leaf.entity != kLeaf) continue;
    door.leafShown = true;
    door.leafTurn = leaf.degrees;
  }
  return door;
}

}  // namespace
}  // namespace door_window_test

namespace dw = door_window_test;

TEST(DoorWindow, AMercenaryOrderedToTheDoorOpensItAndItsLeafSwingsAQuarterTurn) {
  harness::Game game(old_mine_entry::OptionsWithTheRaidersDown());
  ASSERT_TRUE(old_mine_entry::EnterOldMine(game));

  // Shut, the leaf where the level placed it.
  const std::optional<dw::Door> shut = dw::ReadDoor(game.State());
  ASSERT_TRUE(shut.has_value()) << game.State().Text();
  EXPECT_EQ(shut->state, harness::kDoorClosed);
  ASSERT_TRUE(shut->leafShown) << "the door's leaf stands in the level";
  EXPECT_EQ(shut->leafTurn, 0);

  // The first mercenary, the door brought onto the screen: the cursor over
  // it offers the door's order, and the right-click gives it.
  ASSERT_TRUE(game.PressKey(XK_1));
  const std::optional<harness::Pixel> door = old_mine_entry::PointAtTheDoor(game);
  ASSERT_TRUE(door.has_value()) << game.State().Text();
  ASSERT_EQ(game.State().Number("cursor_order"), ::Game::KS::TargetKind::kDoor) << game.State().Text();
  ASSERT_TRUE(game.Click(door->x, door->y, harness::Game::kRightButton));

  // The mercenary walks up and pushes: the door moves, then stands open with
  // its leaf turned a quarter.
  ASSERT_TRUE(game.RunUntil(
      "the door moving",
      [](const harness::StateReport& state) {
        const std::optional<dw::Door> now = dw::ReadDoor(state);
        return now && now->state == harness::kDoorMoving;
      },
      600));
  ASSERT_TRUE(game.RunUntil(
      "the door open",
      [](const harness::StateReport& state) {
        const std::optional<dw::Door> now = dw::ReadDoor(state);
        return now && now->state == harness::kDoorOpen;
      },
      120));
  ASSERT_TRUE(game.RunFrames(2));
  const std::optional<dw::Door> open = dw::ReadDoor(game.State());
  ASSERT_TRUE(open.has_value());
  EXPECT_EQ(std::abs(open->leafTurn), 90) << game.State().Text();
  // As her order ends, the squad knows the door it opened.
  EXPECT_TRUE(game.RunUntil(
      "the door known",
      [&](const harness::StateReport& state) { return state.Has("door_known", {std::to_string(open->id)}); }, 120))
      << game.State().Text();
  EXPECT_TRUE(game.ExpectGolden("presentation_door_open", {12, 3000}));

  ASSERT_TRUE(game.RequestClose());
  ASSERT_TRUE(game.RunUntilExit(30));
  EXPECT_EQ(game.ExitStatus(), 0) << game.StandardError();
}
