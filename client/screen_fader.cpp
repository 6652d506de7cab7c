#include "client/screen_fader.h"

#include <algorithm>

namespace screen_fader {

// A zero-length fade is complete at once (no 0 / 0 alpha).
float Ratio(float elapsed, float duration) {
  if (duration > 0.0f) return elapsed / duration;
  return elapsed < 0.0f ? 0.0f : 1.0f;
}

}  // namespace screen_fader

namespace Client {

void CScreenFader::FadeOut(float duration, const float color[3]) {
  m_state = kStateFadingOut;
  m_elapsed = 0.0f;
  m_fadeDuration = duration;
  m_color[0] = color[0];
  m_color[1] = color[1];
  m_color[2] = color[2];
  SetAlpha(0.0f);
}

void CScreenFader::FadeIn(float delay, float duration) {
  m_state = kStateFadingIn;
  m_elapsed = 0.0f;
  m_delay = delay;
  m_fadeBackDuration = duration;
}

void CScreenFader::Update(float timeStep) {
  SetAlpha(0.0f);
  switch (m_state) {
    case kStateFadingOut:
      SetAlpha(std::clamp(screen_fader::Ratio(m_elapsed, m_fadeDuration), 0.0f, 1.0f));
      if (m_fadeDuration <= m_elapsed) {
        m_state = kStateCovered;
        m_elapsed = 0.0f;
      }
      break;
    case kStateCovered:
      SetAlpha(1.0f);
      break;
    case kStateFadingIn: {
      // Stays 1 through the delay, since the clamp holds negative progress.
      const float beyondDelay = m_elapsed - m_delay;
      SetAlpha(std::clamp(1.0f - screen_fader::Ratio(beyondDelay, m_fadeBackDuration), 0.0f, 1.0f));
      if (m_fadeBackDuration < beyondDelay) {
        m_state = kStateOff;
        m_elapsed = 0.0f;
      }
      break;
    }
    default:
      break;
  }
  m_elapsed += timeStep;
}

void CScreenFader::Render(CDspView* view) {
  if (m_state == kStateOff || view == nullptr) return;
  // The screen views and the single-colour material are not there yet; the
  // quad is drawn once the display offers them.
}

void CScreenFader::SetAlpha(float alpha) {
  m_alpha = alpha;
  m_transparency = alpha < 1.0f ? kTransparencyBlended : kTransparencyOpaque;
}

}  // namespace Client
