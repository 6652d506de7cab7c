#pragma once

#include <cstdint>
#include <string>

#include "code_shared/math/transform.h"
#include "code_shared/math/vector3.h"

class CPskActor;
class CPskActorLayout;
class CPskCharacterController;
class CPskMaterial;
class CPskPointOnLineJoint;
class CPskPrismaticJoint;
class CPskRevoluteJoint;
class CPskSphericalJoint;
class CPskTriangleMesh;
struct CPskControllerParams;

// The full answer of a ray cast. On a miss only point, normal, material
// value, actor and hit are written.
struct CPskRayHit {
  CMatVector3 m_point;
  CMatVector3 m_normal;
  float m_distance = 0.0f;
  int32_t m_materialValue = 0;
  uint16_t m_shapeGroup = 0;
  CPskActor* m_actor = nullptr;
  bool m_hit = false;
};

// The brief answer of a ray cast.
struct CPskRayHitBrief {
  float m_distance = 0.0f;
  CMatVector3 m_normal;
  uint16_t m_shapeGroup = 0;
  bool m_hit = false;
};

// A caller's say over the hits of a filtered cast: false drops the hit.
class CPskRayFilter {
 public:
  virtual bool Accept(uint16_t actorGroup, int32_t actorUserValue) = 0;

 protected:
  ~CPskRayFilter() = default;
};

// The physics system: one per process, made by Create and reached through
// Instance. It makes every other physics object, steps the simulation in
// fixed steps of 1/60 s and answers ray casts and overlap tests.
//
// Threads: Create may run on a loader thread; after that the main thread
// steps, creates and releases, while other threads may cast rays at any
// time (casts share a lock that steps, creation and release take alone).
// Ray filters and controller hit callbacks run under that lock: they may
// read, but must not create, release or step.
class CPskMain {
 public:
  // Null before Create and after Release.
  static CPskMain* Instance;

  // Makes the object unless one exists or doNotCreate is set. The caller
  // looks at IsStarted afterwards.
  static void Create(bool doNotCreate, const CMatVector3& gravity);

  virtual void Release();
  virtual void Simulate(float dt) = 0;
  virtual void SetBounceThreshold(float value) = 0;
  virtual void ResetScene() = 0;
  virtual CPskMaterial* GetMaterial(const std::string& name) = 0;
  virtual CPskMaterial* FindMaterial(const std::string& name) = 0;
  virtual CPskActorLayout* CreateActorLayout(const std::string& name, bool isStatic, bool isKinematic,
                                             int32_t group) = 0;
  virtual CPskActor* CreateActor(CPskActorLayout* layout, const CMatTransform& pose) = 0;
  // `size` bounds every read of the block.
  virtual CPskTriangleMesh* CreateTriangleMesh(const void* cookedData, uint32_t size) = 0;
  virtual void CreateGroundPlane(float d, float nx, float ny, float nz, CPskMaterial* material) = 0;
  virtual CPskSphericalJoint* CreateSphericalJoint() { return nullptr; }
  virtual CPskRevoluteJoint* CreateRevoluteJoint() { return nullptr; }
  virtual CPskPrismaticJoint* CreatePrismaticJoint() { return nullptr; }
  virtual CPskPointOnLineJoint* CreatePointOnLineJoint() { return nullptr; }
  virtual CPskCharacterController* CreateCharacterController(const CPskControllerParams& params,
                                                             const CMatVector3& position, int32_t heightIndex) {
    (void)params, (void)position, (void)heightIndex;
    return nullptr;
  }
  virtual CPskRayHit RaycastFiltered(const CMatVector3& origin, const CMatVector3& direction, uint32_t groups,
                                     float maxDistance, bool staticOnly, uint32_t flagValue, uint32_t flagMask,
                                     bool wanted, CPskRayFilter* filter) = 0;
  virtual CPskRayHit Raycast(const CMatVector3& origin, const CMatVector3& direction, uint32_t groups,
                             float maxDistance, bool staticOnly) = 0;
  virtual CPskRayHitBrief RaycastBriefFiltered(const CMatVector3& origin, const CMatVector3& direction, uint32_t groups,
                                               float maxDistance, bool staticOnly, uint32_t flagValue,
                                               uint32_t flagMask, bool wanted) = 0;
  virtual CPskRayHitBrief RaycastBrief(const CMatVector3& origin, const CMatVector3& direction, uint32_t groups,
                                       float maxDistance, bool staticOnly) = 0;
  // shapeKind: 1 static, 2 dynamic, 3 all.
  virtual bool CheckOverlapSphere(const CMatVector3& centre, float radius, int32_t shapeKind) = 0;
  virtual void SetGroupCollision(uint16_t group1, uint16_t group2, bool collide) = 0;
  virtual bool GetGroupCollision(uint16_t group1, uint16_t group2) = 0;
  // There is no remote debugger here; the call is accepted and ignored.
  virtual void ConnectVisualDebugger(const char* host) { (void)host; }

  bool IsStarted() const { return m_initialised; }
  const std::u16string& GetErrorText() const { return m_errorText; }
  const std::u16string& GetErrorCaption() const { return m_errorCaption; }
  int32_t GetActorsCreated() const { return m_actorsCreated; }
  int32_t GetDynamicActorsCreated() const { return m_dynamicActorsCreated; }
  int32_t GetStaticActorsCreated() const { return m_staticActorsCreated; }

 protected:
  CPskMain() = default;
  virtual ~CPskMain();
  CPskMain(const CPskMain&) = delete;
  CPskMain& operator=(const CPskMain&) = delete;

  bool m_initialised = false;
  std::u16string m_errorText;
  std::u16string m_errorCaption = u"Error";
  int32_t m_actorsCreated = 0;
  int32_t m_dynamicActorsCreated = 0;
  int32_t m_staticActorsCreated = 0;
};
