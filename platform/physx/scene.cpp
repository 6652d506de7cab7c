/*
 * Runs rigid bodies, contacts and queries on a Bullet world. Each actor owns one body whose
 * compound holds its shapes in the same order as the shape list, so Bullet's child index is the
 * shape index. Bodies sit at the centre of mass, and actor poses are converted on the way in and
 * out. During a step, pairs pass the broadphase filter, then the near callback, then the material
 * callback. Ray queries walk the broadphase trees and test shapes singly; overlap queries use a
 * temporary object. Joints must let go of an actor before its body is deleted.
 */
#include "platform/physx/scene.h"

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <mutex>

#include "platform/physx/bullet_convert.h"
#include "platform/physx/joint.h"
#include "platform/physx/triangle_mesh.h"

namespace nx {
namespace {

// Damping in the engine's sense (a rate per second) as Bullet's factor, so
// that Bullet's (1 - d)^dt decays like e^(-rate dt) for any rate.
btScalar BulletDamping(float rate) { return rate > 0.0f ? 1.0 - std::exp(-static_cast<double>(rate)) : 0.0; }

// Box dimensions are half extents, so 0.5 on each axis gives 8 * 0.125 = 1. A capsule is a
// cylinder plus one sphere for its two caps. Shapes of the other types count as 0 and so add
// nothing to a mass taken from density.
float ShapeVolume(const ShapeDesc& d) {
  constexpr float kPi = 3.14159265f;
  switch (d.type) {
    case ShapeType::kBox: return 8.0f * std::fabs(d.dimensions.x * d.dimensions.y * d.dimensions.z);
    case ShapeType::kSphere: return 4.0f / 3.0f * kPi * d.radius * d.radius * d.radius;
    case ShapeType::kCapsule:
      return kPi * d.radius * d.radius * d.height + 4.0f / 3.0f * kPi * d.radius * d.radius * d.radius;
    default: return 0.0f;
  }
}

bool IsConvex(ShapeType type) {
  return type == ShapeType::kBox || type == ShapeType::kSphere || type == ShapeType::kCapsule;
}

// createActor stores the actor in the user pointer. Objects made without one, such as the probe of
// an overlap query, give null.
Actor* ActorOf(const btCollisionObject* object) {
  return object != nullptr ? static_cast<Actor*>(object->getUserPointer()) : nullptr;
}

bool KindMatches(const Actor& actor, ShapesType kind) {
  return actor.isDynamic() ? (kind & kDynamicShapes) != 0 : (kind & kStaticShapes) != 0;
}

// Group 3 with mask 8 passes, as bit 3 is set. Groups from 32 up have no bit and pass each mask;
// testing them first keeps the shift in its defined range.
bool GroupInMask(uint16_t group, uint32_t groups) { return group >= 32 || ((groups >> group) & 1u) != 0; }

// Finds our shape behind a contact's wrapper chain: the wrapper whose
// parent is the actor's compound names the shape by its child index; one
// below it (a mesh's or height field's triangle) names the triangle.
const Shape* ShapeOf(const btCollisionObjectWrapper* wrap, int32_t& triangle) {
  triangle = -1;
  const btCollisionObjectWrapper* below = nullptr;
  // Walks outwards from the innermost wrapper, remembering the one just left, so that the triangle
  // below the compound's child can be named once the child is found.
  for (const btCollisionObjectWrapper* w = wrap; w != nullptr; below = w, w = w->m_parent) {
    if (w->m_parent == nullptr || !w->m_parent->getCollisionShape()->isCompound()) continue;
    const Actor* actor = ActorOf(w->getCollisionObject());
    // The index is checked before use, and a contact that cannot be traced to a shape gives null.
    if (actor == nullptr || w->m_index < 0 || static_cast<uint32_t>(w->m_index) >= actor->getNbShapes()) return nullptr;
    if (below != nullptr) triangle = below->m_index;
    return &actor->getShape(static_cast<uint32_t>(w->m_index));
  }
  return nullptr;
}

// Friction and restitution of a contact: the average of the two materials,
// as the engine combines them.
bool CombineMaterials(btManifoldPoint& cp, const btCollisionObjectWrapper* wrap0, int, int,
                      const btCollisionObjectWrapper* wrap1, int, int) {
  // Bullet calls this as it adds a contact point, for bodies that carry the custom material flag.
  // The world points go along because a height field finds its material by position.
  int32_t tri0 = -1, tri1 = -1;
  const Shape* s0 = ShapeOf(wrap0, tri0);
  const Shape* s1 = ShapeOf(wrap1, tri1);
  if (s0 == nullptr || s1 == nullptr) return false;
  const Scene& scene = s0->getActor().getScene();
  const Material* m0 = scene.getMaterialFromIndex(s0->materialAt(FromBt(cp.getPositionWorldOnA()), tri0));
  const Material* m1 = scene.getMaterialFromIndex(s1->materialAt(FromBt(cp.getPositionWorldOnB()), tri1));
  // A material may have been released while shapes still carry its index. Index 0 is created with
  // the scene and cannot be released, so it can stand in.
  if (m0 == nullptr) m0 = scene.getMaterialFromIndex(0);
  if (m1 == nullptr) m1 = scene.getMaterialFromIndex(0);
  auto friction = [](const Material* m) {
    return (m->getDesc().flags & kMaterialDisableFriction) != 0 ? 0.0f : m->getDesc().dynamicFriction;
  };
  // A disabled friction enters as 0 and is still averaged: against 0.5 it gives 0.25, not 0.
  cp.m_combinedFriction = 0.5f * (friction(m0) + friction(m1));
  cp.m_combinedRestitution = 0.5f * (m0->getDesc().restitution + m1->getDesc().restitution);
  return true;
}

}  // namespace

// The broadphase keeps pairs of everything that may ever touch; groups and
// flags, which may change at any time, are judged per step in the near
// callback.
class PairFilter final : public btOverlapFilterCallback {
 public:
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    const Actor* a = ActorOf(static_cast<btCollisionObject*>(p0->m_clientObject));
    const Actor* b = ActorOf(static_cast<btCollisionObject*>(p1->m_clientObject));
    // Objects without an actor fall back to a group and mask test. Between actors, a pair is kept
    // when at least one of them is dynamic, since two static ones have nothing to solve.
    if (a == nullptr || b == nullptr) return (p0->m_collisionFilterGroup & p1->m_collisionFilterMask) != 0;
    return a->isDynamic() || b->isDynamic();
  }
};

