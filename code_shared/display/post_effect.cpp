#include "code_shared/display/post_effect.h"

#include "code_shared/display/screen_quad.h"

CDspPostEffect::CDspPostEffect(uint32_t flags) : m_flags(flags) {
  if (flags & kDrawsQuad) m_quad = std::make_unique<CDspScreenQuad>();
}

CDspPostEffect::~CDspPostEffect() = default;

void CDspPostEffect::Advance(float step, float weight, CDspPostEffectEventListener* listener) {
  m_lastStep = step;
  m_time += step;
  m_weight = weight;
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
