/*
 * Wraps, compares and blends angles by removing whole turns, and converts between directions and
 * yaw and pitch.
 */
#include "code_shared/math/angle.h"

#include <cmath>

namespace angle_cpp {

constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;
constexpr float kInvTwoPi = 0.15915494f;

// (x / 2pi - floor(x / 2pi + 0.5)) x 2pi, every step in single precision.
float Wrap(float x) {
  const float turns = x * kInvTwoPi;
  const float whole = std::floor(turns + 0.5f);
  return (turns - whole) * kTwoPi;
}

}  // namespace angle_cpp

float WrapAngle(float angle) {
  // Rounds to the nearest whole turn: for 4 radians that is 1, leaving about -2.283.
  const float whole = std::floor(angle / angle_cpp::kTwoPi + 0.5f);
  return angle - angle_cpp::kTwoPi * whole;
}

float AngleDifference(float a, float b) {
  float d = angle_cpp::Wrap(b) - angle_cpp::Wrap(a);
  // Both wrapped angles lie within half a turn of zero, so one correction is enough: a = 3 and b =
  // -3 give -6, which becomes about 0.283, the short way round.
  if (d < -angle_cpp::kPi) {
    d += angle_cpp::kTwoPi;
  } else if (d >= angle_cpp::kPi) {
    d -= angle_cpp::kTwoPi;
  }
  return d;
}

float InterpolateAngle(float a, float b, float t) {
  const float step = AngleDifference(a, b) * t;
  return angle_cpp::Wrap(a + step);
}

CMatVector3 DirectionFromAngles(float yaw, float pitch) {
  const float cp = std::cos(pitch);
  return CMatVector3(cp * std::cos(yaw), std::sin(pitch), cp * std::sin(yaw));
}

void AnglesFromDirection(const CMatVector3& v, float& yaw, float& pitch) {
  yaw = std::atan2(v.x, v.z);
  const float length = v.Length();
  pitch = std::asin(v.y / length);
}
