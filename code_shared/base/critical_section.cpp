#include "code_shared/base/critical_section.h"

#include <new>

void CBaseCriticalSection::EnterContended() {
  // Back off between attempts: fewer threads fighting over the lock's cache
  // line lets the holder finish sooner.
  uint32_t backoff = 1;
  for (uint32_t spin = 0; spin < kSpinCount; spin += backoff) {
    uint32_t state = m_state.load(std::memory_order_relaxed);
    if (state == kFree &&
        m_state.compare_exchange_weak(state, kLocked, std::memory_order_acquire, std::memory_order_relaxed)) {
      return;
    }
    for (uint32_t i = 0; i < backoff; ++i) {
#if defined(__x86_64__) || defined(__i386__)
      __builtin_ia32_pause();
#endif
    }
    if (backoff < 256) backoff *= 2;
  }
  // Sleep. Whoever gets the lock this way marks it as wanted, so that its
  // Leave wakes the next sleeper.
  while (m_state.exchange(kLockedWithWaiters, std::memory_order_acquire) != kFree) {
    m_state.wait(kLockedWithWaiters, std::memory_order_relaxed);
  }
}

CBaseCriticalSection& CBaseClassLevelLockable::GetLock() {
  // Placement into static storage keeps the lock alive through every exit
  // handler (see the header); a function-local static makes creation safe.
  alignas(CBaseCriticalSection) static unsigned char storage[sizeof(CBaseCriticalSection)];
  static CBaseCriticalSection* const lock = new (storage) CBaseCriticalSection();
  return *lock;
}
