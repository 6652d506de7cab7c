/*
 * Tracks how strongly something draws attention over time. AddStimulus gathers weighted stimuli
 * during a frame, and Update then folds their sum into the level and resets it. Update also
 * advances the clock by which GetVisibility judges its cached value stale, so both depend on it
 * being called with the frame time.
 */
#include "rules/campaign/perception_attractor.h"

#include <algorithm>

#include "rules/campaign/combat_interfaces.h"
#include "rules/campaign/side_relations.h"
#include "rules/campaign/world_character.h"

namespace Logic::KS {

CPerceptionAttractor::CPerceptionAttractor(std::span<const float> weights, float baseValue)
    : m_baseValue(baseValue), m_weights(weights) {}

void CPerceptionAttractor::AddStimulus(int32_t kind, float amount) {
  if (kind < 0 || static_cast<size_t>(kind) >= m_weights.size()) return;
  m_frameStimulus += m_weights[static_cast<size_t>(kind)] * amount;
}

void CPerceptionAttractor::Update(float frameTime) {
  m_sinceRefresh += frameTime;
  // A sum at or below the current level is dropped, not added. From a peak of 0.8, a frame of 0.1
  // s lowers the level to 0.72.
  if (m_level < m_frameStimulus) {
    m_level = m_frameStimulus;
    m_peak = m_frameStimulus;
  } else {
    // The peak is also the decay rate, so every attraction fades in 1 s.
    m_level = std::max(m_level - frameTime * m_peak, 0.0f);
  }
  m_frameStimulus = 0.0f;
}

float CPerceptionAttractor::GetVisibility(CPerceptionVisibility& perception, const CPlayer& body) {
  // The clock starts at the largest float, so the first call computes a visibility.
  if (m_sinceRefresh > kVisibilityRefresh) {
    m_visibility = perception.ComputeVisibility(body);
    m_sinceRefresh = 0.0f;
  }
  if (body.GetWorldCharacter().GetSide() != kSidePlayer) m_visibility = 1.0f;
  return m_visibility;
}

float CPerceptionAttractor::GetConspicuousness(bool ignoreVisibility) const {
  const float base = 1.0f - m_baseValue;
  if (ignoreVisibility) return 0.5f * base + 0.5f;
  // With visibility 0.6, modifier 0.5 and base value 0.2, hidden is 0.4 * 1.5 = 0.6 and the result
  // is 0.5 * 0.4 + 0.5 * 0.8 = 0.6.
  const float hidden = std::clamp((1.0f - m_visibility) * (m_concealmentModifier + 1.0f), 0.0f, 1.0f);
  return 0.5f * (1.0f - hidden) + 0.5f * base;
}

}  // namespace Logic::KS
