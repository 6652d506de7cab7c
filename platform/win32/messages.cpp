/*
 * Keeps one message queue for the process, fed by SDL events and by posted messages, and serves it
 * through the Win32 peek and get calls. PeekMessageA first drains SDL's pending events into the
 * queue, then takes the first match; GetMessageA repeats that and sleeps in SDL in between.
 * Dispatching and sending call the window's procedure directly. Event translation and the
 * activation functions share one active flag, so that an activation is announced once.
 */
#include "platform/win32/messages.h"

#include <SDL.h>

#include <deque>
#include <mutex>

#include "platform/win32/window.h"

namespace messages {

// Built on first use, like the queue and the flag below, so a call made during static
// initialisation already finds it ready.
std::mutex& QueueLock() {
  static std::mutex lock;
  return lock;
}

std::deque<MSG>& Queue() {
  static std::deque<MSG> queue;
  return queue;
}

bool& ApplicationActive() {
  static bool active = false;
  return active;
}

// Takes the queue lock itself, and the mutex is not recursive: calling this with the lock held
// would deadlock.
void Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam, DWORD time) {
  MSG entry;
  entry.hwnd = window;
  entry.message = message;
  entry.wParam = wParam;
  entry.lParam = lParam;
  entry.time = time;
  std::lock_guard<std::mutex> guard(QueueLock());
  Queue().push_back(entry);
}

// Code points of UTF-8 text; a malformed sequence gives U+FFFD and resumes
// at the next byte.
void AppendUtf16(const char* text, size_t size, HWND window, DWORD time) {
  size_t i = 0;
  while (i < size && text[i] != '\0') {
    const uint8_t lead = static_cast<uint8_t>(text[i]);
    uint32_t code = 0xFFFD;
    size_t length = 1;
    if (lead < 0x80) {
      code = lead;
    } else {
      size_t expected = 0;
      uint32_t value = 0;
      // The smallest code that needs this many bytes. Overlong forms decode below it and are
      // refused: C0 AF gives 0x2F, under 0x80.
      uint32_t minimum = 0;
      if ((lead & 0xE0) == 0xC0) {
        expected = 2;
        value = lead & 0x1F;
        minimum = 0x80;
      } else if ((lead & 0xF0) == 0xE0) {
        expected = 3;
        value = lead & 0x0F;
        minimum = 0x800;
      } else if ((lead & 0xF8) == 0xF0) {
        expected = 4;
        value = lead & 0x07;
        minimum = 0x10000;
      }
      // A stray continuation byte or a lead of F8 and above leaves expected at 0. The size check
      // keeps the loop inside the buffer when a sequence is cut off at its end.
      bool valid = expected != 0 && i + expected <= size;
      for (size_t k = 1; valid && k < expected; ++k) {
        const uint8_t next = static_cast<uint8_t>(text[i + k]);
        if ((next & 0xC0) != 0x80) {
          valid = false;
        } else {
          value = (value << 6) | (next & 0x3F);
        }
      }
      if (valid && value >= minimum && value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF)) {
        code = value;
        length = expected;
      }
    }
    i += length;
    if (code >= 0x10000) {
      // WM_CHAR carries UTF-16 units, so a code above 0xFFFF goes out as two messages, high half
      // first. 0x1F600 leaves 0xF600, which gives D83D and DE00; the receiver has to join them.
      code -= 0x10000;
      Post(window, WM_CHAR, 0xD800 + (code >> 10), 1, time);
      Post(window, WM_CHAR, 0xDC00 + (code & 0x3FF), 1, time);
    } else {
      Post(window, WM_CHAR, code, 1, time);
    }
  }
}

