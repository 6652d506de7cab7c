/*
 * Draws timed pictures over the view as textured quads whose placement, colour and opacity change
 * during each slide's window. The constructor reads all slides before it loads a texture, and
 * Write puts out the same fields in the same order. Render asks EvaluateSlide for each slide's
 * state at the effect's current time and weight, skips the slides that do not show and draws the
 * others in stored order, so later ones are blended over earlier ones.
 */
#include "code_shared/display/post_effect_slide_show.h"

#include <cmath>

#include "code_shared/base/stream_in.h"
#include "code_shared/base/stream_out.h"
#include "code_shared/display/generated_shader.h"
#include "code_shared/display/post_effect_draw.h"
#include "code_shared/display/render_state_cache.h"
#include "code_shared/display/texture.h"
#include "code_shared/display/std_material_handlers.h"
#include "code_shared/math/angle.h"

namespace draw = DspPostEffectDraw;

namespace {

// Name length, blend mode, start, duration and two states of nine floats.
constexpr uint32_t kMinimumSlideBytes = 4 + 4 + 8 + 72;

// The order of the nine floats must match WriteState. Failure is not tested here; the constructor
// checks the stream once per slide.
void ReadState(CBaseStreamIn& stream, CDspPostEffectSlideShow::State& state) {
  StreamReadF32(stream, state.angle);
  StreamReadF32(stream, state.x);
  StreamReadF32(stream, state.y);
  StreamReadF32(stream, state.scale);
  for (float& c : state.color) StreamReadF32(stream, c);
  StreamReadF32(stream, state.fade);
}

void WriteState(CBaseStreamOut& stream, const CDspPostEffectSlideShow::State& state) {
  StreamWriteF32(stream, state.angle);
  StreamWriteF32(stream, state.x);
  StreamWriteF32(stream, state.y);
  StreamWriteF32(stream, state.scale);
  for (float c : state.color) StreamWriteF32(stream, c);
  StreamWriteF32(stream, state.fade);
}

}  // namespace

CDspPostEffectSlideShow::CDspPostEffectSlideShow(CBaseStreamIn& stream) : CDspPostEffect(kDrawsQuad) {
  uint32_t version = 0;
  if (!draw::ReadVersion(stream, kVersion, version)) return;
  uint32_t count = 0;
  if (!BaseStreamDetail::ReadStoredCount(stream, kMinimumSlideBytes, count)) return;
  m_slides.resize(count);
  for (Slide& slide : m_slides) {
    StreamReadString(stream, slide.name);
    StreamReadI32(stream, slide.blendMode);
    StreamReadF32(stream, slide.start);
    StreamReadF32(stream, slide.duration);
    ReadState(stream, slide.from);
    ReadState(stream, slide.to);
    if (stream.HasFailed()) {
      // Clearing the list also drops the slides already read, so a failed payload leaves nothing
      // to draw.
      m_slides.clear();
      return;
    }
  }
  // Loading waits until the whole payload has been read, so a failed one loads no textures.
  for (Slide& slide : m_slides) slide.texture = draw::LoadTexture(slide.name);
}

CDspPostEffectSlideShow::~CDspPostEffectSlideShow() = default;

// Only the texture's name is stored; the constructor loads the picture from it again.
void CDspPostEffectSlideShow::Write(CBaseStreamOut& stream) const {
  StreamWriteU32(stream, kVersion);
  StreamWriteU32(stream, static_cast<uint32_t>(m_slides.size()));
  for (const Slide& slide : m_slides) {
    StreamWriteString(stream, slide.name);
    StreamWriteI32(stream, slide.blendMode);
    StreamWriteF32(stream, slide.start);
    StreamWriteF32(stream, slide.duration);
    WriteState(stream, slide.from);
    WriteState(stream, slide.to);
  }
}

void CDspPostEffectSlideShow::ListTimedItems(std::vector<CDspPostEffectTimedItem>& items) const {
  for (const Slide& slide : m_slides) items.push_back({slide.start, slide.duration, slide.name});
}

