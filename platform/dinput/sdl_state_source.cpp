/*
 * Supplies keyboard and mouse data from SDL and holds the choice of source for new devices. Key
 * and button states are polled from SDL at each read, while motion, wheel, presses and releases
 * are gathered by an event watch into fields that the reads then empty. Acquire must come first,
 * since it registers the watch. A source set with DinputSetStateSource takes the place of the SDL
 * one.
 */
#include <SDL.h>

#include <mutex>

#include "platform/dinput/dik_codes.h"
#include "platform/dinput/state_source.h"

namespace sdl_state_source {

// One key in both numberings; the table is searched in either direction.
struct DikScancode {
  uint8_t m_dik;
  SDL_Scancode m_scancode;
};

// By physical key position: a DIK code and an SDL scan code both name a place
// on the keyboard, whatever the layout prints on it.
constexpr DikScancode kDikTable[] = {
    {DIK_ESCAPE, SDL_SCANCODE_ESCAPE},
    {DIK_1, SDL_SCANCODE_1},
    {DIK_2, SDL_SCANCODE_2},
    {DIK_3, SDL_SCANCODE_3},
    {DIK_4, SDL_SCANCODE_4},
    {DIK_5, SDL_SCANCODE_5},
    {DIK_6, SDL_SCANCODE_6},
    {DIK_7, SDL_SCANCODE_7},
    {DIK_8, SDL_SCANCODE_8},
    {DIK_9, SDL_SCANCODE_9},
    {DIK_0, SDL_SCANCODE_0},
    {DIK_MINUS, SDL_SCANCODE_MINUS},
    {DIK_EQUALS, SDL_SCANCODE_EQUALS},
    {DIK_BACK, SDL_SCANCODE_BACKSPACE},
    {DIK_TAB, SDL_SCANCODE_TAB},
    {DIK_Q, SDL_SCANCODE_Q},
    {DIK_W, SDL_SCANCODE_W},
    {DIK_E, SDL_SCANCODE_E},
    {DIK_R, SDL_SCANCODE_R},
    {DIK_T, SDL_SCANCODE_T},
    {DIK_Y, SDL_SCANCODE_Y},
    {DIK_U, SDL_SCANCODE_U},
    {DIK_I, SDL_SCANCODE_I},
    {DIK_O, SDL_SCANCODE_O},
    {DIK_P, SDL_SCANCODE_P},
    {DIK_LBRACKET, SDL_SCANCODE_LEFTBRACKET},
    {DIK_RBRACKET, SDL_SCANCODE_RIGHTBRACKET},
    {DIK_RETURN, SDL_SCANCODE_RETURN},
    {DIK_LCONTROL, SDL_SCANCODE_LCTRL},
    {DIK_A, SDL_SCANCODE_A},
    {DIK_S, SDL_SCANCODE_S},
    {DIK_D, SDL_SCANCODE_D},
    {DIK_F, SDL_SCANCODE_F},
    {DIK_G, SDL_SCANCODE_G},
    {DIK_H, SDL_SCANCODE_H},
    {DIK_J, SDL_SCANCODE_J},
    {DIK_K, SDL_SCANCODE_K},
    {DIK_L, SDL_SCANCODE_L},
    {DIK_SEMICOLON, SDL_SCANCODE_SEMICOLON},
    {DIK_APOSTROPHE, SDL_SCANCODE_APOSTROPHE},
    {DIK_GRAVE, SDL_SCANCODE_GRAVE},
    {DIK_LSHIFT, SDL_SCANCODE_LSHIFT},
    {DIK_BACKSLASH, SDL_SCANCODE_BACKSLASH},
    {DIK_Z, SDL_SCANCODE_Z},
    {DIK_X, SDL_SCANCODE_X},
    {DIK_C, SDL_SCANCODE_C},
    {DIK_V, SDL_SCANCODE_V},
    {DIK_B, SDL_SCANCODE_B},
    {DIK_N, SDL_SCANCODE_N},
    {DIK_M, SDL_SCANCODE_M},
    {DIK_COMMA, SDL_SCANCODE_COMMA},
    {DIK_PERIOD, SDL_SCANCODE_PERIOD},
    {DIK_SLASH, SDL_SCANCODE_SLASH},
    {DIK_RSHIFT, SDL_SCANCODE_RSHIFT},
    {DIK_MULTIPLY, SDL_SCANCODE_KP_MULTIPLY},
    {DIK_LMENU, SDL_SCANCODE_LALT},
    {DIK_SPACE, SDL_SCANCODE_SPACE},
    {DIK_CAPITAL, SDL_SCANCODE_CAPSLOCK},
    {DIK_F1, SDL_SCANCODE_F1},
    {DIK_F2, SDL_SCANCODE_F2},
    {DIK_F3, SDL_SCANCODE_F3},
    {DIK_F4, SDL_SCANCODE_F4},
    {DIK_F5, SDL_SCANCODE_F5},
    {DIK_F6, SDL_SCANCODE_F6},
    {DIK_F7, SDL_SCANCODE_F7},
    {DIK_F8, SDL_SCANCODE_F8},
    {DIK_F9, SDL_SCANCODE_F9},
    {DIK_F10, SDL_SCANCODE_F10},
    {DIK_NUMLOCK, SDL_SCANCODE_NUMLOCKCLEAR},
    {DIK_SCROLL, SDL_SCANCODE_SCROLLLOCK},
    {DIK_NUMPAD7, SDL_SCANCODE_KP_7},
    {DIK_NUMPAD8, SDL_SCANCODE_KP_8},
    {DIK_NUMPAD9, SDL_SCANCODE_KP_9},
    {DIK_SUBTRACT, SDL_SCANCODE_KP_MINUS},
    {DIK_NUMPAD4, SDL_SCANCODE_KP_4},
    {DIK_NUMPAD5, SDL_SCANCODE_KP_5},
    {DIK_NUMPAD6, SDL_SCANCODE_KP_6},
    {DIK_ADD, SDL_SCANCODE_KP_PLUS},
    {DIK_NUMPAD1, SDL_SCANCODE_KP_1},
    {DIK_NUMPAD2, SDL_SCANCODE_KP_2},
    {DIK_NUMPAD3, SDL_SCANCODE_KP_3},
    {DIK_NUMPAD0, SDL_SCANCODE_KP_0},
    {DIK_DECIMAL, SDL_SCANCODE_KP_PERIOD},
    {DIK_OEM_102, SDL_SCANCODE_NONUSBACKSLASH},
    {DIK_F11, SDL_SCANCODE_F11},
    {DIK_F12, SDL_SCANCODE_F12},
    {DIK_NUMPADENTER, SDL_SCANCODE_KP_ENTER},
    {DIK_RCONTROL, SDL_SCANCODE_RCTRL},
    {DIK_NUMPADCOMMA, SDL_SCANCODE_KP_COMMA},
    {DIK_DIVIDE, SDL_SCANCODE_KP_DIVIDE},
    {DIK_RMENU, SDL_SCANCODE_RALT},
    {DIK_PAUSE, SDL_SCANCODE_PAUSE},
    {DIK_HOME, SDL_SCANCODE_HOME},
    {DIK_UP, SDL_SCANCODE_UP},
    {DIK_PRIOR, SDL_SCANCODE_PAGEUP},
    {DIK_LEFT, SDL_SCANCODE_LEFT},
    {DIK_RIGHT, SDL_SCANCODE_RIGHT},
    {DIK_END, SDL_SCANCODE_END},
    {DIK_DOWN, SDL_SCANCODE_DOWN},
    {DIK_NEXT, SDL_SCANCODE_PAGEDOWN},
    {DIK_INSERT, SDL_SCANCODE_INSERT},
    {DIK_DELETE, SDL_SCANCODE_DELETE},
    {DIK_LWIN, SDL_SCANCODE_LGUI},
    {DIK_RWIN, SDL_SCANCODE_RGUI},
    {DIK_APPS, SDL_SCANCODE_APPLICATION},
};

// Returns 0 for a key outside the table, which Watch takes as a key to ignore.
uint8_t DikOfScancode(SDL_Scancode scancode) {
  for (const DikScancode& entry : kDikTable) {
    if (entry.m_scancode == scancode) return entry.m_dik;
  }
  return 0;
}

// The mouse's motion and wheel and the keyboard's presses and releases are
// events; the watch gathers them between reads, whoever takes the events off
// SDL's queue (the window messages).
//
// Lock order: m_watchLock, SDL's event-watch lock, m_lock. SDL holds its lock
// while it calls Watch, which takes m_lock; so no SDL call that may take
// SDL's lock is ever made while m_lock is held.
class SdlSource : public CDinputStateSource {
 public:
  HRESULT Acquire(DinputDeviceKind kind) override {
    // Without SDL's event subsystem the watch would receive nothing.
    if (SDL_WasInit(SDL_INIT_EVENTS) == 0) return DIERR_NOTINITIALIZED;
    {
      // Once, even when SDL's events were shut down and started again
      // (which drops every watch) since the last acquire.
      std::lock_guard<std::mutex> guard(m_watchLock);
      // Removing a watch that is not registered does nothing, so this pair leaves exactly one. A
      // second would count all motion twice.
      SDL_DelEventWatch(&SdlSource::Watch, this);
      SDL_AddEventWatch(&SdlSource::Watch, this);
    }
    std::lock_guard<std::mutex> guard(m_lock);
    // Watch adds up motion even while the mouse is not acquired; without this reset the first read
    // would return all of it as one jump.
    if (kind == DinputDeviceKind::kMouse) m_motion = DIMOUSESTATE2{};
    m_changes[Index(kind)].Clear();
    m_acquired[Index(kind)] = true;
    return DI_OK;
  }

