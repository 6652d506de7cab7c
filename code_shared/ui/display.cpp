/*
 * Collects interface quads and lines as vertices and batches during a frame, then draws and
 * empties the queue in Render. The drawing calls build corner vertices; AppendQuad shifts and
 * fades them into a locked vertex group, and the batch found or opened for them counts those that
 * fit. Render unlocks the groups, sorts the batches by BatchKey and walks the layers upward,
 * calling the listed elements before images and text. MarkUpdateEnd has to run before the windows
 * queue anything, since ReturnToUpdateMark cuts the queue back to that point. The depth layer and
 * alpha set last apply to what is queued next.
 */
#include "code_shared/ui/display.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "code_shared/display/buffer.h"
#include "code_shared/display/indices.h"
#include "code_shared/display/main.h"
#include "code_shared/display/render_state_cache.h"
#include "code_shared/display/shaders/generated_shaders.h"
#include "code_shared/display/std_material_handlers.h"
#include "code_shared/display/texture.h"
#include "code_shared/display/vertex_state_cache.h"
#include "code_shared/ui/display_element.h"

namespace ui_display {

// Triangles (v, v+1, v+2) and (v+1, v+3, v+2) for quad k, v = 4k.
void FillQuadIndices(uint16_t* indices, uint32_t quads) {
  // Quad 1 gives 4, 5, 6 and 5, 7, 6. With kMaxQuads quads the last vertex is 43687 and the index
  // count 65532, so the casts to 16 bits lose nothing.
  for (uint32_t k = 0; k < quads; ++k) {
    const auto v = static_cast<uint16_t>(4 * k);
    uint16_t* out = indices + 6 * k;
    out[0] = v;
    out[1] = static_cast<uint16_t>(v + 1);
    out[2] = static_cast<uint16_t>(v + 2);
    out[3] = static_cast<uint16_t>(v + 1);
    out[4] = static_cast<uint16_t>(v + 3);
    out[5] = static_cast<uint16_t>(v + 2);
  }
}

// A missing texture counts as handle 0, which lets untextured batches be compared and sorted like
// the others.
uint32_t TextureHandle(const CDspTexture* texture) {
  return texture != nullptr ? static_cast<uint32_t>(texture->GetHandle()) : 0u;
}

// The record maps a constant's field number to its shader register. A negative entry is skipped,
// so callers can send a constant without first checking that the selected shader takes it.
void SendVertexConstants(const int32_t* record, uint32_t field, const float* data) {
  if (record == nullptr || record[field] < 0 || CDspVertexStateCache::Instance == nullptr) return;
  CDspVertexStateCache::Instance->SetVertexShaderConstants(data, static_cast<uint32_t>(record[field]), 1);
}

// Texel coordinates to texture space for the normalised 16-bit reading.
void SendTextureScale(const int32_t* record, const CDspTexture* texture) {
  if (texture == nullptr) return;
  const CDspTextureInfo& info = texture->GetInfo();
  // The normalised reading divides a texel value by about 32767, and this scale undoes that and
  // divides by the texture size. Texel 128 of a 256 wide texture arrives as about 0.0039 and
  // leaves as about 0.5. A size of 0 gives scale 0 instead of a division by zero.
  const float scale[4] = {info.width != 0 ? 32767.5f / static_cast<float>(info.width) : 0.0f,
                          info.height != 0 ? 32767.5f / static_cast<float>(info.height) : 0.0f, 0.0f, 0.0f};
  SendVertexConstants(record, 1, scale);
}

}  // namespace ui_display

