/*
 * Draws the patch instances queued by SetVisible, one indexed draw per patch, textured from the
 * pages baked for them earlier. Render sets the state the patches share, then for a patch gathers
 * its lights, selects shaders for them and binds heights, constants and pages. The shader records
 * belong to the latest selection, so they are fetched again after it. The queue holds plain
 * pointers to instances owned elsewhere; Render empties it, and ClearVisible must do so if the
 * instances are deleted first.
 */
#include "engine/terrain/render.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "code_shared/display/mesh_grid.h"
#include "code_shared/display/post_effect_draw.h"
#include "code_shared/display/render_context.h"
#include "code_shared/display/render_state_cache.h"
#include "code_shared/display/texture.h"
#include "code_shared/display/view.h"
#include "code_shared/scene/list.h"
#include "code_shared/scene/texture_set.h"
#include "engine/terrain/bake_passes.h"
#include "engine/terrain/buffer.h"
#include "engine/terrain/cache_page.h"
#include "engine/terrain/light_map_manager.h"
#include "engine/terrain/patch.h"
#include "engine/terrain/world.h"

namespace PatchGround {

namespace draw = DspPostEffectDraw;

namespace {

// Compared with the patch's maximum slope, which is also compared with an acos result, so it is in
// radians: 0.01 is about 0.57 degrees.
constexpr float kFlatSlope = 0.01f;
constexpr uint32_t kLightCandidates = 16;

void SetSampler(CDspRenderStateCache& cache, int32_t stage) {
  if (stage < 0) return;
  cache.SetAddressMode(static_cast<uint32_t>(stage), draw::kAddressClamp);
  cache.SetFilter(static_cast<uint32_t>(stage), draw::kFilterLinear);
}

}  // namespace

CRender::CRender(CCachePagePool* pagePool, CBuffer* buffer, float cellSize, float heightRange)
    : m_pagePool(pagePool), m_buffer(buffer), m_cellSize(cellSize), m_heightRange(heightRange) {
  m_visible.reserve(50);
}

CRender::~CRender() = default;

// Appends, so several calls before one Render add up, and an instance passed twice is drawn twice.
void CRender::SetVisible(const std::vector<CPatchInstance*>& list) {
  m_visible.insert(m_visible.end(), list.begin(), list.end());
}

// The context is reused from patch to patch, so both light counts go back to zero before this
// patch's lights are added; otherwise it would also be lit by those of the patch before.
void CRender::SetUpPatchLights(CDspContext& context, CScnList& scene, const CPatch& patch) {
  const CMatBoundingBox& bounds = patch.GetBounds();
  scene.CollectLightSet(context, bounds);
  context.LocalLightCount = 0;
  context.PointLightCount = 0;
  const bool flat = patch.GetMaxSlope() <= kFlatSlope;
  m_lights.clear();
  scene.CollectLights(m_lights, bounds, kLightCandidates);
  for (const CDspSpotLight& light : m_lights) {
    if (light.Position.y < bounds.min.y) {
      if (flat) continue;
      // Light from below reaches only slopes steeper than its angle to the
      // vertical at the nearest point of the patch.
      const CMatVector3 nearest(std::clamp(light.Position.x, bounds.min.x, bounds.max.x),
                                std::clamp(light.Position.y, bounds.min.y, bounds.max.y),
                                std::clamp(light.Position.z, bounds.min.z, bounds.max.z));
      // The direction points up from the light, so the angle is 0 for a light straight below. A
      // light 3 under and 4 beside the nearest point gives acos(3/5), about 0.93: a patch with
      // maximum slope 0.8 skips it, one with 1.0 takes it.
      const CMatVector3 direction = nearest - light.Position;
      const float length = direction.Length();
      // Rounding can push the ratio just past 1, where acos gives NaN; the clamp prevents that.
      const float angle = length > 0.0f ? std::acos(std::clamp(direction.y / length, -1.0f, 1.0f)) : 0.0f;
      if (patch.GetMaxSlope() < angle) continue;
    }
    context.AddSpotLight(light);
  }
}

void CRender::Render(CDspView& view, const CDspContext& baseContext, const CLightMapManager* lightMaps,
                     CScnList* scene) {
  CDspRenderStateCache* cache = CDspRenderStateCache::Instance;
  // The queue is emptied here too, or its pointers would pile up and might outlive their
  // instances.
  if (cache == nullptr || m_buffer == nullptr) {
    m_visible.clear();
    return;
  }
  cache->SetColorWriteMask(14);
  cache->SetDepthMode(3);
  cache->SetCullMode(2);
  cache->SetBlendAndAlphaTest(0, 0, 0.5f);
  CDspContext context = baseContext;
  const bool withLightMaps = lightMaps != nullptr && lightMaps->HasLightMaps();
  const float zero[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  {
    CDspPixelShaderSelect select(&m_pixelShader, withLightMaps ? DspShaderOption : 0u, nullptr);
    const int32_t* record = m_pixelShader.GetCurrentRecord();
    draw::SetPixelConstants(*cache, record, 1, zero, 1);
    for (int field = 4; field <= (withLightMaps ? 7 : 5); ++field) SetSampler(*cache, RecordField(record, field));
  }
  m_buffer->BindForRender(view);
  const float floor[4] = {0.15f, 0.15f, 0.15f, 0.15f};
  for (CPatchInstance* instance : m_visible) {
    const CPatch& patch = *instance->patch;
    const float m = patch.GetColumns(), n = patch.GetRows();
    CMatTransform at = kMatIdentityTransform;
    // The patch starts at its far z edge and the grid constant below steps by -m_cellSize: 16 rows
    // of size 2 from origin z 100 start at 132 and end at 132 - 32 = 100.
    at.position = CMatVector3(patch.GetOrigin().x, 0.0f, patch.GetOrigin().z + n * m_cellSize);
    view.SetWorldTransform(at);
    if (scene != nullptr) {
      SetUpPatchLights(context, *scene, patch);
      scene->ApplyFogVolume(context, patch.GetBounds());
    }
    m_vertexShader.Select(context);
    const bool lightMapped = withLightMaps && patch.GetLightMapIndex() != -1;
    CDspPixelShaderSelect select(&m_pixelShader, lightMapped ? DspShaderOption : 0u, &context);
    const int32_t* pixel = m_pixelShader.GetCurrentRecord();
    draw::SetPixelConstants(*cache, pixel, 1, floor, 1);
    CDspMeshGrids* grids = m_buffer->GetMeshGrids();
    const CDspStdIndices* indices = grids != nullptr ? grids->Find(patch.GetColumns(), patch.GetRows()) : nullptr;
    if (indices == nullptr || indices->GetBufferHandle() < 0 || instance->heights == nullptr ||
        instance->heights->GetBufferHandle() < 0)
      continue;
    view.SetIndexBuffer(static_cast<uint32_t>(indices->GetBufferHandle()));
    const float* r = instance->atlasRect;
    std::array<float, 4> rectA{1.0f, 1.0f, 0.0f, 0.0f}, rectB{1.0f, 1.0f, 0.0f, 0.0f};
    int32_t idA = -1, idB = -1;
    if (lightMapped && context.LightMapSource != nullptr) {
      lightMaps->GetPlacement(static_cast<uint32_t>(patch.GetLightMapIndex()), idA, idB, rectA, rectB);
    }
    // Scales and offsets from grid steps to texture coordinates. The atlas v scale is negative to
    // match the reversed rows: v is r[1] + r[3] at row 0 and r[1] after n rows.
    const float atlas[12] = {r[2] / m, -r[3] / n, r[0],         r[1] + r[3],  rectA[0] / m, rectA[1] / n,
                             rectA[2], rectA[3],  rectB[0] / m, rectB[1] / n, rectB[2],     rectB[3]};
    const int32_t* vertex = m_vertexShader.GetCurrentRecord();
    draw::SetVertexConstants(vertex, 1, atlas, 3);
    const float grid[4] = {m_cellSize, m_heightRange, -m_cellSize, m + 1.0f};
    draw::SetVertexConstants(vertex, 2, grid, 1);
    view.SetVertexStream(1, static_cast<uint32_t>(instance->heights->GetBufferHandle()), 0,
                         instance->heights->GetStride());
    // An instance that got no slot has handle -1 and is drawn from the page of handle 0 rather
    // than skipped.
    const CCachePage* page = m_pagePool->GetPage(instance->handle != -1 ? instance->handle : 0);
    draw::SetStage(*cache, RecordField(pixel, 4), page != nullptr ? page->GetColourTarget() : nullptr,
                   draw::kFilterLinear, draw::kAddressClamp);
    draw::SetStage(*cache, RecordField(pixel, 5), page != nullptr ? page->GetNormalTarget() : nullptr,
                   draw::kFilterLinear, draw::kAddressClamp);
    if (lightMapped) {
      const CScnTextureSet* set = context.LightMapSource;
      draw::SetStage(*cache, RecordField(pixel, 6),
                     set != nullptr ? set->GetLightMap(static_cast<uint32_t>(idA)) : nullptr, draw::kFilterLinear,
                     draw::kAddressClamp);
      draw::SetStage(*cache, RecordField(pixel, 7),
                     set != nullptr ? set->GetLightMap(static_cast<uint32_t>(idB)) : nullptr, draw::kFilterLinear,
                     draw::kAddressClamp);
    }
    // A grid has one more sample than cells each way and two triangles per cell: 16 by 16 cells
    // give 17 * 17 = 289 vertices and 512 triangles.
    const uint32_t samples = (uint32_t{patch.GetColumns()} + 1) * (uint32_t{patch.GetRows()} + 1);
    view.DrawIndexed(samples, 2u * patch.GetColumns() * patch.GetRows(), 0, 0, 0, DspTriangleList);
  }
  m_visible.clear();
}

}  // namespace PatchGround
