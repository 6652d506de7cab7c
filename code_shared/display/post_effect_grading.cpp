/*
 * Recolours the frame by drawing it through a pixel shader, in two effects that do not depend on
 * each other. Each constructor reads its payload and loads textures only after all of it was read
 * without a failure, and Write repeats the same field order. Render turns the stored values and
 * the effect's weight into shader constants; the colour matrix also derives the scroll of its
 * layers from the current time.
 */
#include "code_shared/display/post_effect_grading.h"

#include <cmath>

#include "code_shared/base/stream_in.h"
#include "code_shared/base/stream_out.h"
#include "code_shared/display/generated_shader.h"
#include "code_shared/display/post_effect_draw.h"
#include "code_shared/display/render_state_cache.h"
#include "code_shared/display/texture.h"

namespace draw = DspPostEffectDraw;

// Gamma ramp.

CDspPostEffectGammaRamp::CDspPostEffectGammaRamp(CBaseStreamIn& stream) : CDspPostEffect(kDrawsQuad) {
  uint32_t version = 0;
  // With a version that is refused, the members keep their defaults and no ramp is loaded.
  if (!draw::ReadVersion(stream, kVersion, version)) return;
  for (float& c : m_color) StreamReadF32(stream, c);
  StreamReadString(stream, m_rampName);
  if (!stream.HasFailed()) m_ramp = draw::LoadTexture(m_rampName);
}

CDspPostEffectGammaRamp::~CDspPostEffectGammaRamp() = default;

void CDspPostEffectGammaRamp::Write(CBaseStreamOut& stream) const {
  StreamWriteU32(stream, kVersion);
  for (float c : m_color) StreamWriteF32(stream, c);
  StreamWriteString(stream, m_rampName);
}

void CDspPostEffectGammaRamp::Render(CDspTexture* source, const float* inverseSize) {
  CDspRenderStateCache* cache = CDspRenderStateCache::Instance;
  if (cache == nullptr) return;
  cache->SetColorWriteMask(14);
  cache->SetBlendAndAlphaTest(0, 0, 0.5f);
  CDspPostEffectGammaRampHandler* handler = CDspPostEffectGammaRampHandler::Get();
  handler->VertexShader.SelectIndex(0);
  // Half a source texel in texture coordinates: an inverse width of 1/1280 gives a shift of about
  // 0.00039.
  const float offset[4] = {0.5f * inverseSize[0], 0.5f * inverseSize[1], 0.0f, 0.0f};
  draw::SetVertexConstants(handler->VertexShader.GetCurrentRecord(), 0, offset, 1);
  CDspPixelShaderSelect select(&handler->PixelShader, 0, nullptr);
  const int32_t* record = handler->PixelShader.GetCurrentRecord();
  if (record != nullptr) {
    // The weight acts through the alpha: the default alpha of 0.75 at a weight of 0.5 reaches the
    // shader as 0.375.
    const float color[4] = {m_color[0], m_color[1], m_color[2], m_color[3] * GetWeight()};
    draw::SetPixelConstants(*cache, record, 0, color, 1);
    draw::SetStage(*cache, record[1], source, draw::kFilterPoint, draw::kAddressClamp);
    // Unlike the source, the ramp is filtered linearly, so a value that falls between two of its
    // texels gets a mix of both.
    draw::SetStage(*cache, record[2], m_ramp.get(), draw::kFilterLinear, draw::kAddressClamp);
  }
  DrawQuad(true);
}

// Colour matrix.

CDspPostEffectColorMatrix::CDspPostEffectColorMatrix(CBaseStreamIn& stream) : CDspPostEffect(kDrawsQuad) {
  uint32_t version = 0;
  if (!draw::ReadVersion(stream, kVersion, version)) return;
  for (auto& row : m_matrix) {
    for (float& v : row) StreamReadF32(stream, v);
  }
  m_layersOn = draw::ReadVersionedFlag(stream, version, 2);
  // With the layers off the payload ends here. Write stops at the same place, so the two have to
  // change together.
  if (!m_layersOn) return;
  for (Layer& layer : m_layers) {
    StreamReadString(stream, layer.name);
    layer.wrap = draw::ReadVersionedFlag(stream, version, 2);
    StreamReadF32(stream, layer.uScale);
    StreamReadF32(stream, layer.vScale);
    StreamReadF32(stream, layer.speed);
    StreamReadF32(stream, layer.angle);
  }
  // One check after the loop is enough, since its length is fixed. It keeps textures from being
  // loaded by names that were only partly read.
  if (stream.HasFailed()) return;
  for (int k = 0; k < kLayerCount; ++k) m_textures[k] = draw::LoadTexture(m_layers[k].name);
}

