#include "code_shared/physics/main.h"

#include <new>

CPskMain* CPskMain::Instance = nullptr;

namespace psk_main {

// Until the simulation back end lands, the object only reports that the
// engine came up, which is all start-up asks of it.
class CPskMainStarted final : public CPskMain {
 public:
  explicit CPskMainStarted(const CPskSettings& settings) : CPskMain(settings) { m_started = true; }
};

}  // namespace psk_main

bool CPskMain::Create(int32_t kind, const CPskSettings& settings) {
  if (Instance != nullptr) return true;
  if (kind != kKindDefault) return false;
  Instance = new (std::nothrow) psk_main::CPskMainStarted(settings);
  return Instance != nullptr;
}

void CPskMain::Release() {
  if (Instance == this) Instance = nullptr;
  delete this;
}
