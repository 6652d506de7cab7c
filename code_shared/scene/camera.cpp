/*
 * Keeps an orbit camera as a target, two angles and a distance, and works out everything else when
 * asked. GetEye places the eye from these values, GetTransform aims it at the target, and
 * GetViewMatrix inverts that transform, so a setter has no cached matrix to refresh.
 */
#include "code_shared/scene/camera.h"

#include <cmath>

#include "code_shared/math/angle.h"

namespace {

constexpr double kYawTurn = 6.283185307179586;

// fmod keeps the sign of the angle, so -7 becomes about -0.717 and the result lies between minus
// and plus one full turn.
float WrapYaw(float angle) { return static_cast<float>(std::fmod(static_cast<double>(angle), kYawTurn)); }

}  // namespace

CCamTarget::CCamTarget() { fieldOfView = 1.8849558f; }

CCamTarget::CCamTarget(const CMatVector3& eye, const CMatVector3& targetPoint) : CCamTarget() {
  SetEyeAndTarget(eye, targetPoint);
}

void CCamTarget::SetEyeAndTarget(const CMatVector3& eye, const CMatVector3& targetPoint) {
  target = targetPoint;
  // Points from the target to the eye, matching GetEye, which adds the direction to the target.
  const CMatVector3 d = eye - targetPoint;
  distance = d.Length();
  yaw = static_cast<float>(std::atan2(static_cast<double>(d.z), static_cast<double>(d.x)));
  // An eye on the target has no direction: it looks level rather than
  // carrying a NaN pitch into every later transform.
  pitch =
      distance > 0.0f ? static_cast<float>(std::asin(static_cast<double>(d.y) / static_cast<double>(distance))) : 0.0f;
  // Raised only after the pitch is taken: dividing d.y by a longer distance would flatten the
  // angle.
  if (distance < minimumDistance) distance = minimumDistance;
}

void CCamTarget::SetDistance(float value) { distance = value < minimumDistance ? minimumDistance : value; }

void CCamTarget::SetYaw(float angle) { yaw = WrapYaw(angle); }

void CCamTarget::RotateYaw(float delta) { yaw = WrapYaw(yaw + delta); }

CMatVector3 CCamTarget::GetEye() const { return target + DirectionFromAngles(yaw, pitch) * distance; }

void CCamTarget::GetTransform(CMatTransform& out) const {
  out.SetIdentity();
  out.SetLookAt(GetEye(), target, CMatVector3(0.0f, 1.0f, 0.0f));
}

void CCamTarget::GetViewMatrix(CMatMatrix44& out) const {
  CMatTransform transform;
  GetTransform(transform);
  out = TransformToMatrix44(transform.GetInverse());
}

void CCamTarget::Lerp(const CCamTarget& other, float t) {
  target = LerpVector3(target, other.target, t);
  // Yaw goes through the angle helper, while the other values blend linearly: distance 2 towards 6
  // at t = 0.25 gives 3. t is not clamped here.
  yaw = InterpolateAngle(yaw, other.yaw, t);
  pitch += (other.pitch - pitch) * t;
  distance += (other.distance - distance) * t;
  minimumDistance += (other.minimumDistance - minimumDistance) * t;
  pitchLimit += (other.pitchLimit - pitchLimit) * t;
  fieldOfView += (other.fieldOfView - fieldOfView) * t;
}

CMatVector3 LerpVector3(const CMatVector3& a, const CMatVector3& b, float t) { return a + (b - a) * t; }
