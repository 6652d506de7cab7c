#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "code_shared/base/singleton.h"

class CBaseTimer;

// Measures named stretches of time on the frame timer's clock: per name the
// seconds accumulated between Begin and End and how often the stretch was
// opened. Main thread only.
class CBaseProfiler : public CBaseSingleton {
 public:
  struct Sample {
    double start = 0.0;  // clock of the last opening, seconds
    float total = 0.0f;  // seconds accumulated since the last reset
    int32_t count = 0;   // openings since the last reset
  };

  // The process's profiler, created on first use; it reads the frame timer
  // (CBaseTimer::Instance, created when missing).
  static CBaseProfiler* Instance();
  void DestroyInstance() override;

  // A profiler reading `clock` instead of the frame timer; the clock must
  // outlive it. Lets a caller time on a clock of its own; it stays out of
  // the singleton list, its owner destroys it.
  explicit CBaseProfiler(const CBaseTimer& clock);
  ~CBaseProfiler() override;

  // Opens the stretch `name`. A known name restarts its clock; with `reset`
  // its total and count start again, otherwise the count grows.
  void Begin(const std::string& name, bool reset);
  // Closes the stretch and answers its new total; 0 for an unknown name,
  // which stays unknown.
  float End(const std::string& name);

  // The sample of `name`, or null.
  const Sample* FindSample(const std::string& name) const;

 private:
  CBaseProfiler();
  double Now() const;

  const CBaseTimer* m_clock = nullptr;  // null: the frame timer
  std::map<std::string, Sample> m_samples;
};
