#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

#include "tests/harness/child_process.h"
#include "tests/harness/picture.h"

struct _XDisplay;

namespace harness {

// A virtual X server (Xvfb) of the harness's own, on a display number it
// picks itself (so tests run side by side), and the harness's connection to
// it: finding a program's window, input through XTEST, the window's picture.
// Every call says why it failed instead of letting an X error end the test.
class VirtualScreen {
 public:
  using WindowId = unsigned long;

  VirtualScreen() = default;
  // Closes the connection and ends the server.
  ~VirtualScreen();
  VirtualScreen(const VirtualScreen&) = delete;
  VirtualScreen& operator=(const VirtualScreen&) = delete;

  // Starts Xvfb with one screen of that size and 24-bit colour; its output
  // goes to `logPath`.
  bool Start(int32_t width, int32_t height, const std::string& logPath, std::string& error);
  bool IsStarted() const { return m_display != nullptr; }
  // ":N"
  const std::string& DisplayName() const { return m_displayName; }

  // The shown top-level window of that process (by _NET_WM_PID).
  bool FindWindowOf(pid_t pid, WindowId& window, std::string& error);
  // Position on the screen and size of the window's inside.
  bool Geometry(WindowId window, int32_t& x, int32_t& y, int32_t& width, int32_t& height, std::string& error);
  std::string Title(WindowId window);

  // Input, as the devices would send it; screen coordinates.
  bool MovePointer(int32_t x, int32_t y, std::string& error);
  // 1 left, 2 middle, 3 right, 4 and 5 the wheel.
  bool Button(uint32_t button, bool down, std::string& error);
  bool Key(uint32_t keySymbol, bool down, std::string& error);
  // The key symbol typing that character and whether it needs Shift; false
  // when the keyboard has no key for it.
  bool KeyOfCharacter(char character, uint32_t& keySymbol, bool& shift);
  // Gives the window the keyboard focus.
  bool Focus(WindowId window, std::string& error);
  // What the window's close button does: WM_DELETE_WINDOW.
  bool RequestClose(WindowId window, std::string& error);

  // The window's inside as the screen shows it.
  bool Capture(WindowId window, Picture& picture, std::string& error);

 private:
  bool Check(const char* what, std::string& error);

  ChildProcess m_server;
  _XDisplay* m_display = nullptr;
  std::string m_displayName;
};

}  // namespace harness
