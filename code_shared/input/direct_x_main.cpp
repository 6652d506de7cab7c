/*
 * Once per frame, Update turns the DirectInput state of keyboard and mouse into the m_values array
 * that callers read by input code. For keys and buttons it combines the state at that moment with
 * the presses buffered since the last update, and IsDown and CountKey make one counter of both.
 * The keyboard is read only while its acquire count is positive; a lost device is asked for again
 * and read in a later update. Reading uses up mouse movement and buffered presses, so a second
 * Update in the same frame would miss them.
 */
#include "code_shared/input/direct_x_main.h"

#include <cmath>
#include <cstring>

#include "code_shared/base/timer.h"
#include "platform/dinput/dik_codes.h"
#include "platform/dinput/dinput.h"
#include "platform/win32/cursor.h"
#include "platform/win32/window.h"

namespace direct_x_main {

// A counter from the key's state this update: up after being down reads -1
// once, then 0. A press always starts at 1, also in the update right after a
// release, where adding to the -1 would read 0 ("up") for a key that is down.
void CountKey(int32_t& counter, bool down) {
  if (down) {
    counter = counter > 0 ? counter + 1 : 1;
  } else {
    counter = counter > 0 ? -1 : 0;
  }
}

// Which offsets (DIK codes, mouse button offsets) were pressed since the
// device's buffer was last read.
void TakePresses(IDirectInputDevice8A& device, uint8_t (&pressed)[256]) {
  DIDEVICEOBJECTDATA changes[64];
  for (;;) {
    // GetDeviceData takes the room in `changes` here and returns the number of events it removed,
    // so count is set anew each round; looping empties buffers holding more than 64.
    DWORD count = 64;
    if (FAILED(device.GetDeviceData(sizeof(DIDEVICEOBJECTDATA), changes, &count, 0)) || count == 0) return;
    for (DWORD c = 0; c < count; ++c) {
      // Mouse movement can pass this test too, but its offsets lie below DIMOFS_BUTTON0, where
      // UpdateMouse never looks.
      if ((changes[c].dwData & 0x80) != 0 && changes[c].dwOfs < 256) pressed[changes[c].dwOfs] = 1;
    }
  }
}

// A key or button pressed since the last update counts as down in this one,
// even when it was let go again before the state was read: a tap shorter
// than a frame then reads 1 once and -1 in the next update.
bool IsDown(uint8_t state, uint8_t pressed, int32_t counter) {
  // The counter test keeps a press from hiding a release: a key at 3 that was let go, tapped and
  // is up again yields false, so CountKey gives -1 and not 4.
  return (state & 0x80) != 0 || (pressed != 0 && counter <= 0);
}

// Truncation toward zero that stays defined for any float.
int32_t TruncateToInt(float value) {
  // The negated comparison also catches NaN, which becomes 0. The upper bound is 2^31 because
  // INT32_MAX has no exact float.
  if (!(value > -2147483648.0f)) return value != value ? 0 : INT32_MIN;
  if (!(value < 2147483648.0f)) return INT32_MAX;
  return static_cast<int32_t>(value);
}

}  // namespace direct_x_main