  // The watch stays registered because both devices share it; the cleared flag is what stops
  // changes from being stored.
  void Unacquire(DinputDeviceKind kind) override {
    std::lock_guard<std::mutex> guard(m_lock);
    m_acquired[Index(kind)] = false;
    m_changes[Index(kind)].Clear();
  }

  // Writes only the bytes that have a table entry, so the caller must clear the rest. SDL
  // refreshes this state when events are pumped, not here.
  HRESULT ReadKeyboard(uint8_t* keys) override {
    int count = 0;
    const Uint8* state = SDL_GetKeyboardState(&count);
    for (const DikScancode& entry : kDikTable) {
      // A scan code beyond the end of SDL's array counts as up.
      keys[entry.m_dik] = entry.m_scancode < count && state[entry.m_scancode] != 0 ? 0x80 : 0;
    }
    return DI_OK;
  }

  HRESULT ReadMouse(DIMOUSESTATE2& state) override {
    {
      std::lock_guard<std::mutex> guard(m_lock);
      // Copied and reset under one lock, so motion arriving meanwhile lands in this read or the
      // next and is not lost.
      state = m_motion;
      m_motion = DIMOUSESTATE2{};
    }
    const Uint32 buttons = SDL_GetMouseState(nullptr, nullptr);
    // SDL numbers the right button 3, so its mask is 1 << 2 = 4, and it goes to index 1. Entries 5
    // to 7 stay zero from m_motion.
    for (int i = 0; i < 5; ++i) state.rgbButtons[i] = (buttons & SDL_BUTTON(kSdlButtons[i])) != 0 ? 0x80 : 0;
    return DI_OK;
  }

