/*
 * Blurs the frame by repeated nine-tap passes and blends the result back by the effect's weight.
 * The constructor turns the payload into a kernel, a step per pass and two targets. PrepareSource
 * must run before Render: it filters the frame into target 1, then lets the two targets take turns
 * as input and output. The pass counter it leaves behind tells Render which target was written
 * last. After a refused payload there are no targets, and both calls do nothing.
 */
#include "code_shared/display/post_effect_blur.h"

#include <cmath>

#include "code_shared/base/stream_in.h"
#include "code_shared/base/stream_out.h"
#include "code_shared/display/generated_shader.h"
#include "code_shared/display/post_effect_draw.h"
#include "code_shared/display/render_state_cache.h"
#include "code_shared/display/texture.h"

namespace draw = DspPostEffectDraw;

namespace {

// A stored pass count above this would stall every frame; such files are refused.
constexpr int32_t kMaximumPasses = 256;

// The weights of either kernel add up to 1 (here 4/16 + 4/8 + 1/4), so repeated passes keep the
// overall brightness.
const float kSquareKernel[9][3] = {{-1, 1, 1.0f / 16}, {-1, -1, 1.0f / 16}, {1, -1, 1.0f / 16},
                                   {1, 1, 1.0f / 16},  {-1, 0, 1.0f / 8},   {1, 0, 1.0f / 8},
                                   {0, -1, 1.0f / 8},  {0, 1, 1.0f / 8},    {0, 0, 1.0f / 4}};
// Distance along the direction and weight.
const float kLineKernel[9][2] = {{0, 0.15f},     {0.3f, 0.2f},    {-0.3f, 0.2f}, {0.6f, 0.1f},  {-0.6f, 0.1f},
                                 {0.9f, 0.075f}, {-0.9f, 0.075f}, {1.2f, 0.05f}, {-1.2f, 0.05f}};

}  // namespace

CDspPostEffectBlur::CDspPostEffectBlur(CBaseStreamIn& stream) : CDspPostEffect(kDrawsQuad) {
  uint32_t version = 0;
  if (!draw::ReadVersion(stream, kVersion, version)) return;
  StreamReadI32(stream, m_passes);
  StreamReadF32(stream, m_stepScale[0]);
  StreamReadF32(stream, m_stepScale[1]);
  StreamReadU32(stream, m_width);
  StreamReadU32(stream, m_height);
  m_maskOn = draw::ReadVersionedFlag(stream, version, 4);
  if (m_maskOn) StreamReadString(stream, m_maskName);
  // Fields absent from older payloads keep their member defaults: a version 1 blur has zero spread
  // and the square kernel.
  if (version >= 2) {
    StreamReadF32(stream, m_spread[0]);
    StreamReadF32(stream, m_spread[1]);
  }
  if (version >= 3) {
    StreamReadBool(stream, m_directional);
    StreamReadF32(stream, m_angle);
  }
  // Checked before anything is created, so the divisions below never see a zero size. A negative
  // pass count is accepted and acts like 0.
  if (stream.HasFailed() || m_width == 0 || m_height == 0 || m_width > kMaximumSize || m_height > kMaximumSize ||
      m_passes > kMaximumPasses) {
    stream.SetFailed();
    return;
  }
  if (m_maskOn) m_mask = draw::LoadTexture(m_maskName);
  // Step in texture coordinates: a scale of 2 on a 256 wide target gives 0.0078125, two texels.
  m_passStep[0] = m_stepScale[0] / static_cast<float>(m_width);
  m_passStep[1] = m_stepScale[1] / static_cast<float>(m_height);
  for (auto& target : m_targets) target = std::make_unique<CDspRendertargetTexture>(m_width, m_height, 0, false, false);
  // The angle is in radians, and the negated sine makes a positive angle point towards negative y.
  // At angle 0 the tap at 1.2 becomes (1.2, 0, 0, 0.05).
  const float dx = std::cos(m_angle);
  const float dy = -std::sin(m_angle);
  for (int k = 0; k < 9; ++k) {
    float* tap = m_kernel[k];
    if (m_directional) {
      tap[0] = kLineKernel[k][0] * dx;
      tap[1] = kLineKernel[k][0] * dy;
      tap[3] = kLineKernel[k][1];
    } else {
      tap[0] = kSquareKernel[k][0];
      tap[1] = kSquareKernel[k][1];
      tap[3] = kSquareKernel[k][2];
    }
    tap[2] = 0.0f;
  }
}

// Placed here because deleting the textures needs the complete CDspTexture type.
CDspPostEffectBlur::~CDspPostEffectBlur() = default;

// Writes the newest layout whatever version was read, so an older payload is upgraded on saving.
// The order must match the constructor's reads.
void CDspPostEffectBlur::Write(CBaseStreamOut& stream) const {
  StreamWriteU32(stream, kVersion);
  StreamWriteI32(stream, m_passes);
  StreamWriteF32(stream, m_stepScale[0]);
  StreamWriteF32(stream, m_stepScale[1]);
  StreamWriteU32(stream, m_width);
  StreamWriteU32(stream, m_height);
  StreamWriteU8(stream, m_maskOn ? 1 : 0);
  if (m_maskOn) StreamWriteString(stream, m_maskName);
  StreamWriteF32(stream, m_spread[0]);
  StreamWriteF32(stream, m_spread[1]);
  StreamWriteU8(stream, m_directional ? 1 : 0);
  StreamWriteF32(stream, m_angle);
}

