/*
 * Moves a capsule through a scene by sweeping it, without a simulated body. A move is split into a
 * raise, a horizontal part and a drop; each goes through slide, which sweeps, stops short of what
 * it hits and redirects what is left. Each sweep takes the nearest hit from Bullet and passes it
 * to the callback. The position is stored in double and swept in float, and is written back once
 * the three parts are done.
 */
#include "platform/physx/controller.h"

#include <btBulletDynamicsCommon.h>

#include <cmath>

#include "platform/physx/bullet_convert.h"
#include "platform/physx/scene.h"

namespace nx {
namespace {

Vec3 ToFloat(const ExtendedVec3& v) {
  return Vec3{static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
}

// Bullet's capsule height is the straight middle part without the caps: radius 0.5 and height 1
// make a capsule 2 long.
std::unique_ptr<btConvexShape> MakeCapsule(int32_t up, float radius, float height) {
  if (up == 0) return std::make_unique<btCapsuleShapeX>(radius, height);
  if (up == 1) return std::make_unique<btCapsuleShape>(radius, height);
  return std::make_unique<btCapsuleShapeZ>(radius, height);
}

struct SweepResult final : btCollisionWorld::ClosestConvexResultCallback {
  SweepResult(const btVector3& from, const btVector3& to, uint32_t groups)
      : ClosestConvexResultCallback(from, to), m_groups(groups) {}
  // The mask is tested against the actor's group. Groups of 32 and above have no bit and are hit
  // whatever the mask says; testing that first also keeps the shift below 32, where it is defined.
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    const auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
    const auto* actor = static_cast<const Actor*>(object->getUserPointer());
    if (actor == nullptr || (actor->getActorFlags() & kActorDisableCollision) != 0) return false;
    const uint16_t group = actor->getGroup();
    return group >= 32 || ((m_groups >> group) & 1u) != 0;
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool normalInWorldSpace) override {
    const auto* actor = static_cast<const Actor*>(result.m_hitCollisionObject->getUserPointer());
    // Bullet calls this again whenever it finds a nearer hit, so the shape is reset first and
    // cannot be left over from a farther one.
    m_shape = nullptr;
    if (actor != nullptr && result.m_localShapeInfo != nullptr) {
      const int part = result.m_localShapeInfo->m_shapePart;
      if (part >= 0 && static_cast<uint32_t>(part) < actor->getNbShapes()) m_shape = &actor->getShape(part);
    }
    if (m_shape == nullptr && actor != nullptr && actor->getNbShapes() > 0) m_shape = &actor->getShape(0);
    return ClosestConvexResultCallback::addSingleResult(result, normalInWorldSpace);
  }
  uint32_t m_groups;
  Shape* m_shape = nullptr;
};

}  // namespace

// Kept behind a pointer so that the header needs no Bullet types. The destructor is defined below
// this struct because it needs the complete type.
struct Controller::Shapes {
  std::unique_ptr<btConvexShape> capsule;
};

Controller::Controller(Scene& scene, const CapsuleControllerDesc& desc)
    : userData(desc.userData), m_scene(scene), m_desc(desc), m_position(desc.position),
      m_shapes(std::make_unique<Shapes>()) {
  // An axis out of range becomes Z. move and slide build their up vector by comparing with 0, 1
  // and 2, so another value would give them a zero vector.
  if (m_desc.upDirection < 0 || m_desc.upDirection > 2) m_desc.upDirection = 2;
  m_shapes->capsule = MakeCapsule(m_desc.upDirection, m_desc.radius, m_desc.height);
}

Controller::~Controller() = default;

// Places the capsule without a sweep, so nothing is tested on the way or at the new place.
bool Controller::setPosition(const ExtendedVec3& position) {
  m_position = position;
  return true;
}

bool Controller::setRadius(float radius) {
  m_desc.radius = radius;
  m_shapes->capsule = MakeCapsule(m_desc.upDirection, m_desc.radius, m_desc.height);
  return true;
}

// The shape is rebuilt around the same centre: going from height 1 to 2 moves each end out by 0.5,
// and the position does not change.
bool Controller::setHeight(float height) {
  m_desc.height = height;
  m_shapes->capsule = MakeCapsule(m_desc.upDirection, m_desc.radius, m_desc.height);
  return true;
}

bool Controller::sweep(const Vec3& from, const Vec3& to, uint32_t activeGroups, float& fraction, Vec3& normal,
                       Shape*& shape) {
  const btVector3 a = ToBt(from), b = ToBt(to);
  // Without motion there is no hit. The early return also protects the division by the motion's
  // length further down.
  if ((b - a).length2() <= 0) return false;
  SweepResult result(a, b, activeGroups);
  const btTransform start(btMatrix3x3::getIdentity(), a);
  const btTransform end(btMatrix3x3::getIdentity(), b);
  m_scene.getWorld().convexSweepTest(m_shapes->capsule.get(), start, end, result, 0);
  if (!result.hasHit()) return false;
  fraction = static_cast<float>(result.m_closestHitFraction);
  normal = FromBt(result.m_hitNormalWorld.length2() > 0 ? result.m_hitNormalWorld.normalized() : btVector3(0, 0, 0));
  shape = result.m_shape;
  // The callback runs in the middle of a move, so getPosition still gives the starting place and a
  // position set from there is overwritten at the end. The length reported is that of the
  // attempted motion, not the distance to the hit.
  if (m_desc.callback != nullptr && shape != nullptr) {
    ControllerShapeHit hit;
    hit.controller = this;
    hit.shape = shape;
    const btVector3 point = result.m_hitPointWorld;
    hit.worldPos = ExtendedVec3{point.x(), point.y(), point.z()};
    hit.worldNormal = normal;
    const btVector3 motion = b - a;
    hit.length = static_cast<float>(motion.length());
    hit.dir = FromBt(motion / motion.length());
    m_desc.callback->onShapeHit(hit);
  }
  return true;
}

Vec3 Controller::slide(const Vec3& start, const Vec3& motion, uint32_t activeGroups, uint32_t& flags, bool vertical) {
  btVector3 position = ToBt(start);
  btVector3 remaining = ToBt(motion);
  const btVector3 up = btVector3(m_desc.upDirection == 0, m_desc.upDirection == 1, m_desc.upDirection == 2);
  // Four passes bound the work in corners, where each redirected motion may hit another surface;
  // what is left after them is dropped.
  for (int pass = 0; pass < 4 && remaining.length2() > 1e-12; ++pass) {
    float fraction = 1.0f;
    Vec3 normal;
    Shape* shape = nullptr;
    if (!sweep(FromBt(position), FromBt(position + remaining), activeGroups, fraction, normal, shape)) {
      position += remaining;
      break;
    }
    // Stop short by the skin width along the motion.
    const btScalar length = remaining.length();
    // With length 1, a hit at 0.5 and skin 0.1 the capsule travels 0.4. A hit nearer than the skin
    // gives 0 and not a step backwards.
    const btScalar travel = std::max<btScalar>(0, fraction * length - m_desc.skinWidth);
    position += remaining * (travel / length);
    const btVector3 n = ToBt(normal);
    const btScalar along = n.dot(up);
    // Vertical motion ends at its first hit, so the drop does not slide down a slope.
    if (vertical) {
      flags |= remaining.dot(up) < 0 ? kCollisionDown : kCollisionUp;
      break;
    }
    flags |= kCollisionSides;
    (void)along;
    // Takes the part pointing into the surface out of the untravelled motion: (0.6, 0, 0.6)
    // against normal (-1, 0, 0) leaves (0, 0, 0.6).
    btVector3 left = remaining * (1 - travel / length);
    remaining = left - n * n.dot(left);
  }
  return FromBt(position);
}

void Controller::move(const Vec3& displacement, uint32_t activeGroups, float minDistance, uint32_t& collisionFlags,
                      float sharpness) {
  (void)sharpness;
  collisionFlags = 0;
  const Vec3 start = ToFloat(m_position);
  if (!m_collision) {
    m_position =
        ExtendedVec3{m_position.x + displacement.x, m_position.y + displacement.y, m_position.z + displacement.z};
    return;
  }
  const btVector3 d = ToBt(displacement);
  // Short displacements are dropped, not saved up for the next call.
  if (d.length() < minDistance) return;
  const btVector3 up = btVector3(m_desc.upDirection == 0, m_desc.upDirection == 1, m_desc.upDirection == 2);
  const btVector3 vertical = up * d.dot(up);
  const btVector3 horizontal = d - vertical;
  // Up by the step offset, across, then down by the same plus the wanted
  // vertical motion, so that low steps are climbed.
  const btScalar step = horizontal.length2() > 0 ? m_desc.stepOffset : 0;
  uint32_t flags = 0;
  Vec3 position = start;
  // Kept apart from the main flags, since touching a ceiling during the step raise is no collision
  // the caller asked for.
  uint32_t upFlags = 0;
  const Vec3 raised = slide(position, FromBt(up * step), activeGroups, upFlags, true);
  // A low ceiling can cut the raise short, so the drop uses the height really gained: a wanted
  // -0.2 after climbing 0.3 sweeps down 0.5.
  const btScalar climbed = (ToBt(raised) - ToBt(position)).dot(up);
  position = slide(raised, FromBt(horizontal), activeGroups, flags, false);
  position = slide(position, FromBt(vertical - up * climbed), activeGroups, flags, true);
  // A blocked raise counts only when the caller wanted to go up.
  if (vertical.dot(up) > 0 && (upFlags & kCollisionUp) != 0) flags |= kCollisionUp;
  collisionFlags = flags;
  m_position = ExtendedVec3{position.x, position.y, position.z};
}

}  // namespace nx