// The order of members matters: the world takes pointers to the parts above it, so it is built
// after them and destroyed before them.
struct Scene::World {
  btDefaultCollisionConfiguration configuration;
  btCollisionDispatcher dispatcher{&configuration};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  PairFilter filter;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
};

namespace {

// Called in each step for each overlapping pair, which is how a changed group or flag takes effect
// without rebuilding the pair cache.
void NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info) {
  const Actor* a = ActorOf(static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject));
  const Actor* b = ActorOf(static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject));
  if (a != nullptr && b != nullptr && !a->getScene().actorsMayCollide(*a, *b)) {
    // Contacts from before the pair was switched off must not be solved.
    if (pair.m_algorithm != nullptr) {
      btManifoldArray manifolds;
      pair.m_algorithm->getAllContactManifolds(manifolds);
      for (int i = 0; i < manifolds.size(); ++i) manifolds[i]->clearManifold();
    }
    return;
  }
  btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
}

}  // namespace

bool ActorDesc::isValid() const {
  // An actor without a body is static and only has to have shapes; the mass and convexity rules
  // below concern bodies.
  if (body == nullptr) return !shapes.empty();
  if (body->mass < 0.0f || density < 0.0f) return false;
  const bool kinematic = (body->flags & kBodyKinematic) != 0;
  float volume = 0.0f;
  for (const ShapeDesc* shape : shapes) {
    if (shape == nullptr) return false;
    // Triangle meshes, height fields and planes are accepted on a body only while it is kinematic,
    // as they have no volume or inertia to be simulated with.
    if (!IsConvex(shape->type) && !kinematic) return false;
    volume += ShapeVolume(*shape);
  }
  // The mass is either given or follows from density and volume: mass 0, density 2 and a unit box
  // are enough. A body made only of meshes needs an explicit mass.
  return body->mass > 0.0f || (density > 0.0f && volume > 0.0f);
}

uint16_t Shape::materialAt(const Vec3& worldPoint, int32_t triangle) const {
  if (m_desc.type == ShapeType::kMesh) {
    // Without a triangle number, or without materials in the mesh, the shape's own material
    // applies.
    if (m_desc.mesh != nullptr && m_desc.mesh->hasMaterials() && triangle >= 0)
      return m_desc.mesh->getTriangleMaterial(static_cast<uint32_t>(triangle));
    return m_desc.materialIndex;
  }
  if (m_desc.type == ShapeType::kHeightField && m_desc.heightField != nullptr) {
    const btTransform shapePose = m_actor->getBody()->getWorldTransform() * ToBt(m_childPose);
    const btVector3 local = shapePose.invXform(ToBt(worldPoint));
    // The child pose carries Bullet's centring; undo it to the grid frame.
    const HeightField& field = *m_desc.heightField;
    // These are the gaps between grid lines, one fewer than the lines themselves.
    const float rows = static_cast<float>(field.getNbRows() - 1);
    const float columns = static_cast<float>(field.getNbColumns() - 1);
    // Bullet's origin is the middle of the grid. With 5 rows at spacing 2, local x = -4 gives -2 +
    // 2 = row 0.
    const float r = static_cast<float>(local.x()) / std::fabs(m_desc.rowScale) + rows * 0.5f;
    const float c = static_cast<float>(local.z()) / std::fabs(m_desc.columnScale) + columns * 0.5f;
    // A negative scale means the heights were handed to Bullet in reverse, so the row is counted
    // from the other end: 0 becomes 4 in a grid of 5 rows.
    const float row = m_desc.rowScale < 0.0f ? rows - r : r;
    const float column = m_desc.columnScale < 0.0f ? columns - c : c;
    return field.materialAt(row, column);
  }
  return m_desc.materialIndex;
}

// ---------------------------------------------------------------- Actor

Mat34 Actor::bodyToActor(const Mat34& bodyPose) const {
  btTransform t = ToBt(bodyPose);
  // Steps back from the centre of mass along the body's own axes. Unrotated, a body at (0, 2, 0)
  // with offset (0, 0.5, 0) belongs to an actor at (0, 1.5, 0). The rotation is the same for both.
  t.setOrigin(t(-ToBt(m_massOffset)));
  return FromBt(t);
}

void Actor::setBodyPose(const Mat34& actorPose) {
  btTransform t = ToBt(actorPose);
  // The reverse of bodyToActor: moves the origin from the actor's to the centre of mass, so
  // m_massOffset must be set before this is called.
  t.setOrigin(t(ToBt(m_massOffset)));
  m_body->setWorldTransform(t);
  // The interpolated pose is set along with the real one so that it does not stay behind at the
  // old place.
  m_body->setInterpolationWorldTransform(t);
  refreshBroadphase();
}

void Actor::refreshBroadphase() {
  // A body not yet in the world has no handle and gets its bounds when it is added. For one in the
  // world the bounds are renewed at once, so queries before the next step find it at its new
  // place.
  if (m_body->getBroadphaseHandle() != nullptr) m_scene->m_world->updateSingleAabb(m_body.get());
}

