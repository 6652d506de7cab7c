#pragma once
// The per-view render list. Each frame its owner starts it for a view,
// offers nodes, lights, fog volumes and ready shadow volumes, prepares it
// (sorting and light choice), then draws it pass kind by pass kind. Nodes are
// culled by distance and frustum; accepted ones get an entry with their own
// render context, and their render items go into five buckets by the
// material's transparency class. Render thread only.
//
// The entries are one fixed array: render items point into it, so it never
// moves; nodes beyond its capacity in a frame are not drawn.

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "code_shared/display/light.h"
#include "code_shared/display/render_context.h"
#include "code_shared/math/bounding_box.h"
#include "code_shared/math/color.h"
#include "code_shared/math/frustum.h"
#include "code_shared/math/plane.h"
#include "code_shared/math/transform.h"
#include "code_shared/scene/node.h"

class CDspMaterial;
class CDspMesh;
class CDspView;
class CScnShadowVolumeRenderer;
class CScnStencilShadows;

struct CScnListEntry {
  static constexpr uint32_t kLit = 1;
  static constexpr uint32_t kAfterOverlay = 2;
  static constexpr uint32_t kFogged = 4;
  static constexpr uint32_t kLateTransparent = 8;

  CMatTransform transform;
  CMatBoundingBox worldBox;
  CDspContext context;
  float distance = 0.0f;
  uint32_t entryFlags = 0;
  CScnNode* node = nullptr;
};

struct CScnRenderItem {
  CMatTransform transform;
  CDspMesh* mesh = nullptr;
  CDspMaterial* material = nullptr;
  void* drawData = nullptr;
  uint32_t typeKey = 0;
  float orderKey = 0.0f;
  CScnPerDrawWords words;
  CScnListEntry* entry = nullptr;
};

struct CScnFogVolume {
  CMatVector3 position;
  CMatVector3 extentPoint;
  float yaw = 0.0f;
  float density = 0.0f;
  CMatColor color{0.0f, 0.0f, 0.0f};
  float lastValue = 1.0f;

  CMatBoundingBox GetWorldBox() const;
};

struct CScnShadowVolumeItem {
  int32_t lightIndex = 0;
  CDspMesh* volume = nullptr;
  uint8_t nearClip = 0;
  uint8_t shadow = 0;
};

class CScnList {
 public:
  static constexpr int32_t kBucketCount = 5;
  static constexpr int32_t kMaxStencilWorkers = 4;
  // Options bit: shadow volumes are built without the local lights.
  static constexpr uint32_t kShadowsWithoutLocalLights = 2;

  explicit CScnList(int32_t capacity);
  // With a renderer the list completes the stencil shadows in pass kind 1,
  // with min(workerCount, 4) stencil-shadow workers; worker i prefers
  // processor processors[i] (negative: none).
  CScnList(int32_t capacity, CScnShadowVolumeRenderer* renderer, const int32_t* processors, int32_t workerCount);
  ~CScnList();
  CScnList(const CScnList&) = delete;
  CScnList& operator=(const CScnList&) = delete;

  void SetOptions(uint32_t mask, bool on) { m_options = on ? (m_options | mask) : (m_options & ~mask); }
  void Begin(const CDspView& view, float time1, float time2);
  void SetEnvironment(const CDspContext& context);
  bool AddNode(CScnNode& node, const CDspContext* context);
  void AddRenderItem(CScnListEntry* entry, CDspMesh* mesh, CDspMaterial* material, void* drawData,
                     const CScnPerDrawWords* words);
  // While set, added items take this transform instead of their entry's: a
  // node that draws other nodes' meshes through its own entry (a character's
  // weapon) places them. The caller clears it again (null).
  void SetItemTransform(const CMatTransform* transform) { m_itemTransform = transform; }
  void AddPointLight(const CDspPointLight& light);
  void AddSpotLight(const CDspSpotLight& spot);
  void AddFogVolume(const CScnFogVolume& volume);
  bool AddShadowVolume(const CScnShadowVolumeItem& item);
  void Prepare();
  void RenderPass(CDspView& view);

  void CollectLights(std::vector<CDspSpotLight>& out, const CMatBoundingBox& box, uint32_t count);
  void CollectLightSet(CDspContext& context, const CMatBoundingBox& box);
  void ApplyFogVolume(CDspContext& context, const CMatBoundingBox& box);

  const std::vector<CScnRenderItem>& GetBucket(int32_t index) const { return m_buckets[index]; }
  int32_t GetEntryCount() const { return m_entryCount; }
  const CScnListEntry& GetEntry(int32_t index) const { return m_entries[static_cast<size_t>(index)]; }
  const std::vector<CDspSpotLight>& GetLights() const { return m_lights; }
  const std::vector<CScnFogVolume>& GetFogVolumes() const { return m_fogVolumes; }
  const std::vector<CScnShadowVolumeItem>& GetShadowVolumes() const { return m_shadowVolumes; }
  const std::vector<CScnNode*>& GetCasterQueue(int32_t worker) const { return m_casterQueues[worker]; }
  int32_t GetStencilWorkerCount() const { return static_cast<int32_t>(m_stencilWorkers.size()); }
  // Ends the stencil shadow workers, each after the batch it is casting:
  // afterwards nothing of the casters' meshes is read, and no shadow is cast.
  void StopStencilShadows();
  const CDspContext& GetContext() const { return m_context; }
  // The time that animates the lights (the first time given to Begin).
  float GetLightTime() const { return m_times[0]; }

  float maxDistance = 10000.0f;

 private:
  static bool LightReachesBox(const CDspSpotLight& light, const CMatPlane* planes, const CMatBoundingBox& box);
  std::vector<std::pair<float, const CDspSpotLight*>>& FindLights(const CMatBoundingBox& box);
  void DrawItem(CDspView& view, const CScnRenderItem& item, bool fogHandling, bool& fogOn, bool& fogChanged);
  // Pass kind 1 between the opaque buckets: the workers' volumes of the
  // previous frame drawn, this frame's casters handed on.
  void RenderStencilShadows(CDspView& view);

  std::vector<CScnListEntry> m_entries;
  int32_t m_capacity;
  std::vector<CScnRenderItem> m_buckets[kBucketCount];
  std::vector<CDspSpotLight> m_lights;
  std::vector<CMatPlane> m_lightVolumes;
  std::vector<CScnFogVolume> m_fogVolumes;
  std::vector<std::pair<float, const CDspSpotLight*>> m_lightScratch;
  std::vector<std::pair<float, const CScnFogVolume*>> m_fogScratch;
  CMatFrustum m_viewFrustum;
  CMatVector3 m_eye;
  float m_times[2] = {0.0f, 0.0f};
  uint32_t m_options = 0;
  int32_t m_entryCount = 0;
  CDspContext m_context;
  // Stencil casters of the frame, one queue per shadow worker.
  CScnShadowVolumeRenderer* m_renderer = nullptr;
  std::vector<std::unique_ptr<CScnStencilShadows>> m_stencilWorkers;
  std::vector<CScnNode*> m_casterQueues[kMaxStencilWorkers];
  int32_t m_nextQueue = 0;
  std::vector<CScnShadowVolumeItem> m_shadowVolumes;
  const CMatTransform* m_itemTransform = nullptr;
};