CUIDisplay::CUIDisplay(uint16_t textQuads, uint16_t imageQuads, uint16_t lines, uint16_t points) {
  // Text and images share the index buffer, so it is sized for the larger of the two. With 2000
  // text and 4000 image quads it holds 24000 indices, while the text array gets 8000 vertices and
  // the image array 16000.
  const uint32_t quads = std::min<uint32_t>(std::max(textQuads, imageQuads), kMaxQuads);
  m_images.Create<CUITextureVertices>(std::min<uint32_t>(imageQuads, quads) * 4);
  m_texts.Create<CUIFontVertices>(std::min<uint32_t>(textQuads, quads) * 4);
  m_lines.Create<CUILineVertices>(static_cast<uint32_t>(lines) * 2);
  m_points.Create<CUILineVertices>(static_cast<uint32_t>(points) * 2);
  m_indices = std::make_unique<CDspStdIndices>(quads * 6, 0);
  void* data = nullptr;
  // The indices are written once here and stay the same afterwards, because the pattern depends on
  // the quad number alone.
  if (quads > 0 && m_indices->LockAll(data)) {
    ui_display::FillQuadIndices(static_cast<uint16_t*>(data), quads);
    m_indices->Unlock();
  }
  m_vsImage = std::make_unique<CShdVS_TextureQuad_Standard>();
  m_vsMono = std::make_unique<CShdVS_TextureQuad_MonoColor>();
  m_psImage = std::make_unique<CShdPS_TextureQuad_Standard>();
  m_psMono = std::make_unique<CShdPS_TextureQuad_MonoColor>();
  m_vsFont = std::make_unique<CShdVS_Font>();
  m_psFont = std::make_unique<CShdPS_Font>();
  m_vsLine = std::make_unique<CShdVS_Line>();
  m_psLine = std::make_unique<CShdPS_Line>();
}

CUIDisplay::~CUIDisplay() = default;

uint32_t CUIDisplay::GetIndexCount() const { return m_indices != nullptr ? m_indices->GetCount() : 0; }

void CUIDisplay::AddElement(CUIDisplayElement* element) {
  // The list holds plain pointers and does not own the elements. A second entry for the same
  // element would make it draw twice per layer.
  if (std::find(m_elements.begin(), m_elements.end(), element) == m_elements.end()) m_elements.push_back(element);
}

void CUIDisplay::RemoveElement(CUIDisplayElement* element) {
  auto it = std::find(m_elements.begin(), m_elements.end(), element);
  if (it != m_elements.end()) m_elements.erase(it);
}

void CUIDisplay::SetDepthLayer(uint8_t layer) {
  m_layer = layer;
  for (CUIDisplayElement* element : m_elements) element->DepthLayer = layer;
}

// Only the newest batch can be extended: a batch is one unbroken run of vertices, and new vertices
// go to the end of the array. Queuing textures A, B, A therefore makes three batches. The returned
// reference holds until the next batch is added.
CUIDisplay::Batch& CUIDisplay::GetImageBatch(CDspTexture* texture, uint8_t layerOffset, uint8_t blend) {
  const auto layer = static_cast<uint8_t>(m_layer + layerOffset);
  if (!m_imageBatches.empty()) {
    Batch& last = m_imageBatches.back();
    if (last.texture == texture && last.blend == blend && last.layer == layer) return last;
  }
  m_images.EnsureLocked(m_bufferIndex);
  // The batch starts at the current vertex count, so its range follows directly on the one before
  // it.
  m_imageBatches.push_back(Batch{texture, m_images.count, 0, blend, layer});
  m_highestLayer = std::max(m_highestLayer, layer);
  return m_imageBatches.back();
}

CUIDisplay::Batch& CUIDisplay::GetTextBatch(CDspTexture* texture, uint8_t layerOffset) {
  const auto layer = static_cast<uint8_t>(m_layer + layerOffset);
  if (!m_textBatches.empty()) {
    Batch& last = m_textBatches.back();
    // Text batches are matched by texture handle, not by object, so two texture objects with the
    // same handle share a draw call. The blend field is fixed at 1 for text and needs no
    // comparison.
    if (ui_display::TextureHandle(last.texture) == ui_display::TextureHandle(texture) && last.layer == layer)
      return last;
  }
  m_texts.EnsureLocked(m_bufferIndex);
  m_textBatches.push_back(Batch{texture, m_texts.count, 0, 1, layer});
  m_highestLayer = std::max(m_highestLayer, layer);
  return m_textBatches.back();
}

uint8_t CUIDisplay::ScaledAlpha(CUIColor color) const {
  const float scaled = static_cast<float>(color.A()) * m_alpha;
  // Written as a negated comparison so that a NaN product also ends as 0 and never reaches the
  // cast. Fractions are cut off: alpha 255 at 0.5 gives 127. The cap at 255 matters when the
  // display's alpha is above 1.
  if (!(scaled > 0.0f)) return 0;
  return scaled >= 255.0f ? 255 : static_cast<uint8_t>(scaled);
}

