/*
 * Declares the engine-backed classes of the physics kit and the conversions between kit and engine
 * types. CPskMainNX owns the scene and the lock; materials and actors keep a reference to it and
 * report back through the OnReleased methods when they go. A layout gathers shape and body
 * descriptions, and CreateActor turns it into an engine actor wrapped in a CPskActorNX. Since
 * those objects hold plain references to the back end, it must outlive their use.
 */
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <shared_mutex>
#include <string>
#include <vector>

#include "code_shared/physics/actor.h"
#include "code_shared/physics/actor_layout.h"
#include "code_shared/physics/main.h"
#include "code_shared/physics/material.h"
#include "code_shared/physics/triangle_mesh.h"
#include "platform/physx/scene.h"
#include "platform/physx/triangle_mesh.h"

class CPskActorNX;
class CPskCharacterControllerNX;
class CPskMaterialNX;

// The back end over our physics layer.
class CPskMainNX final : public CPskMain {
 public:
  // One sixtieth of a second. Simulate steps by this length, except for the single zero step it
  // makes when dt is 0.
  static constexpr float kStep = 0.016666668f;
  // A long hitch would otherwise cost one step per 1/60 s missed in a
  // single frame and slow the next frame down further; time beyond this
  // many steps is dropped.
  static constexpr uint32_t kMaxStepsPerCall = 60;

  // Set while a started back end exists.
  static CPskMainNX* Backend;

  // A failing engine start can be injected (error code above 0) to show
  // the failure path; the engine itself always starts.
  explicit CPskMainNX(const CMatVector3& gravity, int32_t failWithCode = 0);
  // Also ends the materials and actors still in the tables, so pointers to them must not be used
  // afterwards.
  ~CPskMainNX() override;

  // Call it without holding the lock; it takes the lock exclusively for the whole update.
  void Simulate(float dt) override;
  void SetBounceThreshold(float value) override;
  // Actors are not made again in the new scene; materials are.
  void ResetScene() override;
  // Hands out a counted reference, unlike FindMaterial.
  CPskMaterial* GetMaterial(const std::string& name) override;
  CPskMaterial* FindMaterial(const std::string& name) override;
  CPskActorLayout* CreateActorLayout(const std::string& name, bool isStatic, bool isKinematic, int32_t group) override;
  // Null when the layout is null, when there is no scene or when the engine refuses the actor.
  CPskActor* CreateActor(CPskActorLayout* layout, const CMatTransform& pose) override;
  CPskTriangleMesh* CreateTriangleMesh(const void* cookedData, uint32_t size) override;
  void CreateGroundPlane(float d, float nx, float ny, float nz, CPskMaterial* material) override;
  CPskSphericalJoint* CreateSphericalJoint() override;
  CPskRevoluteJoint* CreateRevoluteJoint() override;
  CPskPrismaticJoint* CreatePrismaticJoint() override;
  CPskPointOnLineJoint* CreatePointOnLineJoint() override;
  CPskCharacterController* CreateCharacterController(const CPskControllerParams& params, const CMatVector3& position,
                                                     int32_t heightIndex) override;
  // The groups argument goes to the engine as a bit mask; flagValue, flagMask and wanted are
  // tested against the kit material's filter flags. The filter may be null.
  CPskRayHit RaycastFiltered(const CMatVector3& origin, const CMatVector3& direction, uint32_t groups,
                             float maxDistance, bool staticOnly, uint32_t flagValue, uint32_t flagMask, bool wanted,
                             CPskRayFilter* filter) override;
  CPskRayHit Raycast(const CMatVector3& origin, const CMatVector3& direction, uint32_t groups, float maxDistance,
                     bool staticOnly) override;
  CPskRayHitBrief RaycastBriefFiltered(const CMatVector3& origin, const CMatVector3& direction, uint32_t groups,
                                       float maxDistance, bool staticOnly, uint32_t flagValue, uint32_t flagMask,
                                       bool wanted) override;
  CPskRayHitBrief RaycastBrief(const CMatVector3& origin, const CMatVector3& direction, uint32_t groups,
                               float maxDistance, bool staticOnly) override;
  bool CheckOverlapSphere(const CMatVector3& centre, float radius, int32_t shapeKind) override;
  void SetGroupCollision(uint16_t group1, uint16_t group2, bool collide) override;
  bool GetGroupCollision(uint16_t group1, uint16_t group2) override;

