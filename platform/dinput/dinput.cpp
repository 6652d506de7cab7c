/*
 * Implements the DirectInput objects on top of a CDinputStateSource. DirectInput8Create gives the
 * current source to an IDirectInput8A, which hands it to each device it creates. A device checks
 * arguments and call order, then forwards to the source: SetDataFormat must come before Acquire,
 * and Acquire before reading; buffered reads also need a buffer size from SetProperty. Objects
 * start with one reference, the caller's, and delete themselves when the last is released.
 */
#include "platform/dinput/dinput.h"

#include <cstring>

#include "platform/dinput/state_source.h"

IDirectInputDevice8A::IDirectInputDevice8A(DinputDeviceKind kind, CDinputStateSource* source)
    : m_kind(kind), m_source(source) {}

HRESULT IDirectInputDevice8A::SetDataFormat(const DIDATAFORMAT* format) {
  if (format == nullptr) return E_POINTER;
  if (m_acquired) return DIERR_INVALIDPARAM;
  // The size alone identifies a format: 256 bytes for the keyboard, 20 for the mouse.
  const DWORD expected = m_kind == DinputDeviceKind::kKeyboard ? c_dfDIKeyboard.m_dataSize : c_dfDIMouse2.m_dataSize;
  if (format->m_dataSize != expected) return DIERR_INVALIDPARAM;
  m_formatSize = format->m_dataSize;
  return DI_OK;
}

HRESULT IDirectInputDevice8A::SetCooperativeLevel(HWND, DWORD flags) {
  // Exactly one flag of each pair must be set: EXCLUSIVE | FOREGROUND passes, adding NONEXCLUSIVE
  // fails.
  const bool oneAccess = ((flags & DISCL_EXCLUSIVE) != 0) != ((flags & DISCL_NONEXCLUSIVE) != 0);
  const bool oneScope = ((flags & DISCL_FOREGROUND) != 0) != ((flags & DISCL_BACKGROUND) != 0);
  if (!oneAccess || !oneScope) return DIERR_INVALIDPARAM;
  m_cooperativeLevel = flags;
  return DI_OK;
}

HRESULT IDirectInputDevice8A::SetProperty(uint32_t property, const DIPROPHEADER* header) {
  if (header == nullptr) return E_POINTER;
  if (property != DIPROP_BUFFERSIZE || header->dwSize != sizeof(DIPROPDWORD)) return DIERR_INVALIDPARAM;
  // The cast relies on diph being the first member of DIPROPDWORD; dwSize was checked for that
  // reason.
  m_bufferSize = reinterpret_cast<const DIPROPDWORD*>(header)->dwData;
  return DI_OK;
}

HRESULT IDirectInputDevice8A::Acquire() {
  if (m_formatSize == 0) return DIERR_INVALIDPARAM;
  if (m_acquired) return S_FALSE;
  const HRESULT result = m_source != nullptr ? m_source->Acquire(m_kind) : DIERR_NOTINITIALIZED;
  // A refused acquire leaves the device unacquired, so the caller can simply try again.
  if (SUCCEEDED(result)) m_acquired = true;
  return result;
}

HRESULT IDirectInputDevice8A::Unacquire() {
  if (!m_acquired) return S_FALSE;
  m_acquired = false;
  if (m_source != nullptr) m_source->Unacquire(m_kind);
  return DI_OK;
}

HRESULT IDirectInputDevice8A::GetDeviceState(DWORD size, void* data) {
  if (data == nullptr) return E_POINTER;
  // SetDataFormat admitted only this kind's size, so the copies below exactly fill the caller's
  // buffer.
  if (m_formatSize == 0 || size != m_formatSize) return DIERR_INVALIDPARAM;
  if (!m_acquired || m_source == nullptr) return DIERR_NOTACQUIRED;
  HRESULT result;
  if (m_kind == DinputDeviceKind::kKeyboard) {
    // Read into a local so a failed read leaves the caller's data alone; zeroed because a source
    // may write only the keys it knows.
    uint8_t keys[256] = {};
    result = m_source->ReadKeyboard(keys);
    if (SUCCEEDED(result)) std::memcpy(data, keys, sizeof(keys));
  } else {
    DIMOUSESTATE2 state;
    result = m_source->ReadMouse(state);
    if (SUCCEEDED(result)) std::memcpy(data, &state, sizeof(state));
  }
  // The caller must Acquire again after lost input; other errors leave the device acquired.
  if (result == DIERR_INPUTLOST) {
    m_acquired = false;
    m_source->Unacquire(m_kind);
  }
  return result;
}

HRESULT IDirectInputDevice8A::GetDeviceData(DWORD objectDataSize, DIDEVICEOBJECTDATA* data, DWORD* count, DWORD) {
  if (data == nullptr || count == nullptr) return E_POINTER;
  if (objectDataSize != sizeof(DIDEVICEOBJECTDATA)) {
    *count = 0;
    return DIERR_INVALIDPARAM;
  }
  if (m_bufferSize == 0) {
    *count = 0;
    return DIERR_NOTBUFFERED;
  }
  if (!m_acquired || m_source == nullptr) {
    *count = 0;
    return DIERR_NOTACQUIRED;
  }
  // *count goes in as the room in data and comes out as the number taken.
  return m_source->TakeChanges(m_kind, data, *count);
}

ULONG IDirectInputDevice8A::AddRef() { return ++m_references; }

ULONG IDirectInputDevice8A::Release() {
  const ULONG left = --m_references;
  if (left == 0) {
    // Lets the source stop collecting for a device released while acquired; otherwise it does
    // nothing.
    Unacquire();
    delete this;
  }
  return left;
}

HRESULT IDirectInput8A::CreateDevice(const GUID& device, IDirectInputDevice8A** result, void*) {
  if (result == nullptr) return E_POINTER;
  *result = nullptr;
  if (device == GUID_SysKeyboard) {
    *result = new IDirectInputDevice8A(DinputDeviceKind::kKeyboard, m_source);
  } else if (device == GUID_SysMouse) {
    *result = new IDirectInputDevice8A(DinputDeviceKind::kMouse, m_source);
  } else {
    return DIERR_DEVICENOTREG;
  }
  return DI_OK;
}

ULONG IDirectInput8A::AddRef() { return ++m_references; }

ULONG IDirectInput8A::Release() {
  const ULONG left = --m_references;
  if (left == 0) delete this;
  return left;
}

HRESULT DirectInput8Create(HINSTANCE, DWORD version, const GUID& interfaceId, void** result, void*) {
  if (result == nullptr) return E_POINTER;
  *result = nullptr;
  // A newer version than ours is accepted, an older one is not.
  if (version < DIRECTINPUT_VERSION || !(interfaceId == IID_IDirectInput8A)) return DIERR_INVALIDPARAM;
  *result = new IDirectInput8A(DinputGetStateSource());
  return DI_OK;
}
