/*
 * Bakes the blended layers of terrain patches into rectangles of cache pages, one pass for colour
 * and one for normals. For each item a pass draws the patch grid and then its overlays into a
 * scratch target as large as a page, at the place the patch has in the page. CEdgeDilation then
 * ends the scratch view, draws the rectangle with its border into the page's view and begins the
 * scratch view again. Passes, overlays and copy share one global render state cache, so a pass
 * runs SetUp again after overlays or a copy have replaced its shaders and states. Texture stages
 * come from shader records, where -1 means that there is no such stage.
 */
#include "engine/terrain/bake_passes.h"

#include <algorithm>
#include <cstring>

#include "code_shared/display/buffer.h"
#include "code_shared/display/main.h"
#include "code_shared/display/mesh_grid.h"
#include "code_shared/display/post_effect_draw.h"
#include "code_shared/display/render_state_cache.h"
#include "code_shared/display/screen_quad.h"
#include "code_shared/display/texture.h"
#include "code_shared/display/view.h"
#include "engine/terrain/bake_item.h"
#include "engine/terrain/buffer.h"
#include "engine/terrain/cache_page.h"
#include "engine/terrain/layer_mask_manager.h"
#include "engine/terrain/patch.h"
#include "engine/terrain/pattern_manager.h"
#include "engine/terrain/texture_manager.h"
#include "engine/terrain/world.h"

