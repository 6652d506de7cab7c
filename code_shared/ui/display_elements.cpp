/*
 * Queues quads during a frame and draws them layer by layer: one element handles two-texture video
 * quads, the other quads with float positions and an optional texture. Adding a quad writes its
 * four corners into a vertex group and records in a batch which texture, layer and vertices it
 * uses. MarkLayers then reports the layers in use, FinishFrame unlocks the buffer, RenderLayer
 * draws the batches of one layer, and ResetFrame empties the queue. Batches refer to vertices by
 * their place in the group, so the list and the group have to be cleared and rolled back together.
 */
#include "code_shared/ui/display_elements.h"

#include <algorithm>
#include <cmath>

#include "code_shared/display/main.h"
#include "code_shared/display/render_state_cache.h"
#include "code_shared/display/shaders/generated_shaders.h"
#include "code_shared/display/std_material_handlers.h"
#include "code_shared/display/texture.h"
#include "code_shared/display/vertex_state_cache.h"
#include "code_shared/ui/display.h"

namespace ui_display_elements {

// The record maps a field number to a shader register. A negative entry means the current shader
// has nowhere to put the value, so the call does nothing. Callers pass four floats, which fill the
// one register asked for.
void VertexConstant(const int32_t* record, uint32_t field, const float* data) {
  if (record == nullptr || record[field] < 0 || CDspVertexStateCache::Instance == nullptr) return;
  CDspVertexStateCache::Instance->SetVertexShaderConstants(data, static_cast<uint32_t>(record[field]), 1);
}

void PixelConstant(const int32_t* record, uint32_t field, const float* data) {
  if (record == nullptr || record[field] < 0 || CDspRenderStateCache::Instance == nullptr) return;
  CDspRenderStateCache::Instance->SetPixelShaderConstants(data, static_cast<uint32_t>(record[field]), 1);
}

void Sampler(const int32_t* record, uint32_t field, const CDspTexture* texture) {
  // A missing record counts as stage -1. Filter and address mode are set just for a real stage,
  // while the bind call below is made either way and receives the -1.
  const int32_t stage = record != nullptr ? record[field] : -1;
  if (stage >= 0 && CDspRenderStateCache::Instance != nullptr) {
    CDspRenderStateCache::Instance->SetFilter(static_cast<uint32_t>(stage), 0);
    CDspRenderStateCache::Instance->SetAddressMode(static_cast<uint32_t>(stage), 1);
  }
  DspBindMaterialTexture(stage, texture);
}

// Any nonzero value selects the same state, so 1 and 200 draw alike. The video element does not
// use this helper because it passes its blend mode through unchanged.
void Blend(uint8_t blend) {
  if (CDspRenderStateCache* cache = CDspRenderStateCache::Instance) {
    cache->SetColorWriteMask(blend != 0 ? 14 : 15);
    cache->SetBlendAndAlphaTest(blend != 0 ? 5 : 0, 0, 0.5f);
  }
}

}  // namespace ui_display_elements

// --- video quads ------------------------------------------------------------

CUIDisplayVideoElement::CUIDisplayVideoElement(CUIDisplay& display, uint32_t quads) : CUIDisplayElement(display) {
  m_group.Create<CUIVideoVertices>(quads * 4);
  m_vs = std::make_unique<CShdVS_RGBQuad>();
  m_ps = std::make_unique<CShdPS_RGBQuad>();
}

// Defined here because the header only forward-declares the shader classes, and unique_ptr needs
// the complete type to delete them.
CUIDisplayVideoElement::~CUIDisplayVideoElement() = default;

void CUIDisplayVideoElement::AddRGBQuad(CDspTexture* texture, CDspTexture* second, const CUIVideoVertex* vertices,
                                        const float* firstFactor, const float* secondFactor, int32_t blend,
                                        uint8_t layerOffset, CUIPoint offset) {
  // The batch is filled in locally and pushed last, when its vertex count is known. Both factors
  // are copied, so the caller's arrays need not outlive the call.
  RGBBatch batch;
  batch.texture = texture;
  batch.second = second;
  std::copy(firstFactor, firstFactor + 4, batch.firstFactor);
  std::copy(secondFactor, secondFactor + 4, batch.secondFactor);
  batch.blend = blend;
  // Locking comes before count is read, since firstVertex must be the place where this quad's
  // first corner lands.
  m_group.EnsureLocked(BufferIndex);
  batch.firstVertex = m_group.count;
  batch.layer = static_cast<uint8_t>(DepthLayer + layerOffset);
  for (int i = 0; i < 4; ++i) {
    // Works on a copy so the caller's vertices stay as they were. The offset is in the same unit
    // as the positions, fractions of the screen.
    CUIVideoVertex vertex = vertices[i];
    vertex.x += offset.x;
    vertex.y += offset.y;
    // A corner that Append refuses is not counted, so vertexCount matches what is really in the
    // buffer and the draw call never reads past it.
    if (m_group.Append(BufferIndex, &vertex, sizeof vertex)) ++batch.vertexCount;
  }
  m_batches.push_back(batch);
}

