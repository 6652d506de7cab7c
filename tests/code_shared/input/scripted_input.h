#pragma once
// An input system with no devices behind it: tests set its values (keys,
// buttons, mouse moves) as a player's hands would leave them for a frame.

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "code_shared/input/main.h"

namespace input_test {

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
