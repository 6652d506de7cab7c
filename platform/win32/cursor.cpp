#include "platform/win32/cursor.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>

#include "platform/win32/window.h"

struct Win32Cursor {
  int32_t m_id = 0;
  SDL_Cursor* m_sdl = nullptr;
};

namespace cursor {

struct State {
  int32_t m_showCount = 0;
  bool m_clipped = false;
  RECT m_clip;
  POINT m_lastSet;
  // A one-pixel clip pins the cursor where it froze (screen coordinates).
  bool m_pinned = false;
  POINT m_pin{0, 0};
  HCURSOR m_current = nullptr;
  Win32Cursor m_gameCursors[kWin32LastGameCursorId - kWin32FirstGameCursorId + 1];
  Win32Cursor m_arrow;
};

State& Get() {
  static State state;
  return state;
}

bool VideoRunning() { return SDL_WasInit(SDL_INIT_VIDEO) != 0; }

void ApplyVisibility() {
  if (!VideoRunning()) return;
  State& state = Get();
  SDL_ShowCursor(state.m_showCount >= 0 && !state.m_pinned ? SDL_ENABLE : SDL_DISABLE);
}

// Back to where the cursor froze, by a warp inside the window there: that is
// no motion, SDL counts the next move from it. SDL makes no warp while a clip
// rectangle holds the pointer, so the window's goes first.
void ReturnToPin() {
  const State& state = Get();
  for (size_t i = 0; HWND window = Win32GetWindowAt(i); ++i) {
    SDL_Window* sdl = static_cast<SDL_Window*>(Win32GetSdlWindow(window));
    RECT area;
    if (sdl == nullptr || !GetWindowRect(window, &area)) continue;
    if (state.m_pin.x < area.left || state.m_pin.x >= area.right || state.m_pin.y < area.top ||
        state.m_pin.y >= area.bottom) {
      continue;
    }
    SDL_SetWindowMouseRect(sdl, nullptr);
    SDL_WarpMouseInWindow(sdl, state.m_pin.x - area.left, state.m_pin.y - area.top);
    break;
  }
}

void ApplyClip() {
  if (!VideoRunning()) return;
  State& state = Get();
  // A one-pixel clip pins the cursor (a frozen cursor), yet the camera drags
  // read the mouse's movement meanwhile, as DirectInput reports it under any
  // clip. The pointer itself stays free inside the window, hidden, and its
  // moves are the motion; GetCursorPos keeps answering the pinned place, and
  // the pointer goes back there when the pin comes off. (Relative mouse mode
  // is no measure for every pointer: one with absolute axes, a tablet or a
  // virtual machine's or remote desktop's pointer, reports its position in
  // the raw values, and a drag of a few pixels turned the camera as if the
  // mouse had crossed half the screen, whichever way it went.)
  const bool pinned =
      state.m_clipped && state.m_clip.right - state.m_clip.left == 1 && state.m_clip.bottom - state.m_clip.top == 1;
  if (pinned != state.m_pinned) {
    state.m_pinned = pinned;
    if (pinned) state.m_pin = POINT{state.m_clip.left, state.m_clip.top};
    ApplyVisibility();
    if (!pinned) ReturnToPin();
  }
  for (size_t i = 0; HWND window = Win32GetWindowAt(i); ++i) {
    SDL_Window* sdl = static_cast<SDL_Window*>(Win32GetSdlWindow(window));
    if (sdl == nullptr) continue;
    if (!state.m_clipped) {
      SDL_SetWindowMouseRect(sdl, nullptr);
      continue;
    }
    RECT area;
    GetWindowRect(window, &area);
    const RECT clip = pinned ? area : state.m_clip;
    const int left = std::max(clip.left, area.left);
    const int top = std::max(clip.top, area.top);
    const int right = std::min(clip.right, area.right);
    const int bottom = std::min(clip.bottom, area.bottom);
    if (right <= left || bottom <= top) {
      SDL_SetWindowMouseRect(sdl, nullptr);
      continue;
    }
    const SDL_Rect rect{left - area.left, top - area.top, right - left, bottom - top};
    SDL_SetWindowMouseRect(sdl, &rect);
  }
}

SDL_Cursor* CreateSdlCursor(int32_t id) {
  if (id == 32512) return SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
  uint32_t pixels[kWin32CursorImageSize * kWin32CursorImageSize];
  int32_t hotX = 0;
  int32_t hotY = 0;
  if (!Win32MakeCursorImage(id, pixels, hotX, hotY)) return nullptr;
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(pixels, kWin32CursorImageSize, kWin32CursorImageSize, 32,
                                                            kWin32CursorImageSize * 4, SDL_PIXELFORMAT_ARGB8888);
  if (surface == nullptr) return nullptr;
  SDL_Cursor* created = SDL_CreateColorCursor(surface, hotX, hotY);
  SDL_FreeSurface(surface);
  return created;
}

// An arrow (outline black, fill white) whose tip is the hot spot.
bool InArrow(int x, int y) {
  if (y < 0 || y > 17 || x < 0) return false;
  if (y <= 12) return x <= (y * 2) / 3 + 0;
  // The tail below the head.
  return x >= 3 + (y - 13) / 2 && x <= 5 + (y - 13) / 2;
}

bool InCross(int x, int y) {
  const int dx = std::abs(x - 15);
  const int dy = std::abs(y - 15);
  const bool ring = dx * dx + dy * dy >= 64 && dx * dx + dy * dy <= 100;
  const bool centre = dx == 0 && dy == 0;
  const bool hairs = (dx <= 0 && dy >= 3 && dy <= 13) || (dy <= 0 && dx >= 3 && dx <= 13);
  return ring || hairs || centre;
}

}  // namespace cursor

