#pragma once

#include <cstdint>

#include "code_shared/input/main.h"
#include "platform/win32/win32_types.h"

class CBaseTimer;
class IDirectInput8A;
class IDirectInputDevice8A;

// The input system over DirectInput: keyboard by the key table below, mouse
// buttons with double clicks, wheel, cursor position and movement.
class CCntrlDirectXMain : public CCntrlMain {
 public:
  static constexpr uint32_t kFlagMouse = 0x1;
  static constexpr uint32_t kFlagKeyboard = 0x2;
  static constexpr uint32_t kFlagExtraDevices = 0x4;
  static constexpr uint32_t kFlagScreenCoordinates = 0x8;
  // Acquiring a device that reports lost input is tried this often per
  // request; the next update asks again.
  static constexpr int32_t kAcquireAttempts = 3;

  // The DIK code of each of the 101 key counters.
  static const uint8_t kKeyTable[kKeyCount];

  // The devices come from DirectInput8Create (its current state source).
  // `timer` times double clicks; null takes the process's frame timer.
  CCntrlDirectXMain(HINSTANCE instance, HWND window, int32_t width, int32_t height, uint32_t flags,
                    const CBaseTimer* timer = nullptr);
  ~CCntrlDirectXMain() override;

  void Update() override;
  void SetMouseSensitivity(float sensitivity) override { m_mouseSensitivity = sensitivity; }
  void SetActive(bool active) override;
  void SetClientSize(int32_t width, int32_t height) override;
  void SetCursorOffset(int32_t x, int32_t y) override;
  void SetScreenCoordinates(bool on) override { m_screenCoordinates = on; }
  bool IsCursorInside() const override { return m_cursorInside; }
  void SetDoubleClickTime(float seconds) override { m_doubleClickTime = seconds; }
  void SetStoredValue(int32_t value) override { m_storedValue = value; }

  int32_t GetKeyboardAcquireCount() const { return m_keyboardAcquireCount; }
  HWND GetWindow() const { return m_window; }
  HINSTANCE GetInstanceHandle() const { return m_instance; }

 private:
  void AcquireKeyboard();
  void ReleaseKeyboard();
  void AcquireMouse();
  void UpdateKeyboard();
  void UpdateMouse();
  const CBaseTimer* Timer() const;

  uint32_t m_flags;
  HWND m_window;
  HINSTANCE m_instance;
  float m_mouseSensitivity = 1.0f;
  uint8_t m_keyState[256] = {};
  IDirectInput8A* m_directInput = nullptr;
  IDirectInputDevice8A* m_mouse = nullptr;
  IDirectInputDevice8A* m_keyboard = nullptr;
  int32_t m_keyboardAcquireCount = 0;
  uint8_t m_releaseArmed[kMouseButtonCount] = {};
  float m_releaseTotalTime[kMouseButtonCount] = {};
  float m_releaseFrameTime[kMouseButtonCount] = {};
  float m_doubleClickTime = 0.3f;
  int32_t m_storedValue = 20;
  bool m_cursorInside = true;
  bool m_screenCoordinates;
  int32_t m_clientWidth;
  int32_t m_clientHeight;
  int32_t m_cursorOffsetX = 0;
  int32_t m_cursorOffsetY = 0;
  const CBaseTimer* m_timer;
};

// Creates the input system unless one exists; returns the one that exists.
CCntrlMain* CreateInputSystem(HINSTANCE instance, HWND window, int32_t width, int32_t height, uint32_t flags);
