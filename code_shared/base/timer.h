#pragma once

#include <cstdint>

#include "code_shared/base/singleton.h"

// The counter a CBaseTimer reads. The default is the monotonic clock in
// nanoseconds; tests give their own.
class CBaseTimerCounter {
 public:
  virtual ~CBaseTimerCounter() = default;
  virtual uint64_t GetCounter() const = 0;
  // Counts per second; 0 means no counter (the timer then stands still).
  virtual uint64_t GetFrequency() const = 0;
};

// The frame timer: measures the time between updates and publishes a frame
// time smoothed over the last five frames, clamped per frame to the maximum
// frame time and scaled by the time scale. Updated and read on the main
// thread.
class CBaseTimer : public CBaseSingleton {
 public:
  static constexpr int32_t kHistorySize = 5;

  // Registered singleton on the monotonic clock.
  CBaseTimer();
  // On the given counter, which must outlive the timer.
  explicit CBaseTimer(const CBaseTimerCounter& counter);

  // The process's timer, created on first use.
  static CBaseTimer* Instance();
  void DestroyInstance() override;

  // Once per frame.
  void Update();
  // Seconds since an arbitrary origin.
  double GetTime() const;

  bool m_firstUpdatePending = true;
  float m_timeScale = 1.0f;
  uint64_t m_lastCounter = 0;
  double m_secondsPerTick = 0.0;
  // Published smoothed frame time, in seconds.
  double m_frameTime = 0.0;
  // Last clamped frame times, oldest first.
  double m_history[kHistorySize] = {};
  // Sum of all published frame times.
  float m_totalTime = 0.0f;
  float m_frameTimeSingle = 0.0f;
  double m_maxFrameTime = 1.0;

 private:
  const CBaseTimerCounter* m_counter;
};