bool Win32MakeCursorImage(int32_t id, uint32_t* pixels, int32_t& hotX, int32_t& hotY) {
  if (id < kWin32FirstGameCursorId || id > kWin32LastGameCursorId || pixels == nullptr) return false;
  const int32_t size = kWin32CursorImageSize;
  std::fill(pixels, pixels + size * size, 0u);
  if (id == 102) {
    // A crosshair, centred.
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) {
        if (cursor::InCross(x, y)) pixels[y * size + x] = 0xFFE02020u;
      }
    }
    hotX = 15;
    hotY = 15;
    return true;
  }
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      if (!cursor::InArrow(x, y)) continue;
      const bool edge = !cursor::InArrow(x - 1, y) || !cursor::InArrow(x + 1, y) || !cursor::InArrow(x, y - 1) ||
                        !cursor::InArrow(x, y + 1);
      pixels[y * size + x] = edge ? 0xFF000000u : 0xFFFFFFFFu;
    }
  }
  if (id != 104) {
    // Every other picture carries a badge at the lower right: a colour from
    // the id and its offset from 102 as a row of five dots, so that no two
    // look alike.
    const int32_t index = id - kWin32FirstGameCursorId;
    const uint32_t colours[6] = {0xFF2060E0u, 0xFF20A040u, 0xFFE0A020u, 0xFFC03030u, 0xFF9040C0u, 0xFF20A0A0u};
    const uint32_t colour = colours[index % 6];
    for (int y = 16; y < 30; ++y) {
      for (int x = 14; x < 30; ++x) {
        const bool border = y == 16 || y == 29 || x == 14 || x == 29;
        pixels[y * size + x] = border ? 0xFF000000u : colour;
      }
    }
    for (int bit = 0; bit < 5; ++bit) {
      if (((index >> bit) & 1) == 0) continue;
      const int x0 = 16 + bit * 3;
      for (int y = 21; y < 24; ++y) {
        for (int x = x0; x < x0 + 2; ++x) pixels[y * size + x] = 0xFFFFFFFFu;
      }
    }
  }
  hotX = 0;
  hotY = 0;
  return true;
}

int32_t ShowCursor(BOOL show) {
  cursor::State& state = cursor::Get();
  state.m_showCount += show ? 1 : -1;
  cursor::ApplyVisibility();
  return state.m_showCount;
}

BOOL ClipCursor(const RECT* rect) {
  cursor::State& state = cursor::Get();
  if (rect == nullptr) {
    state.m_clipped = false;
  } else {
    state.m_clipped = true;
    state.m_clip =
        RECT{rect->left, rect->top, std::max(rect->left + 1, rect->right), std::max(rect->top + 1, rect->bottom)};
  }
  cursor::ApplyClip();
  return TRUE;
}

BOOL GetClipCursor(RECT* rect) {
  if (rect == nullptr) return FALSE;
  const cursor::State& state = cursor::Get();
  if (state.m_clipped) {
    *rect = state.m_clip;
  } else {
    *rect = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  }
  return TRUE;
}

BOOL GetCursorPos(POINT* point) {
  if (point == nullptr) return FALSE;
  const cursor::State& state = cursor::Get();
  POINT position = state.m_lastSet;
  if (cursor::VideoRunning()) {
    int x = 0;
    int y = 0;
    SDL_GetGlobalMouseState(&x, &y);
    position = POINT{x, y};
  }
  if (state.m_clipped) {
    position.x = std::clamp(position.x, state.m_clip.left, state.m_clip.right - 1);
    position.y = std::clamp(position.y, state.m_clip.top, state.m_clip.bottom - 1);
  }
  *point = position;
  return TRUE;
}

BOOL SetCursorPos(int32_t x, int32_t y) {
  cursor::Get().m_lastSet = POINT{x, y};
  if (cursor::VideoRunning()) SDL_WarpMouseGlobal(x, y);
  return TRUE;
}

HCURSOR LoadCursorA(HINSTANCE, LPCSTR name) {
  if (name == nullptr || !IS_INTRESOURCE(name)) return nullptr;
  const int32_t id = static_cast<int32_t>(reinterpret_cast<uintptr_t>(name));
  cursor::State& state = cursor::Get();
  if (id == 32512) {
    state.m_arrow.m_id = id;
    return &state.m_arrow;
  }
  if (id < kWin32FirstGameCursorId || id > kWin32LastGameCursorId) return nullptr;
  Win32Cursor& entry = state.m_gameCursors[id - kWin32FirstGameCursorId];
  entry.m_id = id;
  return &entry;
}

HCURSOR SetCursor(HCURSOR cursor) {
  cursor::State& state = cursor::Get();
  HCURSOR previous = state.m_current;
  state.m_current = cursor;
  if (cursor != nullptr && cursor::VideoRunning()) {
    if (cursor->m_sdl == nullptr) cursor->m_sdl = cursor::CreateSdlCursor(cursor->m_id);
    if (cursor->m_sdl != nullptr) SDL_SetCursor(cursor->m_sdl);
  }
  cursor::ApplyVisibility();
  return previous;
}

HCURSOR GetCursor() { return cursor::Get().m_current; }

int32_t Win32GetCursorId(HCURSOR cursor) { return cursor != nullptr ? cursor->m_id : 0; }

void Win32ForgetWindowCursorClip(HWND window) {
  SDL_Window* sdl = static_cast<SDL_Window*>(Win32GetSdlWindow(window));
  if (sdl != nullptr && cursor::VideoRunning()) SDL_SetWindowMouseRect(sdl, nullptr);
}
