// The Old Mine as a player reaches it in the game's window: a new campaign
// with two mercenaries, the location entered as soon as the campaign begins
// (KST_TEST_ENTER_LOCATION stands in for the squad's march there),
// the level drawn behind the loading screen's fade, and the camera moved
// with the keys, the mouse and its wheel.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "tests/harness/game_harness.h"
#include "tests/presentation/window/old_mine_entry.h"

namespace old_mine_window_test {

// The camera's distance limits and its start.
constexpr float kNearest = 165.0f;
constexpr float kFarthest = 390.0f;

using Camera = harness::ReportedCamera;

std::optional<Camera> ReadCamera(const harness::StateReport& state) { return state.Camera(); }

float Ground(const Camera& a, const Camera& b) { return std::hypot(a.x - b.x, a.z - b.z); }

}  // namespace old_mine_window_test

using namespace old_mine_window_test;

TEST(OldMineWindow, EnteringTheOldMineShowsItAndTheCameraMovesWithKeysMouseAndWheel) {
  harness::Game game(old_mine_entry::Options());
  ASSERT_TRUE(old_mine_entry::EnterOldMine(game));
  EXPECT_TRUE(game.State().ShowsModule(harness::module::kCombat)) << "the combat module shows the level";
  const std::optional<Camera> start = ReadCamera(game.State());
  ASSERT_TRUE(start.has_value());
  EXPECT_NEAR(start->distance, kFarthest, 1.0f) << "the camera starts at its farthest";
  EXPECT_TRUE(game.ExpectGolden("old_mine_default_camera", {12, 3000}));

  // Alt held while the mouse moves right turns the camera about its target.
  int32_t width = 0;
  int32_t height = 0;
  int32_t left = 0;
  int32_t top = 0;
  ASSERT_TRUE(game.WindowGeometry(left, top, width, height));
  ASSERT_TRUE(game.MoveMouse(width / 4, height / 2));
  ASSERT_TRUE(game.KeyDown(XK_Alt_L));
  for (int32_t step = 1; step <= 10; ++step) ASSERT_TRUE(game.MoveMouse(width / 4 + step * 30, height / 2));
  ASSERT_TRUE(game.KeyUp(XK_Alt_L));
  ASSERT_TRUE(game.RunFrames(30));
  const std::optional<Camera> turned = ReadCamera(game.State());
  ASSERT_TRUE(turned.has_value());
  // 0.002 a pixel, the yaw up for a move to the right.
  float turn = std::fmod(turned->yaw - start->yaw, 6.2831853f);
  if (turn < 0.0f) turn += 6.2831853f;
  EXPECT_NEAR(turn, 0.6f, 0.02f) << "300 pixels to the right";
  EXPECT_LT(Ground(*start, *turned), 1.0f);
  EXPECT_NEAR(turned->distance, start->distance, 1.0f);
  EXPECT_TRUE(game.ExpectGolden("old_mine_turned", {12, 3000}));

  // W pans forward: the target moves over the ground, the view keeps its turn.
  ASSERT_TRUE(game.KeyDown(XK_w));
  ASSERT_TRUE(game.RunFrames(20));
  ASSERT_TRUE(game.KeyUp(XK_w));
  ASSERT_TRUE(game.RunFrames(30));
  const std::optional<Camera> panned = ReadCamera(game.State());
  ASSERT_TRUE(panned.has_value());
  EXPECT_GT(Ground(*turned, *panned), 50.0f);
  EXPECT_NEAR(panned->yaw, turned->yaw, 1e-4f);

  // The wheel zooms in, never nearer than the limit.
  for (int i = 0; i < 8; ++i) {
    ASSERT_TRUE(game.MouseButton(4, true));
    ASSERT_TRUE(game.MouseButton(4, false));
  }
  ASSERT_TRUE(game.RunFrames(60));
  const std::optional<Camera> zoomed = ReadCamera(game.State());
  ASSERT_TRUE(zoomed.has_value());
  EXPECT_LT(zoomed->distance, panned->distance - 50.0f);
  EXPECT_GE(zoomed->distance, kNearest - 0.01f);

  // Panning far to one side stops at the level's edge.
  ASSERT_TRUE(game.KeyDown(XK_d));
  ASSERT_TRUE(game.RunFrames(1200));
  const std::optional<Camera> edge = ReadCamera(game.State());
  ASSERT_TRUE(game.RunFrames(60));
  const std::optional<Camera> held = ReadCamera(game.State());
  ASSERT_TRUE(game.KeyUp(XK_d));
  ASSERT_TRUE(edge.has_value() && held.has_value());
  EXPECT_GT(Ground(*zoomed, *edge), 100.0f);
  EXPECT_LT(Ground(*edge, *held), 1.0f) << "the camera stopped at the bounds: " << edge->x << " " << edge->z << " "
                                        << held->x << " " << held->z << " " << held->y << " " << held->yaw;

  ASSERT_TRUE(game.RequestClose());
  ASSERT_TRUE(game.RunUntilExit(30));
  EXPECT_EQ(game.ExitStatus(), 0) << game.StandardError();
}
