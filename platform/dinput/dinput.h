#pragma once

#include <cstdint>

#include "platform/win32/win32_types.h"

// The part of DirectInput 8 the input system uses: a keyboard read as 256
// key bytes by DIK scan code (bit 7 set while down) and a mouse read as
// relative motion, wheel (120 a notch, positive away from the user) and eight
// buttons, both in immediate mode; both also keep a buffer of presses and
// releases, so that a tap or click between two reads is not lost. The data come from a CDinputStateSource
// (state_source.h): SDL's keyboard and mouse by default, or one that tests
// inject.

using ULONG = uint32_t;

struct GUID {
  uint32_t m_data1;
  uint16_t m_data2;
  uint16_t m_data3;
  uint8_t m_data4[8];
};
inline bool operator==(const GUID& a, const GUID& b) {
  if (a.m_data1 != b.m_data1 || a.m_data2 != b.m_data2 || a.m_data3 != b.m_data3) return false;
  for (int i = 0; i < 8; ++i) {
    if (a.m_data4[i] != b.m_data4[i]) return false;
  }
  return true;
}

// Identities of this layer (only equality matters).
inline constexpr GUID IID_IDirectInput8A = {0x4B53'0001u, 0x4449, 0x0008, {0, 0, 0, 0, 0, 0, 0, 1}};
inline constexpr GUID GUID_SysMouse = {0x4B53'0002u, 0x4449, 0x0008, {0, 0, 0, 0, 0, 0, 0, 2}};
inline constexpr GUID GUID_SysKeyboard = {0x4B53'0003u, 0x4449, 0x0008, {0, 0, 0, 0, 0, 0, 0, 3}};

inline constexpr DWORD DIRECTINPUT_VERSION = 0x0800;

inline constexpr HRESULT DI_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT DI_BUFFEROVERFLOW = 1;
inline constexpr HRESULT DIERR_OTHERAPPHASPRIO = static_cast<HRESULT>(0x80070005u);
inline constexpr HRESULT DIERR_NOTACQUIRED = static_cast<HRESULT>(0x8007000Cu);
inline constexpr HRESULT DIERR_INPUTLOST = static_cast<HRESULT>(0x8007001Eu);
inline constexpr HRESULT DIERR_INVALIDPARAM = static_cast<HRESULT>(0x80070057u);
inline constexpr HRESULT DIERR_DEVICENOTREG = static_cast<HRESULT>(0x80040154u);
inline constexpr HRESULT DIERR_NOTINITIALIZED = static_cast<HRESULT>(0x80070015u);
inline constexpr HRESULT DIERR_NOTBUFFERED = static_cast<HRESULT>(0x80040207u);
inline constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
inline constexpr bool SUCCEEDED(HRESULT result) { return result >= 0; }
inline constexpr bool FAILED(HRESULT result) { return result < 0; }

inline constexpr DWORD DISCL_EXCLUSIVE = 0x01;
inline constexpr DWORD DISCL_NONEXCLUSIVE = 0x02;
inline constexpr DWORD DISCL_FOREGROUND = 0x04;
inline constexpr DWORD DISCL_BACKGROUND = 0x08;
inline constexpr DWORD DISCL_NOWINKEY = 0x10;

inline constexpr uint32_t DIPROP_BUFFERSIZE = 1;
inline constexpr DWORD DIPH_DEVICE = 0;

struct DIPROPHEADER {
  DWORD dwSize = 0;
  DWORD dwHeaderSize = 0;
  DWORD dwObj = 0;
  DWORD dwHow = 0;
};
struct DIPROPDWORD {
  DIPROPHEADER diph;
  DWORD dwData = 0;
};

struct DIMOUSESTATE2 {
  LONG lX = 0;
  LONG lY = 0;
  LONG lZ = 0;
  BYTE rgbButtons[8] = {};
};
static_assert(sizeof(DIMOUSESTATE2) == 20);
inline constexpr DWORD DIMOFS_BUTTON0 = 12;

// One buffered change: in dwOfs the DIK code of a key or the offset of a
// mouse button in DIMOUSESTATE2; bit 7 of dwData set for a press.
struct DIDEVICEOBJECTDATA {
  DWORD dwOfs = 0;
  DWORD dwData = 0;
  DWORD dwTimeStamp = 0;
  DWORD dwSequence = 0;
};

// Data formats: which state record a device fills.
struct DIDATAFORMAT {
  DWORD m_dataSize;
};
inline constexpr DIDATAFORMAT c_dfDIKeyboard = {256};
inline constexpr DIDATAFORMAT c_dfDIMouse2 = {sizeof(DIMOUSESTATE2)};

enum class DinputDeviceKind : uint8_t { kKeyboard, kMouse };

class CDinputStateSource;

class IDirectInputDevice8A {
 public:
  IDirectInputDevice8A(DinputDeviceKind kind, CDinputStateSource* source);

  HRESULT SetDataFormat(const DIDATAFORMAT* format);
  HRESULT SetCooperativeLevel(HWND window, DWORD flags);
  HRESULT SetProperty(uint32_t property, const DIPROPHEADER* header);
  // S_FALSE when acquired already; otherwise the source's answer.
  HRESULT Acquire();
  // S_FALSE when not acquired.
  HRESULT Unacquire();
  // DIERR_NOTACQUIRED before Acquire; DIERR_INVALIDPARAM for a size that is
  // not the data format's; a failed read (input lost) unacquires the device.
  HRESULT GetDeviceState(DWORD size, void* data);
  // Takes up to *count buffered presses and releases, oldest first, and
  // stores the number taken in *count. DI_BUFFEROVERFLOW when changes were
  // dropped because the buffer was full; DIERR_NOTBUFFERED without a buffer
  // size; DIERR_NOTACQUIRED before Acquire.
  HRESULT GetDeviceData(DWORD objectDataSize, DIDEVICEOBJECTDATA* data, DWORD* count, DWORD flags);
  ULONG AddRef();
  ULONG Release();

  DinputDeviceKind GetKind() const { return m_kind; }
  bool IsAcquired() const { return m_acquired; }
  DWORD GetCooperativeLevel() const { return m_cooperativeLevel; }
  DWORD GetBufferSize() const { return m_bufferSize; }

 private:
  ~IDirectInputDevice8A() = default;

  DinputDeviceKind m_kind;
  CDinputStateSource* m_source;
  ULONG m_references = 1;
  bool m_acquired = false;
  DWORD m_formatSize = 0;
  DWORD m_cooperativeLevel = 0;
  DWORD m_bufferSize = 0;
};

class IDirectInput8A {
 public:
  explicit IDirectInput8A(CDinputStateSource* source) : m_source(source) {}

  // GUID_SysKeyboard or GUID_SysMouse; DIERR_DEVICENOTREG for others.
  HRESULT CreateDevice(const GUID& device, IDirectInputDevice8A** result, void* outer);
  ULONG AddRef();
  ULONG Release();

 private:
  ~IDirectInput8A() = default;

  CDinputStateSource* m_source;
  ULONG m_references = 1;
};

// Takes the state source current at this moment (state_source.h).
HRESULT DirectInput8Create(HINSTANCE instance, DWORD version, const GUID& interfaceId, void** result, void* outer);
