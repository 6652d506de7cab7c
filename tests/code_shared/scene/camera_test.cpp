// The orbit camera: eye and target, yaw wrapping, blending and its matrices.

#include <gtest/gtest.h>

#include <cmath>

#include "code_shared/scene/camera.h"

namespace {
constexpr float kPi = 3.14159265358979f;
}

TEST(CamTarget, EyeAndTargetGiveDistanceYawAndPitchBack) {
  // The target is the origin. Yaw is 0 along +x and a quarter turn along +z, and pitch is positive
  // when the eye is above.
  const struct {
    CMatVector3 eye;
    float distance, yaw, pitch;
  } cases[] = {
      {CMatVector3(10, 0, 0), 10.0f, 0.0f, 0.0f},
      {CMatVector3(0, 5, 0), 5.0f, 0.0f, kPi / 2},
      {CMatVector3(0, 0, 3), 3.0f, kPi / 2, 0.0f},
      {CMatVector3(0, 0, 0), 0.001f, 0.0f, 0.0f},  // on the target: level, minimum distance
  };
  for (const auto& c : cases) {
    CCamTarget camera(c.eye, CMatVector3(0, 0, 0));
    EXPECT_FLOAT_EQ(camera.distance, c.distance);
    EXPECT_NEAR(camera.yaw, c.yaw, 1e-6f);
    EXPECT_NEAR(camera.pitch, c.pitch, 1e-6f);
    // The on-target case is left out because the distance was raised to 0.001, so the eye no
    // longer goes back to where it started.
    if (c.distance > 0.01f) {
      const CMatVector3 eye = camera.GetEye();
      EXPECT_NEAR(eye.x, c.eye.x, 1e-5f);
      EXPECT_NEAR(eye.y, c.eye.y, 1e-5f);
      EXPECT_NEAR(eye.z, c.eye.z, 1e-5f);
    }
  }
  CCamTarget defaults;
  EXPECT_FLOAT_EQ(defaults.fieldOfView, 1.8849558f);
  EXPECT_FLOAT_EQ(defaults.pitchLimit, 1.4922565f);
  defaults.SetDistance(0.0f);
  EXPECT_FLOAT_EQ(defaults.distance, 0.001f);
}

TEST(CamTarget, YawWrapsKeepingItsSignAndLerpTakesTheShortWay) {
  CCamTarget camera;
  // 7 - 2 * pi = 0.7168147.
  camera.SetYaw(7.0f);
  EXPECT_NEAR(camera.yaw, 0.7168147f, 1e-6f);
  camera.SetYaw(-1.0f);
  EXPECT_FLOAT_EQ(camera.yaw, -1.0f);
  // -1 - 6 = -7 is past a full turn, so one turn is added back and the result, about -0.717, stays
  // negative.
  camera.RotateYaw(-6.0f);
  EXPECT_NEAR(camera.yaw, -7.0f + 6.2831853f, 1e-5f);

  CCamTarget a, b;
  a.yaw = 3.0f;
  b.yaw = -3.0f;
  b.distance = 3.0f;
  b.target = CMatVector3(2, 0, 0);
  a.Lerp(b, 0.5f);
  // From 3 to -3 the short way is 0.283 across pi, not 6 through zero. Halfway lies on pi itself,
  // where either sign is right, hence the fabs.
  EXPECT_NEAR(std::fabs(a.yaw), kPi, 1e-5f);
  // The untouched camera starts at distance 1, so halfway to 3 is 2.
  EXPECT_FLOAT_EQ(a.distance, 2.0f);
  EXPECT_FLOAT_EQ(a.target.x, 1.0f);
}

TEST(CamTarget, ViewMatrixTakesTheEyeToTheOriginLookingAtTheTarget) {
  CCamTarget camera(CMatVector3(0, 0, -5), CMatVector3(0, 0, 0));
  CMatMatrix44 view;
  camera.GetViewMatrix(view);
  // The target lies 5 ahead on the view's z axis.
  const CMatVector4 target = TransformVector4ByMatrix4(CMatVector4(0, 0, 0, 1), view);
  EXPECT_NEAR(target.x, 0.0f, 1e-5f);
  EXPECT_NEAR(target.y, 0.0f, 1e-5f);
  EXPECT_NEAR(target.z, 5.0f, 1e-5f);
}
