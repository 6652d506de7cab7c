#pragma once

#include <cstdint>

#include "code_shared/math/vector3.h"

class CPskCharacterController;

// Seven values: three heights chosen by index, slope limit, skin width, up
// axis (0 x, 1 y, any other z) and radius.
struct CPskControllerParams {
  float m_height[3] = {1.0f, 1.0f, 1.0f};
  float m_slopeLimit = 0.707f;
  float m_skinWidth = 0.1f;
  int32_t m_upAxis = 1;
  float m_radius = 0.5f;
};

struct CPskControllerHit {
  CPskCharacterController* m_controller = nullptr;
  CMatVector3 m_point;
  CMatVector3 m_normal;
  CMatVector3 m_direction;
  float m_length = 0.0f;
};

// Answers whether the controller may push what it met.
class CPskControllerHitCallback {
 public:
  virtual bool OnShapeHit(const CPskControllerHit& hit) = 0;
  virtual bool OnControllerHit() = 0;

 protected:
  ~CPskControllerHitCallback() = default;
};

// A capsule moved by its velocity on every Simulate.
class CPskCharacterController {
 public:
  static constexpr uint32_t kSideAbove = 1;
  static constexpr uint32_t kSideBelow = 2;
  static constexpr uint32_t kSideAround = 4;

  virtual void Release() = 0;
  virtual void SetPosition(const CMatVector3& position) = 0;
  virtual void SetCollisionEnabled(bool enabled) = 0;
  virtual void SetStepOffset(float offset) = 0;
  virtual void SetRadius(float radius) = 0;
  virtual void SetHitCallback(CPskControllerHitCallback* callback) = 0;
  virtual float GetHeight() = 0;
  // Keeps the capsule's lower end in place; false when growing would
  // overlap something.
  virtual bool SetHeight(float height) = 0;

  const CMatVector3& GetPosition() const { return m_position; }
  uint32_t GetCollisionSides() const { return m_collisionSides; }
  int32_t GetHeightIndex() const { return m_heightIndex; }
  const CPskControllerParams& GetParams() const { return m_params; }

  CMatVector3 m_velocity;
  uint32_t m_activeGroups = 0xFFFFFFFFu;

 protected:
  CPskCharacterController(const CPskControllerParams& params, const CMatVector3& position, int32_t heightIndex)
      : m_position(position), m_heightIndex(heightIndex), m_params(params) {}
  virtual ~CPskCharacterController() = default;

  CMatVector3 m_position;
  int32_t m_heightIndex;
  CPskControllerParams m_params;
  uint32_t m_collisionSides = 0;
  bool m_collisionEnabled = true;
};