// The virtual key of a typing key by its place on a US keyboard; 0 elsewhere.
UINT VirtualKeyOfPosition(SDL_Scancode scancode) {
  // SDL numbers the letters in one run and the digits 1 to 9 in another with 0 after the 9, which
  // is why 0 has a case of its own below.
  if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z)
    return static_cast<UINT>('A' + (scancode - SDL_SCANCODE_A));
  if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9)
    return static_cast<UINT>('1' + (scancode - SDL_SCANCODE_1));
  switch (scancode) {
    case SDL_SCANCODE_0: return '0';
    case SDL_SCANCODE_SEMICOLON: return VK_OEM_1;
    case SDL_SCANCODE_EQUALS: return VK_OEM_PLUS;
    case SDL_SCANCODE_COMMA: return VK_OEM_COMMA;
    case SDL_SCANCODE_MINUS: return VK_OEM_MINUS;
    case SDL_SCANCODE_PERIOD: return VK_OEM_PERIOD;
    case SDL_SCANCODE_SLASH: return VK_OEM_2;
    case SDL_SCANCODE_GRAVE: return VK_OEM_3;
    case SDL_SCANCODE_LEFTBRACKET: return VK_OEM_4;
    case SDL_SCANCODE_BACKSLASH:
    case SDL_SCANCODE_NONUSHASH: return VK_OEM_5;
    case SDL_SCANCODE_RIGHTBRACKET: return VK_OEM_6;
    case SDL_SCANCODE_APOSTROPHE: return VK_OEM_7;
    case SDL_SCANCODE_NONUSBACKSLASH: return VK_OEM_102;
    default: return 0;
  }
}

// Turns one SDL event into queued messages. Events without a case here, key releases and mouse
// motion among them, are used up without leaving a message.
void Translate(const SDL_Event& event) {
  switch (event.type) {
    case SDL_WINDOWEVENT: {
      HWND window = Win32FindWindowBySdlId(event.window.windowID);
      if (window == nullptr) return;
      const DWORD time = event.window.timestamp;
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE: Post(window, WM_CLOSE, 0, 0, time); break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          // Only a change of the flag is announced: a second focus gain while active posts
          // nothing, and neither does one that follows Win32ActivateApplication.
          if (!ApplicationActive()) {
            ApplicationActive() = true;
            Post(window, WM_ACTIVATEAPP, 1, 0, time);
          }
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          if (ApplicationActive()) {
            ApplicationActive() = false;
            Post(window, WM_ACTIVATEAPP, 0, 0, time);
          }
          break;
        case SDL_WINDOWEVENT_MOVED:
          Post(window, WM_MOVE, 0, MAKELPARAM(event.window.data1, event.window.data2), time);
          break;
        // SDL sends this for size changes made by the program as well as by the user, unlike its
        // RESIZED event.
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          Post(window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(event.window.data1, event.window.data2), time);
          break;
        case SDL_WINDOWEVENT_ENTER: Post(window, WM_SETCURSOR, reinterpret_cast<WPARAM>(window), HTCLIENT, time); break;
        default: break;
      }
      return;
    }
    case SDL_KEYDOWN: {
      HWND window = Win32FindWindowBySdlId(event.key.windowID);
      UINT key = Win32VirtualKeyFromSdlKey(event.key.keysym.sym);
      // Every key that types (punctuation, letters of other layouts such as
      // Cyrillic or umlauts) comes down before its characters, as on Windows:
      // those without a virtual key of their own take the key at that place.
      if (key == 0 && (event.key.keysym.sym & SDLK_SCANCODE_MASK) == 0) {
        // Keys that SDL marks as having no character never get here. On a German layout the key
        // for ö has no entry in the table, but sits at the US semicolon and becomes VK_OEM_1.
        key = VirtualKeyOfPosition(event.key.keysym.scancode);
      }
      if (window == nullptr || key == 0) return;
      // Repeat count 1 in the low word, SDL's own scancode in bits 16 to 23, and bit 30 set when
      // the key was already down. A held A key (scancode 4) gives 0x40040001.
      const LPARAM flags = 1 | (static_cast<LPARAM>(event.key.keysym.scancode & 0xFF) << 16) |
                           (event.key.repeat != 0 ? static_cast<LPARAM>(1) << 30 : 0);
      Post(window, WM_KEYDOWN, key, flags, event.key.timestamp);
      return;
    }
    case SDL_TEXTINPUT: {
      HWND window = Win32FindWindowBySdlId(event.text.windowID);
      if (window == nullptr) return;
      AppendUtf16(event.text.text, sizeof(event.text.text), window, event.text.timestamp);
      return;
    }
    case SDL_QUIT: {
      // A quit request asks each window to close and posts no WM_QUIT, so the window procedures
      // decide what follows.
      for (size_t i = 0; HWND window = Win32GetWindowAt(i); ++i) Post(window, WM_CLOSE, 0, 0, event.quit.timestamp);
      return;
    }
    default: return;
  }
}

