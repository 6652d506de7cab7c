#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

// A signal that threads wait for. A manual-reset event stays set until Reset
// and releases every waiter; an automatic-reset event releases one waiter and
// clears itself as it does.
class CBaseEvent {
 public:
  // Wait time meaning "no time limit".
  static constexpr uint32_t kInfinite = 0xFFFFFFFFu;

  CBaseEvent(bool manualReset, bool initiallySignalled);
  ~CBaseEvent() = default;

  CBaseEvent(const CBaseEvent&) = delete;
  CBaseEvent& operator=(const CBaseEvent&) = delete;

  void Set();
  void Reset();
  // Waits up to `milliseconds` (0 polls, kInfinite waits without limit).
  // True when the event was set; false on time-out.
  bool Wait(uint32_t milliseconds);

 private:
  std::mutex m_mutex;
  std::condition_variable m_condition;
  bool m_manualReset;
  bool m_signalled;
};