template <class Vertex>
void CUIDisplay::AppendQuad(CUIVertexGroup& group, Batch& batch, const Vertex* vertices, CUIPoint offset) {
  for (int i = 0; i < 4; ++i) {
    // Works on a copy, so the caller's vertices stay as they were and can be queued again with
    // another offset.
    Vertex vertex = vertices[i];
    vertex.x = static_cast<int16_t>(vertex.x + offset.x);
    vertex.y = static_cast<int16_t>(vertex.y + offset.y);
    vertex.color.SetAlpha(ScaledAlpha(vertex.color));
    // Counting only the vertices that were stored keeps the batch's range equal to what the array
    // really holds when the capacity runs out.
    if (group.Append(m_bufferIndex, &vertex, sizeof vertex)) ++batch.vertexCount;
  }
}

// The four vertices must come as top left, top right, bottom left, bottom right, because the
// shared index pattern joins them in that order.
void CUIDisplay::AddImageQuad(CDspTexture* texture, const CUITextureVertex* vertices, uint8_t blend,
                              uint8_t layerOffset, CUIPoint offset) {
  Batch& batch = GetImageBatch(texture, layerOffset, blend);
  AppendQuad(m_images, batch, vertices, offset);
}

void CUIDisplay::AddTextQuad(CDspTexture* texture, const CUIFontVertex* vertices, uint8_t layerOffset,
                             CUIPoint offset) {
  Batch& batch = GetTextBatch(texture, layerOffset);
  AppendQuad(m_texts, batch, vertices, offset);
}

void CUIDisplay::DrawImage(CDspTexture* texture, const CUIRect& destination, const CUIRect& source, CUIColor color,
                           uint8_t blend, uint8_t layerOffset, CUIPoint offset) {
  DrawImageGradient(texture, destination, source, CUIColorGradient(color), blend, layerOffset, offset);
}

void CUIDisplay::DrawImageGradient(CDspTexture* texture, const CUIRect& d, const CUIRect& s,
                                   const CUIColorGradient& gradient, uint8_t blend, uint8_t layerOffset,
                                   CUIPoint offset) {
  // Returning before AddImageQuad also avoids opening an empty batch, which would split the run of
  // quads around it.
  if (d.Width() <= 0 || d.Height() <= 0) return;
  const CUITextureVertex vertices[4] = {
      {d.left, d.top, gradient.GetCornerColor(0), s.left, s.top},
      {d.right, d.top, gradient.GetCornerColor(1), s.right, s.top},
      {d.left, d.bottom, gradient.GetCornerColor(2), s.left, s.bottom},
      {d.right, d.bottom, gradient.GetCornerColor(3), s.right, s.bottom},
  };
  AddImageQuad(texture, vertices, blend, layerOffset, offset);
}

// Turns the rectangle around its centre, counter-clockwise on screen for a positive angle since y
// grows downward. For a 40 by 20 rectangle and a quarter turn, the top right corner at (20, -10)
// from the centre moves to about (-10, -20). The texels stay with their corners, so the picture
// turns along.
void CUIDisplay::DrawImageRotated(CDspTexture* texture, const CUIRect& destination, const CUIRect& s,
                                  const CUIColorGradient& gradient, float angle, uint8_t blend, uint8_t layerOffset,
                                  CUIPoint offset) {
  const int32_t left = destination.left + offset.x;
  const int32_t right = destination.right + offset.x;
  const int32_t top = destination.top + offset.y;
  const int32_t bottom = destination.bottom + offset.y;
  const int32_t cx = (left + right) / 2;
  const int32_t cy = (top + bottom) / 2;
  const float hw = static_cast<float>(right - left) * 0.5f;
  const float hh = static_cast<float>(bottom - top) * 0.5f;
  const float c = std::cos(angle);
  const float sn = std::sin(angle);
  const float corners[4][2] = {{-hw, -hh}, {hw, -hh}, {-hw, hh}, {hw, hh}};
  const int16_t texels[4][2] = {{s.left, s.top}, {s.right, s.top}, {s.left, s.bottom}, {s.right, s.bottom}};
  CUITextureVertex vertices[4];
  for (int i = 0; i < 4; ++i) {
    const float x = corners[i][0];
    const float y = corners[i][1];
    const float rx = x * c + y * sn;
    const float ry = -x * sn + y * c;
    vertices[i] = {static_cast<int16_t>(cx + static_cast<int32_t>(rx)),
                   static_cast<int16_t>(cy + static_cast<int32_t>(ry)), gradient.GetCornerColor(i), texels[i][0],
                   texels[i][1]};
  }
  // The offset is already part of the centre, so a zero offset is passed here; passing it again
  // would move the quad twice.
  AddImageQuad(texture, vertices, blend, layerOffset, CUIPoint{});
}

