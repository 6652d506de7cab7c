/*
 * Gives game code a handle on a physics body that does not depend on the engine behind it.
 * Transform, table index and kind are plain fields in the base classes, read without a virtual
 * call, while operations on the body are virtual and left to the implementation. The
 * implementation must keep m_transform in step with the body.
 */
#pragma once

#include <cstdint>

#include "code_shared/math/matrix33.h"
#include "code_shared/math/transform.h"
#include "code_shared/math/vector3.h"

// Something placed in the physics scene: its transform (refreshed after
// every step for moving actors) and its entry in the system's actor table.
class CPskEntity {
 public:
  const CMatTransform& GetTransform() const { return m_transform; }
  int32_t GetTableIndex() const { return m_tableIndex; }

 protected:
  CPskEntity() = default;
  // Protected, so nobody can delete an object through a CPskEntity pointer; an actor is ended with
  // Release.
  virtual ~CPskEntity() = default;

  CMatTransform m_transform = kMatIdentityTransform;
  int32_t m_tableIndex = 0;
};

// One body in the scene, made from an actor layout.
class CPskActor : public CPskEntity {
 public:
  // The kinds are bits, so they can be combined (1 | 2 = 3) and must be tested with &, as IsStatic
  // does.
  static constexpr uint8_t kKindStatic = 1;
  static constexpr uint8_t kKindKinematic = 2;

  virtual void Release() = 0;
  virtual void SetPosition(const CMatVector3& position) = 0;
  // In CPskActorNX the Set calls for position and pose update m_transform at once, whereas the
  // Move calls leave it as it was until the transform is next read back from the engine.
  virtual void MovePosition(const CMatVector3& position) = 0;
  // Only the rotation of the pose is read.
  virtual void SetPose(const CMatTransform& pose) = 0;
  virtual void MoveOrientation(const CMatMatrix33& rotation) = 0;
  virtual void SetLinearVelocity(const CMatVector3& velocity) = 0;
  virtual void AddForce(const CMatVector3& force) = 0;
  virtual CMatVector3 GetLinearVelocity() = 0;
  virtual void SetMaxAngularVelocity(float value) = 0;
  virtual void SetLinearDamping(float value) = 0;
  virtual CMatVector3 GetLinearMomentum() = 0;
  virtual void SetAngularVelocity(const CMatVector3& velocity) = 0;
  virtual void AddTorque(const CMatVector3& torque) = 0;
  virtual CMatVector3 GetAngularVelocity() = 0;
  virtual void SetAngularMomentum(const CMatVector3& momentum) = 0;
  virtual void SetAngularDamping(float value) = 0;
  virtual void SetSleeping(bool sleeping) = 0;
  virtual void SetSleepEnergyThreshold(float value) = 0;
  virtual bool IsSleeping() = 0;
  virtual void SetGravityEnabled(bool enabled) = 0;
  virtual void SetMass(float mass) = 0;
  virtual float GetMass() = 0;
  virtual void SetKinematic(bool kinematic) = 0;
  virtual void SetActorCollisionEnabled(bool enabled) = 0;
  virtual void SetRaycastEnabled(bool enabled) = 0;
  virtual void SetGroup(uint16_t group) = 0;
  virtual uint16_t GetGroup() = 0;

  uint8_t GetKindFlags() const { return m_kindFlags; }
  bool IsStatic() const { return (m_kindFlags & kKindStatic) != 0; }

  uint8_t m_userByte0 = 0;
  uint8_t m_userByte1 = 0;
  int32_t m_userValue = 0;

 protected:
  uint8_t m_kindFlags = 0;
};