  HRESULT TakeChanges(DinputDeviceKind kind, DIDEVICEOBJECTDATA* changes, DWORD& count) override {
    // Watch may be adding changes on another thread.
    std::lock_guard<std::mutex> guard(m_lock);
    return m_changes[Index(kind)].Take(changes, count);
  }

 private:
  static size_t Index(DinputDeviceKind kind) { return kind == DinputDeviceKind::kKeyboard ? 0 : 1; }
  // DirectInput's order: left, right, middle, then the side buttons.
  static constexpr int kSdlButtons[5] = {SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT, SDL_BUTTON_MIDDLE, SDL_BUTTON_X1,
                                         SDL_BUTTON_X2};
  // The inverse of kSdlButtons: SDL's right button gives 1, a button not listed gives -1.
  static int32_t ButtonIndex(Uint8 sdlButton) {
    for (int32_t i = 0; i < 5; ++i) {
      if (kSdlButtons[i] == sdlButton) return i;
    }
    return -1;
  }

  // SDL calls this as an event is added to its queue, possibly on another thread, with the
  // SdlSource registered in Acquire as user.
  static int Watch(void* user, SDL_Event* event) {
    auto* self = static_cast<SdlSource*>(user);
    if (event->type == SDL_MOUSEMOTION) {
      std::lock_guard<std::mutex> guard(self->m_lock);
      self->m_motion.lX += event->motion.xrel;
      self->m_motion.lY += event->motion.yrel;
    } else if (event->type == SDL_MOUSEWHEEL) {
      // SDL reports reversed values for a flipped wheel; negating them restores the usual sign. A
      // normal y of -2 then adds -240, a flipped y of 1 adds -120.
      const int32_t steps = event->wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event->wheel.y : event->wheel.y;
      std::lock_guard<std::mutex> guard(self->m_lock);
      self->m_motion.lZ += steps * 120;
    } else if ((event->type == SDL_KEYDOWN && event->key.repeat == 0) || event->type == SDL_KEYUP) {
      // Auto-repeated key-downs are filtered out above, so a held key gives one press.
      const uint8_t dik = DikOfScancode(event->key.keysym.scancode);
      std::lock_guard<std::mutex> guard(self->m_lock);
      // The flag is tested under the same lock Unacquire uses, so nothing is added after its
      // Clear.
      if (dik != 0 && self->m_acquired[0]) self->m_changes[0].Add(dik, event->type == SDL_KEYDOWN);
    } else if (event->type == SDL_MOUSEBUTTONDOWN || event->type == SDL_MOUSEBUTTONUP) {
      const int32_t button = ButtonIndex(event->button.button);
      std::lock_guard<std::mutex> guard(self->m_lock);
      if (button >= 0 && self->m_acquired[1]) {
        // Offsets are those of rgbButtons in DIMOUSESTATE2: the right button, index 1, is 13.
        self->m_changes[1].Add(DIMOFS_BUTTON0 + static_cast<DWORD>(button), event->type == SDL_MOUSEBUTTONDOWN);
      }
    }
    // SDL ignores the result of an event watch.
    return 0;
  }

