/*
 * Makes the input system built last the shared instance, deletes its extra devices with it and
 * serves its values by code.
 */
#include "code_shared/input/main.h"

CCntrlMain* CCntrlMain::s_instance = nullptr;

CCntrlMain::CCntrlMain() { s_instance = this; }

CCntrlMain::~CCntrlMain() {
  for (CCntrlExtraDevice*& device : m_extraDevices) {
    delete device;
    device = nullptr;
  }
  // A newer instance may have taken the pointer, which then must stay.
  if (s_instance == this) s_instance = nullptr;
}

CCntrlMain* CCntrlMain::GetInstance() { return s_instance; }

void CCntrlMain::DestroyInstance() {
  if (s_instance == this) s_instance = nullptr;
  delete this;
}

int32_t CCntrlMain::GetValue(int32_t code) const {
  if (code < 0 || code >= kValueCount) return 0;
  return m_values[code];
}
