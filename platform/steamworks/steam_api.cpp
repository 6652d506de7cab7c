#include "platform/steamworks/steam_api.h"

#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>

#include "platform/steamworks/steam_user_stats.h"
#include "platform/win32/registry.h"

namespace steam_api {

struct State {
  bool m_running = false;
  ISteamClient m_client;
  ISteamApps m_apps;
  std::mutex m_lock;
  std::deque<std::function<void()>> m_callbacks;
};

State& Get() {
  static State state;
  return state;
}

struct LocaleName {
  const char* m_code;
  const char* m_name;
};

constexpr LocaleName kLocaleNames[] = {
    {"en", "english"}, {"de", "german"},  {"fr", "french"}, {"it", "italian"}, {"es", "spanish"},    {"ja", "japanese"},
    {"ko", "koreana"}, {"ru", "russian"}, {"cs", "czech"},  {"pl", "polish"},  {"pt", "portuguese"}, {"zh", "schinese"},
};

std::string LanguageFromSettings() {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Velbrook\\Steam", 0, KEY_READ, &key) != ERROR_SUCCESS) return {};
  char text[64] = {};
  DWORD size = sizeof(text);
  DWORD type = 0;
  std::string language;
  if (RegQueryValueExA(key, "Language", nullptr, &type, reinterpret_cast<BYTE*>(text), &size) == ERROR_SUCCESS &&
      type == REG_SZ) {
    language = text;
  }
  RegCloseKey(key);
  return language;
}

}  // namespace steam_api

std::string SteamOfflineLanguageFromLocale(const char* lcAll, const char* lcMessages, const char* lang) {
  const char* chosen = nullptr;
  for (const char* candidate : {lcAll, lcMessages, lang}) {
    if (candidate != nullptr && candidate[0] != '\0') {
      chosen = candidate;
      break;
    }
  }
  if (chosen == nullptr || std::strlen(chosen) < 2) return "english";
  for (const auto& entry : steam_api::kLocaleNames) {
    if (std::strncmp(chosen, entry.m_code, 2) == 0 &&
        (chosen[2] == '\0' || chosen[2] == '_' || chosen[2] == '.' || chosen[2] == '@' || chosen[2] == '-')) {
      return entry.m_name;
    }
  }
  return "english";
}

bool SteamAPI_Init() {
  steam_api::State& state = steam_api::Get();
  std::string language = steam_api::LanguageFromSettings();
  if (language.empty()) {
    language = SteamOfflineLanguageFromLocale(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"));
  }
  state.m_apps.m_language = language;
  state.m_running = true;
  return true;
}

void SteamAPI_Shutdown() {
  steam_api::State& state = steam_api::Get();
  std::lock_guard<std::mutex> guard(state.m_lock);
  state.m_running = false;
  state.m_callbacks.clear();
  state.m_client.SetWarningMessageHook(nullptr);
  SteamOfflineResetUserStats();
}

void SteamAPI_RunCallbacks() {
  steam_api::State& state = steam_api::Get();
  std::deque<std::function<void()>> due;
  {
    std::lock_guard<std::mutex> guard(state.m_lock);
    if (!state.m_running) return;
    due.swap(state.m_callbacks);
  }
  for (auto& callback : due) callback();
}

ISteamClient* SteamClient() {
  steam_api::State& state = steam_api::Get();
  return state.m_running ? &state.m_client : nullptr;
}

ISteamApps* SteamApps() {
  steam_api::State& state = steam_api::Get();
  return state.m_running ? &state.m_apps : nullptr;
}

void SteamOfflinePostCallback(std::function<void()> callback) {
  if (!callback) return;
  steam_api::State& state = steam_api::Get();
  std::lock_guard<std::mutex> guard(state.m_lock);
  state.m_callbacks.push_back(std::move(callback));
}