CDspPostEffectColorMatrix::~CDspPostEffectColorMatrix() = default;

void CDspPostEffectColorMatrix::Write(CBaseStreamOut& stream) const {
  // Version 1 input is stored as version 2.
  StreamWriteU32(stream, kVersion);
  for (const auto& row : m_matrix) {
    for (float v : row) StreamWriteF32(stream, v);
  }
  StreamWriteU8(stream, m_layersOn ? 1 : 0);
  if (!m_layersOn) return;
  for (const Layer& layer : m_layers) {
    StreamWriteString(stream, layer.name);
    StreamWriteU8(stream, layer.wrap ? 1 : 0);
    StreamWriteF32(stream, layer.uScale);
    StreamWriteF32(stream, layer.vScale);
    StreamWriteF32(stream, layer.speed);
    StreamWriteF32(stream, layer.angle);
  }
}

void CDspPostEffectColorMatrix::GetLayerConstant(int index, float out[4]) const {
  const Layer& layer = m_layers[index];
  // Worked out from the current time rather than summed up per step, so the layers follow a
  // restart or a jump at once. With speed 0.5 and time 4 the distance is 2: at angle 0 it goes
  // wholly into out[2], and at a quarter turn into out[3] as -2.
  const float distance = layer.speed * GetTime();
  out[0] = layer.uScale;
  out[1] = layer.vScale;
  out[2] = std::cos(layer.angle) * distance;
  out[3] = -std::sin(layer.angle) * distance;
}

void CDspPostEffectColorMatrix::Render(CDspTexture* source, const float* inverseSize) {
  CDspRenderStateCache* cache = CDspRenderStateCache::Instance;
  if (cache == nullptr) return;
  cache->SetColorWriteMask(15);
  cache->SetBlendAndAlphaTest(0, 0, 0.5f);
  CDspPostEffectColorMatrixHandler* handler = CDspPostEffectColorMatrixHandler::Get();
  handler->VertexShader.SelectIndex(0);
  const int32_t* vertexRecord = handler->VertexShader.GetCurrentRecord();
  const float offset[4] = {0.5f * inverseSize[0], 0.5f * inverseSize[1], 0.0f, 0.0f};
  draw::SetVertexConstants(vertexRecord, 0, offset, 1);
  // The layers use a shader variant of their own, so this choice and the layer block below have to
  // test the same flag.
  CDspPixelShaderSelect select(&handler->PixelShader, m_layersOn ? 64u : 0u, nullptr);
  const int32_t* record = handler->PixelShader.GetCurrentRecord();
  if (record != nullptr) {
    draw::SetStage(*cache, record[2], source, draw::kFilterPoint, draw::kAddressClamp);
    // The three rows of four floats lie one after another in memory, so one call sends them as
    // three constants.
    draw::SetPixelConstants(*cache, record, 0, &m_matrix[0][0], 3);
    const float weight[4] = {GetWeight(), 0.0f, 0.0f, 0.0f};
    draw::SetPixelConstants(*cache, record, 1, weight, 1);
    if (m_layersOn) {
      float layers[kLayerCount][4];
      for (int k = 0; k < kLayerCount; ++k) {
        GetLayerConstant(k, layers[k]);
        // A layer without a texture binds nothing, but its constant is filled all the same because
        // the three are sent together after the loop.
        if (m_textures[k] != nullptr)
          draw::SetStage(*cache, record[3 + k], m_textures[k].get(), draw::kFilterLinear,
                         m_layers[k].wrap ? draw::kAddressWrap : draw::kAddressClamp);
      }
      draw::SetVertexConstants(vertexRecord, 1, &layers[0][0], kLayerCount);
    }
  }
  DrawQuad(true);
}
