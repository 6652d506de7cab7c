#pragma once

#include <atomic>
#include <cstdint>

#if __has_include(<sys/single_threaded.h>)
#include <sys/single_threaded.h>
#define KST_BASE_HAS_SINGLE_THREADED 1
#endif

// The lock used by every subsystem. Re-entrant: the thread that holds it may
// enter it again (each Enter needs its Leave). A contended Enter spins up to
// kSpinCount times before it sleeps, which suits the short sections it guards
// (allocator, package reads, worker queues).
class CBaseCriticalSection {
 public:
  static constexpr uint32_t kSpinCount = 4000;

  CBaseCriticalSection() = default;
  virtual ~CBaseCriticalSection() = default;

  CBaseCriticalSection(const CBaseCriticalSection&) = delete;
  CBaseCriticalSection& operator=(const CBaseCriticalSection&) = delete;

  void Enter() {
    const uintptr_t self = CurrentThreadToken();
    if (m_owner.load(std::memory_order_relaxed) == self) {
      ++m_recursion;
      return;
    }
    if (IsProcessSingleThreaded()) {
      // Nobody else can hold or want the lock; starting a thread later
      // publishes this state to it.
      m_state.store(kLocked, std::memory_order_relaxed);
    } else {
      uint32_t expected = kFree;
      if (!m_state.compare_exchange_strong(expected, kLocked, std::memory_order_acquire, std::memory_order_relaxed)) {
        EnterContended();
      }
    }
    m_owner.store(self, std::memory_order_relaxed);
    m_recursion = 1;
  }

  // Only the holding thread may leave.
  void Leave() {
    if (--m_recursion != 0) return;
    m_owner.store(0, std::memory_order_relaxed);
    if (IsProcessSingleThreaded()) {
      m_state.store(kFree, std::memory_order_relaxed);
    } else if (m_state.exchange(kFree, std::memory_order_release) == kLockedWithWaiters) {
      m_state.notify_one();
    }
  }

 private:
  static constexpr uint32_t kFree = 0;
  static constexpr uint32_t kLocked = 1;
  static constexpr uint32_t kLockedWithWaiters = 2;

  // Unique per live thread and never 0.
  static uintptr_t CurrentThreadToken() {
    static thread_local char token;
    return reinterpret_cast<uintptr_t>(&token);
  }
  // While the process has only ever had one thread the lock needs no atomic
  // read-modify-write (the C library's allocator relies on the same flag).
  static bool IsProcessSingleThreaded() {
#ifdef KST_BASE_HAS_SINGLE_THREADED
    return __libc_single_threaded != 0;
#else
    return false;
#endif
  }
  void EnterContended();

  std::atomic<uint32_t> m_state{kFree};
  std::atomic<uintptr_t> m_owner{0};
  uint32_t m_recursion = 0;
};

// Holds a critical section for one scope; also released on the unwinding path.
class CBaseCriticalSectionLock {
 public:
  explicit CBaseCriticalSectionLock(CBaseCriticalSection& section) : m_section(&section) { m_section->Enter(); }
  ~CBaseCriticalSectionLock() { m_section->Leave(); }

  CBaseCriticalSectionLock(const CBaseCriticalSectionLock&) = delete;
  CBaseCriticalSectionLock& operator=(const CBaseCriticalSectionLock&) = delete;

 private:
  CBaseCriticalSection* m_section;
};

// The one lock shared by the small-object allocator and the lifetime-policy
// singletons that use it as their threading model.
class CBaseClassLevelLockable {
 public:
  // Created on first use (thread-safe). It is never destroyed: pooled objects
  // and strings may still be freed by exit handlers that run after ours, and
  // they must find a working lock.
  static CBaseCriticalSection& GetLock();
  // Leaves the lock; for locked calls that unwind without a scoped lock.
  static void Unlock() { GetLock().Leave(); }
};
