#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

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
  // Presses and releases (keys by DIK code, mouse buttons at DIMOFS_BUTTON0
  // onward) since the device was acquired or last asked, oldest first: up to
  // `count` of them, `count` then holding the number taken.
  // DI_BUFFEROVERFLOW when changes were dropped for want of room.
  virtual HRESULT TakeChanges(DinputDeviceKind kind, DIDEVICEOBJECTDATA* changes, DWORD& count) = 0;
};

// The changes a source keeps per device; later ones are dropped, as
// DirectInput drops what does not fit its buffer.
inline constexpr size_t kDinputBufferSize = 256;

// The source of devices created from now on; null returns to SDL's keyboard
// and mouse. The source must outlive those devices.
void DinputSetStateSource(CDinputStateSource* source);
CDinputStateSource* DinputGetStateSource();

// SDL's scan code (an SDL_Scancode value) for a DIK code, 0 for codes
// without one.
int32_t DinputSdlScancodeOfDik(uint8_t dik);

// The changes of one device a source keeps between two reads. Not locked: a
// source that fills it from another thread guards it itself.
class CDinputChanges {
 public:
  void Clear();
  // `offset`: the DIK code of a key, DIMOFS_BUTTON0 + n for a mouse button.
  void Add(DWORD offset, bool down);
  HRESULT Take(DIDEVICEOBJECTDATA* changes, DWORD& count);

 private:
  std::deque<DIDEVICEOBJECTDATA> m_changes;
  DWORD m_sequence = 0;
  bool m_overflow = false;
};
