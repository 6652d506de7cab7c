/*
 * Turns lists of casters per light into merged world-space volumes on its own thread, then wraps
 * them as meshes for the caller. Start flips the current buffer set, copies the lights and sets
 * the start event; Run wakes and has Build fill the batches; WaitAndCollect blocks on the done
 * event, and Upload copies the batches into the current set. Start and WaitAndCollect must
 * alternate, since lights, batches and the set index are shared without a lock.
 */
#include "code_shared/scene/shadow_volume_generator.h"

#include <cstring>
#include <memory>

#include "code_shared/display/indices.h"
#include "code_shared/display/mesh.h"
#include "code_shared/display/vertices.h"

namespace {

// Creation flags of the per-frame buffers.
constexpr uint32_t kBatchUsage = 11;
constexpr int32_t kBatchTriangleList = 0;

}  // namespace

CScnShadowVolumeGenerator::CScnShadowVolumeGenerator(int32_t idealProcessor) : CBaseThread(false) {
  Start(kPriorityNormal, idealProcessor, "Shadow volume generator");
}

CScnShadowVolumeGenerator::~CScnShadowVolumeGenerator() {
  m_stop = true;
  // Run still uses the events, lights and batches, so the thread has to end before the members are
  // destroyed.
  Join();
  FreeSet(m_sets[0]);
  FreeSet(m_sets[1]);
}

void CScnShadowVolumeGenerator::FreeSet(BufferSet& set) {
  for (CScnShadowVolumeItem& item : set.items) delete item.volume;
  for (CDspSimpleVertices* v : set.vertices) delete v;
  for (CDspStdIndices* i : set.indices) delete i;
  set = BufferSet{};
}

void CScnShadowVolumeGenerator::ResetOutputs() {
  for (CScnShadowVolumeBatch& batch : m_batches) {
    batch.positions.Resize(0);
    batch.indices.Resize(0);
  }
  for (CScnShadowVolumeItem& item : m_sets[m_current].items) {
    delete item.volume;
    item.volume = nullptr;
  }
}

void CScnShadowVolumeGenerator::Start(const std::vector<CScnShadowLight>& lights) {
  // Flipped before ResetOutputs, which would otherwise delete the meshes of the previous batch
  // while they may still be drawn.
  m_current ^= 1;
  ResetOutputs();
  m_lights = lights;
  // Set last, because the thread reads m_lights as soon as it wakes.
  m_start.Set();
}

void CScnShadowVolumeGenerator::Run() {
  std::vector<CDspShadowVolumeMesh*> pool;
  while (!m_stop) {
    // The wait is timed so that m_stop is looked at even when no batch arrives.
    if (!m_start.Wait(50)) continue;
    Build(pool);
    m_done.Set();
  }
  for (CDspShadowVolumeMesh* mesh : pool) delete mesh;
}

void CScnShadowVolumeGenerator::Build(std::vector<CDspShadowVolumeMesh*>& pool) {
  for (CScnShadowVolumeBatch& batch : m_batches) {
    batch.positions.Resize(0);
    batch.indices.Resize(0);
  }
  // Grown only, so the arrays keep their storage; entries past the light count stay empty, and
  // GetBatches can return more batches than lights.
  if (m_batches.size() < m_lights.size()) m_batches.resize(m_lights.size());
  for (size_t i = 0; i < m_lights.size(); ++i) {
    const CScnShadowLight& light = m_lights[i];
    CScnShadowVolumeBatch& batch = m_batches[i];
    batch.lightIndex = light.lightIndex;
    batch.flag = light.flag;
    while (pool.size() < light.jobs.size()) pool.push_back(new CDspShadowVolumeMesh(true));

    uint32_t positions = 0;
    uint32_t indices = 0;
    size_t built = 0;
    for (size_t j = 0; j < light.jobs.size(); ++j) {
      const CScnShadowJob& job = light.jobs[j];
      // A light below the top of the caster is raised above it, so the
      // volume always points down and away.
      CMatVector3 at = light.light.Position;
      // A quarter of the box height is added: a box from y 0 to 2 gives 2.5, so a light at 2.2 is
      // lifted as well.
      const float raised = job.worldBox.max.y + (job.worldBox.max.y - job.worldBox.min.y) * 0.25f;
      if (at.y < raised) at.y = raised;
      const CMatVector3 d = at - job.transform.position;
      // Inverts the transform by dot products, which needs perpendicular axes of one equal,
      // non-zero length. With axisX (2, 0, 0) and d (6, 0, 0) the dot is 12 and s is 0.25, giving
      // a local x of 3.
      const float s = 1.0f / job.transform.axisX.LengthSquared();
      CDspSpotLight local = light.light;
      local.Position =
          CMatVector3(d.Dot(job.transform.axisX), d.Dot(job.transform.axisY), d.Dot(job.transform.axisZ)) * s;
      const float nearOffset = light.flag != 0 ? 0.07f : 0.02f;
      // Mesh j serves job j of each light in turn, so the volumes must be copied out before the
      // next light starts.
      CDspShadowVolumeMesh& mesh = *pool[j];
      mesh.BuildVolume(local, job.transform, job.positions, job.vertexCount, job.indices, job.indexCount, job.edges,
                       job.faces, light.farDistance, nearOffset, false);
      // The first volume that would pass the limit ends the batch; it and the jobs after it are
      // left out.
      if (positions + mesh.GetPositionCount() > kMaxPositions) break;
      positions += mesh.GetPositionCount();
      indices += mesh.GetIndexCount();
      built = j + 1;
    }
    batch.positions.Resize(positions);
    batch.indices.Resize(indices);

    uint32_t base = 0;
    uint32_t written = 0;
    for (size_t j = 0; j < built; ++j) {
      const CDspShadowVolumeMesh& mesh = *pool[j];
      const CMatTransform& t = light.jobs[j].transform;
      const CDspVolumePosition* p = mesh.GetPositions();
      for (uint32_t k = 0; k < mesh.GetPositionCount(); ++k) {
        const CMatVector3 w = t.axisX * p[k].x + t.axisY * p[k].y + t.axisZ * p[k].z + t.position;
        batch.positions[base + k] = {w.x, w.y, w.z};
      }
      const uint16_t* source = mesh.GetVolumeIndices();
      // Indices start at 0 in each volume, so base shifts them: after a volume of 100 positions,
      // index 5 becomes 105.
      for (uint32_t k = 0; k < mesh.GetIndexCount(); ++k)
        batch.indices[written + k] = static_cast<uint16_t>(source[k] + base);
      written += mesh.GetIndexCount();
      base += mesh.GetPositionCount();
    }
  }
}

