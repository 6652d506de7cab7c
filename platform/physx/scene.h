#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/physx/types.h"

class btCollisionShape;
class btVector3;
class btCompoundShape;
class btRigidBody;
class btDiscreteDynamicsWorld;

// The physics layer the kit calls: scenes of actors made of shapes, engine
// materials by index, collision groups, filtered ray casts and overlap tests.
// The shapes of the layer keep the engine's conventions (poses in the
// column-vector convention, capsules along local Y, a height field's rows
// along X and columns along Z); Bullet does the work.
namespace nx {

class Actor;
class HeightField;
class Joint;
struct JointDesc;
class Scene;
class TriangleMesh;

enum class ShapeType : uint8_t { kBox, kSphere, kCapsule, kMesh, kHeightField, kPlane };

// Which actors a query looks at.
enum ShapesType : uint32_t { kStaticShapes = 1, kDynamicShapes = 2, kAllShapes = 3 };

// Shape flags.
inline constexpr uint32_t kShapeFeatureIndices = 0x20;
inline constexpr uint32_t kShapeDisableRaycasting = 0x40;
// Body flags.
inline constexpr uint32_t kBodyDisableGravity = 1;
inline constexpr uint32_t kBodyFrozenRotX = 16;
inline constexpr uint32_t kBodyFrozenRotY = 32;
inline constexpr uint32_t kBodyFrozenRotZ = 64;
inline constexpr uint32_t kBodyKinematic = 128;
inline constexpr uint32_t kBodyVisualization = 2048;
// Actor flags.
inline constexpr uint32_t kActorDisableCollision = 1;
// Material flags.
inline constexpr uint32_t kMaterialAnisotropic = 1;
inline constexpr uint32_t kMaterialDisableFriction = 16;
// Ray-cast hit flags: which fields of a hit are valid.
inline constexpr uint32_t kHitShape = 0x01;
inline constexpr uint32_t kHitImpact = 0x02;
inline constexpr uint32_t kHitNormal = 0x04;
inline constexpr uint32_t kHitFace = 0x08;
inline constexpr uint32_t kHitDistance = 0x10;
inline constexpr uint32_t kHitMaterial = 0x80;

struct ShapeDesc {
  ShapeType type = ShapeType::kBox;
  Mat34 localPose;
  Vec3 dimensions{1, 1, 1};  // box half extents
  float radius = 1.0f;       // sphere, capsule
  float height = 1.0f;       // capsule: distance between the cap centres
  uint16_t materialIndex = 0;
  uint16_t group = 0;
  uint32_t flags = 0;
  std::shared_ptr<TriangleMesh> mesh;
  std::shared_ptr<HeightField> heightField;
  float heightScale = 1.0f;
  float rowScale = 1.0f;
  float columnScale = 1.0f;
  // Kept for callers that read it back; this layer makes no holes, so no
  // material index turns ground into a hole.
  uint16_t holeMaterial = 0;
  Vec3 planeNormal{0, 1, 0};  // plane: points p with normal . p = planeD
  float planeD = 0.0f;
};

struct BodyDesc {
  Vec3 massLocalPosition;
  float mass = 0.0f;
  float linearDamping = 0.0f;
  float angularDamping = 0.05f;
  uint32_t flags = kBodyVisualization;
  uint32_t solverIterationCount = 4;
};

struct ActorDesc {
  Mat34 globalPose;
  std::vector<const ShapeDesc*> shapes;
  const BodyDesc* body = nullptr;  // null: static
  float density = 0.0f;
  uint16_t group = 0;

  // A static actor needs a shape; a body needs a mass or a density with
  // shapes to take it from, and only kinematic bodies may carry meshes,
  // height fields or planes.
  bool isValid() const;
};

struct MaterialDesc {
  float restitution = 0.0f;
  float staticFriction = 0.0f;
  float dynamicFriction = 0.0f;
  Vec3 dirOfAnisotropy{1, 0, 0};
  uint32_t flags = 0;
};

// An engine material: index 0 is the scene's default material.
class Material {
 public:
  uint16_t getMaterialIndex() const { return m_index; }
  void setRestitution(float value) { m_desc.restitution = value; }
  void setStaticFriction(float value) { m_desc.staticFriction = value; }
  void setDynamicFriction(float value) { m_desc.dynamicFriction = value; }
  void setDirOfAnisotropy(const Vec3& value) { m_desc.dirOfAnisotropy = value; }
  void setFlags(uint32_t flags) { m_desc.flags = flags; }
  const MaterialDesc& getDesc() const { return m_desc; }
  void saveToDesc(MaterialDesc& desc) const { desc = m_desc; }

