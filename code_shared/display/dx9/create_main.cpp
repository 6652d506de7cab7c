#include <new>

#include "code_shared/display/dx9/main_dx9.h"
#include "code_shared/display/dx9/texture_registry_dx9.h"
#include "code_shared/display/main.h"

bool CreateDspMain(int32_t kind, void* window, void* instance, bool multithreaded) {
  if (CDspMain::Instance != nullptr || kind != 0) return false;
  DspInstallTextureHooks();
  CDspMain::Instance = new (std::nothrow) CDspMainDX9(window, instance, multithreaded);
  return CDspMain::Instance != nullptr;
}

void DestroyDspMain() {
  if (CDspMain::Instance == nullptr) return;
  // The teardown runs with the instance still set: registered objects give
  // their handles back through it.
  CDspMain::Instance->Destroy();
  CDspMain::Instance = nullptr;
}