// Draws `input` through the kernel into whatever render target the caller has set, which must not
// be `input` itself. Constants go to the registers named by the record of the variant just
// selected, so selection comes first.
void CDspPostEffectBlur::BlurPass(CDspPostEffectBlurHandler& handler, const CDspTexture* input, const float step[4],
                                  bool bind) {
  CDspRenderStateCache* cache = CDspRenderStateCache::Instance;
  const CDspTextureInfo& info = input->GetInfo();
  handler.VertexShader.SelectIndex(0);
  // Half a texel of the input, 0.001953125 for a width of 256.
  const float offset[4] = {info.width != 0 ? 0.5f / static_cast<float>(info.width) : 0.0f,
                           info.height != 0 ? 0.5f / static_cast<float>(info.height) : 0.0f, 0.0f, 0.0f};
  draw::SetVertexConstants(handler.VertexShader.GetCurrentRecord(), 0, offset, 1);
  CDspPixelShaderSelect select(&handler.PixelShader, 0, nullptr);
  const int32_t* record = handler.PixelShader.GetCurrentRecord();
  if (record != nullptr) {
    draw::SetPixelConstants(*cache, record, 0, &m_kernel[0][0], 9);
    draw::SetPixelConstants(*cache, record, 1, step, 1);
    draw::SetStage(*cache, record[2], input, draw::kFilterPoint, draw::kAddressClamp);
  }
  DrawQuad(bind);
}

void CDspPostEffectBlur::PrepareSource(CDspTexture* source, const float* /*inverseSize*/) {
  CDspRenderStateCache* cache = CDspRenderStateCache::Instance;
  if (cache == nullptr || source == nullptr || !m_targets[0]) return;
  CDspPostEffectBlurHandler* handler = CDspPostEffectBlurHandler::Get();
  const float w = GetWeight();
  cache->SetBlendAndAlphaTest(0, 1, 0.0f);
  cache->SetCullMode(0);
  cache->SetDepthMode(6);
  cache->SetColorWriteMask(15);
  m_targets[1]->SetAsRenderTarget();
  m_passCounter = 0;
  const CDspTextureInfo& info = source->GetInfo();
  // The first pass steps by one texel of the source, not of the targets, and only here is the
  // spread scaled by the weight.
  const float first[4] = {info.width != 0 ? 1.0f / static_cast<float>(info.width) : 0.0f,
                          info.height != 0 ? 1.0f / static_cast<float>(info.height) : 0.0f, m_spread[0] * w,
                          m_spread[1] * w};
  BlurPass(*handler, source, first, true);
  cache->SetBlendAndAlphaTest(0, 0, 0.5f);
  m_targets[1]->ResolveRenderTarget();
  const float step[4] = {m_passStep[0], m_passStep[1], m_spread[0], m_spread[1]};
  // Even passes read target 1 and write target 0, odd passes the reverse. Three passes go 1 to 0,
  // 0 to 1, 1 to 0 and leave the counter at 3. The quad bound by the first pass is reused, hence
  // the false.
  for (int32_t i = 0; i < m_passes; ++i) {
    CDspTexture* target = m_targets[i % 2].get();
    target->SetAsRenderTarget();
    BlurPass(*handler, m_targets[(i + 1) % 2].get(), step, false);
    target->ResolveRenderTarget();
    m_passCounter = i + 1;
  }
}

void CDspPostEffectBlur::Render(CDspTexture* /*source*/, const float* /*inverseSize*/) {
  CDspRenderStateCache* cache = CDspRenderStateCache::Instance;
  if (cache == nullptr || !m_targets[0]) return;
  CDspPostEffectBlurHandler* handler = CDspPostEffectBlurHandler::Get();
  // The target written last: counter 0 (first pass only) gives target 1, counter 3 gives target 0.
  const CDspTexture* result = m_targets[(m_passCounter + 1) % 2].get();
  cache->SetColorWriteMask(14);
  cache->SetBlendAndAlphaTest(5, 0, 0.5f);
  handler->VertexShader.SelectIndex(0);
  // No zero test is needed, since targets exist only when both sizes passed the constructor's
  // check.
  const float offset[4] = {0.5f / static_cast<float>(m_width), 0.5f / static_cast<float>(m_height), 0.0f, 0.0f};
  draw::SetVertexConstants(handler->VertexShader.GetCurrentRecord(), 0, offset, 1);
  // The variant and the mask stage below both depend on m_mask and must stay in step.
  CDspPixelShaderSelect select(&handler->CopyShader, m_mask ? 64u : 0u, nullptr);
  const int32_t* record = handler->CopyShader.GetCurrentRecord();
  if (record != nullptr) {
    const float weight[4] = {GetWeight(), 0.0f, 0.0f, 0.0f};
    draw::SetPixelConstants(*cache, record, 0, weight, 1);
    draw::SetStage(*cache, record[1], result, draw::kFilterLinear, draw::kAddressClamp);
    if (m_mask) draw::SetStage(*cache, record[2], m_mask.get(), draw::kFilterLinear, draw::kAddressClamp);
  }
  DrawQuad(true);
}
