#pragma once

#include <cstdint>

#include "code_shared/base/singleton.h"

class CCntrlSystemCursor;

// An additional input device (a pad); it writes its block of 24 values.
class CCntrlExtraDevice {
 public:
  virtual ~CCntrlExtraDevice() = default;
  virtual void Update(int32_t* values) = 0;
};

// The input system: one array of 217 input values, refreshed once per frame
// by Update, that the interface and the camera read by input code. Key and
// button counters hold n > 0 while down for n updates (1 in the update it
// went down), -1 in the update it was released and 0 while up. One instance,
// reached through GetInstance; a registered singleton.
class CCntrlMain : public CBaseSingleton {
 public:
  static constexpr int32_t kValueCount = 217;
  static constexpr int32_t kKeyCount = 101;
  // 101 is never written.
  static constexpr int32_t kMouseButtonFirst = 102;
  static constexpr int32_t kMouseButtonCount = 6;
  static constexpr int32_t kDoubleClickFirst = 108;
  // Notches of this update (raw / 120, truncated), positive away from the user.
  static constexpr int32_t kWheel = 114;
  // Consecutive updates with the wheel turned toward / away from the user.
  static constexpr int32_t kWheelTowardStreak = 115;
  static constexpr int32_t kWheelAwayStreak = 116;
  static constexpr int32_t kCursorX = 117;
  static constexpr int32_t kCursorY = 118;
  static constexpr int32_t kMoveX = 119;
  static constexpr int32_t kMoveY = 120;
  static constexpr int32_t kExtraFirst = 121;
  static constexpr int32_t kExtraBlockSize = 24;
  static constexpr int32_t kExtraDeviceCount = 4;

  CCntrlMain();
  ~CCntrlMain() override;

  // Null when no input system exists.
  static CCntrlMain* GetInstance();
  // Deletes the input system and clears the accessor.
  void DestroyInstance() override;

  virtual void Update() = 0;
  virtual void SetMouseSensitivity(float sensitivity) = 0;
  virtual void SetActive(bool) {}
  virtual void SetClientSize(int32_t width, int32_t height) = 0;
  virtual void SetCursorOffset(int32_t x, int32_t y) = 0;
  virtual void SetScreenCoordinates(bool on) = 0;
  virtual bool IsCursorInside() const = 0;
  virtual void SetDoubleClickTime(float seconds) = 0;
  virtual void SetStoredValue(int32_t value) = 0;

  void SetSystemCursor(CCntrlSystemCursor* systemCursor) { m_systemCursor = systemCursor; }
  CCntrlSystemCursor* GetSystemCursor() const { return m_systemCursor; }
  // 0 for codes outside 0 to 216.
  int32_t GetValue(int32_t code) const;
  const int32_t* GetValues() const { return m_values; }
  // Which of an extra device's two buttons is the primary one (0: the first);
  // read by the UI toolkit's pointer handling.
  uint8_t GetExtraPrimaryButtonFlag() const { return m_extraPrimaryButtonFlag; }

 protected:
  CCntrlExtraDevice* m_extraDevices[kExtraDeviceCount] = {};
  int32_t m_values[kValueCount] = {};
  CCntrlSystemCursor* m_systemCursor = nullptr;
  // Settings of the extra devices; of them only the primary button flag is
  // read (GetExtraPrimaryButtonFlag).
  int32_t m_extraSetting0 = 7849;
  float m_extraSetting1 = 1.315f;
  uint8_t m_extraFlag0 = 1;
  uint8_t m_extraPrimaryButtonFlag = 0;
  uint8_t m_extraFlag2 = 0;
  int32_t m_extraSetting2 = -1;

 private:
  static CCntrlMain* s_instance;
};
