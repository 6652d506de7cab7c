#pragma once

#include <cstdint>
#include <memory>

#include "platform/physx/types.h"

namespace nx {

class Controller;
class Scene;
class Shape;

struct ExtendedVec3 {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
};

// Collision flags of a move.
inline constexpr uint32_t kCollisionSides = 1;
inline constexpr uint32_t kCollisionUp = 2;
inline constexpr uint32_t kCollisionDown = 4;

enum ControllerAction : uint32_t { kActionNone = 0, kActionPush = 1 };

struct ControllerShapeHit {
  Controller* controller = nullptr;
  Shape* shape = nullptr;
  ExtendedVec3 worldPos;
  Vec3 worldNormal;
  Vec3 dir;
  float length = 0.0f;
};

class ControllerHitReport {
 public:
  virtual ~ControllerHitReport() = default;
  virtual ControllerAction onShapeHit(const ControllerShapeHit& hit) = 0;
  virtual ControllerAction onControllerHit() = 0;
};

struct CapsuleControllerDesc {
  ExtendedVec3 position;
  int32_t upDirection = 1;  // 0 x, 1 y, 2 z
  float slopeLimit = 0.707f;
  float skinWidth = 0.1f;
  float stepOffset = 0.5f;
  float radius = 0.5f;
  float height = 1.0f;
  uint32_t climbingMode = 1;
  uint32_t interactionFlag = 0;
  ControllerHitReport* callback = nullptr;
  void* userData = nullptr;
};

// A capsule moved by sweeps through the scene's static and moving shapes:
// it slides along what it meets, climbs steps up to the step offset and
// reports which sides touched.
class Controller {
 public:
  Controller(Scene& scene, const CapsuleControllerDesc& desc);
  ~Controller();

  void move(const Vec3& displacement, uint32_t activeGroups, float minDistance, uint32_t& collisionFlags,
            float sharpness);
  bool setPosition(const ExtendedVec3& position);
  const ExtendedVec3& getPosition() const { return m_position; }
  const ExtendedVec3& getFilteredPosition() const { return m_position; }
  void setCollision(bool enabled) { m_collision = enabled; }
  void setStepOffset(float offset) { m_desc.stepOffset = offset; }
  bool setRadius(float radius);
  bool setHeight(float height);
  float getHeight() const { return m_desc.height; }
  float getRadius() const { return m_desc.radius; }
  int32_t getUpDirection() const { return m_desc.upDirection; }
  // Nothing is cached between moves, so a changed scene needs no work.
  void reportSceneChanged() {}
  void* userData = nullptr;

 private:
  struct Shapes;
  bool sweep(const Vec3& from, const Vec3& to, uint32_t activeGroups, float& fraction, Vec3& normal, Shape*& shape);
  Vec3 slide(const Vec3& start, const Vec3& motion, uint32_t activeGroups, uint32_t& flags, bool vertical);

  Scene& m_scene;
  CapsuleControllerDesc m_desc;
  ExtendedVec3 m_position;
  bool m_collision = true;
  std::unique_ptr<Shapes> m_shapes;
};

}  // namespace nx
