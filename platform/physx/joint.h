#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/physx/types.h"

class btTypedConstraint;

namespace nx {

class Actor;
class Scene;

enum class JointType : int32_t { kPrismatic = 0, kRevolute = 1, kSpherical = 3, kPointOnLine = 4 };

// Spherical flags.
inline constexpr uint32_t kSphericalTwistLimit = 1;
inline constexpr uint32_t kSphericalSwingLimit = 2;
inline constexpr uint32_t kSphericalTwistSpring = 4;
inline constexpr uint32_t kSphericalSwingSpring = 8;
inline constexpr uint32_t kSphericalJointSpring = 16;
// Revolute flags.
inline constexpr uint32_t kRevoluteLimit = 1;

struct JointLimitDesc {
  float value = 0.0f;
  float restitution = 0.0f;
  float hardness = 1.0f;
};

struct SpringDesc {
  float spring = 0.0f;
  float damper = 0.0f;
  float targetValue = 0.0f;
};

struct JointDesc {
  JointType type = JointType::kSpherical;
  Actor* actor[2] = {nullptr, nullptr};  // null: the world
  Vec3 localAnchor[2];
  Vec3 localAxis[2] = {{0, 0, 1}, {0, 0, 1}};
  Vec3 localNormal[2] = {{1, 0, 0}, {1, 0, 0}};
  uint32_t flags = 0;
  JointLimitDesc twistLow, twistHigh, swing;  // spherical
  JointLimitDesc low, high;                   // revolute
  SpringDesc twistSpring, swingSpring, jointSpring;
  uint32_t projectionMode = 0;
  float projectionDistance = 1.0f;

  // Local anchors and axes of both actors from a world point or direction
  // at the actors' current poses.
  void setGlobalAnchor(const Vec3& point);
  void setGlobalAxis(const Vec3& direction);
};

// A joint between two actors of a scene, or an actor and the world. A joint
// whose actor is released goes slack: it holds nothing from then on.
class Joint {
 public:
  ~Joint();
  const JointDesc& getDesc() const { return m_desc; }
  bool isBroken() const { return m_constraint == nullptr; }
  Vec3 getGlobalAnchor() const;
  Vec3 getGlobalAxis() const;
  // Kept for readers; the solver has no limit planes.
  void setLimitPoint(const Vec3& point) { m_limitPoint = point; }
  void addLimitPlane(const Vec3& normal, const Vec3& point) { m_limitPlanes.push_back({normal, point}); }
  size_t getNbLimitPlanes() const { return m_limitPlanes.size(); }

 private:
  friend class Scene;
  Joint(Scene& scene, const JointDesc& desc);
  // The actor goes away: the joint lets go of everything.
  void detach(const Actor& actor);

  Scene& m_scene;
  JointDesc m_desc;
  std::unique_ptr<btTypedConstraint> m_constraint;
  Vec3 m_limitPoint;
  std::vector<std::pair<Vec3, Vec3>> m_limitPlanes;
};

}  // namespace nx
