/*
 * Darkens the screen by counting volume faces in the stencil buffer. Render draws the flagged
 * volumes, then the others, with colour writes off, and finishes with a full-screen quad tested
 * against the count; BindVolume and BindOverlay choose the shaders and constants for the two
 * steps. Render does not clear the stencil, so it must hold 128 on entry, and the quad leaves it
 * at that value for the next call.
 */
#include "code_shared/scene/shadow_volume_renderer.h"

#include "code_shared/display/generated_shader.h"
#include "code_shared/display/indices.h"
#include "code_shared/display/main.h"
#include "code_shared/display/mesh.h"
#include "code_shared/display/post_effect_draw.h"
#include "code_shared/display/render_state_cache.h"
#include "code_shared/display/shaders/generated_shaders.h"
#include "code_shared/display/vertices.h"
#include "code_shared/display/view.h"

namespace {

// Render-state codes of the cache.
constexpr int32_t kStencilKeep = 0;
constexpr int32_t kStencilReplace = 2;
constexpr int32_t kStencilIncrement = 6;
constexpr int32_t kStencilDecrement = 7;
constexpr int32_t kCompareGreater = 4;
constexpr int32_t kCompareGreaterEqual = 6;
constexpr int32_t kCompareAlways = 7;
constexpr int32_t kDepthWriteLess = 3;
constexpr int32_t kDepthAlways = 6;
constexpr int32_t kDepthLess = 9;
constexpr int32_t kCullNone = 0;
constexpr int32_t kCullClockwise = 1;
constexpr int32_t kCullCounterClockwise = 2;
constexpr int32_t kBlendAlpha = 5;
// The stencil value where nothing has counted.
constexpr uint32_t kStencilRest = 128;

}  // namespace

CScnShadowVolumeRenderer::CScnShadowVolumeRenderer()
    : m_volumeVS(std::make_unique<CShdVS_ShadowVolume>()),
      m_clipNearVS(std::make_unique<CShdVS_ShadowVolumeClipNear>()),
      m_volumePS(std::make_unique<CShdPS_ShadowVolume>()), m_quadVS(std::make_unique<CShdVS_ShadowScreenQuad>()),
      m_quadPS(std::make_unique<CShdPS_ShadowScreenQuad>()) {
  if (CDspMain::Instance != nullptr) CDspMain::Instance->GetVertexDeclaration(0x1, m_declaration);
}

CScnShadowVolumeRenderer::~CScnShadowVolumeRenderer() = default;

void CScnShadowVolumeRenderer::SetShadowColor(float r, float g, float b, float a) {
  m_shadowColor[0] = r;
  m_shadowColor[1] = g;
  m_shadowColor[2] = b;
  m_shadowColor[3] = a;
}

void CScnShadowVolumeRenderer::BindOverlay(CDspContext*) {
  m_quadVS->SelectIndex(0);
  CDspPixelShaderSelect select(m_quadPS.get(), 0, nullptr);
  if (CDspRenderStateCache::Instance != nullptr)
    DspPostEffectDraw::SetPixelConstants(*CDspRenderStateCache::Instance, m_quadPS->GetCurrentRecord(), 0,
                                         m_shadowColor, 1);
  select.Keep();
}

void CScnShadowVolumeRenderer::BindVolume(CDspView& view, const CScnShadowVolumeItem& item) {
  // Volumes from the shadow-volume generator carry nearClip 0 and take the plain shader.
  if (item.nearClip != 0) {
    m_clipNearVS->SelectIndex(0);
    const CMatPlane& plane = view.GetFrustum().planes[0];
    // Makes d larger by one in magnitude: 3 becomes 4, -3 becomes -4 and 0 stays 0.
    const float side = plane.d > 0.0f ? 1.0f : (plane.d < 0.0f ? -1.0f : 0.0f);
    const float clip[4] = {plane.normal.x, plane.normal.y, plane.normal.z, plane.d + side};
    const float nearOffset[4] = {view.GetNear() + 0.1f, 0.0f, 0.0f, 0.0f};
    const int32_t* record = m_clipNearVS->GetCurrentRecord();
    DspPostEffectDraw::SetVertexConstants(record, 1, clip, 1);
    DspPostEffectDraw::SetVertexConstants(record, 0, nearOffset, 1);
  } else {
    m_volumeVS->SelectIndex(0);
  }
  CDspIndices* indices = item.volume->GetIndices();
  CDspVertices* vertices = item.volume->GetVertices(0);
  if (indices != nullptr) view.SetIndexBuffer(static_cast<uint32_t>(indices->GetBufferHandle()));
  if (vertices != nullptr)
    view.SetVertexStream(0, static_cast<uint32_t>(vertices->GetBufferHandle()), vertices->GetStreamOffset(),
                         vertices->GetStride());
}