// The index is the input code and the slot in m_values, so the order must not change: DIK_A is
// code 10, DIK_Z 34 and DIK_Y 35.
const uint8_t CCntrlDirectXMain::kKeyTable[kKeyCount] = {
    DIK_0,        DIK_1,           DIK_2,           DIK_3,         DIK_4,          DIK_5,        DIK_6,
    DIK_7,        DIK_8,           DIK_9,           DIK_A,         DIK_B,          DIK_C,        DIK_D,
    DIK_E,        DIK_F,           DIK_G,           DIK_H,         DIK_I,          DIK_J,        DIK_K,
    DIK_L,        DIK_M,           DIK_N,           DIK_O,         DIK_P,          DIK_Q,        DIK_R,
    DIK_S,        DIK_T,           DIK_U,           DIK_V,         DIK_W,          DIK_X,        DIK_Z,
    DIK_Y,        DIK_F1,          DIK_F2,          DIK_F3,        DIK_F4,         DIK_F5,       DIK_F6,
    DIK_F7,       DIK_F8,          DIK_F9,          DIK_F10,       DIK_F11,        DIK_F12,      DIK_ESCAPE,
    DIK_TAB,      DIK_SPACE,       DIK_BACK,        DIK_COMMA,     DIK_PERIOD,     DIK_OEM_102,  DIK_SLASH,
    DIK_RETURN,   DIK_APPS,        DIK_DELETE,      DIK_INSERT,    DIK_PAUSE,      DIK_HOME,     DIK_END,
    DIK_MINUS,    DIK_ADD,         DIK_EQUALS,      DIK_SEMICOLON, DIK_APOSTROPHE, DIK_GRAVE,    DIK_BACKSLASH,
    DIK_LBRACKET, DIK_RBRACKET,    DIK_RCONTROL,    DIK_LCONTROL,  DIK_RMENU,      DIK_LMENU,    DIK_RSHIFT,
    DIK_LSHIFT,   DIK_UP,          DIK_DOWN,        DIK_LEFT,      DIK_RIGHT,      DIK_PRIOR,    DIK_NEXT,
    DIK_NUMPAD0,  DIK_NUMPAD1,     DIK_NUMPAD2,     DIK_NUMPAD3,   DIK_NUMPAD4,    DIK_NUMPAD5,  DIK_NUMPAD6,
    DIK_NUMPAD7,  DIK_NUMPAD8,     DIK_NUMPAD9,     DIK_ADD,       DIK_SUBTRACT,   DIK_MULTIPLY, DIK_DIVIDE,
    DIK_NUMLOCK,  DIK_NUMPADENTER, DIK_NUMPADCOMMA,
};

CCntrlDirectXMain::CCntrlDirectXMain(HINSTANCE instance, HWND window, int32_t width, int32_t height, uint32_t flags,
                                     const CBaseTimer* timer)
    : m_flags(flags), m_window(window), m_instance(instance),
      m_screenCoordinates((flags & kFlagScreenCoordinates) != 0), m_clientWidth(width), m_clientHeight(height),
      m_timer(timer) {
  void* created = nullptr;
  // On failure the device pointers stay null and the update methods return early, leaving their
  // values at 0.
  if (FAILED(DirectInput8Create(instance, DIRECTINPUT_VERSION, IID_IDirectInput8A, &created, nullptr))) return;
  m_directInput = static_cast<IDirectInput8A*>(created);

  // GetDeviceData needs a buffer, or short taps would be lost. DirectInput accepts the size only
  // while a device is not acquired, hence before AcquireKeyboard.
  DIPROPDWORD bufferSize;
  bufferSize.diph.dwSize = sizeof(DIPROPDWORD);
  bufferSize.diph.dwHeaderSize = sizeof(DIPROPHEADER);
  bufferSize.diph.dwObj = 0;
  bufferSize.diph.dwHow = DIPH_DEVICE;
  bufferSize.dwData = 256;

  // Cooperation is set only for a window without a parent, as DirectInput
  // did for child windows; the devices read the same state either way.
  const bool setCooperation = GetAncestor(window, GA_PARENT) == nullptr;

  if ((m_flags & kFlagMouse) != 0 && SUCCEEDED(m_directInput->CreateDevice(GUID_SysMouse, &m_mouse, nullptr))) {
    // This format matches the DIMOUSESTATE2 that UpdateMouse reads. The mouse is not acquired
    // here; SetActive or the first failed read does that.
    m_mouse->SetDataFormat(&c_dfDIMouse2);
    if (setCooperation) m_mouse->SetCooperativeLevel(window, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND);
    m_mouse->SetProperty(DIPROP_BUFFERSIZE, &bufferSize.diph);
  }
  if ((m_flags & kFlagKeyboard) != 0 &&
      SUCCEEDED(m_directInput->CreateDevice(GUID_SysKeyboard, &m_keyboard, nullptr))) {
    m_keyboard->SetProperty(DIPROP_BUFFERSIZE, &bufferSize.diph);
    m_keyboard->SetDataFormat(&c_dfDIKeyboard);
    if (setCooperation) {
      m_keyboard->SetCooperativeLevel(window, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND | DISCL_NOWINKEY);
    }
    AcquireKeyboard();
  }
}

