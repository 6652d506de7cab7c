/*
 * Declares a shared joint implementation and one final class for each joint type. CPskJointNX
 * holds the description and the engine joint; the final classes add the setters peculiar to their
 * type, or just fix the type. Inheritance from CPskJoint is virtual so that both bases of a final
 * class share one CPskJoint, and the overrides in CPskJointNX serve the typed interface too.
 */
#pragma once

#include "code_shared/physics/joint.h"
#include "platform/physx/joint.h"

class CPskMainNX;

class CPskJointNX : public virtual CPskJoint {
 public:
  CMatVector3 GetGlobalAnchor() override;
  CMatVector3 GetGlobalAxis() override;
  void SetGlobalAnchor(const CMatVector3& point) override;
  void SetGlobalAxis(const CMatVector3& direction) override;
  void SetActors(CPskActor* a, CPskActor* b) override;
  void Update() override;
  CPskJoint* Clone() override;
  void SetLimitPoint(const CMatVector3& point) override;
  void AddLimitPlane(const CMatVector3& normal, const CMatVector3& point) override;
  // The destructor is protected, so holders end a joint here; it also releases the engine joint.
  void Release() override { delete this; }
  int32_t GetType() override { return m_type; }
  void SetProjection(bool linear, float distance) override;
  CMatTransform GetGlobalPose() override;
  void SetEnabled(bool enabled) override;
  bool IsEnabled() override { return m_enabled; }

  // May be ahead of the engine joint, which keeps its old settings until Update.
  const nx::JointDesc& GetDescription() const { return m_desc; }
  // Null before the first Update and while disabled; Update replaces the joint, so do not keep the
  // pointer across it.
  nx::Joint* GetEngineJoint() const { return m_engine; }
  // Makes a joint of a type for an owner.
  static CPskJointNX* Make(CPskMainNX& owner, int32_t type);

 protected:
  CPskJointNX(CPskMainNX& owner, int32_t type);
  ~CPskJointNX() override;
  void ReleaseEngineJoint();

  // Used by the destructor while an engine joint is held, so the owner must outlive it.
  CPskMainNX& m_owner;
  nx::Joint* m_engine = nullptr;
  // The scene generation m_engine was made in; it has meaning only while m_engine is set.
  uint32_t m_engineGeneration = 0;
  // Must match the final class, since Clone picks the class of the copy by it.
  int32_t m_type;
  nx::JointDesc m_desc;
  bool m_enabled = true;
};

class CPskSphericalJointNX final : public CPskJointNX, public CPskSphericalJoint {
 public:
  explicit CPskSphericalJointNX(CPskMainNX& owner) : CPskJointNX(owner, kTypeSpherical) {}
  void SetJointSpring(float spring, float damper, float target) override;
  void SetTwistLimit(const CMatVector3& low, const CMatVector3& high) override;
  void SetTwistSpring(float spring, float damper) override;
  void SetSwingLimit(const CMatVector3& limit) override;
  void SetSwingSpring(float spring, float damper) override;
};

class CPskRevoluteJointNX final : public CPskJointNX, public CPskRevoluteJoint {
 public:
  explicit CPskRevoluteJointNX(CPskMainNX& owner) : CPskJointNX(owner, kTypeRevolute) {}
  void SetLimit(float low, float high) override;
};

class CPskPrismaticJointNX final : public CPskJointNX, public CPskPrismaticJoint {
 public:
  explicit CPskPrismaticJointNX(CPskMainNX& owner) : CPskJointNX(owner, kTypePrismatic) {}
};

class CPskPointOnLineJointNX final : public CPskJointNX, public CPskPointOnLineJoint {
 public:
  explicit CPskPointOnLineJointNX(CPskMainNX& owner) : CPskJointNX(owner, kTypePointOnLine) {}
};
