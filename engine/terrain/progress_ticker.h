#pragma once

#include <cstdint>

#include "code_shared/base/progress.h"

namespace PatchGround {

// Advances a load step by 1/(count+1) per item and asks for a redraw only
// every few items, so that long lists do not redraw the loading screen for
// each entry.
class CProgressTicker {
 public:
  CProgressTicker(CBaseProgress* progress, uint32_t count, int32_t period)
      : m_progress(progress), m_step(1.0f / (static_cast<float>(count) + 1.0f)), m_period(period) {}

  void Tick() {
    --m_countdown;
    const bool refresh = m_countdown <= 0;
    if (m_countdown < 0) m_countdown = m_period;
    if (m_progress != nullptr) m_progress->Advance(m_step, refresh);
  }
  void Final() {
    if (m_progress != nullptr) m_progress->Advance(m_step, true);
  }

 private:
  CBaseProgress* m_progress;
  float m_step;
  int32_t m_period;
  int32_t m_countdown = 0;
};

}  // namespace PatchGround
