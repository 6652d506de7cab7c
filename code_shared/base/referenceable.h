#pragma once

#include <cstdint>

// Base of objects shared by several owners that carry their own count of
// users. The count is a plain integer: such objects are shared within one
// thread only.
class CBaseReferenceable {
 public:
  explicit CBaseReferenceable(int32_t count) : m_count(count) {}
  virtual ~CBaseReferenceable() = default;

  CBaseReferenceable(const CBaseReferenceable&) = delete;
  CBaseReferenceable& operator=(const CBaseReferenceable&) = delete;

  int32_t GetReferenceCount() const { return m_count; }
  int32_t AddReference() { return ++m_count; }
  // Destroys the object through its virtual destructor when the last user
  // releases it; answers the count left (0 when destroyed).
  int32_t ReleaseReference() {
    const int32_t left = --m_count;
    if (left <= 0) delete this;
    return left > 0 ? left : 0;
  }

 protected:
  int32_t m_count;
};
