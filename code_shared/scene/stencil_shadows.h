#pragma once
// Chooses, every frame, which nodes cast stencil shadows, keeps their shadow
// geometry between frames and hands one job per caster to its embedded
// volume generator. Each caster gets one volume cast by a virtual sun bent
// towards the point lights that reach it, extruded as far as the caster's
// shadow length. The work is one frame ahead: what Prepare starts, the next
// frame's Collect returns.
//
// Threads: the render thread calls the constructor, Collect, Prepare
// (including every resource call and every cache insert and removal) and the
// destructor; this worker skins, fills the light lists, bends the sun and
// starts the generator. The prepared event orders Prepare's writes before the
// worker's reads; the render thread touches the cache again only after
// Collect has seen the generator finish.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "code_shared/base/critical_section.h"
#include "code_shared/base/event.h"
#include "code_shared/base/thread.h"
#include "code_shared/display/array.h"
#include "code_shared/display/light.h"
#include "code_shared/math/bounding_box.h"
#include "code_shared/math/frustum.h"
#include "code_shared/math/matrix44.h"
#include "code_shared/math/sphere.h"
#include "code_shared/math/transform.h"
#include "code_shared/scene/mesh_file.h"
#include "code_shared/scene/shadow_volume_generator.h"

class CDspSkeletonPose;
class CScnGeoMesh;
class CScnNode;
class CScnResource;
class CScnSkinInfo;

struct CScnShadowCaster {
  CDspArray<CDspFloat4, true> skinnedPositions;
  const CDspMeshFaceData* faces = nullptr;
  std::unique_ptr<CDspMeshFaceData> ownFaces;
  CScnResource* resource = nullptr;
  bool skinned = false;
  const CDspSkeletonPose* pose = nullptr;
  CDspArray<CMatMatrix44, true> boneMatrices;
  int32_t age = 0;
  uint8_t shadow = 0;
  bool used = false;
  bool processed = false;
  const CScnSkinInfo* skinning = nullptr;
  const CScnGeoMesh* geometry = nullptr;
  CMatTransform transform;
  CMatBoundingBox localBox;
  CMatBoundingBox worldBox;
  std::vector<uint16_t> lights;
  float extent = 0.0f;
};

class CScnStencilShadows : public CBaseThread {
 public:
  // Entries unused for longer than this many frames are dropped.
  static constexpr int32_t kEvictAge = -240;

  explicit CScnStencilShadows(int32_t idealProcessor);
  ~CScnStencilShadows() override;

  // Render thread, after Collect: the casters and lights of the next batch.
  void Prepare(const std::vector<CScnNode*>& casters, const CMatFrustum& frustum,
               const std::vector<CDspSpotLight>& pointLights, const CDspDirectionalLight& sun);
  // Render thread: the volumes of the batch started after the previous
  // Prepare (none after construction, without waiting).
  const std::vector<CScnShadowVolumeItem>& Collect();
  // Render thread: what the last Collect returned, still whole until the
  // next Collect (the batch cast meanwhile fills the other buffer set).
  const std::vector<CScnShadowVolumeItem>& GetCollected() const { return m_results; }

  // For tests: the cache and the shadow lights of the last batch.
  const std::map<const CScnNode*, CScnShadowCaster>& GetCache() const { return m_cache; }
  const std::vector<CScnShadowLight>& GetShadowLights() const { return m_lights; }
  const CMatSphere& GetLightSphere() const { return m_lightSphere; }

  // The sun bent towards the point lights reaching a caster: the first
  // light's position moved so that its direction leans towards the lights'
  // weighted mean. `lights` indexes `frameLights` (0, the sun, is skipped).
  static CMatVector3 BendSun(const CMatVector3& sunPosition, const CMatBoundingBox& worldBox,
                             const std::vector<uint16_t>& lights, const std::vector<CScnShadowLight>& frameLights);

 protected:
  void Run() override;

 private:
  void BeginFrame(const CMatFrustum& frustum);
  void GatherLights(const std::vector<CDspSpotLight>& pointLights, const CDspDirectionalLight& sun);
  void AddCaster(CScnNode& node);
  void Process();
  void BendSunLight();

  CBaseEvent m_prepared{false, false};
  CMatFrustum m_frustum;
  std::vector<CScnNode*> m_casters;
  std::map<const CScnNode*, CScnShadowCaster> m_cache;
  std::vector<CScnShadowLight> m_lights;
  CScnShadowVolumeGenerator m_generator;
  std::vector<CScnShadowVolumeItem> m_results;
  CMatSphere m_lightSphere;
  std::atomic<bool> m_stop{false};
  CBaseCriticalSection m_frameLock;
};
