// What the player's orders can reach in the Old Mine, through the game's
// window, in one run: the grenade readied on the quick bar draws its arc
// to ground within the mercenary's throw and is refused beyond it; the
// lookout's ladder takes the order and the mercenary climbs it; the
// building's door opened, its roof stays on over the empty room until she
// walks in through the doorway, then hides and shows the room from above,
// and the Roof button brings it back and hides it again; she walks out, and
// the roof comes back once nobody is inside or in sight of the room. The
// raiders fall as the level starts, so that nobody fights on the way.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/harness/game_harness.h"
#include "tests/harness/level_view.h"
#include "tests/presentation/window/old_mine_entry.h"
#include "tests/presentation/window/old_mine_fight.h"
#include "presentation/target_kind.h"

namespace control_reach_window_test {
namespace {

constexpr int64_t kThrowCursor = 7;
constexpr int64_t kRefusingCursor = 2;
constexpr int64_t kLadderCursor = 17;
// The lookout in the north-west corner: 3 metres high, its ladder on the
// south face.
const harness::WorldPoint kLadder{-145.0f, 15.0f, -130.0f};
constexpr float kLookoutTop = 30.0f;
// The building's doorway.
const harness::WorldPoint kDoorway{0.0f, 12.0f, 29.0f};
const char* const kRoof = "building_roof";
// A step inside the doorway, on the room's floor, and open ground south-east
// of the building.
const harness::WorldPoint kInside{0.0f, 0.0f, 18.0f};
const harness::WorldPoint kOutside{60.0f, 0.0f, 70.0f};

using ThrowArc = harness::ThrowArc;

std::optional<ThrowArc> ReadThrowArc(const harness::StateReport& state) { return state.ShownThrowArc(); }

bool RoofHidden(const harness::StateReport& state) { return state.Has("hidden_group", {kRoof}); }

// The pointer brought onto a world point (the camera moved there first).
::testing::AssertionResult PointAt(harness::Game& game, const harness::WorldPoint& point, harness::Pixel& at) {
  if (auto r = harness::CentreOn(game, point); !r) return r;
  // The camera glides a little after the keys are let go.
  if (auto r = game.RunFrames(20); !r) return r;
  const std::optional<harness::Pixel> pixel = harness::Project(game.State(), point);
  if (!pixel) return ::testing::AssertionFailure() << "the point is not on the screen";
  at = *pixel;
  if (auto r = game.MoveMouse(at.x, at.y); !r) return r;
  return game.RunFrames(2);
}

// The part of the window's picture a golden keeps: left, top, width, height.
struct Area {
  int32_t x, y, width, height;
};

::testing::AssertionResult ExpectCroppedGolden(harness::Game& game, const std::string& name, const Area& area,
                                               harness::GoldenTolerance tolerance) {
  harness::Picture screen;
  if (auto r = game.TakePicture(screen); !r) return r;
  return harness::MatchesGolden(screen.Crop(area.x, area.y, area.width, area.height),
                                harness::GoldenFolder() + "/" + name + ".png", tolerance, game.RunFolder());
}

::testing::AssertionResult RightClick(harness::Game& game, const harness::Pixel& at) {
  return game.Click(at.x, at.y, harness::Game::kRightButton);
}

}  // namespace
}  // namespace control_reach_window_test

namespace crw = control_reach_window_test;

