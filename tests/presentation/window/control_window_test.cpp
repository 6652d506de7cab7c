// The player's hand on the Old Mine through the game's window: number keys
// and Shift select mercenaries, a box dragged around them selects several,
// a right-click on open ground sends them there, space plans while the
// fight waits (the queued walk shown with the health bars over heads), and
// a place nobody can reach is refused. Where to point comes
// from the game's own projection (`screen_point`, `view_projection`), never
// from pixels written here.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tests/harness/game_harness.h"
#include "tests/harness/level_view.h"
#include "tests/harness/picture.h"
#include "tests/presentation/window/old_mine_entry.h"
#include "presentation/target_kind.h"

namespace control_window_test {
namespace {

constexpr int32_t kImpossibleCursor = 2;
constexpr int32_t kAttackCursor = 3;
constexpr int32_t kDoorCursor = 16;
// Queued command kinds.
constexpr int32_t kAttackPlayer = 19;

::testing::AssertionResult PointAt(harness::Game& game, const harness::WorldPoint& point, harness::Pixel& at) {
  const std::optional<harness::Pixel> pixel = harness::Project(game.State(), point);
  if (!pixel) return ::testing::AssertionFailure() << "the point is not on the screen";
  at = *pixel;
  return game.MoveMouse(at.x, at.y);
}

::testing::AssertionResult RightClick(harness::Game& game, const harness::Pixel& at) {
  return game.Click(at.x, at.y, harness::Game::kRightButton);
}

// The kinds queued for a selected character, in order.
std::vector<int32_t> QueuedKinds(const harness::StateReport& state, int32_t id) {
  for (const harness::SelectedCharacter& selected : state.SelectedCharacters()) {
    if (selected.id == id) return selected.queuedKinds;
  }
  return {};
}

int64_t DoorState(const harness::StateReport& state, int32_t id) { return state.DoorState(id).value_or(-1); }

// The raider standing nearest a point (`character <id> <side> <x> <z> ...`).
int32_t RaiderNear(const harness::StateReport& state, float x, float z) {
  int32_t best = -1;
  float bestDistance = 1e9f;
  for (const harness::ReportedCharacter& raider : state.Characters()) {
    if (raider.side != harness::kEnemySide) continue;
    const float d = std::hypot(raider.x - x, raider.z - z);
    if (d < bestDistance) {
      bestDistance = d;
      best = raider.id;
    }
  }
  return best;
}

// Pixels in the square of half side `half` about `at` that the selection
// marker's green rules: green well above both red and blue.
int32_t MarkerPixels(const harness::Picture& picture, const harness::Pixel& at, int32_t half) {
  int32_t count = 0;
  for (int32_t y = std::max(0, at.y - half); y < std::min(picture.height, at.y + half); ++y) {
    for (int32_t x = std::max(0, at.x - half); x < std::min(picture.width, at.x + half); ++x) {
      const uint32_t c = picture.At(x, y);
      const int32_t red = static_cast<int32_t>((c >> 16) & 0xFF);
      const int32_t green = static_cast<int32_t>((c >> 8) & 0xFF);
      const int32_t blue = static_cast<int32_t>(c & 0xFF);
      if (green > red + 60 && green > blue + 60) ++count;
    }
  }
  return count;
}

// Alt held while the mouse moves sideways turns the camera.
::testing::AssertionResult TurnCamera(harness::Game& game) {
  if (auto moved = game.MoveMouse(300, 400); !moved) return moved;
  if (auto ran = game.RunFrames(1); !ran) return ran;
  if (auto down = game.KeyDown(XK_Alt_L); !down) return down;
  for (int32_t step = 1; step <= 8; ++step) {
    if (auto moved = game.MoveMouse(300 + step * 49, 400); !moved) return moved;
    if (auto ran = game.RunFrames(1); !ran) return ran;
  }
  if (auto up = game.KeyUp(XK_Alt_L); !up) return up;
  return game.RunFrames(20);
}

}  // namespace
}  // namespace control_window_test

namespace cw = control_window_test;

