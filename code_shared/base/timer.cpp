/*
 * Turns a tick counter into frame times. Each Update takes the counter's advance since the
 * previous one, converts it to scaled seconds and pushes it into a short history, whose mean is
 * published and added to the running total. GetTime reads the same counter directly, without scale
 * or smoothing.
 */
#include "code_shared/base/timer.h"

#include <chrono>

namespace base_timer {

class SteadyCounter : public CBaseTimerCounter {
 public:
  uint64_t GetCounter() const override {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
  }
  uint64_t GetFrequency() const override { return 1000000000u; }
};

const SteadyCounter g_steadyCounter;
CBaseTimer* g_instance = nullptr;

}  // namespace base_timer

CBaseTimer::CBaseTimer() : CBaseTimer(base_timer::g_steadyCounter) {}

CBaseTimer::CBaseTimer(const CBaseTimerCounter& counter) : CBaseSingleton(true), m_counter(&counter) {
  const uint64_t frequency = m_counter->GetFrequency();
  m_secondsPerTick = frequency != 0 ? 1.0 / static_cast<double>(frequency) : 0.0;
}

CBaseTimer* CBaseTimer::Instance() {
  if (base_timer::g_instance == nullptr) base_timer::g_instance = new CBaseTimer();
  return base_timer::g_instance;
}

void CBaseTimer::DestroyInstance() {
  if (base_timer::g_instance == this) base_timer::g_instance = nullptr;
  delete this;
}

void CBaseTimer::Update() {
  const uint64_t now = m_counter->GetCounter();
  uint64_t then = m_lastCounter;
  m_lastCounter = now;
  if (m_firstUpdatePending) {
    m_firstUpdatePending = false;
    then = now;
  }
  // The signed cast makes a counter that stepped back give a small negative delta instead of a
  // huge positive one.
  const double delta = static_cast<double>(static_cast<int64_t>(now - then)) * m_secondsPerTick * m_timeScale;

  double sum = 0.0;
  for (int32_t i = 0; i + 1 < kHistorySize; ++i) {
    m_history[i] = m_history[i + 1];
    sum += m_history[i];
  }
  m_history[kHistorySize - 1] = delta < m_maxFrameTime ? delta : m_maxFrameTime;
  sum += m_history[kHistorySize - 1];

  // 0.2 is one over kHistorySize and must change with it. The history starts at zero, so steady
  // 0.05 s frames publish 0.01 first and reach 0.05 at the fifth measured frame.
  m_frameTime = sum * 0.2;
  m_frameTimeSingle = static_cast<float>(m_frameTime);
  m_totalTime = static_cast<float>(m_totalTime + m_frameTime);
}

double CBaseTimer::GetTime() const { return static_cast<double>(m_counter->GetCounter()) * m_secondsPerTick; }
