#pragma once

#include <cstdint>
#include <string>

#include "code_shared/math/vector3.h"

// A named physics material, shared and counted: friction, restitution and
// two values of the game's own that ray casts report (user value) and
// filter on (filter flags).
class CPskMaterial {
 public:
  // Drops one reference; the last one removes the material.
  virtual void Release() = 0;
  // Sends the stored values to the engine.
  virtual void Apply() = 0;

  // A second axis value of exactly -1 means the same as the first.
  void SetStaticFriction(float value, float secondAxis);
  void SetDynamicFriction(float value, float secondAxis);
  void SetRestitution(float value);
  // Both take effect at the next Apply.
  void SetAnisotropyDirection(const CMatVector3& direction) { m_anisotropyDirection = direction; }
  void DisableFriction() { m_noFriction = true; }

  const std::string& GetName() const { return m_name; }
  float GetStaticFriction() const { return m_staticFriction; }
  float GetStaticFrictionV() const { return m_staticFrictionV; }
  float GetDynamicFriction() const { return m_dynamicFriction; }
  float GetDynamicFrictionV() const { return m_dynamicFrictionV; }
  float GetRestitution() const { return m_restitution; }

  int32_t m_userValue = 0;
  uint32_t m_filterFlags = 0;

 protected:
  explicit CPskMaterial(std::string name) : m_name(std::move(name)) {}
  virtual ~CPskMaterial() = default;

  std::string m_name;
  float m_staticFriction = 0.0f;
  float m_staticFrictionV = 0.0f;
  float m_dynamicFriction = 0.0f;
  float m_dynamicFrictionV = 0.0f;
  float m_restitution = 0.0f;
  CMatVector3 m_anisotropyDirection;
  bool m_noFriction = false;
};