  void* userData = nullptr;

 private:
  friend class Scene;
  uint16_t m_index = 0;
  MaterialDesc m_desc;
};

// One shape of an actor.
class Shape {
 public:
  Actor& getActor() const { return *m_actor; }
  ShapeType getType() const { return m_desc.type; }
  const ShapeDesc& getDesc() const { return m_desc; }
  uint16_t getGroup() const { return m_desc.group; }
  void setGroup(uint16_t group) { m_desc.group = group; }
  uint32_t getFlags() const { return m_desc.flags; }
  void setFlag(uint32_t flag, bool on) { m_desc.flags = on ? (m_desc.flags | flag) : (m_desc.flags & ~flag); }
  // The engine material at a point on the shape (world space) or, for
  // meshes, of a triangle.
  uint16_t materialAt(const Vec3& worldPoint, int32_t triangle) const;

 private:
  friend class Actor;
  friend class Scene;
  Actor* m_actor = nullptr;
  ShapeDesc m_desc;
  std::unique_ptr<btCollisionShape> m_collision;  // null when shared (meshes)
  btCollisionShape* m_used = nullptr;             // what Bullet sees
  Mat34 m_childPose;                              // from the body frame
};

struct RaycastHit {
  Shape* shape = nullptr;
  Vec3 worldImpact;
  Vec3 worldNormal;
  uint32_t faceID = 0;
  float distance = 0.0f;
  uint16_t materialIndex = 0;
  uint32_t flags = 0;
};

// Told about every hit of raycastAllShapes; answering false stops the cast.
// A report that can use no hit at or beyond some distance says so, and the
// cast leaves such hits out.
class RaycastReport {
 public:
  virtual ~RaycastReport() = default;
  virtual bool onHit(const RaycastHit& hit) = 0;
  virtual float getMaxUsefulDistance() const { return 3.4028235e38f; }
};

class Actor {
 public:
  Scene& getScene() const { return *m_scene; }
  bool isDynamic() const { return m_isDynamic; }

  Mat34 getGlobalPose() const;
  Vec3 getGlobalPosition() const;
  Mat33 getGlobalOrientation() const;
  void setGlobalPosition(const Vec3& position);
  void setGlobalOrientation(const Mat33& orientation);
  // Kinematic targets, reached in the next step.
  void moveGlobalPosition(const Vec3& position);
  void moveGlobalOrientation(const Mat33& orientation);

  void setLinearVelocity(const Vec3& v);
  Vec3 getLinearVelocity() const;
  void setAngularVelocity(const Vec3& v);
  Vec3 getAngularVelocity() const;
  Vec3 getLinearMomentum() const;
  void setAngularMomentum(const Vec3& momentum);
  void addForce(const Vec3& force, bool wake);
  void addTorque(const Vec3& torque, bool wake);
  void setMaxAngularVelocity(float value) { m_maxAngularVelocity = value; }
  void setLinearDamping(float value);
  void setAngularDamping(float value);
  void putToSleep();
  void wakeUp(float wakeCounter);
  bool isSleeping() const;
  void setSleepEnergyThreshold(float energy);
  void setMass(float mass);
  float getMass() const;

  uint32_t getBodyFlags() const { return m_bodyFlags; }
  void raiseBodyFlag(uint32_t flag);
  void clearBodyFlag(uint32_t flag);
  uint32_t getActorFlags() const { return m_actorFlags; }
  void raiseActorFlag(uint32_t flag);
  void clearActorFlag(uint32_t flag);

  uint16_t getGroup() const { return m_group; }
  void setGroup(uint16_t group) { m_group = group; }
  uint32_t getNbShapes() const { return static_cast<uint32_t>(m_shapes.size()); }
  Shape& getShape(uint32_t index) const { return *m_shapes[index]; }

  btRigidBody* getBody() const { return m_body.get(); }
  // The body's origin (centre of mass) in the actor frame.
  const Vec3& getMassOffset() const { return m_massOffset; }