TEST(ControlWindow, KeysBoxesAndClicksCommandTheSquad) {
  harness::Game game(old_mine_entry::Options());
  ASSERT_TRUE(old_mine_entry::EnterOldMine(game));
  const std::map<int32_t, harness::WorldPoint> entered = harness::SquadMembers(game.State());
  ASSERT_EQ(entered.size(), 2u) << game.State().Text();
  const int32_t first = entered.begin()->first;
  const int32_t second = std::next(entered.begin())->first;

  // Key 1 selects the first mercenary, Shift+2 adds the second.
  ASSERT_TRUE(game.PressKey(XK_1));
  EXPECT_EQ(harness::SelectedCharacters(game.State()), (std::set<int32_t>{first})) << game.State().Text();
  ASSERT_TRUE(harness::PressWithShift(game, XK_2));
  EXPECT_EQ(harness::SelectedCharacters(game.State()), (std::set<int32_t>{first, second}));
  EXPECT_EQ(game.State().Number("selected"), 2);

  // The second alone, the pointer off the ground: the ground at her feet
  // shows the selection's green disc. Back to the first alone, and it is
  // gone.
  {
    const std::optional<harness::Pixel> feet = harness::Project(game.State(), entered.at(second));
    ASSERT_TRUE(feet.has_value()) << game.State().Text();
    const int32_t half = 30;
    ASSERT_TRUE(game.MoveMouse(130, 400));
    ASSERT_TRUE(game.PressKey(XK_2));
    ASSERT_EQ(harness::SelectedCharacters(game.State()), (std::set<int32_t>{second}));
    harness::Picture screen;
    ASSERT_TRUE(game.TakePicture(screen));
    EXPECT_GT(cw::MarkerPixels(screen, *feet, half), 400);
    EXPECT_TRUE(harness::MatchesGolden(screen.Crop(feet->x - half, feet->y - half, 2 * half, 2 * half),
                                       harness::GoldenFolder() + "/control_selection_marker.png", {12, 40},
                                       game.RunFolder()));
    ASSERT_TRUE(game.PressKey(XK_1));
    ASSERT_EQ(harness::SelectedCharacters(game.State()), (std::set<int32_t>{first}));
    ASSERT_TRUE(game.TakePicture(screen));
    EXPECT_EQ(cw::MarkerPixels(screen, *feet, half), 0);
  }
  // A box dragged around both takes both again.
  const std::optional<harness::Pixel> a = harness::ScreenPoint(game.State(), "character", first);
  const std::optional<harness::Pixel> b = harness::ScreenPoint(game.State(), "character", second);
  ASSERT_TRUE(a && b) << game.State().Text();
  const int32_t margin = 50;
  ASSERT_TRUE(game.MoveMouse(std::min(a->x, b->x) - margin, std::min(a->y, b->y) - margin));
  ASSERT_TRUE(game.MouseButton(harness::Game::kLeftButton, true));
  ASSERT_TRUE(game.RunFrames(12));
  ASSERT_TRUE(game.MoveMouse(std::max(a->x, b->x) + margin, std::max(a->y, b->y) + margin));
  ASSERT_TRUE(game.RunFrames(6));
  ASSERT_TRUE(game.MouseButton(harness::Game::kLeftButton, false));
  EXPECT_EQ(harness::SelectedCharacters(game.State()), (std::set<int32_t>{first, second}));

  // Over open ground west of the building the cursor offers a move and the
  // path preview shows where the two will stand.
  const harness::WorldPoint ground{-90.0f, 0.0f, -40.0f};
  harness::Pixel at;
  ASSERT_TRUE(cw::PointAt(game, ground, at));
  ASSERT_TRUE(game.RunFrames(2));
  EXPECT_EQ(game.State().Number("cursor_order"), ::Game::KS::TargetKind::kMove) << game.State().Text();
  const std::optional<harness::WorldPoint> aimed = harness::CursorPoint(game.State());
  ASSERT_TRUE(aimed.has_value());
  EXPECT_LT(harness::GroundDistance(*aimed, ground), 3.0f);

  // The click sends both; with the clock running they walk there.
  ASSERT_TRUE(cw::RightClick(game, at));
  ASSERT_TRUE(game.RunUntil(
      "the squad at the clicked ground",
      [&](const harness::StateReport& state) {
        const std::map<int32_t, harness::WorldPoint> members = harness::SquadMembers(state);
        return members.size() == 2 && harness::GroundDistance(members.at(first), ground) < 30.0f &&
               harness::GroundDistance(members.at(second), ground) < 30.0f;
      },
      1800));
  EXPECT_EQ(harness::Queued(game.State(), first), 0);

  // Space: plan mode. The fight waits; an order for the selected waits in
  // its queue with its path shown.
  ASSERT_TRUE(game.PressKey(XK_space));
  ASSERT_EQ(game.State().Number("plan"), 1);
  ASSERT_TRUE(game.PressKey(XK_1));
  ASSERT_EQ(harness::SelectedCharacters(game.State()), (std::set<int32_t>{first}));
  const std::map<int32_t, harness::WorldPoint> before = harness::SquadMembers(game.State());
  const harness::WorldPoint planned{-60.0f, 0.0f, -75.0f};
  ASSERT_TRUE(cw::PointAt(game, planned, at));
  ASSERT_TRUE(game.RunFrames(2));
  EXPECT_EQ(game.State().Number("cursor_order"), ::Game::KS::TargetKind::kMove);
  ASSERT_TRUE(cw::RightClick(game, at));
  EXPECT_GE(harness::Queued(game.State(), first), 1) << game.State().Text();
  ASSERT_TRUE(game.RunFrames(120));
  const std::map<int32_t, harness::WorldPoint> waited = harness::SquadMembers(game.State());
  for (const auto& [id, member] : before) EXPECT_LT(harness::GroundDistance(waited.at(id), member), 0.01f) << id;
  EXPECT_EQ(harness::Queued(game.State(), first), 1) << "the order waits";
  EXPECT_TRUE(game.ExpectGolden("control_path_preview", {12, 3000}));

  // Space again: the plan runs.
  ASSERT_TRUE(game.PressKey(XK_space));
  EXPECT_EQ(game.State().Number("plan"), 0);
  ASSERT_TRUE(game.RunUntil(
      "the planned walk done",
      [&](const harness::StateReport& state) {
        const std::map<int32_t, harness::WorldPoint> members = harness::SquadMembers(state);
        return members.size() == 2 && harness::GroundDistance(members.at(first), planned) < 30.0f;
      },
      1800));

  // The top of the island, which nothing leads up to: the refusing cursor,
  // and a click queues nothing.
  const harness::WorldPoint island{140.0f, 25.0f, 140.0f};
  ASSERT_TRUE(harness::CentreOn(game, island));
  ASSERT_TRUE(cw::PointAt(game, island, at));
  ASSERT_TRUE(game.RunFrames(2));
  EXPECT_EQ(game.State().Number("cursor_shape"), cw::kImpossibleCursor) << game.State().Text();
  const std::map<int32_t, harness::WorldPoint> still = harness::SquadMembers(game.State());
  ASSERT_TRUE(cw::RightClick(game, at));
  EXPECT_EQ(harness::Queued(game.State(), first), 0);
  EXPECT_EQ(harness::Queued(game.State(), second), 0);
  ASSERT_TRUE(game.RunFrames(60));
  const std::map<int32_t, harness::WorldPoint> after = harness::SquadMembers(game.State());
  for (const auto& [id, member] : still) EXPECT_LT(harness::GroundDistance(after.at(id), member), 1.0f) << id;

  ASSERT_TRUE(game.RequestClose());
  ASSERT_TRUE(game.RunUntilExit(30));
  EXPECT_EQ(game.ExitStatus(), 0) << game.StandardError();
}