  // Keeps the remove and add of two simultaneous acquires from interleaving, which could leave two
  // watches.
  std::mutex m_watchLock;
  // Guards m_motion, m_changes and m_acquired, which Watch shares with the reads.
  std::mutex m_lock;
  DIMOUSESTATE2 m_motion;
  // [0] keyboard, [1] mouse.
  CDinputChanges m_changes[2];
  // Gates the buffered changes only, not the motion.
  bool m_acquired[2] = {false, false};
};

// Returns a reference so that the setter can assign through it; null stands for the SDL source.
CDinputStateSource*& Current() {
  static CDinputStateSource* current = nullptr;
  return current;
}

}  // namespace sdl_state_source

// Devices keep the pointer they were created with, so this affects only later DinputGetStateSource
// calls.
void DinputSetStateSource(CDinputStateSource* source) { sdl_state_source::Current() = source; }

// The SDL source is built on the first call that finds no other source set, and the same one is
// returned from then on.
CDinputStateSource* DinputGetStateSource() {
  if (sdl_state_source::Current() != nullptr) return sdl_state_source::Current();
  // Never destroyed: SDL may still call its event watch during exit.
  static auto* sdl = new sdl_state_source::SdlSource();
  return sdl;
}

// The 0 for an unknown code is SDL_SCANCODE_UNKNOWN, so it cannot be mistaken for a key.
int32_t DinputSdlScancodeOfDik(uint8_t dik) {
  for (const auto& entry : sdl_state_source::kDikTable) {
    if (entry.m_dik == dik) return entry.m_scancode;
  }
  return 0;
}