Mat34 Actor::getGlobalPose() const { return bodyToActor(FromBt(m_body->getWorldTransform())); }
Vec3 Actor::getGlobalPosition() const { return getGlobalPose().t; }
Mat33 Actor::getGlobalOrientation() const { return FromBt(m_body->getWorldTransform().getBasis()); }

void Actor::setGlobalPosition(const Vec3& position) {
  Mat34 pose = getGlobalPose();
  pose.t = position;
  setBodyPose(pose);
  // An immediate placement cancels a pending move, which would otherwise pull the actor away in
  // the next step.
  m_hasTarget = false;
}

void Actor::setGlobalOrientation(const Mat33& orientation) {
  Mat34 pose = getGlobalPose();
  pose.M = orientation;
  setBodyPose(pose);
  m_hasTarget = false;
}

void Actor::moveGlobalPosition(const Vec3& position) {
  // The first move call since the last step starts from the present pose and later ones only
  // change their part, so a position and an orientation can be given separately and are reached
  // together. Nothing moves until simulate.
  if (!m_hasTarget) m_target = getGlobalPose();
  m_target.t = position;
  m_hasTarget = true;
}

void Actor::moveGlobalOrientation(const Mat33& orientation) {
  if (!m_hasTarget) m_target = getGlobalPose();
  m_target.M = orientation;
  m_hasTarget = true;
}

void Actor::setLinearVelocity(const Vec3& v) {
  if (m_isDynamic) m_body->setLinearVelocity(ToBt(v));
}
Vec3 Actor::getLinearVelocity() const { return FromBt(m_body->getLinearVelocity()); }
void Actor::setAngularVelocity(const Vec3& v) {
  if (m_isDynamic) m_body->setAngularVelocity(ToBt(v));
}
Vec3 Actor::getAngularVelocity() const { return FromBt(m_body->getAngularVelocity()); }
Vec3 Actor::getLinearMomentum() const { return FromBt(m_body->getLinearVelocity() * m_mass); }

void Actor::setAngularMomentum(const Vec3& momentum) {
  if (!m_isDynamic) return;
  // Angular velocity is the inverse inertia times the momentum: inertia 2 about an axis and
  // momentum 4 give 2. The world tensor is used because the momentum is in world axes.
  m_body->setAngularVelocity(m_body->getInvInertiaTensorWorld() * ToBt(momentum));
}

void Actor::addForce(const Vec3& force, bool wake) {
  if (!m_isDynamic) return;
  // Bullet gathers forces and applies them in the next step. Without the wake flag a sleeping body
  // is left asleep.
  m_body->applyCentralForce(ToBt(force));
  if (wake) m_body->activate(true);
}

void Actor::addTorque(const Vec3& torque, bool wake) {
  if (!m_isDynamic) return;
  m_body->applyTorque(ToBt(torque));
  if (wake) m_body->activate(true);
}

void Actor::setLinearDamping(float value) {
  // Bullet sets both dampings together. The angular one is read back already converted, so it must
  // not go through BulletDamping again.
  if (m_isDynamic) m_body->setDamping(BulletDamping(value), m_body->getAngularDamping());
}
void Actor::setAngularDamping(float value) {
  if (m_isDynamic) m_body->setDamping(m_body->getLinearDamping(), BulletDamping(value));
}

void Actor::putToSleep() {
  if (!m_isDynamic || (m_bodyFlags & kBodyKinematic) != 0) return;
  // Velocities are cleared before sleeping so that the body does not resume its old motion when
  // woken.
  m_body->setLinearVelocity(btVector3(0, 0, 0));
  m_body->setAngularVelocity(btVector3(0, 0, 0));
  m_body->setActivationState(ISLAND_SLEEPING);
}

void Actor::wakeUp(float wakeCounter) {
  if (!m_isDynamic || (m_bodyFlags & kBodyKinematic) != 0) return;
  m_body->forceActivationState(ACTIVE_TAG);
  // Bullet counts time at rest upwards to its deactivation time; starting
  // below zero keeps the body awake for at least the wake counter.
  m_body->setDeactivationTime(-wakeCounter);
}

bool Actor::isSleeping() const { return m_isDynamic && m_body->getActivationState() == ISLAND_SLEEPING; }

void Actor::setSleepEnergyThreshold(float energy) {
  if (!m_isDynamic) return;
  // Kinetic energy per unit mass v^2 / 2 below the threshold.
  const btScalar speed = energy > 0.0f ? std::sqrt(2.0 * energy) : 0.0;
  // The same figure limits linear and angular speed: an energy of 2 gives a speed of 2 for both.
  m_body->setSleepingThresholds(speed, speed);
}

void Actor::setMass(float mass) {
  // Written as a negated comparison so that NaN is refused along with zero and negative masses.
  if (!m_isDynamic || !(mass > 0.0f)) return;
  m_mass = mass;
  btVector3 inertia(0, 0, 0);
  // Inertia comes from the compound, so the shapes have to be in it before the mass is set.
  m_compound->calculateLocalInertia(mass, inertia);
  m_inertia = FromBt(inertia);
  // A kinematic body keeps zero mass in Bullet. The new mass and inertia are only stored, and
  // applyBodyFlags hands them over when the flag is cleared.
  if ((m_bodyFlags & kBodyKinematic) == 0) m_body->setMassProps(mass, inertia);
}

float Actor::getMass() const { return m_isDynamic ? m_mass : 0.0f; }

void Actor::raiseBodyFlag(uint32_t flag) {
  if (!m_isDynamic) return;
  // The earlier flags go along because applyBodyFlags switches the body over only when the
  // kinematic bit has changed.
  const uint32_t old = m_bodyFlags;
  m_bodyFlags |= flag;
  applyBodyFlags(old);
}

