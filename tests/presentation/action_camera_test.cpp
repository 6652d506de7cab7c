// The action camera: its short flights (their curves, the blend of the
// player's camera and the lockout between two) and the event pause (queued
// events of switched-on kinds, looked at after the level's first 12
// seconds, no more often than every 2 seconds).
#include "presentation/action_camera.h"

#include <gtest/gtest.h>

#include <vector>

#include "presentation/action_camera_move.h"
#include "presentation/camera_control.h"
#include "presentation/hit_flight.h"

namespace action_camera_test {
namespace {

using Game::KS::CActionCamera;
using Game::KS::CCameraControl;
using Game::KS::CCameraMove;
using Game::KS::CGameEvent;
using Game::KS::CHitFlight;

TEST(ActionCameraMove, TheFlightAndTheBlendFollowTheirCurves) {
  const struct {
    float progress, flight, blend;
  } cases[] = {
      {0.0f, 0.0f, 0.0f},
      {0.05f, 0.0f, 1.0f - 0.5f * 0.5f * 0.5f},  // the blend eases out over the first tenth
      {0.1f, CMatEaseCurve{3, 4.0f}.Evaluate(0.05f / 0.65f), 1.0f},
      {0.375f, CMatEaseCurve{3, 4.0f}.Evaluate(0.5f), 1.0f},
      {0.7f, 1.0f, 1.0f},
      {0.95f, 1.0f, 1.0f - 0.5f * 0.5f * 0.5f},
      {1.0f, 1.0f, 0.0f},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(CCameraMove::FlightShare(c.progress), c.flight, 1e-5f) << c.progress;
    EXPECT_NEAR(CCameraMove::BlendWeight(c.progress), c.blend, 1e-5f) << c.progress;
  }
}

TEST(ActionCameraMove, AFlightBlendsThePlayersCameraAndSlowsTheGameUntilItEnds) {
  CCameraControl control(nullptr);
  CHitFlight flight;
  CCameraMove move;
  const CMatVector3 from(0.0f, 0.0f, 0.0f), to(100.0f, 0.0f, 0.0f);
  ASSERT_TRUE(flight.Start(1.0f));
  move.Start(from, to);
  // It starts 40 behind the shooter and 50 up, looking past it; it ends at
  // the shooter looking at the target from 80 away.
  EXPECT_NEAR(move.GetStartCamera().GetEye().x, -40.0f, 1e-3f);
  EXPECT_NEAR(move.GetStartCamera().GetEye().y, 50.0f, 1e-3f);
  EXPECT_NEAR(move.GetEndCamera().distance, 80.0f, 1e-3f);
  EXPECT_FLOAT_EQ(flight.GetTimeFactor(), 1.0f);
  std::vector<float> factors;
  int steps = 0;
  while (flight.Update(0.125f)) {
    move.Show(flight.GetProgress(), control);
    factors.push_back(flight.GetTimeFactor());
    ++steps;
    if (steps == 4) {
      // Mid-flight the view is the flight's own camera.
      CCamTarget expected = move.GetStartCamera();
      expected.Lerp(move.GetEndCamera(), CCameraMove::FlightShare(flight.GetProgress()));
      EXPECT_NEAR(control.GetCurrentCamera().GetEye().x, expected.GetEye().x, 1e-3f);
      EXPECT_NEAR(control.GetCurrentCamera().GetEye().y, expected.GetEye().y, 1e-3f);
    }
  }
  EXPECT_FALSE(flight.IsRunning());
  EXPECT_FLOAT_EQ(flight.GetTimeFactor(), 1.0f);
  EXPECT_EQ(steps, 8);
  ASSERT_EQ(factors.size(), 8u);
  EXPECT_NEAR(factors[3], (CMatEaseCurve{4, 4.0f}.Evaluate(0.5f)), 1e-5f);
  // A flight of no length ends at its first step.
  flight.Reset();
  ASSERT_TRUE(flight.Start(0.0f));
  EXPECT_FALSE(flight.Update(0.1f));
  EXPECT_FALSE(flight.IsRunning());
}

TEST(ActionCamera, AFlightLocksOutTheNextForSixSecondsAfterItEnds) {
  CCameraControl control(nullptr);
  CActionCamera camera;
  camera.StartMove(1.0f, CMatVector3(0, 0, 0), CMatVector3(10, 0, 0));
  EXPECT_TRUE(camera.IsMoving());
  camera.StartMove(1.0f, CMatVector3(0, 0, 0), CMatVector3(0, 0, 10));
  EXPECT_FLOAT_EQ(camera.GetMove().GetEndCamera().target.x, 10.0f);  // the second was refused
  // One second of flight, ended at the ninth step; the lockout then runs
  // down only while no flight runs, 48 steps to 0.
  for (int i = 0; i < 9; ++i) camera.Update(control, 0.125f);
  EXPECT_FALSE(camera.IsMoving());
  EXPECT_FLOAT_EQ(camera.GetTimeFactor(), 1.0f);
  for (int i = 0; i < 48; ++i) camera.Update(control, 0.125f);
  camera.StartMove(1.0f, CMatVector3(0, 0, 0), CMatVector3(0, 0, 10));
  EXPECT_FALSE(camera.IsMoving());
  camera.Update(control, 0.125f);
  camera.StartMove(1.0f, CMatVector3(0, 0, 0), CMatVector3(0, 0, 10));
  EXPECT_TRUE(camera.IsMoving());
}

TEST(ActionCamera, EventsOfSwitchedOnKindsPauseTheGameAfterTheQuietStart) {
  CCameraControl control(nullptr);
  CActionCamera camera;
  camera.SetSwitch(CActionCamera::SlotOfKind(13), true);  // slot 0
  camera.SetSwitch(CActionCamera::SlotOfKind(48), true);  // slot 12
  // Kind 8 (slot 1) is a reaction but switched off; kind 48 is no reaction;
  // kind 9 marks the special point; kind 2 has no slot.
  EXPECT_EQ(camera.QueueEvents({{13, {1, 0, 1}}, {8, {2, 0, 2}}, {48, {3, 0, 3}}, {9, {4, 0, 4}}, {2, {5, 0, 5}}}), 1);
  EXPECT_EQ(camera.GetQueuedCount(), 2u);
  EXPECT_FLOAT_EQ(camera.GetLastSpecialPoint().x, 4.0f);
  EXPECT_EQ(camera.QueueEvents({{48, {6, 0, 6}}}), CActionCamera::kNoSlot);

  // Nothing pauses in the level's first 12 seconds.
  int pauses = 0;
  for (int i = 0; i < 96; ++i) pauses += camera.Update(control, 0.125f) ? 1 : 0;
  EXPECT_EQ(pauses, 0);
  EXPECT_FLOAT_EQ(camera.GetLastSpecialPoint().x, 0.0f);
  // Then the whole queue at once, the camera on its first event.
  ASSERT_TRUE(camera.Update(control, 0.125f));
  EXPECT_EQ(camera.GetCurrentEvents().size(), 3u);
  EXPECT_EQ(camera.GetCurrentEvents()[0].slot, 0);
  EXPECT_FLOAT_EQ(control.GetFocus().x, 1.0f);
  EXPECT_EQ(camera.GetQueuedCount(), 0u);
  // A new event waits out the 2-second cooldown.
  camera.QueueEvents({{13, {7, 0, 7}}});
  for (int i = 0; i < 16; ++i) pauses += camera.Update(control, 0.125f) ? 1 : 0;
  EXPECT_EQ(pauses, 0);
  EXPECT_TRUE(camera.Update(control, 0.125f));
  EXPECT_FLOAT_EQ(control.GetFocus().x, 7.0f);
}

TEST(ActionCamera, ResetForgetsThePreviousLevelsEvents) {
  CCameraControl control(nullptr);
  CActionCamera camera;
  camera.SetSwitch(0, true);
  camera.QueueEvents({{13, {1, 0, 1}}});
  for (int i = 0; i < 200; ++i) camera.Update(control, 0.1f);
  camera.QueueEvents({{13, {2, 0, 2}}});
  camera.Reset();
  EXPECT_EQ(camera.GetQueuedCount(), 0u);
  EXPECT_TRUE(camera.GetCurrentEvents().empty());
  EXPECT_FLOAT_EQ(camera.GetRunningTime(), 0.0f);
  for (int i = 0; i < 200; ++i) EXPECT_FALSE(camera.Update(control, 0.1f));
}

}  // namespace
}  // namespace action_camera_test