TEST(ControlReachWindow, ThrowArcLadderAndRoof) {
  harness::Game game(old_mine_entry::OptionsWithTheRaidersDown());
  ASSERT_TRUE(old_mine_entry::EnterOldMine(game));
  const std::map<int32_t, harness::WorldPoint> entered = harness::SquadMembers(game.State());
  ASSERT_EQ(entered.size(), 2u) << game.State().Text();
  ASSERT_TRUE(game.PressKey(XK_1));
  ASSERT_EQ(harness::SelectedCharacters(game.State()).size(), 1u);
  const int32_t climber = *harness::SelectedCharacters(game.State()).begin();
  const harness::WorldPoint start = entered.at(climber);

  // The grenade readied, the pointer on the ground a few metres ahead: the
  // arc is drawn bright to the point under the cursor.
  ASSERT_TRUE(old_mine_fight::ReadyGrenade(game, old_mine_fight::BarOf(game.State(), climber)));
  const harness::WorldPoint near{start.x, 0.0f, start.z - 50.0f};
  harness::Pixel at;
  ASSERT_TRUE(crw::PointAt(game, near, at));
  std::optional<crw::ThrowArc> arc = crw::ReadThrowArc(game.State());
  ASSERT_TRUE(arc.has_value()) << game.State().Text();
  EXPECT_TRUE(arc->inReach);
  EXPECT_GE(arc->points, 3);
  EXPECT_FLOAT_EQ(arc->alpha, 0.75f);
  EXPECT_EQ(game.State().Number("cursor_shape"), crw::kThrowCursor);
  EXPECT_TRUE(game.ExpectGolden("control_throw_arc", {12, 3000}));

  // Far beyond her throw the arc is dim and falls short, the cursor refuses
  // and a right-click sends nothing: she keeps her grenade.
  const harness::WorldPoint far{100.0f, 0.0f, 150.0f};
  ASSERT_GT(harness::GroundDistance(far, start), 300.0f);
  ASSERT_TRUE(crw::PointAt(game, far, at));
  arc = crw::ReadThrowArc(game.State());
  ASSERT_TRUE(arc.has_value()) << game.State().Text();
  EXPECT_FALSE(arc->inReach);
  EXPECT_LT(arc->alpha, 0.5f);
  EXPECT_EQ(game.State().Number("cursor_shape"), crw::kRefusingCursor);
  ASSERT_TRUE(crw::RightClick(game, at));
  EXPECT_EQ(harness::Queued(game.State(), climber), 0) << game.State().Text();

  // The ladder up the lookout: the pointer on it offers the ladder;
  // the right-click sends her there and she climbs to the top.
  ASSERT_TRUE(crw::PointAt(game, crw::kLadder, at));
  EXPECT_EQ(game.State().Number("cursor_order"), ::Game::KS::TargetKind::kLadder) << game.State().Text();
  EXPECT_EQ(game.State().Number("cursor_shape"), crw::kLadderCursor);
  ASSERT_TRUE(crw::RightClick(game, at));
  EXPECT_EQ(harness::Queued(game.State(), climber), 1);
  // Half-way up she is seen on the ladder against the lookout's face.
  ASSERT_TRUE(game.RunUntil(
      "her half-way up",
      [&](const harness::StateReport& state) {
        const std::map<int32_t, harness::WorldPoint> members = harness::SquadMembers(state);
        return members.count(climber) != 0 && members.at(climber).y > crw::kLookoutTop * 0.5f;
      },
      1800));
  EXPECT_LT(harness::GroundDistance(harness::SquadMembers(game.State()).at(climber), crw::kLadder), 6.0f);
  // The lookout's deck and railing with her on the ladder: the pond's mist
  // below drifts with the time she took, the portraits' faces move.
  EXPECT_TRUE(crw::ExpectCroppedGolden(game, "lookout_ladder_climb", {296, 165, 172, 120}, {12, 600}));
  float highest = 0.0f;
  ASSERT_TRUE(game.RunUntil(
      "her on the lookout",
      [&](const harness::StateReport& state) {
        const std::map<int32_t, harness::WorldPoint> members = harness::SquadMembers(state);
        if (members.count(climber) == 0) return false;
        highest = std::max(highest, members.at(climber).y);
        return members.at(climber).y > crw::kLookoutTop - 2.0f && harness::Queued(state, climber) == 0;
      },
      1800))
      << "highest " << highest;
  const harness::WorldPoint top = harness::SquadMembers(game.State()).at(climber);
  EXPECT_LT(harness::GroundDistance(top, crw::kLadder), 20.0f);

  // The second to the building's door, which she opens.
  ASSERT_TRUE(game.PressKey(XK_2));
  const int32_t visitor = *harness::SelectedCharacters(game.State()).begin();
  ASSERT_NE(visitor, climber);
  ASSERT_TRUE(crw::PointAt(game, crw::kDoorway, at));
  ASSERT_EQ(game.State().Number("cursor_order"), ::Game::KS::TargetKind::kDoor) << game.State().Text();
  ASSERT_TRUE(crw::RightClick(game, at));
  ASSERT_TRUE(game.RunUntil(
      "the door open", [](const harness::StateReport& state) { return state.FirstDoorState() == harness::kDoorOpen; },
      900));

  // Nobody is inside and no raider lies there: the open door alone leaves
  // the roof on.
  ASSERT_TRUE(game.RunFrames(60));
  EXPECT_FALSE(crw::RoofHidden(game.State())) << game.State().Text();

  // Through the open doorway into the room: she walks in, and with one of
  // the squad inside the roof hides and the room shows from above. (The
  // order leaves the queue as soon as she sets off, so it is her place that
  // tells she arrived.)
  ASSERT_TRUE(crw::PointAt(game, crw::kInside, at));
  ASSERT_EQ(game.State().Number("cursor_order"), ::Game::KS::TargetKind::kMove) << game.State().Text();
  ASSERT_TRUE(crw::RightClick(game, at));
  ASSERT_TRUE(game.RunUntil(
      "her inside",
      [&](const harness::StateReport& state) {
        const std::map<int32_t, harness::WorldPoint> members = harness::SquadMembers(state);
        return members.count(visitor) == 1 && harness::GroundDistance(members.at(visitor), crw::kInside) < 3.0f;
      },
      600));
  EXPECT_LT(harness::SquadMembers(game.State()).at(visitor).z, crw::kDoorway.z) << "inside the wall";
  EXPECT_TRUE(crw::RoofHidden(game.State())) << game.State().Text();
  // The building's room from above with her in it; the portraits' faces
  // and whoever walks by its east wall stay out.
  EXPECT_TRUE(crw::ExpectCroppedGolden(game, "control_roof_hidden", {295, 288, 280, 368}, {12, 1500}));

  // The Roof button shows the roof, and hides it again.
  ASSERT_TRUE(game.ClickWindow("CMD_ToggleRoof"));
  EXPECT_FALSE(crw::RoofHidden(game.State())) << game.State().Text();
  ASSERT_TRUE(game.ClickWindow("CMD_ToggleRoof"));
  EXPECT_TRUE(crw::RoofHidden(game.State()));

  // Out again and off to the south-east, her back to the room: with nobody
  // inside and the room out of sight, the roof comes back.
  ASSERT_TRUE(crw::PointAt(game, crw::kOutside, at));
  ASSERT_EQ(game.State().Number("cursor_order"), ::Game::KS::TargetKind::kMove) << game.State().Text();
  ASSERT_TRUE(crw::RightClick(game, at));
  ASSERT_TRUE(game.RunUntil(
      "the roof shown", [](const harness::StateReport& state) { return !crw::RoofHidden(state); }, 900));
  EXPECT_GT(harness::SquadMembers(game.State()).at(visitor).z, crw::kDoorway.z) << "outside the wall";

  ASSERT_TRUE(game.RequestClose());
  ASSERT_TRUE(game.RunUntilExit(30));
  EXPECT_EQ(game.ExitStatus(), 0) << game.StandardError();
}
