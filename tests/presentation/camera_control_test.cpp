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
  // A frame of the fixed 60 Hz step closes 0.15 of the way to the desired
  // distance.
  constexpr float kFixedStep = 1.0f / 60.0f;
  camera.Update(Input().Set(CCntrlMain::kWheel, 1).values.data(), kFixedStep, true, true, nullptr);
  EXPECT_NEAR(camera.GetDesiredCamera().distance, 390.0f - 0.15f * 50.0f, 1e-3f);
  // Far away the pitch is 0.97; at the nearest 0.27 less.
  EXPECT_NEAR(camera.GetDesiredCamera().pitch, 0.97f - (7.5f / 225.0f) * 0.27f, 1e-4f);
  Settle(camera, Input().Set(CCntrlMain::kWheel, 10));
  EXPECT_NEAR(camera.GetDesiredCamera().pitch, 0.70f, 1e-3f);
  // The focus the target moves to: 0.15 of the way each frame.
  camera.LookAt(CMatVector3(100.0f, 0.0f, 0.0f), true);
  camera.Update(nullptr, kFixedStep, true, true, nullptr);
  EXPECT_NEAR(camera.GetDesiredCamera().target.x, 15.0f, 1e-3f);
}

// The same input moves the camera as far in the same time at 10 frames a
// second as at 60: a short press of W, a notch of the wheel, a drag. The
// camera then rests where it came to, not sliding on for seconds.
TEST(CameraControl, TheSameInputMovesTheCameraAsFarInTheSameTimeAtTenAndAtSixtyFramesASecond) {
  const struct {
    const char* what;
    Input input;
    float seconds;  // how long the input lasts
  } cases[] = {
      {"W held half a second", Input().Set(kKeyW, 1), 0.5f},
      {"a notch of the wheel", Input().Set(CCntrlMain::kWheel, 1), 0.1f},
      {"a drag with the third button",
       Input().Set(kThirdButton, 1).Set(CCntrlMain::kMoveX, 6).Set(CCntrlMain::kMoveY, 3), 0.3f},
  };
  // Where the desired camera is, a tenth of a second apart, for two seconds.
  const auto track = [](const Input& input, float seconds, int32_t rate) {
    CCameraControl camera(nullptr);
    camera.LookAt(CMatVector3(0.0f, 0.0f, 0.0f), false);
    // A first idle frame sets the pitch that the distance gives.
    camera.Update(Input().values.data(), 1.0f / 60.0f, true, true, nullptr);
    std::vector<std::array<float, 3>> samples;
    const int32_t frames = 2 * rate;
    const int32_t held = static_cast<int32_t>(std::lround(seconds * static_cast<float>(rate)));
    // A tenth of a second of input at 60 Hz is six frames of it; a drag
    // moves the mouse as far in total at either rate.
    Input scaled = input;
    if (input.values[CCntrlMain::kWheel] != 0) {
      scaled.values[CCntrlMain::kWheel] = 0;
    }
    const int32_t perFrame = 60 / rate;
    scaled.values[CCntrlMain::kMoveX] *= perFrame;
    scaled.values[CCntrlMain::kMoveY] *= perFrame;
    for (int32_t frame = 1; frame <= frames; ++frame) {
      Input now = frame <= held ? scaled : Input();
      if (frame == 1) now.values[CCntrlMain::kWheel] = input.values[CCntrlMain::kWheel];
      camera.Update(now.values.data(), 1.0f / static_cast<float>(rate), true, true, nullptr);
      if (frame % (rate / 10) == 0) {
        const CCamTarget& desired = camera.GetDesiredCamera();
        samples.push_back({desired.target.x, desired.target.z, desired.distance});
      }
    }
    return samples;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::array<float, 3>> slow = track(c.input, c.seconds, 10);
    const std::vector<std::array<float, 3>> fast = track(c.input, c.seconds, 60);
    ASSERT_EQ(slow.size(), fast.size());
    const std::array<float, 3>& end = fast.back();
    const float moved = std::hypot(end[0], end[1]) + std::abs(end[2] - CCameraControl::kMaxDistance);
    ASSERT_GT(moved, 5.0f) << "the input moved the camera";
    for (size_t i = 0; i < fast.size(); ++i) {
      SCOPED_TRACE("at " + std::to_string(static_cast<float>(i + 1) / 10.0f) + " s");
      // A tenth of the way or less apart while it moves, where a frame's
      // fixed part at 10 Hz fell seconds behind.
      for (size_t k = 0; k < 3; ++k) EXPECT_NEAR(slow[i][k], fast[i][k], 0.1f * moved + 0.5f);
    }
    // A second after the input the camera has come to rest at both rates.
    for (size_t k = 0; k < 3; ++k) EXPECT_NEAR(slow.back()[k], fast.back()[k], 0.5f);
  }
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
