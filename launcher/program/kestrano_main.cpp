// The launcher program: the display settings dialog, then the game.
#include <SDL.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <string>

#include "launcher/program/gtk_setup_dialog.h"
#include "launcher/win_setup_app.h"
#include "launcher/win_setup_dlg.h"
#include "launcher/win_setup_game.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/gl/gl_direct3d.h"
#include "platform/steamworks/steam_api.h"

namespace kestrano_main {

void PrimaryScreenSize(int32_t& width, int32_t& height) {
  GdkDisplay* display = gdk_display_get_default();
  GdkMonitor* monitor = display != nullptr ? gdk_display_get_primary_monitor(display) : nullptr;
  if (monitor == nullptr && display != nullptr) monitor = gdk_display_get_monitor(display, 0);
  if (monitor == nullptr) return;
  GdkRectangle geometry{};
  gdk_monitor_get_geometry(monitor, &geometry);
  // The game takes the size in device pixels.
  const int scale = gdk_monitor_get_scale_factor(monitor);
  width = geometry.width * scale;
  height = geometry.height * scale;
}

}  // namespace kestrano_main

int main(int argc, char** argv) {
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "Kestrano: no display to show the settings dialog on\n");
    return 1;
  }
  // The device layer lists the monitor's real modes once SDL's video is up.
  // SDL's own signal handlers would turn SIGTERM into an event nobody reads.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  const bool sdlVideo = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
  SetDirect3DFactory(GlDirect3DCreate9);

  CWinSetupHost host;
  kestrano_main::PrimaryScreenSize(host.m_screenWidth, host.m_screenHeight);
  host.m_steamInit = [] { return SteamAPI_Init(); };
  host.m_steamLanguage = []() -> std::string {
    const ISteamApps* apps = SteamApps();
    return apps != nullptr ? apps->GetCurrentGameLanguage() : "";
  };
  host.m_messageBox = GtkSetupMessageBox;
  host.m_runDialog = [](CWinSetupDlg& dialog) {
    return WinSetupDoModal(dialog, GtkSetupRunDialog, GtkSetupMessageBox);
  };
  host.m_startGame = [](std::string& error) {
    std::string path;
    pid_t pid = 0;
    return WinSetupGamePath(path, error) && WinSetupStartProgram(path, pid, error);
  };

  CWinSetupApp app;
  app.InitInstance(host);
  SteamAPI_Shutdown();
  if (sdlVideo) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return app.GetExitStatus();
}