bool CDspPostEffectSlideShow::EvaluateSlide(const Slide& slide, float time, float weight, State& state) {
  // The start itself is outside the window: a slide with start 0 does not show at time 0. A
  // duration of 0 fails the second test, which keeps the division below from dividing by 0.
  if (!(time > slide.start && time - slide.start < slide.duration)) return false;
  const float t = (time - slide.start) / slide.duration;
  const State& a = slide.from;
  const State& b = slide.to;
  auto lerp = [t](float from, float to) { return from + (to - from) * t; };
  state.angle = InterpolateAngle(a.angle, b.angle, t);
  state.x = lerp(a.x, b.x);
  state.y = lerp(a.y, b.y);
  state.scale = lerp(a.scale, b.scale);
  for (int k = 0; k < 4; ++k) state.color[k] = lerp(a.color[k], b.color[k]);
  float& alpha = state.color[3];
  // Fades are fractions of the window, not times. With a start fade of 0.25, t = 0.1 scales the
  // alpha by 0.4; with an end fade of 0.2, t = 0.9 scales it by about 0.5. If the two overlap, the
  // fade-in is used.
  if (t < a.fade) {
    alpha = t / a.fade * alpha;
  } else if (t > 1.0f - b.fade) {
    alpha = (1.0f - t) / b.fade * alpha;
  }
  // The weight comes last and scales the faded alpha; a result of 0 lets Render skip the slide.
  alpha *= weight;
  return alpha > 0.0f;
}

void CDspPostEffectSlideShow::Render(CDspTexture* /*source*/, const float* /*inverseSize*/) {
  CDspRenderStateCache* cache = CDspRenderStateCache::Instance;
  if (cache == nullptr) return;
  CDspPostEffectSlideShowHandler* handler = nullptr;
  std::unique_ptr<CDspPixelShaderSelect> select;
  const int32_t* record = nullptr;
  for (const Slide& slide : m_slides) {
    State state;
    if (!EvaluateSlide(slide, GetTime(), GetWeight(), state)) continue;
    const bool first = handler == nullptr;
    // Shared set-up waits for the first slide that shows, so a time without slides changes no
    // state. The selection object is declared outside the loop and so lives until all slides are
    // drawn.
    if (first) {
      handler = CDspPostEffectSlideShowHandler::Get();
      handler->VertexShader.SelectIndex(0);
      select = std::make_unique<CDspPixelShaderSelect>(&handler->PixelShader, 0u, nullptr);
      record = handler->PixelShader.GetCurrentRecord();
      // The record's third value is used as the sampler stage; a negative one means there is no
      // stage to set up or bind to.
      if (record != nullptr && record[2] >= 0) {
        cache->SetFilter(static_cast<uint32_t>(record[2]), draw::kFilterLinear);
        cache->SetAddressMode(static_cast<uint32_t>(record[2]), draw::kAddressClamp);
      }
      // No culling, a depth test that always passes without writing depth, and all four channels
      // written: the quads cover the view whatever is in the depth buffer.
      cache->SetCullMode(0);
      cache->SetDepthMode(6);
      cache->SetColorWriteMask(15);
    }
    // Blending is set for each slide since modes may differ. Alpha test mode 0 switches the test
    // off, so the 0.5 has no effect on the picture.
    cache->SetBlendAndAlphaTest(slide.blendMode, 0, 0.5f);
    if (record != nullptr) {
      if (slide.texture != nullptr && record[2] >= 0) DspBindMaterialTexture(record[2], slide.texture.get());
      float color[4], adjust[4];
      DspPostEffectBlendColors(slide.blendMode, state.color, color, adjust);
      draw::SetPixelConstants(*cache, record, 0, color, 1);
      draw::SetPixelConstants(*cache, record, 1, adjust, 1);
    }
    const float c = std::cos(state.angle);
    const float s = std::sin(state.angle);
    // The rows of a 2D rotation by the slide's angle; the placement constant adds one scale for
    // both axes and the x and y offset.
    const float rotation[4] = {c, -s, s, c};
    const float placement[4] = {state.scale, state.scale, state.x, state.y};
    const int32_t* vertexRecord = handler->VertexShader.GetCurrentRecord();
    draw::SetVertexConstants(vertexRecord, 0, rotation, 1);
    draw::SetVertexConstants(vertexRecord, 1, placement, 1);
    // The flag is true for the first slide drawn, which need not be the first in the list.
    DrawQuad(first);
  }
}
