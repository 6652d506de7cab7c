#pragma once

#include <atomic>
#include <cstdint>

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
    const int32_t oldTotal = m_total.fetch_sub(1);
    if (m_owners.fetch_sub(1) == 1) OnOrphaned();
    if (oldTotal <= 1) delete this;
  }
  void ReleaseObserver() {
    if (m_total.fetch_sub(1) <= 1) delete this;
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
  CBaseOrphanableHandle& operator=(const CBaseOrphanableHandle& other) {
    if (this != &other) {
      CBaseOrphanableObject* object = other.m_object;
      if (object != nullptr) object->AddOwner();
      Reset();
      m_object = object;
    }
    return *this;
  }
  ~CBaseOrphanableHandle() { Reset(); }

  void Reset() {
    CBaseOrphanableObject* object = m_object;
    m_object = nullptr;
    if (object != nullptr) object->ReleaseOwner();
  }
  CBaseOrphanableObject* Get() const { return m_object; }

 private:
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
  CBaseOrphanableWeakHandle& operator=(const CBaseOrphanableWeakHandle& other) {
    if (this != &other) {
      CBaseOrphanableObject* object = other.m_object;
      if (object != nullptr) object->AddObserver();
      Reset();
      m_object = object;
    }
    return *this;
  }
  ~CBaseOrphanableWeakHandle() { Reset(); }

  void Reset() {
    CBaseOrphanableObject* object = m_object;
    m_object = nullptr;
    if (object != nullptr) object->ReleaseObserver();
  }
  CBaseOrphanableObject* Get() const { return m_object; }

 private:
  CBaseOrphanableObject* m_object = nullptr;
};
