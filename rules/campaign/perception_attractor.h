#pragma once

#include <cstdint>
#include <span>

namespace Logic::KS {

class CPlayer;

// The perception system's view of a character's body, asked by the
// attractors for the body's visibility (0 hidden to 1 in plain view).
class CPerceptionVisibility {
 public:
  virtual ~CPerceptionVisibility() = default;
  virtual float ComputeVisibility(const CPlayer& body) = 0;
};

// How much a body or combat item draws attention: stimuli of one frame
// raise a level that then fades linearly to 0 in one second, plus a cached
// visibility that is refreshed at most five times per second.
class CPerceptionAttractor {
 public:
  // Seconds a computed visibility is kept.
  static constexpr float kVisibilityRefresh = 0.2f;

  // The weights (one per stimulus kind) belong to the perception settings
  // and must outlive the attractor.
  CPerceptionAttractor(std::span<const float> weights, float baseValue);

  // A kind outside the weight table adds nothing.
  void AddStimulus(int32_t kind, float amount);
  void Update(float frameTime);
  float GetVisibility(CPerceptionVisibility& perception, const CPlayer& body);
  // 0 to 1; with ignoreVisibility only the base value counts.
  float GetConspicuousness(bool ignoreVisibility) const;

  float GetLevel() const { return m_level; }
  float GetPeak() const { return m_peak; }
  float GetBaseValue() const { return m_baseValue; }
  // A mine that goes off stops being hidden.
  void SetBaseValue(float value) { m_baseValue = value; }
  float GetConcealmentModifier() const { return m_concealmentModifier; }
  void SetConcealmentModifier(float value) { m_concealmentModifier = value; }

 private:
  float m_level = 0.0f;
  float m_concealmentModifier = 0.0f;
  float m_baseValue;
  float m_frameStimulus = 0.0f;
  float m_peak = 0.0f;
  float m_visibility = 1.0f;
  float m_sinceRefresh = 3.4028235e38f;
  std::span<const float> m_weights;
};

}  // namespace Logic::KS
