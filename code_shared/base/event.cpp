#include "code_shared/base/event.h"

#include <chrono>

CBaseEvent::CBaseEvent(bool manualReset, bool initiallySignalled)
    : m_manualReset(manualReset), m_signalled(initiallySignalled) {}

void CBaseEvent::Set() {
  // Notify while holding the mutex: a released waiter may destroy the event
  // as soon as its wait returns, and Set must be done with it by then.
  std::lock_guard<std::mutex> guard(m_mutex);
  m_signalled = true;
  // An automatic event lets one waiter through; waking all of them would only
  // have the others find it cleared again.
  if (m_manualReset) {
    m_condition.notify_all();
  } else {
    m_condition.notify_one();
  }
}

void CBaseEvent::Reset() {
  std::lock_guard<std::mutex> guard(m_mutex);
  m_signalled = false;
}

bool CBaseEvent::Wait(uint32_t milliseconds) {
  std::unique_lock<std::mutex> lock(m_mutex);
  if (milliseconds == kInfinite) {
    m_condition.wait(lock, [this] { return m_signalled; });
  } else {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    if (!m_condition.wait_until(lock, deadline, [this] { return m_signalled; })) return false;
  }
  if (!m_manualReset) m_signalled = false;
  return true;
}