// The second colour is the same at all four corners and is stored as given: the display's alpha
// scales the gradient colour alone.
void CUIDisplay::DrawGlyph(CDspTexture* texture, const CUIRect& d, const CUIRect& s, const CUIColorGradient& gradient,
                           CUIColor second, uint8_t layerOffset, CUIPoint offset) {
  const CUIFontVertex vertices[4] = {
      {d.left, d.top, gradient.GetCornerColor(0), second, s.left, s.top},
      {d.right, d.top, gradient.GetCornerColor(1), second, s.right, s.top},
      {d.left, d.bottom, gradient.GetCornerColor(2), second, s.left, s.bottom},
      {d.right, d.bottom, gradient.GetCornerColor(3), second, s.right, s.bottom},
  };
  AddTextQuad(texture, vertices, layerOffset, offset);
}

void CUIDisplay::DrawLine(const CUILineVertex* vertices, CUIPoint offset) {
  // Lines need no batch: they share one state and go out in a single draw call, so the vertex
  // count is all that has to be kept.
  if (!m_lines.EnsureLocked(m_bufferIndex)) return;
  for (int i = 0; i < 2; ++i) {
    CUILineVertex vertex = vertices[i];
    vertex.x = static_cast<int16_t>(vertex.x + offset.x);
    vertex.y = static_cast<int16_t>(vertex.y + offset.y);
    vertex.color.SetAlpha(ScaledAlpha(vertex.color));
    m_lines.Append(m_bufferIndex, &vertex, sizeof vertex);
  }
}

// Ends the writing for this frame; it has to come before the draws that read these arrays.
// IsCleared then answers false until the next Clear.
void CUIDisplay::UnlockBuffers() {
  m_cleared = 0;
  for (CUIVertexGroup* group : {&m_images, &m_texts, &m_lines, &m_points}) group->Unlock(m_bufferIndex);
  for (CUIDisplayElement* element : m_elements) element->FinishFrame();
}

// Empties the queue without unlocking the arrays or touching layer, alpha and buffer index.
// DropKept relies on this, as the arrays it empties are still locked for writing.
void CUIDisplay::Clear() {
  m_lines.count = 0;
  m_points.count = 0;
  m_imageBatches.clear();
  m_images.count = 0;
  m_textBatches.clear();
  m_texts.count = 0;
  for (CUIDisplayElement* element : m_elements) element->ResetFrame();
  m_cleared = 1;
}

// The layer takes the top byte, the texture handle bits 8 to 39 and the blend switch bit 0, so
// sorting by the key orders by layer first, then texture, then blend. Layer 2, handle 5 with
// blending gives 0x0200000000000501.
uint64_t CUIDisplay::BatchKey(const Batch& batch) {
  return static_cast<uint64_t>(batch.layer) << 56 |
         static_cast<uint64_t>(ui_display::TextureHandle(batch.texture)) << 8 | (batch.blend != 0 ? 1u : 0u);
}

const CUITextureVertex* CUIDisplay::GetImageVertices() const {
  return reinterpret_cast<const CUITextureVertex*>(m_images.write);
}
const CUIFontVertex* CUIDisplay::GetTextVertices() const {
  return reinterpret_cast<const CUIFontVertex*>(m_texts.write);
}
const CUILineVertex* CUIDisplay::GetLineVertices() const {
  return reinterpret_cast<const CUILineVertex*>(m_lines.write);
}