CCntrlDirectXMain::~CCntrlDirectXMain() {
  // The devices go before the interface that created them; the base destructor deletes the extra
  // devices.
  if (m_keyboard != nullptr) m_keyboard->Release();
  if (m_mouse != nullptr) m_mouse->Release();
  if (m_directInput != nullptr) m_directInput->Release();
}

const CBaseTimer* CCntrlDirectXMain::Timer() const { return m_timer != nullptr ? m_timer : CBaseTimer::Instance(); }

void CCntrlDirectXMain::AcquireKeyboard() {
  if ((m_flags & kFlagKeyboard) == 0 || m_keyboard == nullptr) return;
  for (int32_t attempt = 0; attempt < kAcquireAttempts; ++attempt) {
    const HRESULT result = m_keyboard->Acquire();
    // Acquire also succeeds on a device already held, so the count can exceed 1. Only
    // DIERR_INPUTLOST with no acquisition counted leads to another attempt.
    if (SUCCEEDED(result)) ++m_keyboardAcquireCount;
    if (m_keyboardAcquireCount > 0 || result != DIERR_INPUTLOST) return;
  }
}

void CCntrlDirectXMain::ReleaseKeyboard() {
  if ((m_flags & kFlagKeyboard) == 0 || m_keyboard == nullptr) return;
  // From 0 this gives -1 without an Unacquire; the next success brings back 0, and UpdateKeyboard
  // then acquires once more before it reads.
  --m_keyboardAcquireCount;
  if (m_keyboardAcquireCount >= 0) m_keyboard->Unacquire();
}

void CCntrlDirectXMain::AcquireMouse() {
  if (m_mouse == nullptr) return;
  for (int32_t attempt = 0; attempt < kAcquireAttempts; ++attempt) {
    if (m_mouse->Acquire() != DIERR_INPUTLOST) return;
  }
}

void CCntrlDirectXMain::Update() {
  UpdateKeyboard();
  UpdateMouse();
  if ((m_flags & kFlagExtraDevices) != 0) {
    for (int32_t i = 0; i < kExtraDeviceCount; ++i) {
      // Each device gets its own 24 values: device 1 starts at 145, and device 3 ends at 216, the
      // last slot.
      if (m_extraDevices[i] != nullptr) m_extraDevices[i]->Update(&m_values[kExtraFirst + i * kExtraBlockSize]);
    }
  }
}

void CCntrlDirectXMain::UpdateKeyboard() {
  if ((m_flags & kFlagKeyboard) == 0 || m_keyboard == nullptr) return;
  std::memset(m_keyState, 0, sizeof(m_keyState));
  // Without the keyboard all key counters drop straight to 0, with no -1 for held keys; a
  // successful acquire here is used from the next update on.
  if (m_keyboardAcquireCount <= 0) {
    AcquireKeyboard();
    std::memset(m_values, 0, sizeof(int32_t) * kKeyCount);
    return;
  }
  const HRESULT result = m_keyboard->GetDeviceState(sizeof(m_keyState), m_keyState);
  if (SUCCEEDED(result)) {
    uint8_t pressed[256] = {};
    direct_x_main::TakePresses(*m_keyboard, pressed);
    for (int32_t i = 0; i < kKeyCount; ++i) {
      const uint8_t key = kKeyTable[i];
      direct_x_main::CountKey(m_values[i], direct_x_main::IsDown(m_keyState[key], pressed[key], m_values[i]));
    }
  } else if (result == DIERR_INPUTLOST) {
    // The lost acquisition is taken off the count before asking again. The counters keep their
    // values in this update.
    --m_keyboardAcquireCount;
    AcquireKeyboard();
  }
}

