#pragma once

#include <cstdint>
#include <functional>
#include <string>

// The online client's start-up interface, offline: start-up always succeeds,
// the game language is the user's choice or follows the locale, and callbacks
// that the services queue are delivered by SteamAPI_RunCallbacks, once per
// frame, on the thread that calls it.

using SteamAPIWarningMessageHook_t = void (*)(int32_t severity, const char* text);

class ISteamClient {
 public:
  void SetWarningMessageHook(SteamAPIWarningMessageHook_t hook) { m_hook = hook; }
  SteamAPIWarningMessageHook_t GetWarningMessageHook() const { return m_hook; }

 private:
  SteamAPIWarningMessageHook_t m_hook = nullptr;
};

class ISteamApps {
 public:
  // The language name chosen at SteamAPI_Init ("english", "german", ...).
  const char* GetCurrentGameLanguage() const { return m_language.c_str(); }

 private:
  friend bool SteamAPI_Init();
  std::string m_language = "english";
};

// Always true. Chooses the game language: the text value "Language" of the
// offline client's settings key (HKEY_CURRENT_USER "Software\Velbrook\Steam",
// see platform/win32/registry.h) when set, else the locale's language.
bool SteamAPI_Init();
// Drops the callbacks not yet delivered.
void SteamAPI_Shutdown();
// Delivers the callbacks queued before this call, in order.
void SteamAPI_RunCallbacks();
// Null before SteamAPI_Init and after SteamAPI_Shutdown.
ISteamClient* SteamClient();
ISteamApps* SteamApps();

// Queues a callback for the next SteamAPI_RunCallbacks; any thread.
void SteamOfflinePostCallback(std::function<void()> callback);
// The client's language name for the first set of LC_ALL, LC_MESSAGES and
// LANG (each may be null), such as "de_DE.UTF-8" -> "german"; "english" when
// none is set or the language has no name.
std::string SteamOfflineLanguageFromLocale(const char* lcAll, const char* lcMessages, const char* lang);