void CUIDisplayVideoElement::ForgetTexture(const CDspTexture* texture) {
  if (texture == nullptr) return;
  // Either texture slot is enough to drop a batch. The vertices stay in the group unused, which
  // keeps firstVertex of the remaining batches valid.
  std::erase_if(m_batches,
                [texture](const RGBBatch& batch) { return batch.texture == texture || batch.second == texture; });
}

void CUIDisplayVideoElement::RenderLayer(uint8_t layer, const float*, const float* fractionMapping) {
  CDspMain* main = CDspMain::Instance;
  if (main == nullptr) return;
  bool first = true;
  for (const RGBBatch& batch : m_batches) {
    if (batch.layer != layer) continue;
    // Set once, before the first batch of this layer, and not at all when the layer has none.
    if (first) main->SetVertexDeclaration(m_group.declaration);
    first = false;
    if (CDspRenderStateCache* cache = CDspRenderStateCache::Instance) {
      cache->SetColorWriteMask(15);
      cache->SetBlendAndAlphaTest(batch.blend, 0, 0.5f);
    }
    // The stream is bound at the batch's own first vertex, which is why DrawIndexed below can
    // start from vertex 0 for each batch.
    m_group.BindStream(BufferIndex, batch.firstVertex);
    m_vs->SelectIndex(0);
    m_ps->Select(0, nullptr);
    const int32_t* ps = m_ps->GetCurrentRecord();
    float firstFactor[4];
    std::copy(batch.firstFactor, batch.firstFactor + 4, firstFactor);
    // Without a second texture the factor is raised by one in all four channels, so a factor of 0
    // reaches the shader as 1. It is done on a local copy because the batch may be drawn again.
    if (batch.second == nullptr)
      for (float& f : firstFactor) f += 1.0f;
    // Without a first texture red, green and blue get an offset of 10 and alpha stays at 0; with
    // one, the offset is zero throughout.
    const float bias[4] = {batch.texture == nullptr ? 10.0f : 0.0f, batch.texture == nullptr ? 10.0f : 0.0f,
                           batch.texture == nullptr ? 10.0f : 0.0f, 0.0f};
    // Fields: colour offset, mask scale, mask bias, picture and mask samplers.
    ui_display_elements::PixelConstant(ps, 2, firstFactor);
    ui_display_elements::PixelConstant(ps, 0, bias);
    ui_display_elements::PixelConstant(ps, 1, batch.secondFactor);
    ui_display_elements::VertexConstant(m_vs->GetCurrentRecord(), 0, fractionMapping);
    ui_display_elements::Sampler(ps, 3, batch.texture);
    ui_display_elements::Sampler(ps, 4, batch.second);
    // Four vertices make two triangles, hence half the vertex count. A batch whose corners were
    // all refused draws nothing.
    if (batch.vertexCount > 0) main->DrawIndexed(batch.vertexCount, batch.vertexCount / 2, 0, 0, 0, DspTriangleList);
  }
}

// Only sets entries and never clears them, so several elements can mark the same array. Layers are
// bytes, so the array needs an entry for every layer that may occur, up to 256. The result is 0
// both for an empty queue and for one that uses just layer 0.
uint8_t CUIDisplayVideoElement::MarkLayers(uint8_t* usedLayers) {
  uint8_t highest = 0;
  for (const RGBBatch& batch : m_batches) {
    usedLayers[batch.layer] = 1;
    highest = std::max(highest, batch.layer);
  }
  return highest;
}

void CUIDisplayVideoElement::FinishFrame() { m_group.Unlock(BufferIndex); }

void CUIDisplayVideoElement::ResetFrame() {
  m_batches.clear();
  m_group.count = 0;
}

// The mark takes the batches and the group together because firstVertex is meaningful only against
// the matching vertex count.
void CUIDisplayVideoElement::MarkQueue() { m_mark.Take(m_batches, m_group); }

