/*
 * Runs a small state machine whose only visible result is the opacity of one quad over the whole
 * screen. FadeOut and FadeIn just record a state and its times; Update turns the elapsed time into
 * alpha and moves on from there, so nothing changes until it is called. Render reads the state and
 * draws the quad with the material's current colour and alpha.
 */
#include "client/screen_fader.h"

#include <algorithm>
#include <cstring>

#include "code_shared/display/indices.h"
#include "code_shared/display/main.h"
#include "code_shared/display/render_context.h"
#include "code_shared/display/render_state_cache.h"
#include "code_shared/display/vertices.h"
#include "code_shared/display/view.h"
#include "code_shared/math/transform.h"

namespace screen_fader {

// A zero-length fade is complete at once (no 0 / 0 alpha).
float Ratio(float elapsed, float duration) {
  if (duration > 0.0f) return elapsed / duration;
  return elapsed < 0.0f ? 0.0f : 1.0f;
}

}  // namespace screen_fader

namespace Client {

CScreenFader::CScreenFader() : CDspMonoColorMaterial(CMatColor(0.0f, 0.0f, 0.0f), 1.0f, 8) {}

CScreenFader::~CScreenFader() = default;

void CScreenFader::FadeOut(float duration, const float color[3]) {
  m_state = kStateFadingOut;
  m_elapsed = 0.0f;
  m_fadeDuration = duration;
  Color = CMatColor(color[0], color[1], color[2]);
  SetAlpha(0.0f);
}

// The colour stays the one FadeOut set. Alpha is not touched either; the next Update works it out
// from the new times.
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
      // Alpha is already 1 when the state changes, so covered means fully opaque. With a duration
      // of 1 and steps of 0.4, successive updates give 0, 0.4, 0.8 and 1, and the fourth enters
      // kStateCovered. CSystem::CoverScreen loops until it sees that state.
      if (m_fadeDuration <= m_elapsed) {
        m_state = kStateCovered;
        m_elapsed = 0.0f;
      }
      break;
    case kStateCovered: SetAlpha(1.0f); break;
    case kStateFadingIn: {
      // Stays 1 through the delay, since the clamp holds negative progress.
      const float beyondDelay = m_elapsed - m_delay;
      // With a delay of 2 and a duration of 4, an elapsed time of 3 gives 1 - 1/4 = 0.75.
      SetAlpha(std::clamp(1.0f - screen_fader::Ratio(beyondDelay, m_fadeBackDuration), 0.0f, 1.0f));
      if (m_fadeBackDuration < beyondDelay) {
        m_state = kStateOff;
        m_elapsed = 0.0f;
      }
      break;
    }
    default: break;
  }
  // Time is added after alpha is set, so the first update of a fade shows its starting point.
  m_elapsed += timeStep;
}

bool CScreenFader::MakeQuad() {
  // Both buffers are created together, so testing one pointer covers both. Later calls only test
  // the handles again.
  if (m_indices != nullptr) return m_indices->GetBufferHandle() >= 0 && m_vertices->GetBufferHandle() >= 0;
  m_indices = std::make_unique<CDspStdIndices>(6, 0);
  m_vertices = std::make_unique<CDspSimpleVertices>(4, 0);
  void* data = nullptr;
  if (m_indices->LockAll(data)) {
    std::memcpy(data, kIndices, sizeof kIndices);
    m_indices->Unlock();
  }
  if (m_vertices->LockAll(data)) {
    std::memcpy(data, kPositions, sizeof kPositions);
    m_vertices->Unlock();
  }
  CDspMain::Instance->GetVertexDeclaration(m_vertices->GetFormat(), m_declaration);
  return m_indices->GetBufferHandle() >= 0 && m_vertices->GetBufferHandle() >= 0;
}

void CScreenFader::Render(CDspView* view) {
  if (m_state == kStateOff || view == nullptr || CDspMain::Instance == nullptr || !MakeQuad()) return;
  CDspContext context;
  Bind(*view, context, nullptr);
  if (CDspRenderStateCache* cache = CDspRenderStateCache::Instance) {
    cache->SetCullMode(kCullNone);
    cache->SetDepthMode(kDepthAlwaysNoWrite);
  }
  view->SetIndexBuffer(static_cast<uint32_t>(m_indices->GetBufferHandle()));
  view->SetVertexStream(0, static_cast<uint32_t>(m_vertices->GetBufferHandle()), 0, sizeof kPositions[0]);
  view->SetVertexDeclaration(m_declaration);
  // The quad's corners are already screen positions, from -1.01 to 1.01, so no transform may move
  // them.
  view->SetScreenSpaceIdentity();
  view->SetWorldTransform(kMatIdentityTransform);
  CDspMain::Instance->DrawIndexed(4, 2, 0, 0, 0, DspTriangleList);
}

}  // namespace Client