void PumpSdl() {
  // Without SDL's event subsystem there is nothing to poll, yet PeekMessageA still goes on to
  // deliver posted messages.
  if (SDL_WasInit(SDL_INIT_EVENTS) == 0) return;
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) Translate(event);
}

bool Matches(const MSG& message, HWND window, UINT first, UINT last) {
  // A null window matches messages of every window and those posted without one. First and last
  // both 0 lift the range, which otherwise includes both ends.
  if (window != nullptr && message.hwnd != window) return false;
  if (first == 0 && last == 0) return true;
  return message.message >= first && message.message <= last;
}

bool Take(MSG* message, HWND window, UINT first, UINT last, bool remove) {
  std::lock_guard<std::mutex> guard(QueueLock());
  auto& queue = Queue();
  for (auto it = queue.begin(); it != queue.end(); ++it) {
    if (!Matches(*it, window, first, last)) continue;
    *message = *it;
    // Messages skipped on the way keep their place. Erasing invalidates the iterator, so the
    // search has to end here; without removal the next peek finds the same message again.
    if (remove) queue.erase(it);
    return true;
  }
  return false;
}

}  // namespace messages

UINT Win32VirtualKeyFromSdlKey(int32_t key) {
  if (key >= SDLK_a && key <= SDLK_z) return static_cast<UINT>('A' + (key - SDLK_a));
  if (key >= SDLK_0 && key <= SDLK_9) return static_cast<UINT>('0' + (key - SDLK_0));
  if (key >= SDLK_F1 && key <= SDLK_F12) return VK_F1 + static_cast<UINT>(key - SDLK_F1);
  // SDL places keypad 0 after keypad 9, while Windows puts it first, hence the + 1: keypad 5 gives
  // VK_NUMPAD0 + 1 + 4.
  if (key >= SDLK_KP_1 && key <= SDLK_KP_9) return VK_NUMPAD0 + 1 + static_cast<UINT>(key - SDLK_KP_1);
  switch (key) {
    case SDLK_BACKSPACE: return VK_BACK;
    case SDLK_TAB: return VK_TAB;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return VK_RETURN;
    case SDLK_ESCAPE: return VK_ESCAPE;
    case SDLK_SPACE: return VK_SPACE;
    case SDLK_PAGEUP: return VK_PRIOR;
    case SDLK_PAGEDOWN: return VK_NEXT;
    case SDLK_END: return VK_END;
    case SDLK_HOME: return VK_HOME;
    case SDLK_LEFT: return VK_LEFT;
    case SDLK_UP: return VK_UP;
    case SDLK_RIGHT: return VK_RIGHT;
    case SDLK_DOWN: return VK_DOWN;
    case SDLK_INSERT: return VK_INSERT;
    case SDLK_DELETE: return VK_DELETE;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return VK_SHIFT;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return VK_CONTROL;
    case SDLK_LALT:
    case SDLK_RALT: return VK_MENU;
    case SDLK_PAUSE: return VK_PAUSE;
    case SDLK_APPLICATION: return VK_APPS;
    case SDLK_NUMLOCKCLEAR: return VK_NUMLOCK;
    case SDLK_KP_0: return VK_NUMPAD0;
    case SDLK_KP_MULTIPLY: return VK_MULTIPLY;
    case SDLK_KP_PLUS: return VK_ADD;
    case SDLK_KP_MINUS: return VK_SUBTRACT;
    case SDLK_KP_PERIOD: return VK_DECIMAL;
    case SDLK_KP_DIVIDE: return VK_DIVIDE;
    // For Translate, 0 means trying the key's position next.
    default: return 0;
  }
}

