#pragma once

#include <array>
#include <cstdint>
#include <deque>

#include "platform/dinput/state_source.h"

// A device state set by hand, for tests and scripted runs: keys and buttons
// stay as set; motion and wheel add up until the next mouse read. Results
// queued for acquiring or reading are answered first, one per call, before
// the calls succeed again.
class CDinputInjectedSource : public CDinputStateSource {
 public:
  void SetKey(uint8_t dik, bool down) { m_keys[dik] = down ? 0x80 : 0; }
  // A press or release that only the keyboard's buffer sees (a tap between
  // two reads leaves the key state as it was).
  void AddKeyChange(uint8_t dik, bool down) { m_changes[0].Add(dik, down); }
  void AddMouseButtonChange(int32_t button, bool down) { m_changes[1].Add(DIMOFS_BUTTON0 + button, down); }
  void SetMouseButton(int32_t button, bool down);
  void AddMouseMotion(int32_t dx, int32_t dy, int32_t wheel);
  void QueueAcquireResult(DinputDeviceKind kind, HRESULT result) { m_acquireResults[Index(kind)].push_back(result); }
  void QueueReadResult(DinputDeviceKind kind, HRESULT result) { m_readResults[Index(kind)].push_back(result); }
  int32_t GetAcquireCalls(DinputDeviceKind kind) const { return m_acquireCalls[Index(kind)]; }
  int32_t GetUnacquireCalls(DinputDeviceKind kind) const { return m_unacquireCalls[Index(kind)]; }

  HRESULT Acquire(DinputDeviceKind kind) override;
  void Unacquire(DinputDeviceKind kind) override;
  HRESULT ReadKeyboard(uint8_t* keys) override;
  HRESULT ReadMouse(DIMOUSESTATE2& state) override;
  HRESULT TakeChanges(DinputDeviceKind kind, DIDEVICEOBJECTDATA* changes, DWORD& count) override {
    return m_changes[Index(kind)].Take(changes, count);
  }

 private:
  static size_t Index(DinputDeviceKind kind) { return kind == DinputDeviceKind::kKeyboard ? 0 : 1; }
  HRESULT TakeQueued(std::deque<HRESULT>& queue);

  std::array<uint8_t, 256> m_keys{};
  CDinputChanges m_changes[2];
  DIMOUSESTATE2 m_mouse;
  std::deque<HRESULT> m_acquireResults[2];
  std::deque<HRESULT> m_readResults[2];
  int32_t m_acquireCalls[2] = {};
  int32_t m_unacquireCalls[2] = {};
};
