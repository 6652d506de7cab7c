#pragma once
// The second worker of each stencil-shadow worker: it builds one volume per
// caster job, merges the volumes of each shadow light into one batch of
// world-space positions and 16-bit indices, and hands the batches to the
// render thread as meshes when asked. Two sets of buffers and result meshes
// alternate: a new batch refills one set while the meshes of the other, drawn
// this frame, stay valid.
//
// Hand-over: Start is called by the stencil-shadow worker only after the
// render thread has collected the previous batch; the jobs' arrays stay
// unchanged from Start until the batch is done. The events order every
// access, so no lock is needed on the batches.

#include <atomic>
#include <cstdint>
#include <vector>

#include "code_shared/base/event.h"
#include "code_shared/base/thread.h"
#include "code_shared/display/array.h"
#include "code_shared/display/light.h"
#include "code_shared/display/pose_stack.h"
#include "code_shared/math/bounding_box.h"
#include "code_shared/math/transform.h"
#include "code_shared/scene/list.h"
#include "code_shared/scene/shadow_volume_mesh.h"

class CDspMeshEdgeList;
class CDspMeshFaceData;
class CDspSimpleVertices;
class CDspStdIndices;
class CDspStaticMesh;
struct CScnShadowCaster;

// One caster for one shadow light.
struct CScnShadowJob {
  const CDspFloat4* positions = nullptr;
  const uint16_t* indices = nullptr;
  uint16_t vertexCount = 0;
  uint32_t indexCount = 0;
  CMatTransform transform;
  CMatBoundingBox worldBox;
  const CDspMeshEdgeList* edges = nullptr;
  const CDspMeshFaceData* faces = nullptr;
  CScnShadowCaster* owner = nullptr;
};

struct CScnShadowLight {
  uint8_t flag = 0;
  // Position in the frame's light list (the sun 0, point lights from 1), or
  // -1 for the per-caster lights.
  int32_t lightIndex = 0;
  CDspSpotLight light;
  std::vector<CScnShadowJob> jobs;
  float farDistance = 0.0f;
};

struct CScnShadowVolumeBatch {
  int32_t lightIndex = 0;
  uint8_t flag = 0;
  CDspArray<CDspVolumePosition, true> positions;
  CDspArray<uint16_t, true> indices;
};

class CScnShadowVolumeGenerator : public CBaseThread {
 public:
  // A batch never holds more positions than 16-bit indices can name.
  static constexpr uint32_t kMaxPositions = 65535;

  explicit CScnShadowVolumeGenerator(int32_t idealProcessor);
  ~CScnShadowVolumeGenerator() override;

  using CBaseThread::Start;
  // Worker side: the next batch.
  void Start(const std::vector<CScnShadowLight>& lights);
  // Render side: waits for the batch and appends its meshes.
  void WaitAndCollect(std::vector<CScnShadowVolumeItem>& out);

  const std::vector<CScnShadowVolumeBatch>& GetBatches() const { return m_batches; }

 protected:
  void Run() override;

 private:
  struct BufferSet {
    std::vector<CDspSimpleVertices*> vertices;
    std::vector<CDspStdIndices*> indices;
    std::vector<CScnShadowVolumeItem> items;
  };

  void ResetOutputs();
  void Build(std::vector<CDspShadowVolumeMesh*>& pool);
  void Upload();
  static void FreeSet(BufferSet& set);

  std::vector<CScnShadowLight> m_lights;
  BufferSet m_sets[2];
  std::vector<CScnShadowVolumeBatch> m_batches;
  CBaseEvent m_done{false, false};
  CBaseEvent m_start{false, false};
  std::atomic<bool> m_stop{false};
  int32_t m_current = 0;
};
