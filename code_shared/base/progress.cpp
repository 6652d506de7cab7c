/*
 * Keeps a stack of open steps and turns progress within the innermost one into a share of the
 * whole. BeginStep and EndStep must pair up, the last opened being the first closed.
 */
#include "code_shared/base/progress.h"

namespace {

constexpr size_t kProgressInitialSteps = 10;

}  // namespace

CBaseProgress::CBaseProgress() : m_text("Total") { m_steps.reserve(kProgressInitialSteps); }

void CBaseProgress::BeginStep(float fraction, const std::string& text) {
  if (m_steps.size() == m_steps.capacity()) m_steps.reserve(m_steps.capacity() == 0 ? 1 : m_steps.capacity() * 2);
  // The old weight is saved before it is multiplied, so EndStep restores it exactly, even after a
  // fraction of 0.
  m_steps.push_back(Step{0.0f, m_weight, text});
  m_weight *= fraction;
  m_text = text;
  OnProgressChanged();
}

void CBaseProgress::Advance(float amount, bool notify) {
  if (m_steps.empty()) return;
  Step& step = m_steps.back();
  step.done += amount;
  m_total += m_weight * m_scale * amount;
  m_current = step.done;
  if (notify) OnProgressChanged();
}

void CBaseProgress::EndStep() {
  if (m_steps.empty()) return;
  Step& step = m_steps.back();
  if (step.done < 1.0f) {
    // With weight 0.5, scale 1 and 0.25 done, this adds 0.5 × 0.75 = 0.375.
    m_total += m_weight * m_scale * (1.0f - step.done);
    step.done = 1.0f;
    m_current = 1.0f;
  }
  m_weight = step.savedWeight;
  m_steps.pop_back();
  if (!m_steps.empty()) m_text = m_steps.back().text;
  OnProgressChanged();
}

void CBaseProgress::Reset() {
  m_text.clear();
  m_total = 0.0f;
  m_current = 0.0f;
  m_steps.clear();
  m_scale = 1.0f;
  m_weight = 1.0f;
}
