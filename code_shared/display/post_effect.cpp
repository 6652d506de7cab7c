/*
 * Keeps the clock, weight and optional full-screen quad that the effect kinds share, and gives
 * them helpers for colours, shader constants, texture stages and payload reading. Advance updates
 * the base state, then hands control to the kind's OnAdvance; a kind's own drawing code calls
 * DrawQuad. The constant and stage helpers skip a negative register or stage number, so a shader
 * variant may lack an input.
 */
#include "code_shared/display/post_effect.h"

#include "code_shared/base/stream_in.h"
#include "code_shared/display/post_effect_draw.h"
#include "code_shared/display/render_state_cache.h"
#include "code_shared/display/screen_quad.h"
#include "code_shared/display/std_material_handlers.h"
#include "code_shared/display/texture.h"
#include "code_shared/display/texture_format.h"
#include "code_shared/display/vertex_state_cache.h"

CDspPostEffect::CDspPostEffect(uint32_t flags) : m_flags(flags) {
  if (flags & kDrawsQuad) m_quad = std::make_unique<CDspScreenQuad>();
}

// Defined where CDspScreenQuad is complete: the header only declares it, and unique_ptr needs the
// full type to delete it.
CDspPostEffect::~CDspPostEffect() = default;

void CDspPostEffect::Advance(float step, float weight, CDspPostEffectEventListener* listener) {
  m_lastStep = step;
  m_time += step;
  m_weight = weight;
  // Runs last so that the kind sees the new time and weight.
  OnAdvance(step, listener);
}

void CDspPostEffect::DrawQuad(bool bind) {
  if (m_quad) m_quad->Draw(bind);
}

void DspPostEffectBlendColors(int32_t mode, const float rgba[4], float color[4], float adjust[4]) {
  for (int k = 0; k < 4; ++k) {
    color[k] = rgba[k];
    adjust[k] = 1.0f;
  }
  // Modes 1 to 3 fold alpha into the colour: (0.8, 0.4, 0.2, 0.5) becomes (0.4, 0.2, 0.1, 0.5).
  // Modes 4 and 6 pass alpha in adjust[3] instead.
  switch (mode) {
    case 1:
    case 2:
    case 3:
      for (int k = 0; k < 3; ++k) color[k] = rgba[k] * rgba[3];
      break;
    case 4: adjust[3] = rgba[3]; break;
    case 6:
      adjust[0] = adjust[1] = adjust[2] = 0.5f;
      adjust[3] = rgba[3];
      break;
    default: break;
  }
}

namespace DspPostEffectDraw {

std::unique_ptr<CDspTexture> LoadTexture(const std::string& name) {
  return std::make_unique<CDspStdTexture>(name, 0, 0u, kDspTextureFormatNone);
}

void SetStage(CDspRenderStateCache& cache, int32_t stage, const CDspTexture* texture, int32_t filter, int32_t address) {
  if (stage < 0) return;
  DspBindMaterialTexture(stage, texture);
  cache.SetFilter(static_cast<uint32_t>(stage), filter);
  cache.SetAddressMode(static_cast<uint32_t>(stage), address);
}

void SetVertexConstants(const int32_t* record, int field, const float* data, uint32_t count) {
  if (record != nullptr && record[field] >= 0 && CDspVertexStateCache::Instance != nullptr)
    CDspVertexStateCache::Instance->SetVertexShaderConstants(data, static_cast<uint32_t>(record[field]), count);
}

void SetPixelConstants(CDspRenderStateCache& cache, const int32_t* record, int field, const float* data,
                       uint32_t count) {
  if (record != nullptr && record[field] >= 0)
    cache.SetPixelShaderConstants(data, static_cast<uint32_t>(record[field]), count);
}

bool ReadVersion(CBaseStreamIn& stream, uint32_t newest, uint32_t& version) {
  // Zero lies outside the accepted range, so a read that stores nothing is refused too.
  version = 0;
  StreamReadU32(stream, version);
  if (version >= 1 && version <= newest) return true;
  stream.SetFailed();
  return false;
}

bool ReadVersionedFlag(CBaseStreamIn& stream, uint32_t version, uint32_t byteFromVersion) {
  // The width must match the version, or every later field is read from the wrong offset.
  if (version < byteFromVersion) {
    uint32_t value = 0;
    StreamReadU32(stream, value);
    return value != 0;
  }
  uint8_t value = 0;
  StreamReadU8(stream, value);
  return value != 0;
}

}  // namespace DspPostEffectDraw
