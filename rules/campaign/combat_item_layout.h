#pragma once

#include <cstdint>
#include <memory>

#include "code_shared/math/transform.h"
#include "code_shared/math/vector3.h"

namespace Logic::KS {

// The part of the physics kit that combat items use, seen from the campaign
// rules. The physics kit's main object implements it; tests use a double.

// A physics material: friction and restitution, applied when set. A second
// axis value of -1 means the same as the first.
class CCombatPhysicsMaterial {
 public:
  virtual ~CCombatPhysicsMaterial() = default;
  virtual void SetStaticFriction(float value, float secondAxis) = 0;
  virtual void SetDynamicFriction(float value, float secondAxis) = 0;
  virtual void SetRestitution(float value) = 0;
};

// A description of an actor's shapes and mass, from which actors are made.
class CCombatPhysicsLayout {
 public:
  virtual ~CCombatPhysicsLayout() = default;
  virtual void AddSphere(CCombatPhysicsMaterial* material, float radius, const CMatTransform& localPose) = 0;
  virtual void AddCapsule(CCombatPhysicsMaterial* material, float radius, float height,
                          const CMatTransform& localPose) = 0;
  // Dynamic layouts only; a static layout has no mass.
  virtual void SetMass(float mass) = 0;
  // Frees the layout; it must not be used afterwards.
  virtual void Release() = 0;
};

// An actor made from a layout; owned by the physics kit. A handle without a
// body behind it (released, or a double) ignores the calls and answers zero.
class CCombatPhysicsActor {
 public:
  virtual ~CCombatPhysicsActor() = default;
  // Applied over the next physics step.
  virtual void AddForce(const CMatVector3& /*force*/) {}
  virtual void AddTorque(const CMatVector3& /*torque*/) {}
  virtual void SetLinearVelocity(const CMatVector3& /*velocity*/) {}
  virtual CMatVector3 GetLinearVelocity() const { return CMatVector3(); }
  virtual CMatTransform GetPose() const { return kMatIdentityTransform; }
  // Frees the body; the handle stays valid and inert.
  virtual void Release() {}
};

class CCombatPhysics {
 public:
  virtual ~CCombatPhysics() = default;
  // A new layout; the second and third values are the kit's own.
  virtual CCombatPhysicsLayout* CreateActorLayout(const char* name, bool isStatic, int32_t value1, int32_t value2) = 0;
  // The material of that name, created when absent; owned by the kit.
  virtual CCombatPhysicsMaterial* GetMaterial(const char* name) = 0;
  virtual CCombatPhysicsActor* CreateActor(CCombatPhysicsLayout* layout, const CMatTransform& pose) = 0;
};

// The physics layout of one combat item kind (0 to 11). Only smoke emission
// (2, a static sphere) and grenades (6, a light capsule) have one.
class CCombatItemLayout {
 public:
  static constexpr int32_t kKindSmokeEmission = 2;
  static constexpr int32_t kKindGrenade = 6;

  CCombatItemLayout(int32_t kind, CCombatPhysics& physics);
  ~CCombatItemLayout() { Release(); }

  CCombatItemLayout(const CCombatItemLayout&) = delete;
  CCombatItemLayout& operator=(const CCombatItemLayout&) = delete;

  bool HasLayout() const { return m_layout != nullptr; }
  // An actor at the position with the identity rotation; null without a
  // layout (or when the kit makes none).
  CCombatPhysicsActor* CreateActor(const CMatVector3& position) const;
  // Releases the layout; later CreateActor calls answer null.
  void Release();

 private:
  CCombatPhysics& m_physics;
  CCombatPhysicsLayout* m_layout = nullptr;
};

}  // namespace Logic::KS