void Actor::clearBodyFlag(uint32_t flag) {
  if (!m_isDynamic) return;
  const uint32_t old = m_bodyFlags;
  m_bodyFlags &= ~flag;
  applyBodyFlags(old);
}

// Brings the Bullet body in line with m_bodyFlags. The kinematic switch runs only on a change;
// gravity and the rotation locks are simply written again each time.
void Actor::applyBodyFlags(uint32_t old) {
  btRigidBody& body = *m_body;
  const bool kinematic = (m_bodyFlags & kBodyKinematic) != 0;
  if (kinematic != ((old & kBodyKinematic) != 0)) {
    // Bullet wants a kinematic body without mass and out of the islands.
    const bool inWorld = body.getBroadphaseHandle() != nullptr;
    // Bullet registers a body by its flags and mass when it is added, so it is taken out before
    // they change and added again afterwards.
    if (inWorld) m_scene->m_world->removeRigidBody(&body);
    if (kinematic) {
      body.setCollisionFlags(body.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
      body.setMassProps(0, btVector3(0, 0, 0));
      body.setLinearVelocity(btVector3(0, 0, 0));
      body.setAngularVelocity(btVector3(0, 0, 0));
      // A kinematic body is kept from falling asleep, as it moves by its pose and not by forces.
      body.forceActivationState(DISABLE_DEACTIVATION);
    } else {
      body.setCollisionFlags(body.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
      body.setMassProps(m_mass, ToBt(m_inertia));
      body.forceActivationState(ACTIVE_TAG);
      // A target set while the body was kinematic must not move it once it is simulated.
      m_hasTarget = false;
    }
    if (inWorld) m_scene->m_world->addRigidBody(&body, 1, -1);
  }
  const bool noGravity = (m_bodyFlags & kBodyDisableGravity) != 0;
  // The flag keeps the world from giving the body its gravity when the body is added or the
  // world's gravity changes; the call below it replaces the value the body holds now. Both are
  // needed, and both come after the re-adding above.
  body.setFlags(noGravity ? (body.getFlags() | BT_DISABLE_WORLD_GRAVITY)
                          : (body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY));
  body.setGravity(noGravity ? btVector3(0, 0, 0) : ToBt(m_scene->m_gravity));
  // A factor of 0 cancels rotation about that axis, 1 leaves it free.
  body.setAngularFactor(btVector3((m_bodyFlags & kBodyFrozenRotX) ? 0 : 1, (m_bodyFlags & kBodyFrozenRotY) ? 0 : 1,
                                  (m_bodyFlags & kBodyFrozenRotZ) ? 0 : 1));
}

void Actor::raiseActorFlag(uint32_t flag) {
  m_actorFlags |= flag;
  // Contacts that Bullet still holds lose their effect through its own flag, while
  // actorsMayCollide reads ours.
  if (flag & kActorDisableCollision)
    m_body->setCollisionFlags(m_body->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
}

void Actor::clearActorFlag(uint32_t flag) {
  m_actorFlags &= ~flag;
  if (flag & kActorDisableCollision) {
    m_body->setCollisionFlags(m_body->getCollisionFlags() & ~btCollisionObject::CF_NO_CONTACT_RESPONSE);
    // A sleeping body would not notice that its contacts are back, so it is woken.
    if (m_isDynamic) m_body->activate(true);
  }
}

// ---------------------------------------------------------------- Scene

Scene::Scene(const Vec3& gravity) : m_gravity(gravity), m_parts(std::make_unique<World>()) {
  m_world = &m_parts->world;
  m_world->setGravity(ToBt(gravity));
  // Has to be in place before the first actor is added, as pairs are filtered when they enter the
  // cache.
  m_world->getPairCache()->setOverlapFilterCallback(&m_parts->filter);
  m_parts->dispatcher.setNearCallback(NearCallback);
  // The callback is global to Bullet and so shared by several scenes; CombineMaterials finds the
  // right scene through the shape.
  gContactAddedCallback = CombineMaterials;
  // With each bit set, groups collide with one another until told otherwise.
  std::fill(std::begin(m_groupCollision), std::end(m_groupCollision), 0xFFFFFFFFu);
  // Material 0 is the default that contacts fall back to. It must stay at the front of the list.
  m_materials.push_back(std::make_unique<Material>());
  MaterialDesc defaults;
  defaults.restitution = 0.5f;
  defaults.staticFriction = 0.5f;
  defaults.dynamicFriction = 0.5f;
  m_materials[0]->m_desc = defaults;
}

Scene::~Scene() {
  while (!m_joints.empty()) releaseJoint(*m_joints.back());
  while (!m_actors.empty()) releaseActor(*m_actors.back());
}

Actor* Scene::createActor(const ActorDesc& desc) {
  // A refused description returns null and leaves the scene unchanged.
  if (!desc.isValid()) return nullptr;
  std::unique_ptr<Actor> actor(new Actor());
  actor->m_scene = this;
  // Kinematic actors have a body and count as dynamic here too.
  actor->m_isDynamic = desc.body != nullptr;
  actor->m_group = desc.group;
  actor->m_order = m_nextOrder++;
  actor->m_compound = std::make_unique<btCompoundShape>(true, static_cast<int>(desc.shapes.size()));

  const BodyDesc* body = desc.body;
  actor->m_massOffset = body != nullptr ? body->massLocalPosition : Vec3{};
  // The compound is built around the centre of mass, so shapes shift by minus the offset: one at
  // (0, 1, 0) with offset (0, 0.25, 0) goes to (0, 0.75, 0).
  const btTransform toBody(btMatrix3x3::getIdentity(), -ToBt(actor->m_massOffset));
  float volume = 0.0f;
  for (const ShapeDesc* sd : desc.shapes) {
    auto shape = std::make_unique<Shape>();
    shape->m_actor = actor.get();
    shape->m_desc = *sd;
    btTransform local = ToBt(sd->localPose);
    switch (sd->type) {
      case ShapeType::kBox:
        shape->m_collision = std::make_unique<btBoxShape>(
            btVector3(std::fabs(sd->dimensions.x), std::fabs(sd->dimensions.y), std::fabs(sd->dimensions.z)));
        break;
      case ShapeType::kSphere: shape->m_collision = std::make_unique<btSphereShape>(std::fabs(sd->radius)); break;
      case ShapeType::kCapsule:
        shape->m_collision = std::make_unique<btCapsuleShape>(std::fabs(sd->radius), std::fabs(sd->height));
        break;
      case ShapeType::kMesh:
        // A shape without its mesh is left out of both the compound and the list, which keeps
        // their indices equal.
        if (sd->mesh == nullptr) continue;
        // Borrowed from the mesh and not copied, so the mesh must outlive the actor.
        shape->m_used = &sd->mesh->getCollisionShape();
        break;
      case ShapeType::kHeightField: {
        if (sd->heightField == nullptr) continue;
        HeightField& field = *sd->heightField;
        const bool mirrorRows = sd->rowScale < 0.0f;
        const bool mirrorColumns = sd->columnScale < 0.0f;
        // Bullet keeps a pointer to these heights and does not copy them, so the buffer must stay
        // in place as long as the actor does.
        const std::vector<int16_t>& heights = field.bulletHeights(mirrorRows, mirrorColumns);
        auto terrain = std::make_unique<btHeightfieldTerrainShape>(
            static_cast<int>(field.getNbRows()), static_cast<int>(field.getNbColumns()), heights.data(), 1.0,
            static_cast<btScalar>(field.getMinHeight()), static_cast<btScalar>(field.getMaxHeight()), 1, PHY_SHORT,
            false);
        terrain->setUseDiamondSubdivision(true);
        // Row and column spacing go to Bullet as positive sizes. A negative scale is expressed by
        // the mirrored heights above and the side on which the centre is placed below.
        const btVector3 scale(std::fabs(sd->rowScale), sd->heightScale, std::fabs(sd->columnScale));
        terrain->setLocalScaling(scale);
        // Bullet centres the grid on its bounds; the engine's grid starts
        // at the shape origin.
        const btVector3 centre(0.5 * (field.getNbRows() - 1) * scale.x(),
                               0.5 * (field.getMinHeight() + field.getMaxHeight()) * scale.y(),
                               0.5 * (field.getNbColumns() - 1) * scale.z());
        // A mirrored grid runs the other way from the shape origin: in that example the centre
        // goes to -4 and the rows cover -8 to 0.
        const btVector3 signedCentre(mirrorRows ? -centre.x() : centre.x(), centre.y(),
                                     mirrorColumns ? -centre.z() : centre.z());
        local = local * btTransform(btMatrix3x3::getIdentity(), signedCentre);
        shape->m_collision = std::move(terrain);
        break;
      }
      case ShapeType::kPlane: {
        const btVector3 normal = ToBt(sd->planeNormal);
        shape->m_collision = std::make_unique<btStaticPlaneShape>(
            normal.length2() > 0 ? normal.normalized() : btVector3(0, 1, 0), sd->planeD);
        break;
      }
    }
    // m_used is what Bullet and the ray queries work with: the shape's own collision object, or
    // the one borrowed from a mesh.
    if (shape->m_collision != nullptr) shape->m_used = shape->m_collision.get();
    const btTransform child = toBody * local;
    shape->m_childPose = FromBt(child);
    actor->m_compound->addChildShape(child, shape->m_used);
    volume += ShapeVolume(*sd);
    actor->m_shapes.push_back(std::move(shape));
  }

  // Starts with zero mass, which setMass replaces for bodies. There is no motion state, so poses
  // are read from the body itself.
  btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, actor->m_compound.get());
  info.m_friction = 0.5;
  info.m_restitution = 0;
  actor->m_body = std::make_unique<btRigidBody>(info);
  btRigidBody& rb = *actor->m_body;
  // Must be set before the body enters the world, since the pair filter looks up the actor while
  // adding it.
  rb.setUserPointer(actor.get());
  // Without this flag Bullet would not call CombineMaterials for the body's contacts.
  rb.setCollisionFlags(rb.getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
  if (body == nullptr) {
    rb.setCollisionFlags(rb.getCollisionFlags() | btCollisionObject::CF_STATIC_OBJECT);
  } else {
    // An explicit mass wins; otherwise density 2 and volume 3 give 6.
    const float mass = body->mass > 0.0f ? body->mass : desc.density * volume;
    // The kinematic bit is held back so that setMass gives Bullet the real mass. It is raised once
    // the body is in the world, where applyBodyFlags sees it as a change.
    actor->m_bodyFlags = body->flags & ~kBodyKinematic;
    actor->setMass(mass);
    rb.setDamping(BulletDamping(body->linearDamping), BulletDamping(body->angularDamping));
    rb.setSleepingThresholds(0.5, 0.5);
    // Passing the same flags as the old ones skips the kinematic switch and sets only gravity and
    // rotation locks.
    actor->applyBodyFlags(actor->m_bodyFlags);
  }
  // Set before adding, so that the first bounds and pairs are found at the right place.
  actor->setBodyPose(desc.globalPose);
  m_world->addRigidBody(&rb, 1, -1);
  if (body != nullptr && (body->flags & kBodyKinematic) != 0) actor->raiseBodyFlag(kBodyKinematic);
  m_actors.push_back(actor.get());
  // The scene owns the actor through the plain pointer in m_actors until releaseActor deletes it.
  return actor.release();
}

void Scene::releaseActor(Actor& actor) {
  auto it = std::find(m_actors.begin(), m_actors.end(), &actor);
  // An actor that is not in this scene's list is left alone. The search compares addresses only.
  if (it == m_actors.end()) return;
  m_actors.erase(it);
  // Constraints refer to the body, so they go before it is removed and deleted. The joints
  // themselves stay in the scene until they are released.
  for (Joint* joint : m_joints)
    if (joint->m_desc.actor[0] == &actor || joint->m_desc.actor[1] == &actor) joint->detach(actor);
  m_world->removeRigidBody(actor.m_body.get());
  delete &actor;
}

Joint* Scene::createJoint(const JointDesc& desc) {
  // One side may be the world, but not both. Each actor given must be in this scene's list, as the
  // constraint goes into this scene's world.
  if (desc.actor[0] == nullptr && desc.actor[1] == nullptr) return nullptr;
  for (const Actor* actor : desc.actor)
    if (actor != nullptr && std::find(m_actors.begin(), m_actors.end(), actor) == m_actors.end()) return nullptr;
  auto* joint = new Joint(*this, desc);
  m_joints.push_back(joint);
  return joint;
}

void Scene::releaseJoint(Joint& joint) {
  auto it = std::find(m_joints.begin(), m_joints.end(), &joint);
  if (it == m_joints.end()) return;
  m_joints.erase(it);
  delete &joint;
}

Material* Scene::createMaterial(const MaterialDesc& desc) {
  // The lowest free index above the default material's.
  size_t index = 1;
  while (index < m_materials.size() && m_materials[index] != nullptr) ++index;
  // Indices are kept in 16 bits, and 0xFFFE is the highest one handed out.
  if (index > 0xFFFE) return nullptr;
  if (index == m_materials.size()) m_materials.emplace_back();
  // A freed index is used again, so shapes that still carry it take on the new material.
  m_materials[index] = std::make_unique<Material>();
  m_materials[index]->m_index = static_cast<uint16_t>(index);
  m_materials[index]->m_desc = desc;
  return m_materials[index].get();
}

void Scene::releaseMaterial(Material& material) {
  const uint16_t index = material.m_index;
  // Refuses the default material and one that does not sit at its own index in this scene.
  if (index == 0 || index >= m_materials.size() || m_materials[index].get() != &material) return;
  m_materials[index].reset();
}

Material* Scene::getMaterialFromIndex(uint16_t index) const {
  return index < m_materials.size() ? m_materials[index].get() : nullptr;
}

void Scene::setBounceThreshold(float speed) {
  // Impacts slower than this do not bounce. The sign of the argument is dropped.
  m_world->getSolverInfo().m_restitutionVelocityThreshold = std::fabs(speed);
}

void Scene::simulate(float dt) {
  ++m_stepCount;
  // A step of zero, negative or NaN length is still counted but moves nothing, and pending targets
  // wait for the next one.
  if (!(dt > 0.0f)) return;
  for (Actor* actor : m_actors) {
    if (!actor->m_hasTarget) continue;
    // A kinematic target: the velocity that reaches it in this step, then
    // the pose itself.
    const Mat34 target = actor->m_target;
    // Read before setBodyPose below moves the actor.
    const Vec3 from = actor->getGlobalPosition();
    actor->m_hasTarget = false;
    if ((actor->m_bodyFlags & kBodyKinematic) != 0) {
      actor->m_body->setLinearVelocity((ToBt(target.t) - ToBt(from)) / dt);
    }
    actor->setBodyPose(target);
  }
  // Zero substeps make Bullet take exactly one step of dt, without saving up time between calls.
  m_world->stepSimulation(dt, 0, dt);
  for (Actor* actor : m_actors) {
    if (!actor->m_isDynamic) continue;
    btRigidBody& rb = *actor->m_body;
    if ((actor->m_bodyFlags & kBodyKinematic) != 0) {
      // The velocity belonged to this step's target; left in place, it would suggest motion that
      // has ended.
      rb.setLinearVelocity(btVector3(0, 0, 0));
      continue;
    }
    const btScalar limit = actor->m_maxAngularVelocity;
    const btScalar spin = rb.getAngularVelocity().length();
    // Scaling keeps the spin axis: a limit of 5 with a spin of 10 halves the vector. A negative
    // limit means none.
    if (limit >= 0 && spin > limit) rb.setAngularVelocity(rb.getAngularVelocity() * (limit / spin));
  }
}

void Scene::setGroupCollisionFlag(uint16_t group1, uint16_t group2, bool collide) {
  // Groups from 32 up have no entry in the table and cannot be switched off.
  if (group1 >= 32 || group2 >= 32) return;
  const uint32_t bit1 = 1u << group2;
  const uint32_t bit2 = 1u << group1;
  // Both entries are written to keep the table symmetric: for groups 1 and 3, bit 3 of entry 1 and
  // bit 1 of entry 3.
  m_groupCollision[group1] = collide ? (m_groupCollision[group1] | bit1) : (m_groupCollision[group1] & ~bit1);
  m_groupCollision[group2] = collide ? (m_groupCollision[group2] | bit2) : (m_groupCollision[group2] & ~bit2);
  // Sleeping bodies are woken, since one may be resting on something it no longer collides with.
  for (Actor* actor : m_actors)
    if (actor->m_isDynamic) actor->m_body->activate(true);
}

bool Scene::getGroupCollisionFlag(uint16_t group1, uint16_t group2) const {
  if (group1 >= 32 || group2 >= 32) return true;
  return ((m_groupCollision[group1] >> group2) & 1u) != 0;
}

bool Scene::actorsMayCollide(const Actor& a, const Actor& b) const {
  if ((a.m_actorFlags | b.m_actorFlags) & kActorDisableCollision) return false;
  return getGroupCollisionFlag(a.m_group, b.m_group);
}

// ---------------------------------------------------------------- queries

namespace {

// Collects the collision objects whose bounds the ray crosses. The static
// ray walk keeps its stack on the caller's side, so several threads may
// cast at once.
template <typename Visit>
struct RayLeaves final : btDbvt::ICollide {
  explicit RayLeaves(Visit& visit) : m_visit(visit) {}
  // Only bounds have been compared at this point, and the objects come in no order of distance.
  void Process(const btDbvtNode* leaf) override {
    auto* proxy = static_cast<btDbvtProxy*>(leaf->data);
    m_visit(static_cast<btCollisionObject*>(proxy->m_clientObject));
  }
  Visit& m_visit;
};

// Bullet's answers for one shape. Keeps the nearest when `all` is off;
// otherwise hands every hit nearer than the report can use to `onHit`.
template <typename OnHit>
struct ShapeRayResult final : btCollisionWorld::RayResultCallback {
  ShapeRayResult(const Shape& s, const btMatrix3x3& b, bool everyHit, OnHit& hitSink, const RaycastReport* r,
                 btScalar length)
      : shape(s), basis(b), all(everyHit), onHit(hitSink), report(r), rayLength(length) {}
  // The part of the ray the report still cares about: a useful distance of 4 on a ray 10 long
  // gives 0.4. Capped at 1, which also serves when there is no report or no length.
  btScalar usefulFraction() const {
    if (report == nullptr || !(rayLength > 0)) return 1;
    return std::min<btScalar>(1, report->getMaxUsefulDistance() / rayLength);
  }
  // castRay has already chosen the shapes, so nothing is filtered again.
  bool needsCollision(btBroadphaseProxy*) const override { return true; }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    const btVector3 normal = normalInWorldSpace ? r.m_hitNormalLocal : basis * r.m_hitNormalLocal;
    // Meshes name the triangle; height fields are read at the point.
    const int32_t triangle =
        r.m_localShapeInfo != nullptr && shape.getType() == ShapeType::kMesh ? r.m_localShapeInfo->m_triangleIndex : -1;
    // Lowering the fraction makes Bullet skip whatever lies farther away.
    if (!all) m_closestHitFraction = r.m_hitFraction;
    onHit(shape, r.m_hitFraction, normal, triangle);
    // Asked again after the hit was delivered, because the report may shorten its useful distance
    // while handling it.
    if (all) m_closestHitFraction = usefulFraction();
    return m_closestHitFraction;
  }
  const Shape& shape;
  btMatrix3x3 basis;
  bool all;
  OnHit& onHit;
  const RaycastReport* report;
  btScalar rayLength;
};

}  // namespace

template <typename Visit>
void Scene::visitRayCandidates(const Vec3& from, const Vec3& to, Visit&& visit) const {
  RayLeaves<Visit> leaves(visit);
  const btVector3 a = ToBt(from), b = ToBt(to);
  // Bullet's broadphase keeps its objects in two trees, one for moving and one for settled ones;
  // both have to be searched.
  for (const btDbvt& set : m_parts->broadphase.m_sets)
    if (set.m_root != nullptr) btDbvt::rayTest(set.m_root, a, b, leaves);
}

template <typename OnHit>
void Scene::castRay(const btVector3& from, const btVector3& to, ShapesType kind, uint32_t groups, bool all,
                    const bool& stop, const RaycastReport* report, OnHit&& onHit) const {
  const btScalar rayLength = (to - from).length();
  const btTransform rayFrom(btMatrix3x3::getIdentity(), from);
  const btTransform rayTo(btMatrix3x3::getIdentity(), to);
  // Shared by the actors visited, so a hit on one shortens the ray for those that follow.
  btScalar nearest = 1;
  auto visit = [&](btCollisionObject* object) {
    const Actor* actor = ActorOf(object);
    // stop is a reference to the caller's variable, which the hit callback may set in the middle
    // of the walk.
    if (stop || actor == nullptr || !KindMatches(*actor, kind)) return;
    const btTransform& bodyPose = object->getWorldTransform();
    for (uint32_t i = 0; i < actor->getNbShapes() && !stop; ++i) {
      const Shape& shape = actor->getShape(i);
      if ((shape.getFlags() & kShapeDisableRaycasting) != 0 || !GroupInMask(shape.getGroup(), groups)) continue;
      const btTransform shapePose = bodyPose * ToBt(shape.m_childPose);
      ShapeRayResult<OnHit> result(shape, shapePose.getBasis(), all, onHit, report, rayLength);
      result.m_closestHitFraction = all ? result.usefulFraction() : nearest;
      // Tests the child shape at its own world pose and not the whole compound, so that the shape
      // behind a hit is known and flags and groups can be judged for each shape.
      btCollisionWorld::rayTestSingle(rayFrom, rayTo, object, shape.m_used, shapePose, result);
      if (!all) nearest = result.m_closestHitFraction;
    }
  };
  visitRayCandidates(FromBt(from), FromBt(to), visit);
}

namespace {

RaycastHit MakeHit(const Shape& shape, btScalar fraction, const btVector3& normal, int32_t triangle,
                   const btVector3& from, const btVector3& to, uint32_t hintFlags) {
  RaycastHit hit;
  hit.shape = const_cast<Shape*>(&shape);
  // Multiplied by the real length of the ray, so a direction that is not a unit vector works too:
  // length 2 and a maximum of 10 make a ray of 20, and fraction 0.25 gives 5.
  hit.distance = static_cast<float>(fraction * (to - from).length());
  hit.worldImpact = FromBt(from.lerp(to, fraction));
  hit.worldNormal = FromBt(normal.length2() > 0 ? normal.normalized() : normal);
  hit.faceID = triangle >= 0 ? static_cast<uint32_t>(triangle) : 0;
  // Needs the impact point computed above, since height fields look up their material there.
  hit.materialIndex = shape.materialAt(hit.worldImpact, triangle);
  hit.flags = hintFlags & (kHitShape | kHitImpact | kHitNormal | kHitFace | kHitDistance | kHitMaterial);
  return hit;
}

}  // namespace

// Hands hits to the report as they are found, in no order of distance, and returns how many were
// delivered. A false from onHit ends the query.
uint32_t Scene::raycastAllShapes(const Vec3& origin, const Vec3& direction, RaycastReport& report, ShapesType kind,
                                 uint32_t groups, float maxDistance, uint32_t hintFlags) const {
  uint32_t count = 0;
  bool stop = false;
  const btVector3 from = ToBt(origin);
  const btVector3 to = from + ToBt(direction) * maxDistance;
  castRay(from, to, kind, groups, true, stop, &report,
          [&](const Shape& shape, btScalar fraction, const btVector3& normal, int32_t triangle) {
            // Bullet may still be inside a mesh when the report stops and can bring more hits;
            // they are neither counted nor passed on.
            if (stop) return;
            ++count;
            if (!report.onHit(MakeHit(shape, fraction, normal, triangle, from, to, hintFlags))) stop = true;
          });
  return count;
}

Shape* Scene::raycastClosestShape(const Vec3& origin, const Vec3& direction, ShapesType kind, RaycastHit& hit,
                                  uint32_t groups, float maxDistance, uint32_t hintFlags) const {
  const btVector3 from = ToBt(origin);
  const btVector3 to = from + ToBt(direction) * maxDistance;
  // castRay wants a stop flag, and this query has no reason to end early.
  const bool never = false;
  const Shape* best = nullptr;
  btScalar bestFraction = 1;
  btVector3 bestNormal(0, 0, 0);
  int32_t bestTriangle = -1;
  castRay(from, to, kind, groups, false, never, nullptr,
          [&](const Shape& shape, btScalar fraction, const btVector3& normal, int32_t triangle) {
            // Of two hits at the same distance the later one wins.
            if (best != nullptr && fraction > bestFraction) return;
            best = &shape;
            bestFraction = fraction;
            bestNormal = normal;
            bestTriangle = triangle;
          });
  if (best == nullptr) return nullptr;
  // The hit is filled in once, for the winner, so the material is looked up a single time. On a
  // miss the caller's hit is untouched.
  hit = MakeHit(*best, bestFraction, bestNormal, bestTriangle, from, to, hintFlags);
  return hit.shape;
}

namespace {

struct OverlapResult final : btCollisionWorld::ContactResultCallback {
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    const Actor* actor = ActorOf(static_cast<btCollisionObject*>(proxy->m_clientObject));
    return actor != nullptr && KindMatches(*actor, kind);
  }
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                           const btCollisionObjectWrapper* w1, int, int) override {
    // Bullet also reports points that are close but still apart. Touching at distance 0 counts as
    // overlap.
    if (cp.getDistance() > 0) return 0;
    int32_t triangle = -1;
    // The probe has no actor, so the side that has one is the scene's.
    const btCollisionObjectWrapper* other = ActorOf(w0->getCollisionObject()) != nullptr ? w0 : w1;
    const Shape* shape = ShapeOf(other, triangle);
    // A contact that cannot be traced to a shape counts as an overlap; otherwise the shape's own
    // group decides, not the actor's.
    if (shape == nullptr || GroupInMask(shape->getGroup(), groups)) found = true;
    return 0;
  }
  ShapesType kind = kAllShapes;
  uint32_t groups = 0xFFFFFFFFu;
  bool found = false;
};

}  // namespace

