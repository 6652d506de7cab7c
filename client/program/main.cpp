#include <cstdlib>
#include <string>

#include "client/application.h"
#include "client/test_switches/test_switches.h"
#include "client/win_main.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/gl/gl_direct3d.h"
#include "platform/win32/message_box.h"
#include "platform/win32/window.h"

namespace {

bool IsSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] != 0;
}

}  // namespace

int main(int argc, char** argv) {
  // The test switches, once for the whole run.
  Client::SetTestSwitches(Client::CTestSwitches::ReadEnvironment());
  // Without a display server the window lives off screen and the device
  // renders headless.
  const bool headless = !IsSet("DISPLAY") && !IsSet("WAYLAND_DISPLAY");
  if (headless) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
  } else {
    // The display named is the one to use: left to choose, the video layer
    // would fall back to an invisible off-screen window when it is not there.
    setenv("SDL_VIDEODRIVER", IsSet("DISPLAY") ? "x11" : "wayland", 0);
    if (!Win32StartVideo()) {
      const char* name = IsSet("DISPLAY") ? std::getenv("DISPLAY") : std::getenv("WAYLAND_DISPLAY");
      const std::string text = std::string("The display \"") + name + "\" could not be opened (" +
                               Win32LastWindowError() + "). Start the game on a running display.";
      MessageBoxA(nullptr, text.c_str(), Client::CApplication::kTitle, MB_ICONERROR);
      return 255;
    }
  }
  SetDirect3DFactory(&GlDirect3DCreate9);

  // Lives until the process's exit processing, as the fatal exit expects.
  static Client::CApplication application;
  application.SetHeadlessDisplay(headless);
  application.SetFrameLimit(Client::TestSwitches().exitAfterFrames);

  std::string commandLine;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) commandLine += ' ';
    commandLine += argv[i];
  }
  return WinMain(nullptr, nullptr, commandLine.c_str(), SW_SHOWDEFAULT);
}
