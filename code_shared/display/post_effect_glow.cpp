/*
 * Blurs the bright parts of a frame and lays them over it in two stages, which share a pair of
 * equally sized targets and a pass counter. PrepareSource has to run first: it filters the frame
 * into target 1, blurs back and forth between the two targets and counts the passes. Render uses
 * that count to find the target written last and draws it with the colour and the effect's weight.
 * A constructor that fails creates no targets, and both stages then return without drawing.
 */
#include "code_shared/display/post_effect_glow.h"

#include "code_shared/base/stream_in.h"
#include "code_shared/base/stream_out.h"
#include "code_shared/display/generated_shader.h"
#include "code_shared/display/post_effect_draw.h"
#include "code_shared/display/render_state_cache.h"
#include "code_shared/display/texture.h"

namespace draw = DspPostEffectDraw;

namespace {

constexpr int32_t kMaximumGlowPasses = 256;

// The tent of nine taps at step k, in units of one target texel.
void BuildTent(float kernel[9][4], float k, uint32_t width, uint32_t height) {
  // The nine weights add up to 1 (4/16 + 4/8 + 1/4), so a weighted sum over an area of one colour
  // gives that colour back.
  const float taps[9][3] = {{-k, k, 1.0f / 16}, {-k, -k, 1.0f / 16}, {k, -k, 1.0f / 16},
                            {k, k, 1.0f / 16},  {-k, 0, 1.0f / 8},   {k, 0, 1.0f / 8},
                            {0, -k, 1.0f / 8},  {0, k, 1.0f / 8},    {0, 0, 1.0f / 4}};
  for (int i = 0; i < 9; ++i) {
    // Turns texels into texture coordinates: a step of 1.25 on a target 256 wide becomes 1.25 /
    // 256, about 0.0049.
    kernel[i][0] = taps[i][0] / static_cast<float>(width);
    kernel[i][1] = taps[i][1] / static_cast<float>(height);
    kernel[i][2] = 0.0f;
    kernel[i][3] = taps[i][2];
  }
}

}  // namespace

CDspPostEffectGlow::CDspPostEffectGlow(CBaseStreamIn& stream) : CDspPostEffect(kDrawsQuad) {
  uint32_t version = 0;
  if (!draw::ReadVersion(stream, kVersion, version)) return;
  StreamReadI32(stream, m_passes);
  StreamReadI32(stream, m_blendMode);
  for (float& c : m_color) StreamReadF32(stream, c);
  StreamReadU32(stream, m_width);
  StreamReadU32(stream, m_height);
  m_reserved = draw::ReadVersionedFlag(stream, version, 3);
  // Version 1 has no thresholds. The zeros that stay in place give a scale of 1 and a bias of 0
  // for the three colour channels.
  if (version >= 2) {
    for (float& t : m_threshold) StreamReadF32(stream, t);
  }
  bool usable = !stream.HasFailed() && m_width != 0 && m_height != 0 && m_width <= kMaximumSize &&
                m_height <= kMaximumSize && m_passes <= kMaximumGlowPasses;
  // At 1 the stretch in GetScaleBias would divide by zero. The test is written as "less than" so
  // that a NaN fails it too.
  for (float t : m_threshold) usable = usable && t < 1.0f;
  if (!usable) {
    stream.SetFailed();
    return;
  }
  // Comes after the checks because the kernels divide by the sides and the targets are allocated
  // with them.
  BuildTent(m_firstKernel, 1.25f, m_width, m_height);
  BuildTent(m_secondKernel, 1.5f, m_width, m_height);
  for (auto& target : m_targets) target = std::make_unique<CDspRendertargetTexture>(m_width, m_height, 0, false, false);
}

CDspPostEffectGlow::~CDspPostEffectGlow() = default;

void CDspPostEffectGlow::Write(CBaseStreamOut& stream) const {
  // The newest layout is written whatever was read, so an effect loaded from version 1 is stored
  // as version 3 with its zero thresholds.
  StreamWriteU32(stream, kVersion);
  StreamWriteI32(stream, m_passes);
  StreamWriteI32(stream, m_blendMode);
  for (float c : m_color) StreamWriteF32(stream, c);
  StreamWriteU32(stream, m_width);
  StreamWriteU32(stream, m_height);
  StreamWriteU8(stream, m_reserved ? 1 : 0);
  for (float t : m_threshold) StreamWriteF32(stream, t);
}

void CDspPostEffectGlow::GetScaleBias(float scale[4], float bias[4]) const {
  for (int k = 0; k < 3; ++k) {
    // Scaling and then adding the bias takes the threshold to 0 and leaves 1 at 1. A threshold of
    // 0.5 gives a scale of 2 and a bias of -1, so 0.75 becomes 0.5.
    const float stretch = 1.0f / (1.0f - m_threshold[k]);
    scale[k] = stretch;
    bias[k] = -m_threshold[k] * stretch;
  }
  scale[3] = 1.0f;
  bias[3] = 1.0f;
}