void CCntrlDirectXMain::UpdateMouse() {
  if ((m_flags & kFlagMouse) == 0 || m_mouse == nullptr) return;
  DIMOUSESTATE2 state;
  if (FAILED(m_mouse->GetDeviceState(sizeof(state), &state))) {
    // A failed read counts as no movement and no button down, so a held button reads -1 now even
    // though the mouse is acquired again.
    state = DIMOUSESTATE2{};
    AcquireMouse();
  }

  uint8_t pressed[256] = {};
  direct_x_main::TakePresses(*m_mouse, pressed);

  const CBaseTimer* timer = Timer();
  // With no timer both times stay 0, and any press after a release then counts as a double click
  // while m_doubleClickTime is positive.
  const float totalTime = timer != nullptr ? timer->m_totalTime : 0.0f;
  const float frameTime = timer != nullptr ? timer->m_frameTimeSingle : 0.0f;
  // Buttons 6 and 7 of the device are read but have no values.
  for (int32_t i = 0; i < kMouseButtonCount; ++i) {
    int32_t& counter = m_values[kMouseButtonFirst + i];
    const bool down = direct_x_main::IsDown(state.rgbButtons[i], pressed[DIMOFS_BUTTON0 + i], counter);
    direct_x_main::CountKey(counter, down);
    m_values[kDoubleClickFirst + i] = 0;
    // A double click is timed from a release to the next press: with 0.3 s, a release at 10.0 and
    // a press at 10.2 give 1, a press at 10.5 gives 0. That press disarms the button and its
    // release arms it again, so a quick third click also reads 1.
    if (counter == -1 && m_releaseArmed[i] == 0) {
      m_releaseArmed[i] = 1;
      m_releaseTotalTime[i] = totalTime;
      m_releaseFrameTime[i] = frameTime;
    } else if (down && m_releaseArmed[i] != 0) {
      m_values[kDoubleClickFirst + i] = m_doubleClickTime > totalTime - m_releaseTotalTime[i] ? 1 : 0;
      m_releaseArmed[i] = 0;
    }
  }

  // The fraction is dropped, not carried over: a movement of 3 at sensitivity 0.5 gives 1, and -3
  // gives -1.
  m_values[kMoveX] = direct_x_main::TruncateToInt(static_cast<float>(state.lX) * m_mouseSensitivity);
  m_values[kMoveY] = direct_x_main::TruncateToInt(static_cast<float>(state.lY) * m_mouseSensitivity);

  // Less than a full notch reads 0 and ends both streaks. The streaks count updates, so 240 gives
  // 2 notches but adds only 1.
  const int32_t notches = state.lZ / 120;
  m_values[kWheel] = notches;
  if (notches > 0) {
    ++m_values[kWheelAwayStreak];
    m_values[kWheelTowardStreak] = 0;
  } else if (notches < 0) {
    ++m_values[kWheelTowardStreak];
    m_values[kWheelAwayStreak] = 0;
  } else {
    m_values[kWheelTowardStreak] = 0;
    m_values[kWheelAwayStreak] = 0;
  }

  POINT cursor;
  GetCursorPos(&cursor);
  if (m_screenCoordinates) {
    m_cursorInside = true;
  } else {
    ScreenToClient(m_window, &cursor);
    cursor.x += m_cursorOffsetX;
    cursor.y += m_cursorOffsetY;
    // Both edges count as inside, so x may equal the client width. The offset is already added,
    // and the stored position is not clamped.
    m_cursorInside = cursor.x >= 0 && cursor.x <= m_clientWidth && cursor.y >= 0 && cursor.y <= m_clientHeight;
  }
  m_values[kCursorX] = cursor.x;
  m_values[kCursorY] = cursor.y;
}

void CCntrlDirectXMain::SetActive(bool active) {
  if (active) {
    AcquireKeyboard();
  } else {
    ReleaseKeyboard();
  }
  // This holds until the next UpdateMouse works it out again from the cursor.
  m_cursorInside = active;
  if (active) AcquireMouse();
}

void CCntrlDirectXMain::SetClientSize(int32_t width, int32_t height) {
  m_clientWidth = width;
  m_clientHeight = height;
}

void CCntrlDirectXMain::SetCursorOffset(int32_t x, int32_t y) {
  m_cursorOffsetX = x;
  m_cursorOffsetY = y;
}

CCntrlMain* CreateInputSystem(HINSTANCE instance, HWND window, int32_t width, int32_t height, uint32_t flags) {
  // An existing system is returned as it is and the arguments are ignored. A new one registers
  // itself in the CCntrlMain constructor.
  if (CCntrlMain* existing = CCntrlMain::GetInstance()) return existing;
  return new CCntrlDirectXMain(instance, window, width, height, flags);
}
