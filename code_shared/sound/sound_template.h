#pragma once

#include <cstdint>

class CSndSound;

// Loaded sound data shared by the sounds made from it. The count is a plain
// integer (main thread only) and starts at 1; the last Release unregisters the
// template from its main object's name map and deletes it.
class CSndSoundTemplate {
 public:
  explicit CSndSoundTemplate(bool is3D) : m_is3D(is3D) {}
  CSndSoundTemplate(const CSndSoundTemplate&) = delete;
  CSndSoundTemplate& operator=(const CSndSoundTemplate&) = delete;

  // A new sound with count 1, owned by the caller; it holds this template by
  // plain pointer, so the template must outlive it. Null on failure.
  virtual CSndSound* CreateSound() = 0;
  virtual int32_t GetSampleRate() const { return 0; }
  // Seconds.
  virtual float GetLength() const { return 0.0f; }
  virtual ~CSndSoundTemplate() = default;
  virtual void Unregister() = 0;

  void AddRef() { ++m_count; }
  void Release() {
    if (--m_count < 1) {
      Unregister();
      delete this;
    }
  }

  int32_t GetReferenceCount() const { return m_count; }
  bool Is3D() const { return m_is3D; }

 private:
  int32_t m_count = 1;
  bool m_is3D;
};
