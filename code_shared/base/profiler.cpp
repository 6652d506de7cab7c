/*
 * Keeps one sample per name in a map and adds up the seconds between Begin and End. Both read the
 * time through Now, which uses the clock given to the constructor or, without one, the frame
 * timer. Instance creates the shared profiler on demand.
 */
#include "code_shared/base/profiler.h"

#include "code_shared/base/timer.h"

namespace base_profiler {

CBaseProfiler* g_instance = nullptr;

}  // namespace base_profiler

CBaseProfiler::CBaseProfiler() : CBaseSingleton(true) {}

// Not the process's profiler, so not in the singleton list: its owner ends it.
CBaseProfiler::CBaseProfiler(const CBaseTimer& clock) : CBaseSingleton(false), m_clock(&clock) {}

CBaseProfiler::~CBaseProfiler() {
  // A profiler with its own clock also ends here and must leave the shared pointer alone. Clearing
  // it for the shared one lets a later Instance call create a new profiler.
  if (base_profiler::g_instance == this) base_profiler::g_instance = nullptr;
}

CBaseProfiler* CBaseProfiler::Instance() {
  if (base_profiler::g_instance == nullptr) base_profiler::g_instance = new CBaseProfiler();
  return base_profiler::g_instance;
}

void CBaseProfiler::DestroyInstance() { delete this; }

double CBaseProfiler::Now() const {
  return m_clock != nullptr ? m_clock->GetTime() : CBaseTimer::Instance()->GetTime();
}

void CBaseProfiler::Begin(const std::string& name, bool reset) {
  const double now = Now();
  auto found = m_samples.find(name);
  if (found == m_samples.end()) {
    m_samples.emplace(name, Sample{now, 0.0f, 1});
    return;
  }
  Sample& sample = found->second;
  sample.start = now;
  if (reset) {
    sample.total = 0.0f;
    sample.count = 1;
  } else {
    ++sample.count;
  }
}

float CBaseProfiler::End(const std::string& name) {
  auto found = m_samples.find(name);
  if (found == m_samples.end()) return 0.0f;
  Sample& sample = found->second;
  // The start stays as it was, so each End needs its own Begin: opened at 10 and ended at 12 and
  // again at 15, the total is 2 + 5 = 7.
  sample.total += static_cast<float>(Now() - sample.start);
  return sample.total;
}

const CBaseProfiler::Sample* CBaseProfiler::FindSample(const std::string& name) const {
  const auto found = m_samples.find(name);
  return found != m_samples.end() ? &found->second : nullptr;
}