bool Scene::checkOverlap(btCollisionShape& shape, const Mat34& pose, ShapesType kind, uint32_t groups) {
  // The probe is never added to the world and lives only for this call. Having no actor, it can be
  // told apart from the scene's objects in the result callback.
  btCollisionObject probe;
  probe.setCollisionShape(&shape);
  probe.setWorldTransform(ToBt(pose));
  OverlapResult result;
  result.kind = kind;
  result.groups = groups;
  m_world->contactTest(&probe, result);
  return result.found;
}

bool Scene::checkOverlapSphere(const Vec3& centre, float radius, ShapesType kind, uint32_t groups) {
  btSphereShape sphere(std::fabs(radius));
  return checkOverlap(sphere, Mat34{Mat33{}, centre}, kind, groups);
}

bool Scene::checkOverlapCapsule(const Vec3& p0, const Vec3& p1, float radius, ShapesType kind, uint32_t groups) {
  const btVector3 a = ToBt(p0), b = ToBt(p1);
  const btVector3 axis = b - a;
  const btScalar length = axis.length();
  // The two points are the centres of the caps: (0, 0, 0) and (3, 0, 0) with radius 1 make a
  // capsule 5 long in total, centred at (1.5, 0, 0).
  btCapsuleShape capsule(std::fabs(radius), length);
  // The capsule's own axis is Y; turn it onto the segment.
  btQuaternion turn = btQuaternion::getIdentity();
  // Equal points give no direction to divide by; the capsule is then a sphere and needs no turn.
  if (length > 0) {
    // shortestArcQuatNormalize2 normalizes its arguments in place, so it gets two variables it may
    // change.
    btVector3 up(0, 1, 0);
    btVector3 along = axis / length;
    turn = shortestArcQuatNormalize2(up, along);
  }
  const btTransform pose(turn, (a + b) * 0.5);
  return checkOverlap(capsule, FromBt(pose), kind, groups);
}

}  // namespace nx