  // What the back end's objects reach.
  nx::Scene& GetScene() const { return *m_scene; }
  // For objects that work on the scene themselves. It cannot be locked again by a thread that
  // holds it, not even shared, so code reached from Simulate or CreateActor must not use it.
  std::shared_mutex& GetLock() const { return m_lock; }
  float GetTotalTime() const { return m_totalTime; }
  // Counts scene replacements; engine objects of an older scene are gone.
  uint32_t GetSceneGeneration() const { return m_sceneGeneration; }
  // Time handed to Simulate but not yet stepped. It is less than one step after an update, so
  // dividing it by kStep tells how far the present lies beyond the last step.
  float GetAccumulator() const { return m_accumulator; }
  // Engine steps taken (a zero step counts).
  uint32_t GetStepCount() const { return m_stepCount; }
  // Counts slots, including those of released actors, so it is not the number of living actors.
  size_t GetActorTableSize() const { return m_actors.size(); }
  // May contain null entries, which a loop has to skip.
  const std::vector<CPskActorNX*>& GetDynamicActors() const { return m_dynamicActors; }

  // Used by actors, materials and controllers.
  void OnActorReleased(CPskActorNX& actor);
  void OnMaterialReleased(CPskMaterialNX& material);
  void NotifyControllersSceneChanged();
  void AddController(CPskCharacterControllerNX& controller);
  // Leaves the controller itself alive; it just leaves the table.
  void RemoveController(CPskCharacterControllerNX& controller);

 private:
  // One engine step. Needs the scene and the exclusive lock.
  void Step(float dt);
  template <typename Hit>
  bool CastFiltered(const CMatVector3& origin, const CMatVector3& direction, uint32_t groups, float maxDistance,
                    bool staticOnly, uint32_t flagValue, uint32_t flagMask, bool wanted, CPskRayFilter* filter,
                    uint32_t hints, nx::RaycastHit& best, int32_t& materialValue);

  float m_totalTime = 0.0f;
  // Carries the part of a step left over between calls, so that the number of steps follows real
  // time and not the frame rate.
  float m_accumulator = 0.0f;
  CMatVector3 m_gravity;
  // Null after a failed start, and GetScene follows it without a test, so that getter is for a
  // started back end.
  std::unique_ptr<nx::Scene> m_scene;
  // An actor's table index is its position here. Released actors leave a null slot that is not
  // filled again before the back end ends, so the indices of the others hold.
  std::vector<CPskActorNX*> m_actors;
  // The actors Simulate syncs after stepping. No index into it is kept, so null slots are given to
  // new actors.
  std::vector<CPskActorNX*> m_dynamicActors;
  // Keyed by lower-case name. An entry stays until the material's release reports back or the back
  // end is destroyed.
  std::map<std::string, CPskMaterialNX*> m_materials;
  // Pointers to controllers that the table does not own.
  std::vector<CPskCharacterControllerNX*> m_controllers;
  uint32_t m_stepCount = 0;
  // Starts at 0 and goes up by one with each ResetScene.
  uint32_t m_sceneGeneration = 0;
  // Shared by ray casts and group queries, exclusive for stepping and changes. Mutable so that
  // GetLock can hand it out from a const object.
  mutable std::shared_mutex m_lock;
};

// Conversions at the engine boundary: the kit's rotation is the transpose
// of the engine's.
nx::Mat33 PskToEngineRotation(const CMatTransform& transform);
// Rotation through PskToEngineRotation, position copied as it is.
nx::Mat34 PskToEnginePose(const CMatTransform& transform);
CMatTransform PskFromEnginePose(const nx::Mat34& pose);
// The nine floats copied in order, without transposing.
nx::Mat34 PskRawPose(const CMatTransform& transform);
// Positions and directions keep their axes across the boundary; only rotations change layout.
inline nx::Vec3 PskToEngine(const CMatVector3& v) { return nx::Vec3{v.x, v.y, v.z}; }
inline CMatVector3 PskFromEngine(const nx::Vec3& v) { return CMatVector3(v.x, v.y, v.z); }

