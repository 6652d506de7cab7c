#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Weighted, nested load progress. A loader opens a step with the share of
// its parent that the step stands for, advances it by fractions of itself
// and ends it; ending credits whatever part was not advanced. The total runs
// from 0 to 1 over the whole load. Loading screens derive from this class
// and redraw in OnProgressChanged. Main thread only.
class CBaseProgress {
 public:
  CBaseProgress();
  virtual ~CBaseProgress() = default;

  CBaseProgress(const CBaseProgress&) = delete;
  CBaseProgress& operator=(const CBaseProgress&) = delete;

  // Opens a step worth `fraction` of the current one and shows `text`.
  void BeginStep(float fraction, const std::string& text);
  // Advances the innermost step by `amount` of itself; outside any step it
  // does nothing. Advance(0, true) only triggers a redraw.
  void Advance(float amount, bool notify);
  // Credits the unadvanced rest of the innermost step, closes it and shows
  // the label of the step that is now innermost.
  void EndStep();
  void Reset();

  float GetTotal() const { return m_total; }
  float GetCurrent() const { return m_current; }
  float GetScale() const { return m_scale; }
  float GetWeight() const { return m_weight; }
  const std::string& GetText() const { return m_text; }
  size_t GetStepDepth() const { return m_steps.size(); }

 protected:
  virtual void OnProgressChanged() {}

  struct Step {
    float done = 0.0f;         // fraction of this step advanced directly
    float savedWeight = 1.0f;  // the weight before the step began
    std::string text;
  };

  float m_total = 0.0f;
  float m_current = 0.0f;
  float m_scale = 1.0f;   // factor on every credit
  float m_weight = 1.0f;  // share of the whole that one unit of the innermost step stands for
  std::string m_text;
  std::vector<Step> m_steps;
};