void CUIDisplayVideoElement::ReturnToMark() { m_mark.Restore(m_batches, m_group); }

// --- 3D quads ---------------------------------------------------------------

CUIDisplayQuad3DElement::CUIDisplayQuad3DElement(CUIDisplay& display, uint32_t quads) : CUIDisplayElement(display) {
  m_group.Create<CUITextureVertices3D>(quads * 4);
  m_vs = std::make_unique<CShdVS_TextureQuad3D_Standard>();
  m_vsMono = std::make_unique<CShdVS_TextureQuad3D_MonoColor>();
  m_ps = std::make_unique<CShdPS_TextureQuad3D_Standard>();
  m_psMono = std::make_unique<CShdPS_TextureQuad3D_MonoColor>();
  // Shares the standard vertex shader; RenderLayer swaps in this pixel shader for batches of kind
  // 1.
  m_psTrans = std::make_unique<CShdPS_TextureQuad3D_Trans>();
}

CUIDisplayQuad3DElement::~CUIDisplayQuad3DElement() = default;

// Sort key with layer and texture handle in the upper half, kind and blend in the lower. Layer 2,
// handle 5, kind 1 with blending gives 2 * 256 | 5 = 517 above and 1 * 2 + 1 = 3 below. No texture
// counts as handle 0.
uint64_t CUIDisplayQuad3DElement::BatchKey(const Batch& batch) {
  const uint32_t handle = batch.texture != nullptr ? static_cast<uint32_t>(batch.texture->GetHandle()) : 0u;
  const uint32_t high = (static_cast<uint32_t>(batch.layer) * 256u) | handle;
  return static_cast<uint64_t>(high) << 32 | (static_cast<uint32_t>(batch.kind) * 2u + (batch.blend != 0 ? 1u : 0u));
}

CUIDisplayQuad3DElement::Batch& CUIDisplayQuad3DElement::GetBatch(int32_t kind, CDspTexture* texture,
                                                                  uint8_t layerOffset, uint8_t blend) {
  const auto layer = static_cast<uint8_t>(DepthLayer + layerOffset);
  if (!m_batches.empty()) {
    // Only the newest batch is a candidate, because a batch is one unbroken run of vertices and
    // new ones go to the end of the group. The returned reference lasts until the next push_back.
    Batch& last = m_batches.back();
    // Two texture objects with the same handle may share a batch, which then keeps the pointer of
    // the first.
    const bool sameTexture = last.texture == texture || (last.texture != nullptr && texture != nullptr &&
                                                         last.texture->GetHandle() == texture->GetHandle());
    if (last.kind == kind && sameTexture && last.blend == blend && last.layer == layer) return last;
  }
  m_group.EnsureLocked(BufferIndex);
  m_batches.push_back(Batch{texture, m_group.count, 0, blend, layer, kind});
  return m_batches.back();
}

void CUIDisplayQuad3DElement::Append(int32_t kind, CDspTexture* texture, const CUITextureVertex3D* vertices,
                                     uint8_t blend, uint8_t layerOffset) {
  Batch& batch = GetBatch(kind, texture, layerOffset, blend);
  for (int i = 0; i < 4; ++i)
    if (m_group.Append(BufferIndex, &vertices[i], sizeof vertices[i])) ++batch.vertexCount;
}

void CUIDisplayQuad3DElement::AddQuad(CDspTexture* texture, const CUITextureVertex3D* vertices, uint8_t blend,
                                      uint8_t layerOffset) {
  Append(0, texture, vertices, blend, layerOffset);
}

void CUIDisplayQuad3DElement::AddTransQuad(CDspTexture* texture, const CUITextureVertex3D* vertices,
                                           uint8_t layerOffset) {
  // Kind 1 keeps these quads out of standard batches, and blending is always on for them.
  Append(1, texture, vertices, 1, layerOffset);
}

