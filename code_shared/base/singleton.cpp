/*
 * Keeps a process-wide list of singletons and tears it down from the newest entry to the oldest.
 * Objects enter the list on construction and leave it in their destructors, so teardown goes on
 * while the list shrinks under it. Plain destroy callbacks join the same order through a manager
 * object that holds one list entry per stored callback.
 */
#include "code_shared/base/singleton.h"

#include <algorithm>
#include <cstdlib>

namespace base_singleton {

CBaseSingletonList* g_list = nullptr;
CBaseSingletonManagerLifetimeImpl* g_manager = nullptr;

}  // namespace base_singleton

CBaseSingleton::CBaseSingleton(bool registerInList) : m_registered(registerInList) {
  // Only the address is stored; the derived part is not constructed yet, so nothing virtual may be
  // called here.
  if (m_registered) CBaseSingletonList::Get().Add(this);
}

CBaseSingleton::~CBaseSingleton() {
  // Testing g_list rather than calling Get() keeps a late destructor from creating a new list
  // after Release.
  if (m_registered && base_singleton::g_list != nullptr) base_singleton::g_list->Remove(this);
}

CBaseSingletonList& CBaseSingletonList::Get() {
  if (base_singleton::g_list == nullptr) base_singleton::g_list = new CBaseSingletonList();
  return *base_singleton::g_list;
}

void CBaseSingletonList::Release() {
  if (base_singleton::g_list == nullptr) return;
  // g_list stays set during this call, so that destructors can find the list and remove
  // themselves.
  base_singleton::g_list->DestroyAll();
  delete base_singleton::g_list;
  base_singleton::g_list = nullptr;
}

void CBaseSingletonList::Add(CBaseSingleton* singleton) { m_entries.push_back(singleton); }

void CBaseSingletonList::Remove(CBaseSingleton* singleton) {
  auto it = std::find(m_entries.rbegin(), m_entries.rend(), singleton);
  // A reverse iterator's base() lies one past its element, hence the step: for the last of 4
  // entries, it.base() is index 4 and std::next(it).base() is index 3.
  if (it != m_entries.rend()) m_entries.erase(std::next(it).base());
}

void CBaseSingletonList::DestroyAll() {
  while (!m_entries.empty()) {
    CBaseSingleton* last = m_entries.back();
    const size_t before = m_entries.size();
    last->DestroyInstance();
    // A DestroyInstance that leaves its entry behind would be called forever.
    if (m_entries.size() == before && m_entries.back() == last) m_entries.pop_back();
  }
  m_entries.clear();
  m_entries.shrink_to_fit();
}

// Not registered here, since Register adds one entry per callback.
CBaseSingletonManagerLifetimeImpl::CBaseSingletonManagerLifetimeImpl() : CBaseSingleton(false) {}

CBaseSingletonManagerLifetimeImpl::~CBaseSingletonManagerLifetimeImpl() {
  if (base_singleton::g_manager == this) base_singleton::g_manager = nullptr;
}

CBaseSingletonManagerLifetimeImpl& CBaseSingletonManagerLifetimeImpl::Instance() {
  if (base_singleton::g_manager == nullptr) base_singleton::g_manager = new CBaseSingletonManagerLifetimeImpl();
  return *base_singleton::g_manager;
}

bool CBaseSingletonManagerLifetimeImpl::Register(Callback callback) {
  if (callback == nullptr) return false;
  CBaseSingletonManagerLifetimeImpl& manager = Instance();
  if (manager.m_count >= kMaxCallbacks) return false;
  CBaseSingletonList::Get().Add(&manager);
  manager.m_callbacks[manager.m_count++] = callback;
  return true;
}

void CBaseSingletonManagerLifetimeImpl::DestroyInstance() {
  if (m_count > 0) {
    // Decrementing first frees the slot, so a callback that registers another one reuses it, and
    // the count is then not zero below, which keeps the manager alive.
    --m_count;
    m_callbacks[m_count]();
  }
  if (base_singleton::g_list != nullptr) base_singleton::g_list->Remove(this);
  if (m_count == 0) delete this;
}

void CBaseDefaultLifetime::ScheduleDestruction(void (*destroy)()) { std::atexit(destroy); }

void CBaseSingletonManagerLifetime::ScheduleDestruction(void (*destroy)()) {
  CBaseSingletonManagerLifetimeImpl::Register(destroy);
}
