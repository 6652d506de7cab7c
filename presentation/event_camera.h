#pragma once
// The event camera's settings: whether it flies to what happens at all, and
// which kinds of game events it flies to. The options' gameplay page sets
// them.

#include <cstdint>

namespace Game::KS {

class CEventCamera {
 public:
  static constexpr uint32_t kOn = 0x1;
  static constexpr int32_t kSwitchCount = 22;
  // The switches the options offer: 0 to 10.
  static constexpr int32_t kOfferedSwitches = 11;

  bool IsOn() const { return (m_flags & kOn) != 0; }
  void SetOn(bool on) { m_flags = on ? (m_flags | kOn) : (m_flags & ~kOn); }
  bool GetSwitch(int32_t index) const { return index >= 0 && index < kSwitchCount && m_switches[index]; }
  void SetSwitch(int32_t index, bool on) {
    if (index >= 0 && index < kSwitchCount) m_switches[index] = on;
  }

 private:
  uint32_t m_flags = kOn;
  bool m_switches[kSwitchCount] = {};
};

}  // namespace Game::KS