void CDspPostEffectGlow::PrepareSource(CDspTexture* source, const float* /*inverseSize*/) {
  CDspRenderStateCache* cache = CDspRenderStateCache::Instance;
  if (cache == nullptr || source == nullptr || !m_targets[0]) return;
  CDspPostEffectGlowHandler* handler = CDspPostEffectGlowHandler::Get();
  cache->SetBlendAndAlphaTest(0, 0, 0.5f);
  cache->SetCullMode(0);
  cache->SetDepthMode(6);
  cache->SetColorWriteMask(15);
  // The bright pass goes to target 1 because the first blur pass, with i = 0, reads target 1 and
  // writes target 0.
  m_targets[1]->SetAsRenderTarget();
  const CDspTextureInfo& info = source->GetInfo();
  // Half a texel of the source. A side of 0 gives an offset of 0 instead of a division by zero.
  const float sourceOffset[4] = {info.width != 0 ? 0.5f / static_cast<float>(info.width) : 0.0f,
                                 info.height != 0 ? 0.5f / static_cast<float>(info.height) : 0.0f, 0.0f, 0.0f};
  handler->VertexShader.SelectIndex(0);
  draw::SetVertexConstants(handler->VertexShader.GetCurrentRecord(), 0, sourceOffset, 1);
  {
    CDspPixelShaderSelect select(&handler->BrightShader, 0, nullptr);
    const int32_t* record = handler->BrightShader.GetCurrentRecord();
    if (record != nullptr) {
      float scale[4], bias[4];
      GetScaleBias(scale, bias);
      draw::SetPixelConstants(*cache, record, 0, &m_firstKernel[0][0], 9);
      draw::SetPixelConstants(*cache, record, 1, scale, 1);
      draw::SetPixelConstants(*cache, record, 2, bias, 1);
      draw::SetStage(*cache, record[3], source, draw::kFilterPoint, draw::kAddressClamp);
    }
    DrawQuad(true);
  }
  cache->SetBlendAndAlphaTest(0, 0, 0.5f);
  m_targets[1]->ResolveRenderTarget();
  m_passCounter = 0;
  const float targetOffset[4] = {0.5f / static_cast<float>(m_width), 0.5f / static_cast<float>(m_height), 0.0f, 0.0f};
  for (int32_t i = 0; i < m_passes; ++i) {
    // A pass never reads the target it draws into: with three passes the writes go to 0, 1, 0 and
    // the reads come from 1, 0, 1.
    CDspTexture* target = m_targets[i % 2].get();
    target->SetAsRenderTarget();
    handler->VertexShader.SelectIndex(0);
    draw::SetVertexConstants(handler->VertexShader.GetCurrentRecord(), 0, targetOffset, 1);
    CDspPixelShaderSelect select(&handler->BlurShader, 0, nullptr);
    const int32_t* record = handler->BlurShader.GetCurrentRecord();
    if (record != nullptr) {
      draw::SetPixelConstants(*cache, record, 0, &m_secondKernel[0][0], 9);
      draw::SetStage(*cache, record[1], m_targets[(i + 1) % 2].get(), draw::kFilterLinear, draw::kAddressClamp);
    }
    DrawQuad(false);
    target->ResolveRenderTarget();
    m_passCounter = i + 1;
  }
}

void CDspPostEffectGlow::Render(CDspTexture* /*source*/, const float* /*inverseSize*/) {
  CDspRenderStateCache* cache = CDspRenderStateCache::Instance;
  if (cache == nullptr || !m_targets[0]) return;
  CDspPostEffectGlowHandler* handler = CDspPostEffectGlowHandler::Get();
  cache->SetColorWriteMask(14);
  const float offset[4] = {-0.5f / static_cast<float>(m_width), -0.5f / static_cast<float>(m_height), 0.0f, 0.0f};
  // The weight scales the alpha alone, before the blend mode turns the colour into the two shader
  // constants.
  const float rgba[4] = {m_color[0], m_color[1], m_color[2], m_color[3] * GetWeight()};
  float color[4], adjust[4];
  DspPostEffectBlendColors(m_blendMode, rgba, color, adjust);
  cache->SetBlendAndAlphaTest(m_blendMode, 0, 0.5f);
  handler->VertexShader.SelectIndex(0);
  draw::SetVertexConstants(handler->VertexShader.GetCurrentRecord(), 0, offset, 1);
  CDspPixelShaderSelect select(&handler->CompositeShader, 0, nullptr);
  const int32_t* record = handler->CompositeShader.GetCurrentRecord();
  if (record != nullptr) {
    draw::SetPixelConstants(*cache, record, 0, color, 1);
    draw::SetPixelConstants(*cache, record, 1, adjust, 1);
    // Picks the target written last: after three passes (3 + 1) % 2 gives target 0. With no blur
    // pass it is target 1, which holds the bright pass itself.
    draw::SetStage(*cache, record[2], m_targets[(m_passCounter + 1) % 2].get(), draw::kFilterLinear,
                   draw::kAddressClamp);
  }
  DrawQuad(true);
}
