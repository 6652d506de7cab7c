// The tactical camera from input values: keys and the mouse pan, rotate and
// zoom the desired camera within the level's bounds and distance limits,
// the pitch follows the distance, and the current camera rises over the
// ground.
#include "presentation/camera_control.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/input/main.h"
#include "code_shared/math/transform.h"
#include "engine/visual/heightfield.h"
#include "presentation/cursor.h"
#include "tools/visual_sections/visual_section_writer.h"

namespace camera_control_test {
namespace {

using Game::KS::CCameraControl;

constexpr float kStep = 0.02f;
constexpr int32_t kKeyW = 32;
constexpr int32_t kKeyD = 13;
constexpr int32_t kKeyS = 28;
constexpr int32_t kKeyX = 33;
constexpr int32_t kCtrl = 73;
constexpr int32_t kAlt = 75;
constexpr int32_t kThirdButton = CCntrlMain::kMouseButtonFirst + 2;

class CRecordingCursor : public Game::KS::CCursor {
 public:
  void ApplyShape(int32_t shape) override { calls.push_back("shape " + std::to_string(shape)); }
  void ApplyFrozen(bool frozen) override { calls.push_back(frozen ? "freeze" : "free"); }
  void ApplyHidden(bool hidden) override { calls.push_back(hidden ? "hide" : "show"); }
  std::vector<std::string> calls;
};

struct Input {
  std::array<int32_t, CCntrlMain::kValueCount> values{};
  Input& Set(int32_t code, int32_t value) {
    values[static_cast<size_t>(code)] = value;
    return *this;
  }
};

// Frames of the same input until the smoothing has settled.
void Settle(CCameraControl& camera, const Input& input, int frames = 200, bool mouse = true, bool keys = true) {
  for (int i = 0; i < frames; ++i) camera.Update(input.values.data(), kStep, mouse, keys, nullptr);
}

// Keys walk the focus 350 a second and the third button drags it 0.75 a
// mickey (y the other way), both in the camera's frame: x to the screen's
// right, y to its top.
TEST(CameraControl, KeysAndTheThirdButtonMoveTheFocusInTheCamerasFrame) {
  const struct {
    const char* what;
    Input input;
    float right, up;
  } cases[] = {
      {"W", Input().Set(kKeyW, 1), 0.0f, 7.0f},
      {"up", Input().Set(78, 1), 0.0f, 7.0f},
      {"D", Input().Set(kKeyD, 1), 7.0f, 0.0f},
      {"W and D", Input().Set(kKeyW, 1).Set(kKeyD, 1), 7.0f, 7.0f},
      {"a drag", Input().Set(kThirdButton, 1).Set(CCntrlMain::kMoveX, 40).Set(CCntrlMain::kMoveY, 20), 30.0f, -15.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CCameraControl camera(nullptr);
    camera.LookAt(CMatVector3(0.0f, 0.0f, 0.0f), false);
    CMatTransform frame;
    camera.GetDesiredCamera().GetTransform(frame);
    const CMatVector3 expected = frame.RotateVector(CMatVector3(c.right, c.up, 0.0f));
    camera.Update(c.input.values.data(), kStep, true, true, nullptr);
    EXPECT_NEAR(camera.GetFocus().x, expected.x, 1e-3f);
    EXPECT_NEAR(camera.GetFocus().z, expected.z, 1e-3f);
    EXPECT_FLOAT_EQ(camera.GetFocus().y, 0.0f);
    EXPECT_TRUE(camera.MovedLastFrame());
  }
  // The default camera looks along -x: W walks towards -x, D towards +z.
  CCameraControl camera(nullptr);
  camera.Update(Input().Set(kKeyW, 1).Set(kKeyD, 1).values.data(), kStep, true, true, nullptr);
  EXPECT_LT(camera.GetFocus().x, -4.0f);
  EXPECT_GT(camera.GetFocus().z, 6.0f);
}

TEST(CameraControl, TurnsAndZoomsMoveTheDesiredCameraAsFarAsItsLimits) {
  const struct {
    const char* what;
    Input input;
    int frames;
    float focusX, focusZ, yaw, distance;
  } cases[] = {
      // Alt turns 0.002 a mickey and keeps the yaw in [0, 2 pi).
      {"alt and a drag right", Input().Set(kAlt, 1).Set(CCntrlMain::kMoveX, 100), 1, 0.0f, 0.0f, 0.25f, 390.0f},
      {"alt and a drag left past 0", Input().Set(kAlt, 1).Set(CCntrlMain::kMoveX, -100), 1, 0.0f, 0.0f,
       0.05f - 0.2f + 6.2831855f, 390.0f},
      // Ctrl zooms 2 a mickey, the wheel 50 a notch, between 165 and 390.
      {"ctrl and a drag up", Input().Set(kCtrl, 1).Set(CCntrlMain::kMoveY, -50), 1, 0.0f, 0.0f, 0.05f, 290.0f},
      {"the wheel for long", Input().Set(CCntrlMain::kWheel, 3), 100, 0.0f, 0.0f, 0.05f, 165.0f},
      {"the wheel back", Input().Set(CCntrlMain::kWheel, -3), 100, 0.0f, 0.0f, 0.05f, 390.0f},
      // The bounds (-100, -50) to (100, 50) stop the focus, each axis on
      // its own.
      {"W for long", Input().Set(kKeyW, 1), 300, -100.0f, -50.0f, 0.05f, 390.0f},
      {"S for long", Input().Set(kKeyS, 1), 300, 100.0f, 50.0f, 0.05f, 390.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CCameraControl camera(nullptr);
    camera.LookAt(CMatVector3(0.0f, 0.0f, 0.0f), false);
    camera.SetBounds(-100.0f, -50.0f, 100.0f, 50.0f);
    Settle(camera, c.input, c.frames);
    EXPECT_NEAR(camera.GetFocus().x, c.focusX, 1e-3f);
    EXPECT_NEAR(camera.GetFocus().z, c.focusZ, 1e-3f);
    EXPECT_NEAR(camera.GetDesiredCamera().yaw, c.yaw, 1e-4f);
    EXPECT_NEAR(camera.GetDesiredDistance(), c.distance, 1e-3f);
  }
}

TEST(CameraControl, TheDesiredCameraFollowsSmoothlyAndThePitchFollowsTheDistance) {
  CCameraControl camera(nullptr);
  camera.LookAt(CMatVector3(0.0f, 0.0f, 0.0f), false);
  // A frame closes 0.15 of the way to the desired distance.
  camera.Update(Input().Set(CCntrlMain::kWheel, 1).values.data(), kStep, true, true, nullptr);
  EXPECT_NEAR(camera.GetDesiredCamera().distance, 390.0f - 0.15f * 50.0f, 1e-3f);
  // Far away the pitch is 0.97; at the nearest 0.27 less.
  EXPECT_NEAR(camera.GetDesiredCamera().pitch, 0.97f - (7.5f / 225.0f) * 0.27f, 1e-4f);
  Settle(camera, Input().Set(CCntrlMain::kWheel, 10));
  EXPECT_NEAR(camera.GetDesiredCamera().pitch, 0.70f, 1e-3f);
  // The focus the target moves to: 0.15 of the way each frame.
  camera.LookAt(CMatVector3(100.0f, 0.0f, 0.0f), true);
  camera.Update(nullptr, kStep, true, true, nullptr);
  EXPECT_NEAR(camera.GetDesiredCamera().target.x, 15.0f, 1e-3f);
}

TEST(CameraControl, KeysAndTheMouseCountOnlyWhenAllowedOrWhileADragGoesOn) {
  CCameraControl camera(nullptr);
  camera.LookAt(CMatVector3(0.0f, 0.0f, 0.0f), false);
  const Input walk = Input().Set(kKeyW, 1);
  camera.Update(walk.values.data(), kStep, true, false, nullptr);
  EXPECT_FLOAT_EQ(camera.GetFocus().z, 0.0f);
  const Input turn = Input().Set(kAlt, 1).Set(CCntrlMain::kMoveX, 100);
  camera.Update(turn.values.data(), kStep, false, true, nullptr);
  EXPECT_FLOAT_EQ(camera.GetDesiredCamera().yaw, 0.05f);
  // A turn begun goes on when the mouse leaves the world.
  camera.Update(turn.values.data(), kStep, true, true, nullptr);
  EXPECT_TRUE(camera.MovedLastFrame());
  camera.Update(turn.values.data(), kStep, false, false, nullptr);
  EXPECT_NEAR(camera.GetDesiredCamera().yaw, 0.45f, 1e-4f);
  EXPECT_NEAR(camera.GetUsageCounter(CCameraControl::kRotateTime), 2.0f * kStep, 1e-6f);
  // The wheel never counts without the mouse.
  camera.Update(Input().Set(CCntrlMain::kWheel, 3).values.data(), kStep, false, true, nullptr);
  EXPECT_FLOAT_EQ(camera.GetDesiredDistance(), 390.0f);
}

TEST(CameraControl, XResetsTheDistanceAndTheTurnAndIsCounted) {
  CCameraControl camera(nullptr);
  Settle(camera, Input().Set(kAlt, 1).Set(CCntrlMain::kMoveX, 10).Set(CCntrlMain::kWheel, 1), 3);
  camera.Update(Input().Set(kKeyX, -1).values.data(), kStep, true, true, nullptr);
  EXPECT_FLOAT_EQ(camera.GetDesiredDistance(), 390.0f);
  EXPECT_FLOAT_EQ(camera.GetDesiredCamera().yaw, 0.05f);
  EXPECT_FLOAT_EQ(camera.GetUsageCounter(CCameraControl::kResetCount), 1.0f);
  camera.ClearUsageCounter(CCameraControl::kResetCount);
  EXPECT_FLOAT_EQ(camera.GetUsageCounter(CCameraControl::kResetCount), 0.0f);
}

TEST(CameraControl, TheCursorTakesTheShapeOfTheDragAndFreezesWhileItLasts) {
  CRecordingCursor cursor;
  CCameraControl camera(&cursor);
  camera.Update(Input().Set(kThirdButton, 1).values.data(), kStep, true, true, nullptr);
  camera.Update(Input().Set(kAlt, 1).values.data(), kStep, true, true, nullptr);
  camera.Update(Input().Set(kCtrl, 1).values.data(), kStep, true, true, nullptr);
  camera.Update(nullptr, kStep, true, true, nullptr);
  EXPECT_EQ(cursor.calls, (std::vector<std::string>{"shape 30", "freeze", "shape 29", "shape 28", "free"}));
  camera.Update(Input().Set(kAlt, 1).values.data(), kStep, true, true, nullptr);
  camera.ResetCursor();
  EXPECT_FALSE(cursor.IsFrozen());
  EXPECT_FALSE(camera.MovedLastFrame());
}

// A heightfield of 3 x 3 samples over 200 x 200 from (-100, -100), all of
// the given height.
Visual::CHeightfield Plateau(float height, std::vector<uint8_t>& bytes) {
  Kit::VisualSections::Heightfield section;
  section.columns = 3;
  section.rows = 3;
  section.origin = {-100.0f, -100.0f};
  section.extent = {200.0f, 200.0f};
  section.heights.assign(9, height);
  Kit::LevelStream::CByteWriter out;
  Kit::VisualSections::WriteHeightfield(out, section);
  bytes = out.TakeBytes();
  CBaseMemoryStreamIn stream(bytes.data(), static_cast<uint32_t>(bytes.size()), false, false);
  return Visual::CHeightfield(stream);
}

TEST(CameraControl, TheCurrentCameraRisesOverTheGroundBetweenEyeAndTarget) {
  std::vector<uint8_t> bytes;
  // On flat ground both rise 20; over a plateau 300 high the ground stands
  // 197 over what the farthest camera allows (103), which lifts both by 120
  // and the rest to the power 0.6, and the 20 more.
  const float high = 120.0f + std::pow(77.0f, 0.6f);
  for (const auto& [ground, lift] : {std::pair{0.0f, 0.0f}, std::pair{300.0f, high}}) {
    SCOPED_TRACE(ground);
    const Visual::CHeightfield heights = Plateau(ground, bytes);
    ASSERT_TRUE(heights.IsValid()) << heights.GetError();
    CCameraControl camera(nullptr);
    camera.LookAt(CMatVector3(-50.0f, 0.0f, 0.0f), false);
    camera.Update(nullptr, kStep, true, true, &heights);
    EXPECT_NEAR(camera.GetCurrentCamera().GetEye().y, camera.GetDesiredCamera().GetEye().y + lift + 20.0f, 0.01f);
    EXPECT_NEAR(camera.GetCurrentCamera().target.y, camera.GetDesiredCamera().target.y + lift + 20.0f, 0.01f);
  }
}

}  // namespace
}  // namespace camera_control_test