BOOL PeekMessageA(MSG* message, HWND window, UINT first, UINT last, UINT remove) {
  if (message == nullptr) return FALSE;
  messages::PumpSdl();
  return messages::Take(message, window, first, last, (remove & PM_REMOVE) != 0) ? TRUE : FALSE;
}

// Gives 1 for a message, 0 for WM_QUIT and -1 on failure, so a loop must test for more than 0, not
// just for nonzero.
BOOL GetMessageA(MSG* message, HWND window, UINT first, UINT last) {
  if (message == nullptr) return -1;
  for (;;) {
    if (PeekMessageA(message, window, first, last, PM_REMOVE)) return message->message == WM_QUIT ? 0 : 1;
    // With no match queued and video not running, no window input can come, so this fails instead
    // of waiting.
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) {
      *message = MSG{};
      return -1;
    }
    SDL_Event event;
    if (SDL_WaitEvent(&event) == 0) {
      *message = MSG{};
      return -1;
    }
    // The wait has already taken this event out of SDL's queue, so it would be lost if not
    // translated here. The next pass picks up its message, or waits again if it made none.
    messages::Translate(event);
  }
}

// Makes no characters: WM_CHAR comes from SDL's text input events. The answer only tells whether
// the message was a key press.
BOOL TranslateMessage(const MSG* message) { return message != nullptr && message->message == WM_KEYDOWN; }

LRESULT DispatchMessageA(const MSG* message) {
  if (message == nullptr) return 0;
  const WNDPROC proc = Win32GetWindowProc(message->hwnd);
  if (proc == nullptr) return 0;
  // The queue lock is not held here, so the procedure may itself post, peek or destroy windows.
  return proc(message->hwnd, message->message, message->wParam, message->lParam);
}

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The window list belongs to the main thread; a message for a window that
  // is gone by then is dropped by DispatchMessageA.
  messages::Post(window, message, wParam, lParam, SDL_GetTicks());
  return TRUE;
}

void PostQuitMessage(int32_t exitCode) {
  // Belongs to no window, so clearing the messages of a destroyed window leaves it queued, behind
  // whatever was posted earlier.
  messages::Post(nullptr, WM_QUIT, static_cast<WPARAM>(exitCode), 0, SDL_GetTicks());
}

// Runs the procedure at once on the calling thread, ahead of anything still queued for the window.
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const WNDPROC proc = Win32GetWindowProc(window);
  return proc != nullptr ? proc(window, message, wParam, lParam) : 0;
}

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM, LPARAM) {
  switch (message) {
    // A procedure that wants to keep its window open must handle WM_CLOSE itself and not pass it
    // on to here.
    case WM_CLOSE: DestroyWindow(window); return 0;
    case WM_NCHITTEST: return HTCLIENT;
    default: return 0;
  }
}

void Win32ForgetWindowMessages(HWND window) {
  std::lock_guard<std::mutex> guard(messages::QueueLock());
  auto& queue = messages::Queue();
  for (auto it = queue.begin(); it != queue.end();) {
    // Erasing from a deque invalidates its iterators, so the walk goes on from the one erase
    // returns.
    it = it->hwnd == window ? queue.erase(it) : it + 1;
  }
}

bool Win32IsApplicationActive() { return messages::ApplicationActive(); }

void Win32ActivateApplication(HWND window) {
  if (messages::ApplicationActive()) return;
  // Set before the send, so that a nested call from the window procedure returns at once instead
  // of announcing the activation again.
  messages::ApplicationActive() = true;
  SendMessageA(window, WM_ACTIVATEAPP, 1, 0);
}

// Clears the flag without telling any window; the next activation is then announced afresh.
void Win32ResetApplicationActive() { messages::ApplicationActive() = false; }