// The kit side of one engine material. The name it is built with is the lower-case table key, and
// its reference count begins at 1 for the caller of GetMaterial.
class CPskMaterialNX final : public CPskMaterial {
 public:
  CPskMaterialNX(CPskMainNX& owner, std::string name, nx::Material* engine);
  ~CPskMaterialNX() override;
  // Must be called without the lock, since taking the material out of the table locks it.
  void Release() override;
  void Apply() override;

  uint16_t GetEngineIndex() const { return m_engineIndex; }
  int32_t GetReferenceCount() const { return m_referenceCount; }
  // GetMaterial calls this when it finds an existing material.
  void AddReference() { ++m_referenceCount; }
  uint32_t GetAppliedFlags() const;
  // Scene replacement: keep the engine values, then make them anew.
  void Detach();
  // ResetScene calls it on the new scene, after Detach was called with the old one still alive.
  // The engine index may be a new one afterwards, so it should be read again and not cached.
  void Attach(nx::Scene& scene);
  // May be null, as for a material made without a scene.
  nx::Material* GetEngineMaterial() const { return m_engine; }

 private:
  CPskMainNX& m_owner;
  uint16_t m_engineIndex = 0;
  // Holds the engine values between Detach and Attach.
  nx::MaterialDesc m_saved;
  nx::Material* m_engine = nullptr;
  int32_t m_referenceCount = 1;
};

// The shapes of a layout, as engine descriptions.
class CPskLayoutNX {
 public:
  explicit CPskLayoutNX(int16_t group) : m_group(group) {}
  virtual ~CPskLayoutNX() = default;

  void AddBox(CPskMaterial* material, const CMatVector3& size, const CMatTransform& pose);
  void AddSphere(CPskMaterial* material, float radius, const CMatTransform& pose);
  void AddCapsule(CPskMaterial* material, float radius, float height, const CMatTransform& pose);
  void AddTriangleMesh(CPskTriangleMesh* mesh);
  void RemoveTriangleMesh(CPskTriangleMesh* mesh);
  void AddHeightField(const std::vector<CPskMaterial*>& materials, uint32_t count1, uint32_t count2,
                      const uint8_t* samples, const float scales[3], float thickness);
  // Fills the list with raw pointers to descriptions that this object still owns, so the list must
  // not be used after the layout is gone or a shape is removed.
  void RebuildShapeList(std::vector<const nx::ShapeDesc*>& shapes) const;
  int16_t GetGroup() const { return m_group; }

 private:
  // Held through pointers so that a description keeps its address when the vector grows; the raw
  // pointers handed out by RebuildShapeList depend on that.
  std::vector<std::unique_ptr<nx::ShapeDesc>> m_shapes;
  // Triangle meshes are kept apart from the other shapes because they alone can be removed again.
  std::list<std::unique_ptr<nx::ShapeDesc>> m_meshShapes;
  int16_t m_group;
};

// A recipe for actors: it holds the engine descriptions, and CreateNxActor makes an engine actor
// from them in the given scene.
class CPskActorLayoutNX final : public CPskActorLayout {
 public:
  CPskActorLayoutNX(const std::string& name, bool isStatic, bool isKinematic, int16_t group);
  ~CPskActorLayoutNX() override;

  void AddBox(CPskMaterial* material, const CMatVector3& halfExtents, const CMatTransform& localPose) override;
  void AddSphere(CPskMaterial* material, float radius, const CMatTransform& localPose) override;
  void AddCapsule(CPskMaterial* material, float radius, float height, const CMatTransform& localPose) override;
  void AddTriangleMesh(CPskTriangleMesh* mesh) override;
  void RemoveTriangleMesh(CPskTriangleMesh* mesh) override;
  void AddHeightField(const std::vector<CPskMaterial*>& materials, uint32_t count1, uint32_t count2,
                      const uint8_t* samples, const float scales[3], float thickness) override;
  void SetMass(float mass) override;
  void SetMassPosition(const CMatVector3& position) override;
  void SetDensity(float density) override;
  void SetAngularDamping(float value) override;
  void SetLinearDamping(float value) override;
  void FreezeRotation(int32_t axis) override;
  void SetKinematic(bool kinematic) override;
  void VisitShapes(CPskShapeVisitor& visitor) override;
  void Release() override;
  bool IsValid() override;