  void* userData = nullptr;

 private:
  friend class Scene;
  Actor() = default;
  void applyBodyFlags(uint32_t old);
  void refreshBroadphase();
  void setBodyPose(const Mat34& actorPose);
  Mat34 bodyToActor(const Mat34& bodyPose) const;

  Scene* m_scene = nullptr;
  bool m_isDynamic = false;
  uint16_t m_group = 0;
  uint32_t m_bodyFlags = 0;
  uint32_t m_actorFlags = 0;
  float m_mass = 0.0f;
  Vec3 m_inertia;
  Vec3 m_massOffset;  // centre of mass in the actor frame
  float m_maxAngularVelocity = 7.0f;
  bool m_hasTarget = false;
  Mat34 m_target;
  std::vector<std::unique_ptr<Shape>> m_shapes;
  std::unique_ptr<btCompoundShape> m_compound;
  std::unique_ptr<btRigidBody> m_body;
  uint64_t m_order = 0;  // creation order, for stable iteration
};

class Scene {
 public:
  explicit Scene(const Vec3& gravity);
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  // Null when the description is not valid.
  Actor* createActor(const ActorDesc& desc);
  void releaseActor(Actor& actor);
  uint32_t getNbActors() const { return static_cast<uint32_t>(m_actors.size()); }

  Material* createMaterial(const MaterialDesc& desc);
  void releaseMaterial(Material& material);
  // Null for an index that names no material.
  Material* getMaterialFromIndex(uint16_t index) const;

  // One step of dt seconds (a step of 0 changes nothing).
  void simulate(float dt);
  uint32_t getStepCount() const { return m_stepCount; }
  Vec3 getGravity() const { return m_gravity; }
  // Closing speeds below this do not bounce.
  void setBounceThreshold(float speed);

  void setGroupCollisionFlag(uint16_t group1, uint16_t group2, bool collide);
  bool getGroupCollisionFlag(uint16_t group1, uint16_t group2) const;
  // Whether the two actors' shapes may touch (groups, flags, kinds).
  bool actorsMayCollide(const Actor& a, const Actor& b) const;

  // Every hit along the ray, in no particular order. The direction should
  // be of unit length; hits count from the origin up to maxDistance.
  uint32_t raycastAllShapes(const Vec3& origin, const Vec3& direction, RaycastReport& report, ShapesType kind,
                            uint32_t groups, float maxDistance, uint32_t hintFlags) const;
  // The nearest hit; null on a miss.
  Shape* raycastClosestShape(const Vec3& origin, const Vec3& direction, ShapesType kind, RaycastHit& hit,
                             uint32_t groups, float maxDistance, uint32_t hintFlags) const;
  bool checkOverlapSphere(const Vec3& centre, float radius, ShapesType kind, uint32_t groups);
  bool checkOverlapCapsule(const Vec3& p0, const Vec3& p1, float radius, ShapesType kind, uint32_t groups);

  btDiscreteDynamicsWorld& getWorld() const { return *m_world; }

  // Null when the description names no actor or one of another scene.
  Joint* createJoint(const JointDesc& desc);
  void releaseJoint(Joint& joint);

 private:
  friend class Actor;
  struct World;
  template <typename Visit>
  void visitRayCandidates(const Vec3& from, const Vec3& to, Visit&& visit) const;
  // Every shape the ray may meet, each cast on its own.
  template <typename OnHit>
  void castRay(const btVector3& from, const btVector3& to, ShapesType kind, uint32_t groups, bool all, const bool& stop,
               const RaycastReport* report, OnHit&& onHit) const;
  bool checkOverlap(btCollisionShape& shape, const Mat34& pose, ShapesType kind, uint32_t groups);

  Vec3 m_gravity;
  std::unique_ptr<World> m_parts;
  btDiscreteDynamicsWorld* m_world = nullptr;
  std::vector<Actor*> m_actors;  // in creation order
  std::vector<Joint*> m_joints;
  std::vector<std::unique_ptr<Material>> m_materials;  // by index; [0] the default
  uint32_t m_groupCollision[32];
  uint32_t m_stepCount = 0;
  uint64_t m_nextOrder = 0;
};

}  // namespace nx
