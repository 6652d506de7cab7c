// Drawing a prepared render list, one pass kind at a time.

#include "code_shared/display/material.h"
#include "code_shared/display/mesh.h"
#include "code_shared/display/redraw.h"
#include "code_shared/display/view.h"
#include "code_shared/scene/list.h"

#include <cmath>

#include "code_shared/base/profiler.h"
#include "code_shared/scene/shadow_volume_renderer.h"
#include "code_shared/scene/stencil_shadows.h"

// Collecting comes before preparing: each worker's finished volumes are taken first, drawn, and
// only then is it given the next batch. What is drawn therefore lags the casters by one frame.
void CScnList::RenderStencilShadows(CDspView& view) {
  static const std::string kWaiting = "CScnList::RenderPass: Waiting for shadow volumes";
  CBaseProfiler* profiler = CBaseProfiler::Instance();
  if (profiler != nullptr) profiler->Begin(kWaiting, true);
  // The frame's picture drawn once more shows the volumes the frame drew,
  // and leaves the batch the frame started to the next frame.
  const bool again = CDspRedraw::IsActive();
  for (auto& worker : m_stencilWorkers) {
    const std::vector<CScnShadowVolumeItem>& ready = again ? worker->GetCollected() : worker->Collect();
    m_shadowVolumes.insert(m_shadowVolumes.end(), ready.begin(), ready.end());
  }
  if (profiler != nullptr) profiler->End(kWaiting);
  m_renderer->Render(view, &m_context, m_shadowVolumes);
  if (again) {
    // Both paths empty the queues, so casters queued for a redrawn picture do not pile up in the
    // next frame's batch.
    for (auto& queue : m_casterQueues) queue.clear();
    return;
  }

  // The next batch is cast by the context's sun, steepened.
  CMatVector3 direction(m_context.DirectionalDirection[0], -2.0f, m_context.DirectionalDirection[2]);
  // With y fixed at -2 the length is at least 2, so the division is sound even for a zero sun
  // direction. For example (0.6, -0.8, 0) becomes (0.6, -2, 0), length about 2.09, and then about
  // (0.29, -0.96, 0).
  if (direction.Length() > 1.1920929e-7f) direction = direction * (1.0f / direction.Length());
  const CDspDirectionalLight sun(direction);
  static const std::vector<CDspSpotLight> kNoLights;
  const bool withoutLocal = (m_options & kShadowsWithoutLocalLights) != 0;
  // Worker i takes queue i; there are as many queues as the greatest number of workers, four.
  for (size_t i = 0; i < m_stencilWorkers.size(); ++i) {
    m_stencilWorkers[i]->Prepare(m_casterQueues[i], m_viewFrustum, withoutLocal ? kNoLights : m_lights, sun);
    m_casterQueues[i].clear();
  }
}

// The item's words are written into a context that items of the same entry share, so they must be
// set again before each draw. The caller keeps fogOn across calls, and fog is uploaded only when
// the wanted state differs from it.
void CScnList::DrawItem(CDspView& view, const CScnRenderItem& item, bool fogHandling, bool& fogOn, bool& fogChanged) {
  // Items offered without an entry (nodes drawn every frame) use the list's
  // own context.
  CDspContext& context = item.entry != nullptr ? item.entry->context : m_context;
  context.SkinRecord = item.words.skinRecord;
  context.ReservedWord = item.words.reserved;
  context.LightMapRecord = item.words.lightMapRecord;
  if (fogHandling) {
    // Bit 0x8 in the material's render flags turns fog off for the item.
    const bool want = (item.material->GetRenderFlags() & 0x8) == 0;
    if (want != fogOn) {
      fogChanged = true;
      fogOn = want;
      view.UploadFog(want);
    }
  }
  // Such a node draws itself with the entry's context; the item's mesh, transform and draw data
  // are not used, though its material has already decided the fog.
  if (item.entry != nullptr && (item.entry->node->flags & CScnNode::kRendersSelf) != 0)
    item.entry->node->RenderSelf(view, context);
  else
    item.mesh->RenderTransformed(view, item.transform, context, *item.material,
                                 static_cast<CDspMaterialDynamicData*>(item.drawData));
}

void CScnList::RenderPass(CDspView& view) {
  const int32_t kind = view.GetPassKind();
  if (kind < 1 || kind > 8) return;
  // Each pass assumes fog is on when it starts, which is why the last line turns it back on.
  bool fogOn = true;
  bool fogChanged = false;
  const bool fogHandling = kind != 8;
  auto drawBucket = [&](int32_t bucket, auto accept) {
    for (const CScnRenderItem& item : m_buckets[bucket])
      if (accept(item)) DrawItem(view, item, fogHandling, fogOn, fogChanged);
  };
  auto all = [](const CScnRenderItem&) { return true; };
  auto classTwo = [](const CScnRenderItem& item) { return item.material->GetTransparency() == 2; };
  // Takes what classTwo leaves in bucket 3. An entry with both bits set is drawn in kinds 4 and 7,
  // and an item without an entry in neither.
  auto entryBit = [](uint32_t bit) {
    return [bit](const CScnRenderItem& item) {
      return item.material->GetTransparency() != 2 && item.entry != nullptr && (item.entry->entryFlags & bit) != 0;
    };
  };
  switch (kind) {
    case 1:
      drawBucket(0, all);
      if (m_renderer != nullptr) RenderStencilShadows(view);
      drawBucket(1, all);
      break;
    case 2: drawBucket(2, all); break;
    case 3:
    case 5:
    case 6: drawBucket(3, classTwo); break;
    case 4: drawBucket(3, entryBit(CScnListEntry::kFogged)); break;
    case 7: drawBucket(3, entryBit(CScnListEntry::kLateTransparent)); break;
    case 8: drawBucket(4, all); break;
    default: break;
  }
  if (fogHandling && fogChanged && !fogOn) view.UploadFog(true);
}
