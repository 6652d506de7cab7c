#pragma once
// An input system for tests: nothing of it reads devices; the test sets the
// input values it needs.

#include <cstdint>

#include "code_shared/input/main.h"

class StubInput : public CCntrlMain {
 public:
  void Update() override {}
  void SetMouseSensitivity(float) override {}
  void SetClientSize(int32_t, int32_t) override {}
  void SetCursorOffset(int32_t, int32_t) override {}
  void SetScreenCoordinates(bool) override {}
  bool IsCursorInside() const override { return true; }
  void SetDoubleClickTime(float) override {}
  void SetStoredValue(int32_t) override {}

  void SetValue(int32_t code, int32_t value) { m_values[code] = value; }
};