// Draws the run of batches in one layer, starting at `next`, and leaves `next` at the first batch
// of another layer. The list must already be sorted by layer, and CDspMain::Instance must exist.
void CUIDisplay::DrawBatches(const std::vector<Batch>& batches, size_t& next, uint8_t layer, bool text,
                             const float* mapping) {
  CDspRenderStateCache* cache = CDspRenderStateCache::Instance;
  CDspMain* main = CDspMain::Instance;
  bool first = true;
  for (; next < batches.size() && batches[next].layer == layer; ++next) {
    const Batch& batch = batches[next];
    if (text) {
      // Text state is the same for the whole run and is set once, whereas image batches can differ
      // in blending and in having a texture, so theirs is set per batch.
      if (first) {
        if (cache != nullptr) {
          cache->SetColorWriteMask(14);
          cache->SetBlendAndAlphaTest(5, 1, 0.0f);
        }
        main->SetVertexDeclaration(m_texts.declaration);
        m_vsFont->SelectIndex(0);
        ui_display::SendVertexConstants(m_vsFont->GetCurrentRecord(), 0, mapping);
        // The caller has already selected the font pixel shader, so its record can be read here
        // without a Select.
        const int32_t* record = m_psFont->GetCurrentRecord();
        if (cache != nullptr && record != nullptr && record[0] >= 0) {
          cache->SetFilter(static_cast<uint32_t>(record[0]), 1);
          cache->SetAddressMode(static_cast<uint32_t>(record[0]), 1);
        }
      }
      const int32_t* psRecord = m_psFont->GetCurrentRecord();
      m_texts.BindStream(m_bufferIndex, batch.firstVertex);
      DspBindMaterialTexture(psRecord != nullptr ? psRecord[0] : -1, batch.texture);
      ui_display::SendTextureScale(m_vsFont->GetCurrentRecord(), batch.texture);
    } else {
      if (first) main->SetVertexDeclaration(m_images.declaration);
      if (cache != nullptr) {
        cache->SetColorWriteMask(batch.blend != 0 ? 14 : 15);
        cache->SetBlendAndAlphaTest(batch.blend != 0 ? 5 : 0, 0, 0.5f);
      }
      m_images.BindStream(m_bufferIndex, batch.firstVertex);
      // Without a texture the quad is drawn by the single-colour shaders, which get the position
      // mapping but no texture scale.
      if (batch.texture != nullptr) {
        m_psImage->Select(0, nullptr);
        m_vsImage->SelectIndex(0);
        ui_display::SendVertexConstants(m_vsImage->GetCurrentRecord(), 0, mapping);
        const int32_t* record = m_psImage->GetCurrentRecord();
        const int32_t stage = record != nullptr ? record[0] : -1;
        if (cache != nullptr && stage >= 0) {
          cache->SetFilter(static_cast<uint32_t>(stage), 0);
          cache->SetAddressMode(static_cast<uint32_t>(stage), 1);
        }
        ui_display::SendTextureScale(m_vsImage->GetCurrentRecord(), batch.texture);
        DspBindMaterialTexture(stage, batch.texture);
      } else {
        m_vsMono->SelectIndex(0);
        ui_display::SendVertexConstants(m_vsMono->GetCurrentRecord(), 0, mapping);
        m_psMono->Select(0, nullptr);
      }
    }
    first = false;
    // The stream is bound at the batch's first vertex, so every batch can use the shared indices
    // from 0. Four vertices make two triangles, hence the halving: 12 vertices give 6. A batch
    // that got no vertices because the array was full is skipped.
    if (batch.vertexCount > 0) main->DrawIndexed(batch.vertexCount, batch.vertexCount / 2, 0, 0, 0, DspTriangleList);
  }
}

// Records how far the queue reaches, together with the layer and alpha then in force, and has the
// elements do the same. A later call replaces the earlier mark.
void CUIDisplay::MarkUpdateEnd() {
  CUpdateMark mark;
  mark.images.Take(m_imageBatches, m_images);
  mark.texts.Take(m_textBatches, m_texts);
  mark.lines = m_lines.count;
  mark.points = m_points.count;
  mark.layer = m_layer;
  mark.highestLayer = m_highestLayer;
  mark.alpha = m_alpha;
  m_updateMark = mark;
  for (CUIDisplayElement* element : m_elements) element->MarkQueue();
}