void CScnShadowVolumeGenerator::Upload() {
  BufferSet& set = m_sets[m_current];
  const size_t count = m_lights.size();
  if (set.items.size() > count) {
    for (size_t i = count; i < set.items.size(); ++i) delete set.items[i].volume;
  }
  set.vertices.resize(std::max(set.vertices.size(), count), nullptr);
  set.indices.resize(std::max(set.indices.size(), count), nullptr);
  set.items.resize(count);
  static const float kDefaultBox[6] = {-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f};
  for (size_t i = 0; i < count; ++i) {
    const CScnShadowVolumeBatch& batch = m_batches[i];
    CScnShadowVolumeItem& item = set.items[i];
    item.lightIndex = batch.lightIndex;
    item.shadow = batch.flag;
    item.nearClip = 0;
    delete item.volume;
    item.volume = nullptr;
    const uint32_t positions = batch.positions.GetCount();
    const uint32_t indices = batch.indices.GetCount();
    if (positions == 0 || indices == 0) continue;
    CDspStdIndices*& indexBuffer = set.indices[i];
    CDspSimpleVertices*& vertexBuffer = set.vertices[i];
    // A larger buffer is kept and filled in part, as the mesh gets the real counts: 900 indices
    // serve a batch of 600, but 1200 need a new buffer.
    if (indexBuffer != nullptr && indexBuffer->GetCount() < indices) {
      delete indexBuffer;
      indexBuffer = nullptr;
    }
    if (vertexBuffer != nullptr && vertexBuffer->GetCount() < positions) {
      delete vertexBuffer;
      vertexBuffer = nullptr;
    }
    if (indexBuffer == nullptr) indexBuffer = new CDspStdIndices(indices, kBatchUsage);
    if (vertexBuffer == nullptr) vertexBuffer = new CDspSimpleVertices(positions, kBatchUsage);
    void* data = nullptr;
    if (indexBuffer->LockRange(data, 0, indices * 2u, true)) {
      std::memcpy(data, batch.indices.GetData(), indices * sizeof(uint16_t));
      indexBuffer->Unlock();
    }
    if (vertexBuffer->LockRange(data, 0, positions * 12u, true)) {
      std::memcpy(data, batch.positions.GetData(), positions * sizeof(CDspVolumePosition));
      vertexBuffer->Unlock();
    }
    item.volume = new CDspStaticMesh(kDefaultBox, indexBuffer, vertexBuffer, nullptr, static_cast<int32_t>(indices),
                                     static_cast<int32_t>(positions), false, kBatchTriangleList);
  }
}

void CScnShadowVolumeGenerator::WaitAndCollect(std::vector<CScnShadowVolumeItem>& out) {
  m_done.Wait(CBaseEvent::kInfinite);
  Upload();
  // The set keeps ownership: a collected pointer holds until the second Start from here, which
  // flips back to this set and deletes the mesh.
  for (const CScnShadowVolumeItem& item : m_sets[m_current].items)
    if (item.volume != nullptr) out.push_back(item);
}
