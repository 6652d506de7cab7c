/*
 * Starts the game, runs it and tears it down in a fixed order. The file system comes first, then
 * Steam, the interface language taken from Steam, the content packages and the main loop. A
 * failure in the first two steps shows a message box and returns at once, while later outcomes all
 * pass through the common teardown.
 */
#include "client/win_main.h"

#include <clocale>
#include <cstring>
#include <string>

#include "client/game_application.h"
#include "code_shared/base/singleton.h"
#include "code_shared/base/system_info.h"
#include "code_shared/network/main_steam.h"
#include "platform/steamworks/steam_api.h"
#include "platform/win32/message_box.h"

bool LanguageFromSteamName(const char* name, int32_t& language) {
  if (name == nullptr) return false;
  for (const CSteamLanguage& row : kSteamLanguages) {
    // The first exact match wins, so a name differing only in case needs its own row in the table.
    if (std::strcmp(row.m_name, name) == 0) {
      language = row.m_language;
      return true;
    }
  }
  return false;
}

void SteamWarningHook(int32_t /*severity*/, const char* text) { OutputDebugStringA(text); }

int32_t WinMain(HINSTANCE instance, HINSTANCE /*previousInstance*/, const char* commandLine, int32_t /*showCommand*/) {
  CGameApplication* application = CGameApplication::Instance();
  if (application != nullptr && !application->InitFileSystem()) {
    MessageBoxA(nullptr, "The working folder cannot be read, so the game cannot find its data.", "Error", MB_ICONERROR);
    return -1;
  }
  // Only character handling follows the user's locale; number formatting keeps the "C" decimal
  // point.
  std::setlocale(LC_CTYPE, "");

  if (!SteamAPI_Init()) {
    MessageBoxA(nullptr, "Failed to initialize Steam API. Make sure Steam client is running.", "Error", MB_ICONERROR);
    return -1;
  }
  if (ISteamClient* client = SteamClient()) client->SetWarningMessageHook(&SteamWarningHook);
  // The online layer's back end: the offline services over the client above.
  Network::CMain::SetCreator(&Network::CMainSteam::Create);
  // An unlisted language name leaves the system info's current language in force.
  if (ISteamApps* apps = SteamApps()) {
    int32_t language = 0;
    if (LanguageFromSteamName(apps->GetCurrentGameLanguage(), language) && CBaseSystemInfo::Instance() != nullptr) {
      CBaseSystemInfo::Instance()->m_language = language;
    }
  }

  // Stays -1 unless the main loop runs, so missing data or no application also ends with a failure
  // code.
  int32_t exitCode = -1;
  application = CGameApplication::Instance();
  if (application != nullptr) {
    application->MountPackages();
    const std::string missing = application->DescribeMissingData();
    if (missing.empty()) {
      exitCode = RunMainLoop(application, commandLine, instance);
    } else {
      MessageBoxA(nullptr, missing.c_str(), application->GetTitle(), MB_ICONERROR);
    }
  }

  // Steam is shut down last, so the singletons released here can still call it while they are
  // destroyed.
  CBaseSingletonList::Release();
  CBaseSystemInfo::Destroy();
  SteamAPI_Shutdown();
  return exitCode;
}