// Needs a mark to be set, as it is read unchecked. Only what came after the mark is dropped; the
// vertices before it stay in place.
void CUIDisplay::ReturnToUpdateMark() {
  const CUpdateMark& mark = *m_updateMark;
  mark.images.Restore(m_imageBatches, m_images);
  mark.texts.Restore(m_textBatches, m_texts);
  // The smaller value is taken so that a queue cleared since the mark does not grow back over old
  // vertices.
  m_lines.count = std::min(m_lines.count, mark.lines);
  m_points.count = std::min(m_points.count, mark.points);
  m_layer = mark.layer;
  m_highestLayer = mark.highestLayer;
  m_alpha = mark.alpha;
  for (CUIDisplayElement* element : m_elements) element->ReturnToMark();
}

// Brings layer, alpha and the elements' depth back to their starting values, as the end of Render
// does, but keeps the buffer index, since the arrays were never drawn from. Does nothing unless a
// frame was kept.
void CUIDisplay::DropKept() {
  if (!m_kept) return;
  m_kept = false;
  Clear();
  m_layer = 0;
  m_highestLayer = 0;
  m_alpha = 1.0f;
  for (CUIDisplayElement* element : m_elements) element->DepthLayer = 0;
}

void CUIDisplay::Render(float screenWidth, float screenHeight) {
  // Nobody sees this frame's picture: the update's part of the queue waits,
  // still locked, for the picture drawn once more or the next update.
  const bool keep = m_updateMark.has_value() && CDspMain::AreWindowDrawsDiscarded();
  // The queue is cut back before the mark is reset, because the cut reads it. The mark serves one
  // Render: without a new MarkUpdateEnd the next one draws everything.
  if (keep) ReturnToUpdateMark();
  m_updateMark.reset();
  m_kept = keep;
  if (keep) return;
  CDspMain* main = CDspMain::Instance;
  CDspRenderStateCache* cache = CDspRenderStateCache::Instance;
  // With nothing to draw on, the queue is still emptied so it does not pile up. A screen size of 0
  // would also divide by zero in the mapping below.
  if (main == nullptr || screenWidth <= 0.0f || screenHeight <= 0.0f) {
    UnlockBuffers();
    Clear();
    return;
  }
  if (CDspBuffer::Instance != nullptr && m_indices->GetBufferHandle() >= 0)
    CDspBuffer::Instance->SetIndexBuffer(static_cast<uint32_t>(m_indices->GetBufferHandle()));
  // Undoes the normalised 16-bit reading, scales pixels to clip space and flips y, which grows
  // downward on screen. On a 1280 wide screen, pixel 640 comes out near -0.00078 instead of 0:
  // half a pixel to the left, as a pixel is 2/1280 wide.
  const float mapping[4] = {65535.0f / screenWidth, -65535.0f / screenHeight, -1.0f - 1.0f / screenWidth,
                            1.0f + 1.0f / screenHeight};
  // Takes fractions from 0 to 1: the point (0.25, 0.25) goes to (-0.5, 0.5).
  const float fractionMapping[4] = {2.0f, -2.0f, -1.0f, 1.0f};
  if (cache != nullptr) {
    cache->SetCullMode(0);
    cache->SetColorWriteMask(14);
    cache->SetDepthMode(6);
  }
  UnlockBuffers();

  uint8_t used[256] = {};
  uint8_t highest = m_highestLayer;
  // Elements keep their own queues, so they can use layers above any batch, and the walk below has
  // to reach those too.
  for (CUIDisplayElement* element : m_elements) highest = std::max(highest, element->MarkLayers(used));
  auto byKey = [](const Batch& a, const Batch& b) { return BatchKey(a) < BatchKey(b); };
  // Within a layer, batches are reordered by texture handle, so images that overlap with different
  // textures need different layers for a fixed order. Equal keys keep the order they were queued
  // in. Only the batch entries move; their vertex ranges remain valid.
  std::stable_sort(m_imageBatches.begin(), m_imageBatches.end(), byKey);
  std::stable_sort(m_textBatches.begin(), m_textBatches.end(), byKey);
  for (const Batch& batch : m_imageBatches) used[batch.layer] = 1;
  for (const Batch& batch : m_textBatches) used[batch.layer] = 1;

  size_t nextImage = 0;
  size_t nextText = 0;
  // The counter is wider than a byte because `highest` can be 255, and a byte counter would wrap
  // to 0 and never end the loop.
  for (uint32_t layer = 0; layer <= highest; ++layer) {
    if (used[layer] == 0) continue;
    const auto l = static_cast<uint8_t>(layer);
    // Every element is called for each used layer, even one marked by somebody else, so it must
    // cope with a layer in which it queued nothing.
    for (CUIDisplayElement* element : m_elements) element->RenderLayer(l, mapping, fractionMapping);
    while (nextImage < m_imageBatches.size() && m_imageBatches[nextImage].layer < l) ++nextImage;
    DrawBatches(m_imageBatches, nextImage, l, false, mapping);
    while (nextText < m_textBatches.size() && m_textBatches[nextText].layer < l) ++nextText;
    if (nextText < m_textBatches.size() && m_textBatches[nextText].layer == l) {
      // The font pixel shader is selected before DrawBatches, which reads the shader's current
      // record for its texture stage.
      CDspPixelShaderSelect select(m_psFont.get(), 0, nullptr);
      select.Keep();
      DrawBatches(m_textBatches, nextText, l, true, mapping);
    }
  }

  if (m_lines.count > 0 || m_points.count > 0) {
    main->SetVertexDeclaration(m_lines.declaration);
    m_vsLine->SelectIndex(0);
    // Same scale as for quads, but without the half-pixel shift.
    const float lineMapping[4] = {mapping[0], mapping[1], -1.0f, 1.0f};
    ui_display::SendVertexConstants(m_vsLine->GetCurrentRecord(), 0, lineMapping);
    if (cache != nullptr) cache->SetBlendAndAlphaTest(5, 0, 0.5f);
    m_psLine->Select(0, nullptr);
    if (m_lines.count > 0) {
      m_lines.BindStream(m_bufferIndex, 0);
      // A line takes two vertices, a point one, so 10 line vertices are drawn as 5 lines.
      main->Draw(m_lines.count / 2, 0, DspLineList);
    }
    if (m_points.count > 0) {
      m_points.BindStream(m_bufferIndex, 0);
      main->Draw(m_points.count, 0, DspPointList);
    }
  }

  // Comes after the last draw, since the loops above still read the batches and counts.
  Clear();
  // Unbinds the buffers, shaders and first four texture stages, so drawing that follows does not
  // go on with the interface's state.
  if (CDspBuffer::Instance != nullptr) {
    CDspBuffer::Instance->ClearIndexBuffer();
    CDspBuffer::Instance->ClearVertexStream(0);
  }
  main->ClearVertexShader();
  if (CDspVertexStateCache::Instance != nullptr) CDspVertexStateCache::Instance->Invalidate();
  if (cache != nullptr) {
    cache->ClearPixelShader();
    for (uint32_t stage = 0; stage < 4; ++stage) cache->ClearTexture(stage);
  }
  // Switches between arrays 0 and 1, so the next frame does not write into the one just handed to
  // the draws. The elements get the new index as well, because they unlock arrays of their own by
  // it.
  m_bufferIndex = 1 - m_bufferIndex;
  m_layer = 0;
  m_highestLayer = 0;
  m_alpha = 1.0f;
  for (CUIDisplayElement* element : m_elements) {
    element->BufferIndex = m_bufferIndex;
    element->DepthLayer = 0;
  }
}

// The display just stores the pointer here, which matters because the derived class is not yet
// constructed and its overrides cannot be called.
CUIDisplayElement::CUIDisplayElement(CUIDisplay& display) : m_display(display) { display.AddElement(this); }

// Uses the display reference, so the display has to outlive its elements.
CUIDisplayElement::~CUIDisplayElement() { m_display.RemoveElement(this); }
