#pragma once

#include <atomic>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "code_shared/base/critical_section.h"

// Base of the engine services that exist once per process. A registered
// singleton is destroyed by CBaseSingletonList::Release at the end of the
// program, the most recently registered first.
class CBaseSingleton {
 public:
  explicit CBaseSingleton(bool registerInList = true);
  // A registered singleton leaves the list here (its last occurrence).
  virtual ~CBaseSingleton();

  CBaseSingleton(const CBaseSingleton&) = delete;
  CBaseSingleton& operator=(const CBaseSingleton&) = delete;

  // Deletes the one instance of the class and clears the class's accessor.
  // It must take the entry off the list (every destructor does), or DestroyAll
  // would call it again.
  virtual void DestroyInstance() = 0;

  bool IsRegistered() const { return m_registered; }

 private:
  bool m_registered;
};

// The registered singletons in order of registration. Used from the main
// thread only.
class CBaseSingletonList {
 public:
  // The list, created on first use (also after Release).
  static CBaseSingletonList& Get();
  // Destroys every registered singleton (DestroyAll), then the list itself.
  static void Release();

  void Add(CBaseSingleton* singleton);
  // Removes the last occurrence; nothing when absent.
  void Remove(CBaseSingleton* singleton);
  // Destroys the entries from the last to the first.
  void DestroyAll();
  size_t GetCount() const { return m_entries.size(); }

 private:
  std::vector<CBaseSingleton*> m_entries;
};

// Runs destroy callbacks of holders at the singleton list's pace: it stands in
// the list once per callback, so each callback runs at the place where it was
// registered, interleaved with the other singletons.
class CBaseSingletonManagerLifetimeImpl : public CBaseSingleton {
 public:
  static constexpr int32_t kMaxCallbacks = 128;
  using Callback = void (*)();

  // The manager, created on first use (again after it has deleted itself).
  static CBaseSingletonManagerLifetimeImpl& Instance();
  // Appends the manager to the list and stores the callback. False, and
  // nothing registered, when all 128 places are taken or the callback is null.
  static bool Register(Callback callback);

  // Runs the most recent callback, leaves the list once, and deletes the
  // manager with the last callback.
  void DestroyInstance() override;
  int32_t GetCount() const { return m_count; }

 private:
  CBaseSingletonManagerLifetimeImpl();
  ~CBaseSingletonManagerLifetimeImpl() override;

  Callback m_callbacks[kMaxCallbacks] = {};
  int32_t m_count = 0;
};

// Lifetime policies of CBaseSingletonHolder: how the holder schedules the
// destruction of the instance it has just created.
struct CBaseDefaultLifetime {
  // The runtime's exit list.
  static void ScheduleDestruction(void (*destroy)());
};
struct CBaseSingletonManagerLifetime {
  // The singleton list, through the lifetime manager.
  static void ScheduleDestruction(void (*destroy)());
};

// Creates one T on first use under a lock, schedules its destruction by the
// Lifetime policy, and creates a fresh one if asked again after that. The lock
// is the holder's own, or Lockable::GetLock() when a Lockable is given (the
// allocator's holder shares the class-level lock). T provides
// `static T* Create()` (null on failure) and a destructor the holder can
// reach. Thread-safe.
template <class T, class Lifetime = CBaseDefaultLifetime, class Lockable = void>
class CBaseSingletonHolder {
 public:
  // Null only when creation failed.
  static T* Instance() {
    T* instance = s_instance.load(std::memory_order_acquire);
    if (instance != nullptr) return instance;
    CBaseCriticalSectionLock guard(GetLock());
    instance = s_instance.load(std::memory_order_relaxed);
    if (instance != nullptr) return instance;
    s_destroyed = false;
    instance = T::Create();
    if (instance == nullptr) return nullptr;
    s_instance.store(instance, std::memory_order_release);
    Lifetime::ScheduleDestruction(&CBaseSingletonHolder::Destroy);
    return instance;
  }
  static bool WasDestroyed() { return s_destroyed; }

 private:
  static void Destroy() {
    T* instance;
    {
      CBaseCriticalSectionLock guard(GetLock());
      instance = s_instance.exchange(nullptr, std::memory_order_acq_rel);
      s_destroyed = true;
    }
    delete instance;
  }

  static CBaseCriticalSection& GetLock() {
    if constexpr (std::is_void_v<Lockable>) {
      static CBaseCriticalSection lock;
      return lock;
    } else {
      return Lockable::GetLock();
    }
  }

  static inline std::atomic<T*> s_instance{nullptr};
  static inline bool s_destroyed = false;
};