namespace PatchGround {

namespace draw = DspPostEffectDraw;

namespace {

constexpr int32_t kBlendNone = 0;
constexpr int32_t kBlendAlpha = 5;
constexpr int32_t kTextureColour = 0;
constexpr int32_t kTextureNormal = 1;
constexpr int32_t kTextureMask = 2;

// Write mask 15 covers all four channels: bit 1 is alpha, which the direct-light overlays write
// alone, and 14 is the other three.
void SetBakeStates(CDspRenderStateCache& cache) {
  cache.SetColorWriteMask(15);
  cache.SetCullMode(0);
  cache.SetDepthMode(6);
  cache.SetBlendAndAlphaTest(kBlendNone, 0, 0.5f);
}

// Runs once after the last item. It leaves the write mask at 14, so alpha is not written by later
// draws that don't set a mask themselves.
void RestoreStates(CDspRenderStateCache& cache) {
  cache.SetCullMode(2);
  cache.SetDepthMode(3);
  cache.SetBlendAndAlphaTest(kBlendNone, 0, 0.5f);
  cache.SetColorWriteMask(14);
}

// Pattern-tiled layers are sampled texel by texel and repeat; the layer
// mask is stretched over the patch and filtered.
void SetLayerSamplers(CDspRenderStateCache& cache, const std::array<int32_t, 4>& layers,
                      const std::array<int32_t, 3>& masks, int32_t layerMask) {
  for (int32_t stage : layers) {
    // A stage of -1 must be skipped here, because the cast below would turn it into 4294967295.
    if (stage < 0) continue;
    cache.SetFilter(static_cast<uint32_t>(stage), draw::kFilterPoint);
    cache.SetAddressMode(static_cast<uint32_t>(stage), draw::kAddressWrap);
  }
  for (int32_t stage : masks) {
    if (stage < 0) continue;
    cache.SetFilter(static_cast<uint32_t>(stage), draw::kFilterPoint);
    cache.SetAddressMode(static_cast<uint32_t>(stage), draw::kAddressWrap);
  }
  if (layerMask >= 0) {
    cache.SetFilter(static_cast<uint32_t>(layerMask), draw::kFilterLinear);
    cache.SetAddressMode(static_cast<uint32_t>(layerMask), draw::kAddressClamp);
  }
}

// A null texture clears the stage, so an item without one doesn't sample what the previous item
// left bound.
void BindTexture(CDspRenderStateCache& cache, int32_t stage, const CDspTexture* texture) {
  if (stage < 0) return;
  if (texture != nullptr) cache.SetTexture(static_cast<uint32_t>(stage), texture);
  else cache.ClearTexture(static_cast<uint32_t>(stage));
}

}  // namespace

const CDspStdTexture* LayerTexture(const CTextureManager* textures, const CBakeItem& item, size_t layer, int kind) {
  // Without a manager there is not even a default; BindTexture then clears the stage.
  if (textures == nullptr) return nullptr;
  const CPattern* pattern = item.patterns[layer];
  // A kind other than 0 or 1 counts as the mask, both here and for the index below.
  const CDspStdTexture* fallback = kind == kTextureColour   ? textures->GetDefaultColour()
                                   : kind == kTextureNormal ? textures->GetDefaultNormal()
                                                            : textures->GetDefaultMask();
  if (pattern == nullptr) return fallback;
  const int32_t index = kind == kTextureColour   ? pattern->colourTexture
                        : kind == kTextureNormal ? pattern->normalTexture
                                                 : pattern->maskTexture;
  // The default also stands in for a pattern whose index yields no texture, so null comes back
  // only if the default itself is null.
  const CDspStdTexture* texture = textures->GetTexture(index);
  return texture != nullptr ? texture : fallback;
}

// ---------------------------------------------------------------------------

COverlayShaders::COverlayShaders() = default;
COverlayShaders::~COverlayShaders() = default;

// Must run before Prepare, which reads the current record of the vertex shader chosen here. Modes
// 0 and 2 share the colour vertex shader. Dropping the selection makes the next Prepare build a
// new one for the mode's pixel shader.
void COverlayShaders::SetMode(int32_t mode) {
  m_mode = mode;
  m_select.reset();
  if (mode == 1) m_normalVertex.SelectIndex(0);
  else m_colourVertex.SelectIndex(0);
}

void COverlayShaders::Prepare(const CBakeOverlay& overlay, const CRect4& r, float scaleX, float scaleY) {
  CDspRenderStateCache* cache = CDspRenderStateCache::Instance;
  if (cache == nullptr) return;
  // The overlay's centre and half extents become fractions of the patch: x = 16 on a patch 64
  // metres wide gives 0.25.
  const float a = overlay.x * scaleX, b = overlay.z * scaleY;
  const float c = overlay.halfExtentX * scaleX, d = overlay.halfExtentZ * scaleY;
  // r holds left, top, width and height in page units. The patch's z runs against the page's v,
  // hence 1 - b. With r = {0.25, 0.5, 0.25, 0.25}, a = 0.5 and b = 0.25, the centre is u = 0.375,
  // v = 0.6875.
  const float halfWidth = r[2] * c, halfHeight = r[3] * d;
  const float centreU = r[2] * a + r[0], centreV = (1.0f - b) * r[3] + r[1];
  const int32_t* vertex = m_mode == 1 ? m_normalVertex.GetCurrentRecord() : m_colourVertex.GetCurrentRecord();
  // Page units 0 to 1 become clip units -1 to 1 with y turned over, so sizes double. The centre
  // (0.375, 0.6875) becomes (-0.25, -0.375).
  const float placement[4] = {2.0f * halfWidth, 2.0f * halfHeight, 2.0f * centreU - 1.0f, 1.0f - 2.0f * centreV};
  // The 2 x 2 rotation is padded to two rows of four floats, since constants are set in groups of
  // four.
  const float rotation[8] = {overlay.rotation[0], overlay.rotation[1], 0.0f, 0.0f,
                             overlay.rotation[2], overlay.rotation[3], 0.0f, 0.0f};
  draw::SetVertexConstants(vertex, 2, placement, 1);
  draw::SetVertexConstants(vertex, 0, overlay.sourceRect.data(), 1);
  draw::SetVertexConstants(vertex, 1, rotation, 2);
  const float opacity[4] = {overlay.opacity, 0.0f, 0.0f, 0.0f};
  CDspGeneratedPixelShader* shader = m_mode == 0   ? static_cast<CDspGeneratedPixelShader*>(&m_colourPixel)
                                     : m_mode == 1 ? static_cast<CDspGeneratedPixelShader*>(&m_normalPixel)
                                                   : static_cast<CDspGeneratedPixelShader*>(&m_lightPixel);
  // Several overlays of one mode reuse the selection object; a new one is made only after SetMode
  // or when the shader differs.
  if (m_select == nullptr || m_select->GetShader() != shader)
    m_select = std::make_unique<CDspPixelShaderSelect>(shader, 0, nullptr);
  else m_select->Select(0, nullptr);
  const int32_t* pixel = shader->GetCurrentRecord();
  if (m_mode == 0) {
    draw::SetStage(*cache, RecordField(pixel, 1), overlay.colourTexture, draw::kFilterLinear, draw::kAddressClamp);
    draw::SetPixelConstants(*cache, pixel, 0, opacity, 1);
  } else if (m_mode == 1) {
    draw::SetStage(*cache, RecordField(pixel, 1), overlay.normalTexture, draw::kFilterLinear, draw::kAddressClamp);
    draw::SetStage(*cache, RecordField(pixel, 2), overlay.colourTexture, draw::kFilterLinear, draw::kAddressClamp);
    draw::SetPixelConstants(*cache, pixel, 0, opacity, 1);
  } else {
    // This mode binds the colour texture alone, and its opacity goes to constant 1 because
    // constant 0 carries the light window.
    draw::SetStage(*cache, RecordField(pixel, 2), overlay.colourTexture, draw::kFilterLinear, draw::kAddressClamp);
    draw::SetPixelConstants(*cache, pixel, 1, opacity, 1);
    // A zero-width window would divide by zero; it becomes a hard step.
    const float width = overlay.lightWidth != 0.0f ? overlay.lightWidth : 1e-6f;
    // Start of the window and reciprocal of its width. Centre 0.5 and width 0.2 give 0.4 and 5,
    // and (v - 0.4) * 5 runs from 0 to 1 as v goes from 0.4 to 0.6.
    const float light[4] = {overlay.lightCentre - width * 0.5f, 1.0f / width, 0.0f, 0.0f};
    draw::SetPixelConstants(*cache, pixel, 0, light, 1);
  }
}

// ---------------------------------------------------------------------------

CEdgeDilation::CEdgeDilation() : m_vertices(16, 0), m_indices(54, 0) {
  // The vertices hold nothing but their own number, 0 to 15. Positions and sources arrive as
  // sixteen constants in Flush, so both buffers are written once here and serve any rectangle.
  void* data = nullptr;
  if (m_vertices.LockAll(data)) {
    auto* bytes = static_cast<uint8_t*>(data);
    // Every byte carries the number, whichever component the device reads.
    for (uint8_t k = 0; k < 16; ++k) std::memset(bytes + 4 * k, k, 4);
    m_vertices.Unlock();
  }
  if (m_indices.LockAll(data)) {
    std::memcpy(data, MeshIndices().data(), sizeof(uint16_t) * 54);
    m_indices.Unlock();
  }
  // When this returns early, or the scratch target fails to load below, the scratch view stays
  // null. SetActive then never turns active and the passes skip their items.
  if (CDspMain::Instance == nullptr) return;
  CDspMain::Instance->GetVertexDeclaration(m_vertices.GetFormat(), m_declaration);
  // The scratch has the size of a page, so a rectangle in page units names the same area in both
  // and the copy needs no rescaling between them.
  m_scratch =
      std::make_unique<CDspRendertargetTexture>(CCachePage::kPagePixels, CCachePage::kPagePixels, 0, false, false);
  if (m_scratch->HasLoadFailed()) return;
  m_scratchView = CDspMain::Instance->CreateTextureView(m_scratch.get(), 64, nullptr, 1);
  if (m_scratchView != nullptr) m_scratchView->SetClipRange(0.0f, 10.0f);
}

CEdgeDilation::~CEdgeDilation() {
  // The view goes first; the scratch target it was created on is freed after this body, with the
  // members.
  if (m_scratchView != nullptr) m_scratchView->Release();
}

// Two triangles for each of the nine cells of a 3 x 3 grid: 18 triangles, 54 indices. Vertices 0
// to 3 are the inner corners, and 4 to 15 run around the outside from the top left corner. The
// numbering must match the order in Mesh.
const std::array<uint16_t, 54>& CEdgeDilation::MeshIndices() {
  static const std::array<uint16_t, 54> kIndices = {4,  5, 15, 5, 0,  15, 5, 6, 0,  6, 1,  0,  6, 7, 1,  7, 8,  1,
                                                    15, 0, 14, 0, 2,  14, 0, 1, 2,  1, 3,  2,  1, 8, 3,  8, 9,  3,
                                                    14, 2, 13, 2, 12, 13, 2, 3, 12, 3, 11, 12, 3, 9, 11, 9, 10, 11};
  return kIndices;
}

std::array<CRect4, 16> CEdgeDilation::Mesh(const CRect4& inner, const CRect4& outer) {
  // Half a texel of a target 1024 pixels wide, so 2 * A is one whole texel there.
  const float A = 0.5f / 1024.0f;
  const float I = inner[0], J = inner[1], K = inner[0] + inner[2], W = inner[1] + inner[3];
  const float N = outer[0], F = outer[1], M = outer[0] + outer[2], G = outer[1] + outer[3];
  // At the left and top, the outer vertices repeat the inner source coordinate, so those border
  // strips read one fixed column or row. At the right and bottom the source stays short of the far
  // edge: with I = 0.25 and K = 0.5, the inner right corners read u = 0.49902 and the outer ones
  // 0.49854.
  return {{{I, J, I, J},
           {K, J, K - 2 * A, J},
           {I, W, I, W - 2 * A},
           {K, W, K - 2 * A, W - 2 * A},
           {N, F, I, J},
           {I, F, I, J},
           {K, F, K - 2 * A, J},
           {M, F, K - 3 * A, J},
           {M, J, K - 3 * A, J},
           {M, W, K - 3 * A, W - 2 * A},
           {M, G, K - 3 * A, W - 3 * A},
           {K, G, K - 2 * A, W - 3 * A},
           {I, G, I, W - 3 * A},
           {N, G, I, W - 3 * A},
           {N, W, I, W - 2 * A},
           {N, J, I, J}}};
}

void CEdgeDilation::SetActive(bool on) {
  if (on) {
    // Stays inactive when there is no scratch view or it cannot begin; Queue then refuses each
    // rectangle.
    m_active = m_scratchView != nullptr && m_scratchView->Begin(1, false, true);
    return;
  }
  // Flush may already have ended the scratch view, which is why its state is checked before it is
  // ended here.
  Flush();
  if (m_scratchView != nullptr && m_scratchView->IsActive()) m_scratchView->End(nullptr, false);
  m_active = false;
}

bool CEdgeDilation::Queue(CDspView* pageView, const CRect4& inner, const CRect4& outer) {
  if (!m_active) return false;
  m_target = pageView;
  m_queue.emplace_back(inner, outer);
  // Flushed at once, because the scratch is reused by the next item and m_target remembers a
  // single page view.
  Flush();
  // If the view cannot begin again, m_active becomes false and later calls copy nothing.
  m_active = m_scratchView->Begin(1, false, true);
  return true;
}

void CEdgeDilation::Flush() {
  if (m_queue.empty()) return;
  // The scratch is about to be read as a texture, so drawing into it has to end first.
  if (m_scratchView != nullptr && m_scratchView->IsActive()) m_scratchView->End(nullptr, false);
  CDspRenderStateCache* cache = CDspRenderStateCache::Instance;
  // Without a target, or if it cannot begin, the copy is skipped and the queue is still cleared
  // below, so the rectangles are not tried again.
  if (m_target != nullptr && cache != nullptr && m_target->Begin(1, false, true)) {
    if (m_vertices.GetBufferHandle() >= 0)
      m_target->SetVertexStream(0, static_cast<uint32_t>(m_vertices.GetBufferHandle()), 0, m_vertices.GetStride());
    if (m_indices.GetBufferHandle() >= 0) m_target->SetIndexBuffer(static_cast<uint32_t>(m_indices.GetBufferHandle()));
    m_target->SetVertexDeclaration(m_declaration);
    m_vertexShader.SelectIndex(0);
    CDspPixelShaderSelect select(&m_pixelShader, 0, nullptr);
    // Point filtering keeps neighbouring texels from being mixed during the copy.
    draw::SetStage(*cache, RecordField(m_pixelShader.GetCurrentRecord(), 0), m_scratch.get(), draw::kFilterPoint,
                   draw::kAddressClamp);
    for (const auto& [inner, outer] : m_queue) {
      const std::array<CRect4, 16> mesh = Mesh(inner, outer);
      // The sixteen arrays lie one after another in memory, so the pointer to the first reaches
      // all 64 floats.
      draw::SetVertexConstants(m_vertexShader.GetCurrentRecord(), 0, mesh[0].data(), 16);
      m_target->DrawIndexed(16, 18, 0, 0, 0, DspTriangleList);
    }
    // The scratch target is drawn into next: it must not stay bound.
    cache->ClearTexture(static_cast<uint32_t>(std::max(RecordField(m_pixelShader.GetCurrentRecord(), 0), 0)));
    m_target->End(nullptr, false);
  }
  m_queue.clear();
}

// ---------------------------------------------------------------------------

CRect4 CBakePassBase::SetItemConstants(const CBakeItem& item, const int32_t* vertexRecord,
                                       const CLayerMaskManager* layerMasks, int32_t layerMaskStage) const {
  const CPatch& patch = *item.instance->patch;
  const float m = patch.GetColumns(), n = patch.GetRows();
  draw::SetVertexConstants(vertexRecord, 0, item.tilings[0].data(), 4);
  draw::SetVertexConstants(vertexRecord, 1, item.rotations[0].data(), 4);
  // The last value is the number of samples in a row, one more than the columns: 32 columns have
  // 33 samples.
  const float grid[4] = {m_cellSize, 0.0f, -m_cellSize, m + 1.0f};
  draw::SetVertexConstants(vertexRecord, 3, grid, 1);
  // Scale 1 and offset 0 are what remains when there is no mask manager; the stage is then cleared
  // through BindTexture.
  std::array<float, 4> rect{1.0f, 1.0f, 0.0f, 0.0f};
  const CDspStdTexture* mask =
      layerMasks != nullptr ? layerMasks->GetPlacement(patch.GetLayerMaskIndex(), rect) : nullptr;
  // The scale is divided by the cell counts so that it applies to grid positions in cells. With
  // scale 0.5 and 32 columns, column 32 lands at 32 * 0.5 / 32 = 0.5 plus the offset.
  const float maskRect[4] = {rect[0] / m, rect[1] / n, rect[2], rect[3]};
  draw::SetVertexConstants(vertexRecord, 2, maskRect, 1);
  if (CDspRenderStateCache::Instance != nullptr) BindTexture(*CDspRenderStateCache::Instance, layerMaskStage, mask);
  const CRect4 r = m_pagePool->GetRect(item.instance->handle, false, false);
  // Offset and scale from cells to clip space, with row 0 at the bottom of the rectangle. For r =
  // {0.25, 0.5, 0.25, 0.25} and 32 columns, column 0 maps to x = -0.5 and column 32 to 0; rows run
  // from y = -0.5 up to 0.
  const float output[4] = {2.0f * r[0] - 1.0f, 1.0f - 2.0f * (r[1] + r[3]), 2.0f * r[2] / m, 2.0f * r[3] / n};
  draw::SetVertexConstants(vertexRecord, 4, output, 1);
  return r;
}

bool CBakePassBase::BindIndices(CDspView& view, const CBakeItem& item) const {
  const CPatch& patch = *item.instance->patch;
  CDspMeshGrids* grids = m_buffer->GetMeshGrids();
  // The index buffer depends on the patch's exact columns and rows. When none is found the caller
  // skips the item before Finish, so nothing is copied to its page.
  const CDspStdIndices* indices = grids != nullptr ? grids->Find(patch.GetColumns(), patch.GetRows()) : nullptr;
  if (indices == nullptr || indices->GetBufferHandle() < 0) return false;
  view.SetIndexBuffer(static_cast<uint32_t>(indices->GetBufferHandle()));
  return true;
}

void CBakePassBase::BindLayerTextures(CDspRenderStateCache& cache, const CBakeItem& item,
                                      const CTextureManager* textures, int kind,
                                      const std::array<int32_t, 4>& layerStages,
                                      const std::array<int32_t, 3>& maskStages) {
  for (size_t i = 0; i < 4; ++i) BindTexture(cache, layerStages[i], LayerTexture(textures, item, i, kind));
  // Layer 0 is the base and has no mask, so the mask of layer i goes to entry i - 1.
  for (size_t i = 1; i < 4; ++i) BindTexture(cache, maskStages[i - 1], LayerTexture(textures, item, i, kTextureMask));
}

void CBakePassBase::DrawGrid(CDspView& view, const CBakeItem& item) {
  const uint32_t m = item.instance->patch->GetColumns(), n = item.instance->patch->GetRows();
  // A patch of 32 x 32 cells has 33 * 33 = 1089 vertices and 2 * 32 * 32 = 2048 triangles.
  view.DrawIndexed((m + 1) * (n + 1), 2 * m * n, 0, 0, 0, DspTriangleList);
}

void CBakePassBase::DrawOverlay(CBuffer& buffer) { buffer.GetScreenQuad().Draw(true); }

bool CBakePassBase::Finish(CEdgeDilation& dilation, CDspView* pageView, const CBakeItem& item) const {
  // Inner rectangle first, then the outer one with the border. Both must come from the same
  // handle, because the mesh stretches between them.
  return dilation.Queue(pageView, m_pagePool->GetRect(item.instance->handle, true, false),
                        m_pagePool->GetRect(item.instance->handle, true, true));
}

// ---------------------------------------------------------------------------

CColorBakePass::CColorBakePass(CCachePagePool* pagePool, COverlayShaders* overlays, CBuffer* buffer, float cellSize)
    : CBakePassBase(pagePool, overlays, buffer, cellSize) {}

CColorBakePass::~CColorBakePass() = default;

void CColorBakePass::SetLayerMask(uint8_t mask) {
  // An unchanged mask keeps the selection. A new one may need the other pixel shader, so the next
  // SetUp builds the selection afresh.
  if (mask == m_layerMask) return;
  m_layerMask = mask;
  m_select.reset();
}

void CColorBakePass::SetUp() {
  CDspRenderStateCache* cache = CDspRenderStateCache::Instance;
  m_vertexShader.SelectIndex(0);
  // Only 255 picks the full shader. A value of 15 still takes the single-layer shader, with all
  // four layers switched on.
  const bool all = m_layerMask == 255;
  CDspGeneratedPixelShader* shader =
      all ? static_cast<CDspGeneratedPixelShader*>(&m_pixelShader) : &m_singleLayerShader;
  if (m_select == nullptr || m_select->GetShader() != shader)
    m_select = std::make_unique<CDspPixelShaderSelect>(shader, 0, nullptr);
  else m_select->Select(0, nullptr);
  const int32_t* record = shader->GetCurrentRecord();
  // The single-layer record has the layer switches in field 0, which moves its stages up by one:
  // fields 1 to 8 instead of 0 to 7.
  const int first = all ? 0 : 1;
  for (int i = 0; i < 4; ++i) m_layerStages[static_cast<size_t>(i)] = RecordField(record, first + i);
  m_layerMaskStage = RecordField(record, first + 4);
  for (int i = 0; i < 3; ++i) m_maskStages[static_cast<size_t>(i)] = RecordField(record, first + 5 + i);
  if (cache == nullptr) return;
  if (!all) {
    float on[4];
    // Bit i switches layer i: mask 5 gives {1, 0, 1, 0}.
    for (int i = 0; i < 4; ++i) on[i] = (m_layerMask & (1u << i)) != 0 ? 1.0f : 0.0f;
    draw::SetPixelConstants(*cache, record, 0, on, 1);
  }
  SetLayerSamplers(*cache, m_layerStages, m_maskStages, m_layerMaskStage);
  SetBakeStates(*cache);
}

void CColorBakePass::Bake(const std::vector<CBakeItem*>& items, const CLayerMaskManager* layerMasks,
                          const CTextureManager* textures, CEdgeDilation& dilation) {
  CDspRenderStateCache* cache = CDspRenderStateCache::Instance;
  if (cache == nullptr || items.empty()) return;
  // The scratch view has to be begun before SetUp, so that the pass states are set for the view
  // that is drawn into.
  dilation.SetActive(true);
  SetUp();
  for (const CBakeItem* item : items) {
    CCachePage* page = m_pagePool->GetPage(item->instance->handle);
    CDspView* scratch = dilation.GetScratchView();
    // A skipped item leaves the scratch view and the pass states as they are, so the loop can go
    // on without a new SetUp.
    if (page == nullptr || scratch == nullptr || !BindIndices(*scratch, *item)) continue;
    m_buffer->BindGrid(*scratch);
    const CRect4 r = SetItemConstants(*item, m_vertexShader.GetCurrentRecord(), layerMasks, m_layerMaskStage);
    BindLayerTextures(*cache, *item, textures, kTextureColour, m_layerStages, m_maskStages);
    DrawGrid(*scratch, *item);
    if (!item->overlays.empty()) {
      // Overlays are blended over the finished layers while these are still in the scratch, so the
      // border copied later includes them.
      m_overlays->SetMode(0);
      cache->SetBlendAndAlphaTest(kBlendAlpha, 0, 0.5f);
      const CPatch& patch = *item->instance->patch;
      // One over the patch's size in metres: 32 columns of 2 metres give 1 / 64.
      const float sx = 1.0f / (patch.GetColumns() * m_cellSize), sy = 1.0f / (patch.GetRows() * m_cellSize);
      for (const CBakeOverlay& overlay : item->overlays) {
        if (overlay.kind != 0) continue;
        m_overlays->Prepare(overlay, r, sx, sy);
        DrawOverlay(*m_buffer);
      }
      // The overlays replaced the pass's shaders, samplers and blending; the next item's grid
      // needs them back.
      SetUp();
      cache->SetBlendAndAlphaTest(kBlendNone, 0, 0.5f);
    }
    // The copy selected its own shaders and began other views, so the pass is set up again when it
    // ran.
    if (Finish(dilation, page->GetColourView(), *item)) SetUp();
  }
  RestoreStates(*cache);
  dilation.SetActive(false);
}

// ---------------------------------------------------------------------------

CNormalBakePass::CNormalBakePass(CCachePagePool* pagePool, COverlayShaders* overlays, CBuffer* buffer, float cellSize)
    : CBakePassBase(pagePool, overlays, buffer, cellSize) {}

CNormalBakePass::~CNormalBakePass() = default;

void CNormalBakePass::SetUp() {
  CDspRenderStateCache* cache = CDspRenderStateCache::Instance;
  m_vertexShader.SelectIndex(0);
  if (m_select == nullptr) m_select = std::make_unique<CDspPixelShaderSelect>(&m_pixelShader, 0, nullptr);
  else m_select->Select(0, nullptr);
  // This pass has one pixel shader, so its stages are read once. They stay -1 and are asked for
  // again as long as the shader has no record. The field order differs from the colour pass: layer
  // mask, masks of layers 1 to 3, then the four layers.
  if (!m_stagesKnown) {
    const int32_t* record = m_pixelShader.GetCurrentRecord();
    m_layerMaskStage = RecordField(record, 0);
    for (int i = 0; i < 3; ++i) m_maskStages[static_cast<size_t>(i)] = RecordField(record, 1 + i);
    for (int i = 0; i < 4; ++i) m_layerStages[static_cast<size_t>(i)] = RecordField(record, 4 + i);
    m_stagesKnown = record != nullptr;
  }
  if (cache == nullptr) return;
  SetLayerSamplers(*cache, m_layerStages, m_maskStages, m_layerMaskStage);
  SetBakeStates(*cache);
}

void CNormalBakePass::Bake(const std::vector<CBakeItem*>& items, const CLayerMaskManager* layerMasks,
                           const CTextureManager* textures, float heightRange, CEdgeDilation& dilation) {
  CDspRenderStateCache* cache = CDspRenderStateCache::Instance;
  if (cache == nullptr || items.empty()) return;
  dilation.SetActive(true);
  SetUp();
  for (const CBakeItem* item : items) {
    CCachePage* page = m_pagePool->GetPage(item->instance->handle);
    CDspView* scratch = dilation.GetScratchView();
    if (page == nullptr || scratch == nullptr) continue;
    // BindForBake refills one vertex buffer shared by all items, so the streams of the previous
    // draw are taken off first.
    scratch->ClearStreams();
    if (!BindIndices(*scratch, *item) || !m_buffer->BindForBake(*scratch, *item->instance, m_cellSize, heightRange))
      continue;
    const CRect4 r = SetItemConstants(*item, m_vertexShader.GetCurrentRecord(), layerMasks, m_layerMaskStage);
    // The width serves both axes because the scratch target is square.
    const auto s = static_cast<float>(scratch->GetTargetWidth());
    CDspRect scissor;
    scissor.left = static_cast<int32_t>(r[0] * s);
    scissor.top = static_cast<int32_t>(r[1] * s);
    // Right and bottom add a truncated size to a truncated origin. With s = 1024 and r = {0.25,
    // 0.5, 0.25, 0.25} the scissor is 256, 512, 512, 768.
    scissor.right = scissor.left + static_cast<int32_t>(r[2] * s);
    scissor.bottom = scissor.top + static_cast<int32_t>(r[3] * s);
    scratch->SetScissor(scissor);
    BindLayerTextures(*cache, *item, textures, kTextureNormal, m_layerStages, m_maskStages);
    DrawGrid(*scratch, *item);
    if (!item->overlays.empty()) {
      const CPatch& patch = *item->instance->patch;
      const float sx = 1.0f / (patch.GetColumns() * m_cellSize), sy = 1.0f / (patch.GetRows() * m_cellSize);
      m_overlays->SetMode(1);
      cache->SetBlendAndAlphaTest(kBlendAlpha, 0, 0.5f);
      // Alpha is masked out, so the normal overlays leave the direct-light scale in it untouched.
      cache->SetColorWriteMask(14);
      bool second = false;
      for (const CBakeOverlay& overlay : item->overlays) {
        if (overlay.normalTexture != nullptr && overlay.kind == 0) {
          m_overlays->Prepare(overlay, r, sx, sy);
          DrawOverlay(*m_buffer);
        } else {
          // Set by any overlay not drawn in this loop, including one of kind 0 without a normal
          // texture; the second loop still checks the kind.
          second = true;
        }
      }
      if (second) {
        m_overlays->SetMode(2);
        // From here the overlays change alpha alone and keep the normals just drawn.
        cache->SetColorWriteMask(1);
        for (const CBakeOverlay& overlay : item->overlays) {
          if (overlay.kind != 1) continue;
          m_overlays->Prepare(overlay, r, sx, sy);
          DrawOverlay(*m_buffer);
        }
      }
      SetUp();
      cache->SetColorWriteMask(15);
      cache->SetBlendAndAlphaTest(kBlendNone, 0, 0.5f);
    }
    // Lifted before the copy, which also draws the border outside this rectangle.
    scratch->DisableScissor();
    if (Finish(dilation, page->GetNormalView(), *item)) SetUp();
  }
  RestoreStates(*cache);
  dilation.SetActive(false);
}

}  // namespace PatchGround
