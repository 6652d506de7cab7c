#pragma once
// The per-kind handler: a lazily created singleton that owns the kind's
// generated shaders and holds an entry in the display's handle table, so
// that the device teardown destroys whatever handlers are still alive.

#include <cstdint>
#include <string>

#include "code_shared/display/main.h"

class CDspMaterialHandler : public CDspHandleObject {
 public:
  explicit CDspMaterialHandler(const std::string& name);
  virtual ~CDspMaterialHandler();
  CDspMaterialHandler(const CDspMaterialHandler&) = delete;
  CDspMaterialHandler& operator=(const CDspMaterialHandler&) = delete;

  void OnDeviceReset() override {}

  const std::string& GetName() const { return m_name; }
  int32_t GetHandle() const { return m_handle; }

 private:
  std::string m_name;
  int32_t m_handle = -1;
};

// The singleton pattern every kind's handler follows: Get builds it on first
// use, Destroy deletes it and clears the pointer so the next Get builds anew.
template <class Handler>
class CDspMaterialHandlerSingleton : public CDspMaterialHandler {
 public:
  using CDspMaterialHandler::CDspMaterialHandler;

  static Handler* Get() {
    if (s_instance == nullptr) s_instance = new Handler();
    return s_instance;
  }
  static Handler* Peek() { return s_instance; }
  void Destroy() override {
    if (s_instance == this) s_instance = nullptr;
    delete static_cast<Handler*>(this);
  }

 private:
  static inline Handler* s_instance = nullptr;
};
