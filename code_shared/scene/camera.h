#pragma once
// Cameras of the scene layer: a field of view and the camera's world
// transform and view matrix. CCamTarget is an orbit camera looking at a
// target point from a yaw and pitch at a distance; the game's camera
// controller blends two of them with Lerp.

#include "code_shared/math/matrix44.h"
#include "code_shared/math/transform.h"
#include "code_shared/math/vector3.h"

class CCamBase {
 public:
  virtual void GetTransform(CMatTransform& out) const = 0;
  virtual void GetViewMatrix(CMatMatrix44& out) const = 0;
  virtual ~CCamBase() = default;

  float fieldOfView = 0.0f;
};

class CCamTarget : public CCamBase {
 public:
  CCamTarget();
  CCamTarget(const CMatVector3& eye, const CMatVector3& target);

  // An eye on the target gives pitch 0 and the minimum distance.
  void SetEyeAndTarget(const CMatVector3& eye, const CMatVector3& target);
  void SetDistance(float value);
  void SetYaw(float angle);
  void RotateYaw(float delta);
  CMatVector3 GetEye() const;
  void GetTransform(CMatTransform& out) const override;
  void GetViewMatrix(CMatMatrix44& out) const override;
  void Lerp(const CCamTarget& other, float t);

  CMatVector3 target;
  float yaw = 0.0f;
  float pitch = 0.0f;
  float distance = 1.0f;
  float minimumDistance = 0.001f;
  float pitchLimit = 1.4922565f;
};

CMatVector3 LerpVector3(const CMatVector3& a, const CMatVector3& b, float t);
