#pragma once
// An input system with no devices behind it: tests set its values (keys,
// buttons, mouse moves) as a player's hands would leave them for a frame.

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "code_shared/input/main.h"

namespace input_test {

// A key's or button's value one frame on, as the input system counts it:
// 1 in the frame the key goes down, counting up while it stays down, -1 in
// the frame it is let go, 0 while up.
inline void CountKey(int32_t& value, bool down) {
  if (down) {
    value = value > 0 ? value + 1 : 1;
  } else {
    value = value > 0 ? -1 : 0;
  }
}

class CScriptedInput : public CCntrlMain {
 public:
  void Update() override {}
  void SetMouseSensitivity(float) override {}
  void SetClientSize(int32_t, int32_t) override {}
  void SetCursorOffset(int32_t, int32_t) override {}
  void SetScreenCoordinates(bool) override {}
  bool IsCursorInside() const override { return true; }
  void SetDoubleClickTime(float) override {}
  void SetStoredValue(int32_t) override {}

  // Values outside the table are ignored.
  void Set(int32_t code, int32_t value) {
    if (code >= 0 && code < kValueCount) m_values[code] = value;
  }
  void Clear() { std::fill(std::begin(m_values), std::end(m_values), 0); }
};

}  // namespace input_test