void CScnShadowVolumeRenderer::Render(CDspView& view, CDspContext*, const std::vector<CScnShadowVolumeItem>& items) {
  CDspRenderStateCache* cache = CDspRenderStateCache::Instance;
  if (items.empty() || cache == nullptr) return;
  auto draw = [&](const CScnShadowVolumeItem& item) {
    view.DrawIndexed(item.volume->GetVertexCount(), item.volume->GetPrimitiveCount(), 0, 0, 0,
                     item.volume->GetPrimitiveType());
  };

  cache->SetStencilEnable(true);
  cache->SetDepthMode(kDepthLess);
  const CDspViewMatrices saved = view.GetMatrices();
  CMatTransform identity;
  identity.SetIdentity();
  // Volume positions are already in world space; the matrices saved above come back after the
  // quad.
  view.SetWorldTransform(identity);
  const int32_t colorMask = cache->GetColorWriteMask();
  view.SetVertexDeclaration(m_declaration);
  cache->SetColorWriteMask(0);
  cache->SetBlendAndAlphaTest(0, 0, 0.5f);
  cache->SetStencilFunc(kCompareAlways, 0);
  cache->SetDepthMode(kDepthLess);
  {
    CDspPixelShaderSelect volumeShader(m_volumePS.get(), 0, nullptr);
    for (const CScnShadowVolumeItem& item : items) {
      if (item.shadow == 0 || item.volume == nullptr) continue;
      BindVolume(view, item);
      // In group A one set of faces takes one off and the opposite set adds one. A pixel counted
      // by both returns to 128, while one counted by the second draw alone ends at 129.
      cache->SetStencilOps(kStencilDecrement, kStencilKeep, kStencilKeep);
      cache->SetCullMode(kCullClockwise);
      draw(item);
      cache->SetStencilOps(kStencilIncrement, kStencilKeep, kStencilKeep);
      cache->SetCullMode(kCullCounterClockwise);
      draw(item);
    }
    // The reference stands on the left: 128 >= count. A pixel that group A left at 129 fails, so
    // group B does not count there.
    cache->SetStencilFunc(kCompareGreaterEqual, kStencilRest);
    // All decrements come before any increment because the test reads the running count: a pixel
    // raised to 129 early would refuse the draws after it. Two overlapping volumes take it from
    // 128 to 126, and two increments bring it back.
    for (int round = 0; round < 2; ++round) {
      for (const CScnShadowVolumeItem& item : items) {
        if (item.shadow != 0 || item.volume == nullptr) continue;
        BindVolume(view, item);
        cache->SetStencilOps(round == 0 ? kStencilDecrement : kStencilIncrement, kStencilKeep, kStencilKeep);
        cache->SetCullMode(round == 0 ? kCullCounterClockwise : kCullClockwise);
        draw(item);
      }
    }
    cache->SetColorWriteMask(colorMask);

    // Here the test is 128 > count, so 127 is darkened while 128 and 129 are not.
    cache->SetStencilFunc(kCompareGreater, kStencilRest);
    // Replace in all three slots writes 128 whether the test passes or fails, so a pixel at 129 is
    // reset too.
    cache->SetStencilOps(kStencilReplace, kStencilReplace, kStencilReplace);
    cache->SetCullMode(kCullNone);
    // The quad has to reach every pixel, whatever depth is already stored there.
    cache->SetDepthMode(kDepthAlways);
    cache->SetBlendAndAlphaTest(kBlendAlpha, 0, 0.5f);
    // BindOverlay is virtual and gets null here, so an override must not read the context.
    BindOverlay(nullptr);
    m_quad.Draw(true);
    view.SetViewMatrices(saved);
    // These are fixed values, not the ones found on entry; only the colour mask and the matrices
    // come back from saved copies.
    cache->SetStencilEnable(false);
    cache->SetCullMode(kCullCounterClockwise);
    cache->SetDepthMode(kDepthWriteLess);
    cache->SetStencilFunc(kCompareAlways, 0);
  }
}
