#pragma once

#include <cstdint>

#include "platform/dinput/dinput.h"

// Where the devices' data come from.
class CDinputStateSource {
 public:
  virtual ~CDinputStateSource() = default;

  // DI_OK, or an error such as DIERR_INPUTLOST or DIERR_OTHERAPPHASPRIO.
  virtual HRESULT Acquire(DinputDeviceKind kind) = 0;
  virtual void Unacquire(DinputDeviceKind kind) = 0;
  // 256 bytes by DIK code.
  virtual HRESULT ReadKeyboard(uint8_t* keys) = 0;
  // Motion and wheel since the previous read; buttons as they are now.
  virtual HRESULT ReadMouse(DIMOUSESTATE2& state) = 0;
};

// The source of devices created from now on; null returns to SDL's keyboard
// and mouse. The source must outlive those devices.
void DinputSetStateSource(CDinputStateSource* source);
CDinputStateSource* DinputGetStateSource();

// SDL's scan code (an SDL_Scancode value) for a DIK code, 0 for codes
// without one.
int32_t DinputSdlScancodeOfDik(uint8_t dik);
