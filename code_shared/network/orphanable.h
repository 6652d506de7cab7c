#pragma once

#include <atomic>
#include <cstdint>
#include <utility>

// The lock policy of objects shared by one owner and observers; counts
// change atomically, so no further lock is held.
struct CBaseInstanceLevelLockable {};

// An object with owning and observing handles: when the last owning handle
// goes, OnOrphaned runs once (observers may still read it); when the last
// handle of either kind goes, the object is deleted.
template <class Lock>
class CBaseOrphanable {
 public:
  CBaseOrphanable() = default;
  virtual ~CBaseOrphanable() = default;
  CBaseOrphanable(const CBaseOrphanable&) = delete;
  CBaseOrphanable& operator=(const CBaseOrphanable&) = delete;

  virtual void OnOrphaned() = 0;

  int32_t GetTotalCount() const { return m_total.load(); }
  int32_t GetOwnerCount() const { return m_owners.load(); }

  void AddOwner() {
    m_owners.fetch_add(1);
    m_total.fetch_add(1);
  }
  void AddObserver() { m_total.fetch_add(1); }
  void ReleaseOwner() {
    // The releasing handle still counts while OnOrphaned runs, so that
    // whatever OnOrphaned lets go of cannot delete the object under it.
    if (m_owners.fetch_sub(1) == 1) OnOrphaned();
    if (m_total.fetch_sub(1) == 1) delete this;
  }
  void ReleaseObserver() {
    if (m_total.fetch_sub(1) == 1) delete this;
  }

 private:
  std::atomic<int32_t> m_total{0};
  std::atomic<int32_t> m_owners{0};
};

using CBaseOrphanableObject = CBaseOrphanable<CBaseInstanceLevelLockable>;

// Owning handle: counts as an owner and as a user.
class CBaseOrphanableHandle {
 public:
  CBaseOrphanableHandle() = default;
  explicit CBaseOrphanableHandle(CBaseOrphanableObject* object) : m_object(object) {
    if (m_object != nullptr) m_object->AddOwner();
  }
  CBaseOrphanableHandle(const CBaseOrphanableHandle& other) : CBaseOrphanableHandle(other.m_object) {}
  CBaseOrphanableHandle(CBaseOrphanableHandle&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
  CBaseOrphanableHandle& operator=(const CBaseOrphanableHandle& other) {
    if (this != &other) {
      if (other.m_object != nullptr) other.m_object->AddOwner();
      Replace(other.m_object);
    }
    return *this;
  }
  CBaseOrphanableHandle& operator=(CBaseOrphanableHandle&& other) noexcept {
    if (this != &other) Replace(std::exchange(other.m_object, nullptr));
    return *this;
  }
  ~CBaseOrphanableHandle() { Reset(); }

  void Reset() { Replace(nullptr); }
  CBaseOrphanableObject* Get() const { return m_object; }

 private:
  // The handle holds its new object before the old one hears of its release.
  void Replace(CBaseOrphanableObject* object) {
    CBaseOrphanableObject* old = m_object;
    m_object = object;
    if (old != nullptr) old->ReleaseOwner();
  }

  CBaseOrphanableObject* m_object = nullptr;
};

// Observing handle: keeps the object alive but does not own it.
class CBaseOrphanableWeakHandle {
 public:
  CBaseOrphanableWeakHandle() = default;
  explicit CBaseOrphanableWeakHandle(CBaseOrphanableObject* object) : m_object(object) {
    if (m_object != nullptr) m_object->AddObserver();
  }
  CBaseOrphanableWeakHandle(const CBaseOrphanableWeakHandle& other) : CBaseOrphanableWeakHandle(other.m_object) {}
  CBaseOrphanableWeakHandle(CBaseOrphanableWeakHandle&& other) noexcept
      : m_object(std::exchange(other.m_object, nullptr)) {}
  CBaseOrphanableWeakHandle& operator=(const CBaseOrphanableWeakHandle& other) {
    if (this != &other) {
      if (other.m_object != nullptr) other.m_object->AddObserver();
      Replace(other.m_object);
    }
    return *this;
  }
  CBaseOrphanableWeakHandle& operator=(CBaseOrphanableWeakHandle&& other) noexcept {
    if (this != &other) Replace(std::exchange(other.m_object, nullptr));
    return *this;
  }
  ~CBaseOrphanableWeakHandle() { Reset(); }

  void Reset() { Replace(nullptr); }
  CBaseOrphanableObject* Get() const { return m_object; }

 private:
  void Replace(CBaseOrphanableObject* object) {
    CBaseOrphanableObject* old = m_object;
    m_object = object;
    if (old != nullptr) old->ReleaseObserver();
  }

  CBaseOrphanableObject* m_object = nullptr;
};

namespace Network {

// The two handles for one class of orphanable object.
template <class T>
class COwner : public CBaseOrphanableHandle {
 public:
  COwner() = default;
  explicit COwner(T* object) : CBaseOrphanableHandle(object) {}
  T* Get() const { return static_cast<T*>(CBaseOrphanableHandle::Get()); }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  explicit operator bool() const { return Get() != nullptr; }
};

template <class T>
class CObserver : public CBaseOrphanableWeakHandle {
 public:
  CObserver() = default;
  explicit CObserver(T* object) : CBaseOrphanableWeakHandle(object) {}
  T* Get() const { return static_cast<T*>(CBaseOrphanableWeakHandle::Get()); }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  explicit operator bool() const { return Get() != nullptr; }
};

// Takes element `index` out of a list of handles before its release, so
// that whatever the release sets off finds the list whole.
template <class List>
void EraseHandle(List& list, size_t index) {
  auto taken = std::move(list[index]);
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
}

}  // namespace Network