// Turns the texture window instead of the quad, so the shape on screen stays an upright rectangle
// while the picture in it rotates. The destination is left, top, right, bottom.
void CUIDisplayQuad3DElement::DrawRotated(CDspTexture* texture, const float* d, const CUIRect& s, CUIColor color,
                                          uint8_t blend, uint8_t layerOffset, CUIPoint pivot, float angle) {
  const float c = std::cos(angle);
  const float sn = std::sin(angle);
  const float positions[4][2] = {{d[0], d[1]}, {d[2], d[1]}, {d[0], d[3]}, {d[2], d[3]}};
  const float texels[4][2] = {{static_cast<float>(s.left), static_cast<float>(s.top)},
                              {static_cast<float>(s.right), static_cast<float>(s.top)},
                              {static_cast<float>(s.left), static_cast<float>(s.bottom)},
                              {static_cast<float>(s.right), static_cast<float>(s.bottom)}};
  const float px = pivot.x;
  const float py = pivot.y;
  CUITextureVertex3D vertices[4];
  for (int i = 0; i < 4; ++i) {
    const float dx = texels[i][0] - px;
    const float dy = texels[i][1] - py;
    // The corner is taken relative to the pivot, turned and moved back. With pivot (32, 32), a
    // source of 0 to 64 and a quarter turn (c = 0, sn = 1), the top-left corner has dx = dy = -32
    // and samples (0, 64), the source's bottom-left, so the picture appears turned clockwise.
    vertices[i] = {positions[i][0], positions[i][1], 1.0f, color, color, px + dx * c + dy * sn, py - dx * sn + dy * c};
  }
  AddQuad(texture, vertices, blend, layerOffset);
}

void CUIDisplayQuad3DElement::RenderLayer(uint8_t layer, const float*, const float* fractionMapping) {
  CDspMain* main = CDspMain::Instance;
  if (main == nullptr) return;
  bool first = true;
  for (const Batch& batch : m_batches) {
    if (batch.layer != layer) continue;
    if (first) main->SetVertexDeclaration(m_group.declaration);
    first = false;
    ui_display_elements::Blend(batch.blend);
    m_group.BindStream(BufferIndex, batch.firstVertex);
    if (batch.texture != nullptr) {
      m_vs->SelectIndex(0);
      ui_display_elements::VertexConstant(m_vs->GetCurrentRecord(), 0, fractionMapping);
      const CDspTextureInfo& info = batch.texture->GetInfo();
      // Reciprocal of the texture size, which brings texel coordinates into the 0 to 1 range: u =
      // 64 on a width of 256 becomes 0.25. A zero size gives 0 instead of a division by zero.
      const float scale[4] = {info.width != 0 ? 1.0f / static_cast<float>(info.width) : 0.0f,
                              info.height != 0 ? 1.0f / static_cast<float>(info.height) : 0.0f, 0.0f, 0.0f};
      ui_display_elements::VertexConstant(m_vs->GetCurrentRecord(), 1, scale);
      CDspGeneratedPixelShader* ps = batch.kind == 1 ? static_cast<CDspGeneratedPixelShader*>(m_psTrans.get())
                                                     : static_cast<CDspGeneratedPixelShader*>(m_ps.get());
      ps->Select(0, nullptr);
      ui_display_elements::Sampler(ps->GetCurrentRecord(), 0, batch.texture);
    } else {
      // Without a texture the colour-only shader pair is used, and the batch's kind plays no part.
      m_vsMono->SelectIndex(0);
      ui_display_elements::VertexConstant(m_vsMono->GetCurrentRecord(), 0, fractionMapping);
      m_psMono->Select(0, nullptr);
    }
    if (batch.vertexCount > 0) main->DrawIndexed(batch.vertexCount, batch.vertexCount / 2, 0, 0, 0, DspTriangleList);
  }
}

uint8_t CUIDisplayQuad3DElement::MarkLayers(uint8_t* usedLayers) {
  // Brings batches with the same texture and state next to each other. Each batch carries its own
  // firstVertex, so moving it leaves the vertices alone, and the stable sort keeps queue order for
  // equal keys.
  std::stable_sort(m_batches.begin(), m_batches.end(),
                   [](const Batch& a, const Batch& b) { return BatchKey(a) < BatchKey(b); });
  m_group.Unlock(BufferIndex);
  uint8_t highest = 0;
  for (const Batch& batch : m_batches) {
    usedLayers[batch.layer] = 1;
    highest = std::max(highest, batch.layer);
  }
  return highest;
}

void CUIDisplayQuad3DElement::FinishFrame() { m_group.Unlock(BufferIndex); }

void CUIDisplayQuad3DElement::ResetFrame() {
  m_batches.clear();
  m_group.count = 0;
}

void CUIDisplayQuad3DElement::MarkQueue() { m_mark.Take(m_batches, m_group); }

void CUIDisplayQuad3DElement::ReturnToMark() { m_mark.Restore(m_batches, m_group); }
