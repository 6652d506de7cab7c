/*
 * Plays back state set by hand: acquire and read calls first use up their device's queued results,
 * and a read hands over state only when its result is a success.
 */
#include "platform/dinput/injected_source.h"

#include <cstring>

void CDinputInjectedSource::SetMouseButton(int32_t button, bool down) {
  if (button < 0 || button >= 8) return;
  m_mouse.rgbButtons[button] = down ? 0x80 : 0;
}

void CDinputInjectedSource::AddMouseMotion(int32_t dx, int32_t dy, int32_t wheel) {
  m_mouse.lX += dx;
  m_mouse.lY += dy;
  m_mouse.lZ += wheel;
}

HRESULT CDinputInjectedSource::TakeQueued(std::deque<HRESULT>& queue) {
  if (queue.empty()) return DI_OK;
  const HRESULT result = queue.front();
  queue.pop_front();
  return result;
}

HRESULT CDinputInjectedSource::Acquire(DinputDeviceKind kind) {
  // Counted even when the queued result is a failure.
  ++m_acquireCalls[Index(kind)];
  return TakeQueued(m_acquireResults[Index(kind)]);
}

void CDinputInjectedSource::Unacquire(DinputDeviceKind kind) { ++m_unacquireCalls[Index(kind)]; }

HRESULT CDinputInjectedSource::ReadKeyboard(uint8_t* keys) {
  const HRESULT result = TakeQueued(m_readResults[0]);
  if (SUCCEEDED(result)) std::memcpy(keys, m_keys.data(), m_keys.size());
  return result;
}

HRESULT CDinputInjectedSource::ReadMouse(DIMOUSESTATE2& state) {
  const HRESULT result = TakeQueued(m_readResults[1]);
  // Motion is kept on failure, so the next successful read still delivers it.
  if (FAILED(result)) return result;
  state = m_mouse;
  // Motion is relative and is handed out once; the buttons stay as set.
  m_mouse.lX = 0;
  m_mouse.lY = 0;
  m_mouse.lZ = 0;
  return result;
}