// The door of the Old Mine's building faces away from the camera the level
// starts with; turned, the camera shows it and the pointer on it offers the
// door. A right-click sends the selected mercenary to open it; in plan
// mode the raider keeping watch by the building's west wall can then be
// attacked.
TEST(ControlWindow, DoorsAndRaidersInside) {
  harness::Game game(old_mine_entry::Options());
  ASSERT_TRUE(old_mine_entry::EnterOldMine(game));
  const std::map<int32_t, harness::WorldPoint> entered = harness::SquadMembers(game.State());
  ASSERT_EQ(entered.size(), 2u) << game.State().Text();
  const int32_t first = entered.begin()->first;
  ASSERT_TRUE(game.PressKey(XK_1));
  EXPECT_FALSE(game.State().Has("hidden_group")) << "nobody is inside yet";

  ASSERT_TRUE(cw::TurnCamera(game));
  const harness::WorldPoint door{0.0f, 11.0f, 29.0f};
  ASSERT_TRUE(harness::CentreOn(game, door));
  // The camera comes to rest before the pointer goes onto the door.
  ASSERT_TRUE(game.RunFrames(30));
  harness::Pixel at;
  ASSERT_TRUE(cw::PointAt(game, door, at));
  ASSERT_TRUE(game.RunFrames(2));
  EXPECT_EQ(game.State().Number("cursor_order"), ::Game::KS::TargetKind::kDoor) << game.State().Text();
  EXPECT_EQ(game.State().Number("cursor_shape"), cw::kDoorCursor);
  ASSERT_EQ(cw::DoorState(game.State(), 1), harness::kDoorClosed);
  ASSERT_TRUE(cw::RightClick(game, at));
  ASSERT_TRUE(game.RunUntil(
      "the door open",
      [](const harness::StateReport& state) { return cw::DoorState(state, 1) != harness::kDoorClosed; }, 900));

  // Plan mode: the orders wait in the queue. The raider in the yard by the
  // west wall offers the attack; the right-click queues it for the selected
  // mercenary.
  ASSERT_TRUE(game.PressKey(XK_space));
  ASSERT_EQ(game.State().Number("plan"), 1);
  const int32_t raider = cw::RaiderNear(game.State(), -65.0f, 15.0f);
  const std::optional<harness::Pixel> inside = harness::ScreenPoint(game.State(), "character", raider);
  ASSERT_TRUE(inside.has_value()) << game.State().Text();
  ASSERT_TRUE(game.MoveMouse(inside->x, inside->y));
  ASSERT_TRUE(game.RunFrames(2));
  EXPECT_EQ(game.State().Number("cursor_order"), ::Game::KS::TargetKind::kAttack) << game.State().Text();
  EXPECT_EQ(game.State().Number("cursor_shape"), cw::kAttackCursor);
  ASSERT_TRUE(cw::RightClick(game, *inside));
  EXPECT_EQ(cw::QueuedKinds(game.State(), first), (std::vector<int32_t>{cw::kAttackPlayer})) << game.State().Text();

  ASSERT_TRUE(game.RequestClose());
  ASSERT_TRUE(game.RunUntilExit(30));
  EXPECT_EQ(game.ExitStatus(), 0) << game.StandardError();
}
