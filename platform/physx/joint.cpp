/*
 * Turns joint descriptions into Bullet constraints. Each side's local anchor, axis and normal
 * become a frame on its body, the joint type picks the constraint, and Joint owns it and keeps it
 * in the scene's world. The constraint refers to both bodies, so detach has to run before either
 * body is destroyed; afterwards the joint lives on without a constraint.
 */
#include "platform/physx/joint.h"

#include <btBulletDynamicsCommon.h>

#include <cmath>

#include "platform/physx/bullet_convert.h"
#include "platform/physx/scene.h"

namespace nx {
namespace {

btTransform ActorPose(const Actor* actor) {
  return actor != nullptr ? ToBt(actor->getGlobalPose()) : btTransform::getIdentity();
}

// A constraint frame in the body's space: the anchor, and axes with the
// joint axis as column `axisColumn` (0: X for 6-DoF and slider, 2: Z for
// hinges) and the normal next to it.
btTransform Frame(const Actor* actor, const Vec3& anchor, const Vec3& axis, const Vec3& normal, int axisColumn) {
  btVector3 a = ToBt(axis);
  a = a.length2() > 0 ? a.normalized() : btVector3(1, 0, 0);
  // Removes the part of the normal that lies along the axis: axis (0, 0, 1) with normal (1, 0, 1)
  // leaves (1, 0, 0).
  btVector3 n = ToBt(normal) - a * a.dot(ToBt(normal));
  // A normal that is zero or parallel to the axis leaves nothing to normalize, so some
  // perpendicular is taken instead.
  if (n.length2() < 1e-12) {
    btVector3 q;
    btPlaneSpace1(a, n, q);
  }
  n.normalize();
  const btVector3 b = a.cross(n);
  btMatrix3x3 basis;
  if (axisColumn == 0) {
    // setValue takes rows, so the axis, the normal and their cross product end up as columns.
    basis.setValue(a.x(), n.x(), b.x(), a.y(), n.y(), b.y(), a.z(), n.z(), b.z());
  } else {
    const btVector3 y = a.cross(n);
    basis.setValue(n.x(), y.x(), a.x(), n.y(), y.y(), a.y(), n.z(), y.z(), a.z());
  }
  btVector3 origin = ToBt(anchor);
  // Anchors count from the actor's origin but Bullet's frames from the centre of mass: anchor (0,
  // 1, 0) with mass offset (0, 0.25, 0) becomes (0, 0.75, 0).
  if (actor != nullptr) origin -= ToBt(actor->getMassOffset());
  return btTransform(basis, origin);
}

// The world side is Bullet's shared body of zero mass.
btRigidBody& Body(Actor* actor) { return actor != nullptr ? *actor->getBody() : btTypedConstraint::getFixedBody(); }

void SetAngularLimit(btGeneric6DofSpring2Constraint& c, int axis, bool limited, float low, float high) {
  if (limited) {
    // Bullet reads low above high as a free axis, so swapped limits are put in order here.
    c.setLimit(axis, std::min(low, high), std::max(low, high));
  } else {
    c.setLimit(axis, 1, -1);  // free
  }
}

void SetSpring(btGeneric6DofSpring2Constraint& c, int axis, const SpringDesc& spring) {
  c.enableSpring(axis, true);
  c.setStiffness(axis, spring.spring);
  c.setDamping(axis, spring.damper);
  c.setEquilibriumPoint(axis, spring.targetValue);
}

std::unique_ptr<btTypedConstraint> MakeConstraint(const JointDesc& d) {
  const int column = d.type == JointType::kRevolute ? 2 : 0;
  const btTransform frameA = Frame(d.actor[0], d.localAnchor[0], d.localAxis[0], d.localNormal[0], column);
  const btTransform frameB = Frame(d.actor[1], d.localAnchor[1], d.localAxis[1], d.localNormal[1], column);
  btRigidBody& a = Body(d.actor[0]);
  btRigidBody& b = Body(d.actor[1]);
  switch (d.type) {
    case JointType::kRevolute: {
      auto hinge = std::make_unique<btHingeConstraint>(a, b, frameA, frameB);
      if (d.flags & kRevoluteLimit) hinge->setLimit(d.low.value, d.high.value);
      return hinge;
    }
    case JointType::kPrismatic: return std::make_unique<btSliderConstraint>(a, b, frameA, frameB, true);
    case JointType::kPointOnLine: {
      auto line = std::make_unique<btGeneric6DofSpring2Constraint>(a, b, frameA, frameB);
      // Bullet starts this constraint with its linear axes locked. Freeing axis 0 lets the anchor
      // run along the joint axis while 1 and 2 hold it on the line.
      line->setLimit(0, 1, -1);
      for (int axis = 3; axis < 6; ++axis) line->setLimit(axis, 1, -1);
      return line;
    }
    case JointType::kSpherical: {
      auto ball = std::make_unique<btGeneric6DofSpring2Constraint>(a, b, frameA, frameB);
      // Axis 3 turns about the joint axis and is the twist; 4 and 5 are the swings, limited evenly
      // to both sides.
      SetAngularLimit(*ball, 3, (d.flags & kSphericalTwistLimit) != 0, d.twistLow.value, d.twistHigh.value);
      const bool swing = (d.flags & kSphericalSwingLimit) != 0;
      SetAngularLimit(*ball, 4, swing, -d.swing.value, d.swing.value);
      SetAngularLimit(*ball, 5, swing, -d.swing.value, d.swing.value);
      // The general spring goes first so that the twist and swing springs can replace it on their
      // axes.
      if (d.flags & kSphericalJointSpring)
        for (int axis = 3; axis < 6; ++axis) SetSpring(*ball, axis, d.jointSpring);
      if (d.flags & kSphericalTwistSpring) SetSpring(*ball, 3, d.twistSpring);
      if (d.flags & kSphericalSwingSpring) {
        SetSpring(*ball, 4, d.swingSpring);
        SetSpring(*ball, 5, d.swingSpring);
      }
      return ball;
    }
  }
  return nullptr;
}

}  // namespace

void JointDesc::setGlobalAnchor(const Vec3& point) {
  // Uses the poses of the moment, so the actors must be set and placed before this is called.
  for (int i = 0; i < 2; ++i) localAnchor[i] = FromBt(ActorPose(actor[i]).invXform(ToBt(point)));
}

void JointDesc::setGlobalAxis(const Vec3& direction) {
  btVector3 axis = ToBt(direction);
  if (axis.length2() > 0) axis.normalize();
  btVector3 normal, other;
  btPlaneSpace1(axis, normal, other);
  for (int i = 0; i < 2; ++i) {
    // The transpose of a rotation is its inverse. Both sides get the same world axis and normal,
    // so the joint's zero angle is the actors' present relative pose.
    const btMatrix3x3 toLocal = ActorPose(actor[i]).getBasis().transpose();
    localAxis[i] = FromBt(toLocal * axis);
    localNormal[i] = FromBt(toLocal * normal);
  }
}

Joint::Joint(Scene& scene, const JointDesc& desc) : m_scene(scene), m_desc(desc) {
  m_constraint = MakeConstraint(desc);
  // The second argument switches off collisions between the two joined bodies.
  if (m_constraint != nullptr) m_scene.getWorld().addConstraint(m_constraint.get(), true);
}

Joint::~Joint() {
  if (m_constraint != nullptr) m_scene.getWorld().removeConstraint(m_constraint.get());
}

void Joint::detach(const Actor& actor) {
  if (m_constraint != nullptr) m_scene.getWorld().removeConstraint(m_constraint.get());
  // The constraint leaves the world before it is destroyed. The destructor then finds null and
  // does not remove it twice.
  m_constraint.reset();
  for (Actor*& side : m_desc.actor)
    if (side == &actor) side = nullptr;
}

Vec3 Joint::getGlobalAnchor() const {
  // Follows actor 0 while there is one, else actor 1. With both gone the pose is the identity and
  // the local anchor comes back unchanged.
  const Actor* actor = m_desc.actor[0] != nullptr ? m_desc.actor[0] : m_desc.actor[1];
  const int side = m_desc.actor[0] != nullptr ? 0 : 1;
  return FromBt(ActorPose(actor)(ToBt(m_desc.localAnchor[side])));
}

Vec3 Joint::getGlobalAxis() const {
  const Actor* actor = m_desc.actor[0] != nullptr ? m_desc.actor[0] : m_desc.actor[1];
  const int side = m_desc.actor[0] != nullptr ? 0 : 1;
  return FromBt(ActorPose(actor).getBasis() * ToBt(m_desc.localAxis[side]));
}

}  // namespace nx