  bool IsKinematic() const;
  // CreateActor calls this with the lock held, so it must not take it. A null result means no
  // actor was made.
  nx::Actor* CreateNxActor(nx::Scene& scene, const CMatTransform& pose);
  const nx::ActorDesc& GetActorDesc() const { return m_actorDesc; }
  // Null when the layout has no body description; the pointer stays owned by the layout.
  const nx::BodyDesc* GetBodyDesc() const { return m_bodyDesc.get(); }

 private:
  // Has to follow a change to the shapes, or m_actorDesc would keep an old list, with pointers to
  // removed descriptions in it.
  void Rebuild() { m_shapes.RebuildShapeList(m_actorDesc.shapes); }

  // Declared before m_actorDesc, so it is destroyed after it and the raw pointers there do not
  // outlive their shapes.
  CPskLayoutNX m_shapes;
  nx::ActorDesc m_actorDesc;
  std::unique_ptr<nx::BodyDesc> m_bodyDesc;
};

// Wraps one engine actor. Its table index, given at creation, is the slot that OnActorReleased
// clears.
class CPskActorNX final : public CPskActor {
 public:
  CPskActorNX(CPskMainNX& owner, nx::Actor& engine, int32_t tableIndex, bool isStatic);
  ~CPskActorNX() override = default;

  void Release() override;
  void SetPosition(const CMatVector3& position) override;
  void MovePosition(const CMatVector3& position) override;
  void SetPose(const CMatTransform& pose) override;
  void MoveOrientation(const CMatMatrix33& rotation) override;
  void SetLinearVelocity(const CMatVector3& velocity) override;
  void AddForce(const CMatVector3& force) override;
  CMatVector3 GetLinearVelocity() override;
  void SetMaxAngularVelocity(float value) override;
  void SetLinearDamping(float value) override;
  CMatVector3 GetLinearMomentum() override;
  void SetAngularVelocity(const CMatVector3& velocity) override;
  void AddTorque(const CMatVector3& torque) override;
  CMatVector3 GetAngularVelocity() override;
  void SetAngularMomentum(const CMatVector3& momentum) override;
  void SetAngularDamping(float value) override;
  void SetSleeping(bool sleeping) override;
  void SetSleepEnergyThreshold(float value) override;
  bool IsSleeping() override;
  void SetGravityEnabled(bool enabled) override;
  void SetMass(float mass) override;
  float GetMass() override;
  void SetKinematic(bool kinematic) override;
  void SetActorCollisionEnabled(bool enabled) override;
  void SetRaycastEnabled(bool enabled) override;
  void SetGroup(uint16_t group) override;
  uint16_t GetGroup() override;

  // Called by Simulate after the steps, with the lock held, for dynamic actors only.
  void SyncFromEngine();
  // Creation: the pose's position and rotation, without taking the lock.
  void PlaceAt(const CMatTransform& pose);
  nx::Actor& GetEngineActor() const { return m_engine; }
  // Sets the kit's own mark and leaves the engine actor alone; CreateActor raises the engine's
  // body flag next to it.
  void MarkKinematic() { m_kindFlags |= kKindKinematic; }

 private:
  CPskMainNX& m_owner;
  // A reference cannot be pointed elsewhere, so the wrapper stays tied to the engine actor it was
  // built with.
  nx::Actor& m_engine;
};

// Kit handle to a cooked mesh. The engine mesh is shared, so it lives on after Release for as long
// as another holder keeps the pointer.
class CPskTriangleMeshNX final : public CPskTriangleMesh {
 public:
  explicit CPskTriangleMeshNX(std::shared_ptr<nx::TriangleMesh> engine) : m_engine(std::move(engine)) {}
  void Release() override { delete this; }
  uint32_t GetTriangleCount() override;
  uint32_t GetVertexCount() override;
  uint32_t GetPageCount() override;
  CPskBounds GetPageBounds(uint32_t page) override;
  void GetIndices(std::vector<uint32_t>& indices) override;
  void GetVertices(std::vector<CMatVector3>& vertices) override;

  const std::shared_ptr<nx::TriangleMesh>& GetEngineMesh() const { return m_engine; }

 private:
  // Private, so the object can be ended only through Release and cannot live on the stack.
  ~CPskTriangleMeshNX() override = default;
  std::shared_ptr<nx::TriangleMesh> m_engine;
};
