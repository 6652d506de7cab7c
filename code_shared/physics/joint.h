#pragma once

#include <cstdint>

#include "code_shared/math/transform.h"
#include "code_shared/math/vector3.h"

class CPskActor;

// A joint between two actors (or an actor and the world), configured as a
// description first and made real by Update.
class CPskJoint {
 public:
  static constexpr int32_t kTypeSpherical = 0;
  static constexpr int32_t kTypePrismatic = 1;
  static constexpr int32_t kTypeRevolute = 2;
  static constexpr int32_t kTypePointOnLine = 3;

  virtual CMatVector3 GetGlobalAnchor() = 0;
  virtual CMatVector3 GetGlobalAxis() = 0;
  virtual void SetGlobalAnchor(const CMatVector3& point) = 0;
  virtual void SetGlobalAxis(const CMatVector3& direction) = 0;
  virtual void SetActors(CPskActor* a, CPskActor* b) = 0;
  virtual void Update() = 0;
  virtual CPskJoint* Clone() = 0;
  virtual void SetLimitPoint(const CMatVector3& point) = 0;
  virtual void AddLimitPlane(const CMatVector3& normal, const CMatVector3& point) = 0;
  virtual void Release() = 0;
  virtual int32_t GetType() = 0;
  virtual void SetProjection(bool linear, float distance) = 0;
  // The second actor's rotation at the anchor; identity without a joint.
  virtual CMatTransform GetGlobalPose() = 0;
  virtual void SetEnabled(bool enabled) = 0;
  virtual bool IsEnabled() = 0;

 protected:
  virtual ~CPskJoint() = default;
};

// Limits are (value, hardness, restitution).
class CPskSphericalJoint : public virtual CPskJoint {
 public:
  virtual void SetJointSpring(float spring, float damper, float target) = 0;
  virtual void SetTwistLimit(const CMatVector3& low, const CMatVector3& high) = 0;
  virtual void SetTwistSpring(float spring, float damper) = 0;
  virtual void SetSwingLimit(const CMatVector3& limit) = 0;
  virtual void SetSwingSpring(float spring, float damper) = 0;
};

class CPskRevoluteJoint : public virtual CPskJoint {
 public:
  // Both exactly 0: no limit.
  virtual void SetLimit(float low, float high) = 0;
};

class CPskPrismaticJoint : public virtual CPskJoint {};

class CPskPointOnLineJoint : public virtual CPskJoint {};
