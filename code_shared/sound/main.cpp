#include "code_shared/sound/main.h"

#include <new>

#include "code_shared/sound/main_null.h"

CSndMain* CSndMain::Instance = nullptr;

void CSndMain::Create(int32_t /*kind*/, void* /*window*/) {
  if (Instance != nullptr) return;
  // No audible back end is built yet: every kind falls back to the silent
  // one, as an audible back end that fails to start would.
  Instance = new (std::nothrow) CSndMainNull();
}

void CSndMain::Destroy() {
  delete Instance;
  Instance = nullptr;
}
