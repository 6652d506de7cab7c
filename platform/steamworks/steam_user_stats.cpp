#include "platform/steamworks/steam_user_stats.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <map>
#include <memory>
#include <vector>

#include "platform/steamworks/offline_store.h"
#include "platform/steamworks/steam_api.h"
#include "platform/win32/shell_folders.h"
#include "platform/win32/whole_file.h"

namespace steam_user_stats {

struct State {
  ISteamUserStats stats;
  ISteamFriends friends;
  ISteamUtils utils;
  uint64_t appId = 0;
  std::string storePath;
  std::string personaName;
  bool loaded = false;
  // The stored file could not be read nor moved aside: storing would lose it.
  bool blocked = false;
  SteamOfflineStore store;
  // Achievements set since the last successful store, in the order set.
  std::vector<std::string> unconfirmed;
  std::multimap<int32_t, CCallbackBase*> callbacks;
  struct Image {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgba;
  };
  std::map<uint64_t, int32_t> avatars;  // user id -> image handle
  std::vector<Image> images;            // handle - 1
};

State& Get() {
  static State state;
  return state;
}

bool Running() { return SteamClient() != nullptr; }

// One line per message: through the game's warning hook when it set one
// (which shows it its own way), on standard error otherwise.
void Report(const std::string& text) {
  ISteamClient* client = SteamClient();
  if (SteamAPIWarningMessageHook_t hook = client != nullptr ? client->GetWarningMessageHook() : nullptr) {
    hook(1, (text + "\n").c_str());
  } else {
    std::fprintf(stderr, "%s\n", text.c_str());
  }
}

// Hands a copy of the record to the callbacks registered for its id when
// SteamAPI_RunCallbacks runs; a callback unregistered by then is skipped.
template <class Record>
void Post(const Record& record) {
  SteamOfflinePostCallback([record = Record(record)]() mutable {
    State& state = Get();
    // Records belong to the game running when they are delivered.
    record.gameId = state.appId;
    std::vector<CCallbackBase*> receivers;
    auto range = state.callbacks.equal_range(Record::kCallbackId);
    for (auto it = range.first; it != range.second; ++it) receivers.push_back(it->second);
    for (CCallbackBase* receiver : receivers) {
      bool still = false;
      auto again = state.callbacks.equal_range(Record::kCallbackId);
      for (auto it = again.first; it != again.second; ++it) still = still || it->second == receiver;
      if (still) receiver->Run(&record);
    }
  });
}

bool WriteStore(const std::string& path, const SteamOfflineStore& store) {
  const std::filesystem::path target(path);
  if (target.has_parent_path() && !Win32CreateFolderTree(target.parent_path().string())) return false;
  const std::vector<uint8_t> bytes = SteamOfflineWriteStore(store);
  return Win32ReplaceWholeFile(path, std::string(bytes.begin(), bytes.end()));
}

// Moves a store that cannot be used out of the way under a name not taken yet
// (an earlier damaged copy is never replaced); empty when it could not be.
std::string KeepAside(const std::string& path) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string aside = path + ".corrupt" + (attempt == 0 ? std::string() : std::to_string(attempt));
    std::error_code error;
    if (std::filesystem::symlink_status(aside, error).type() != std::filesystem::file_type::not_found) continue;
    std::filesystem::rename(path, aside, error);
    return error ? std::string() : aside;
  }
  return std::string();
}

void Load(State& state) {
  state.store = SteamOfflineStore{};
  state.unconfirmed.clear();
  state.loaded = true;
  state.blocked = false;
  const std::string path = SteamOfflineStorePath();
  std::string bytes;
  std::string error;
  const Win32FileRead read = Win32ReadWholeFile(path, bytes, error);
  if (read == Win32FileRead::kMissing) return;  // first run: nothing stored yet
  if (read == Win32FileRead::kRead) {
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    if (SteamOfflineReadStore(data, bytes.size(), state.store, error)) return;
    state.store = SteamOfflineStore{};
  }
  // Play goes on from an empty store, but what was stored is never replaced
  // by it: kept aside when it can be moved, left alone (and nothing stored
  // over it) when it cannot.
  const std::string problem = read == Win32FileRead::kRead ? "is damaged" : "cannot be read";
  const std::string aside = KeepAside(path);
  if (!aside.empty()) {
    Report("Statistics store \"" + path + "\" " + problem + " (" + error + "); it was kept as \"" + aside +
           "\" and a new store is begun.");
  } else {
    state.blocked = true;
    Report("Statistics store \"" + path + "\" " + problem + " (" + error +
           ") and could not be moved aside; it is left as it is and no statistics will be stored over it.");
  }
}

}  // namespace steam_user_stats

void SteamAPI_RegisterCallback(CCallbackBase* callback, int32_t callbackId) {
  if (callback == nullptr || callback->m_registered) return;
  steam_user_stats::Get().callbacks.emplace(callbackId, callback);
  callback->m_registered = true;
}

void SteamAPI_UnregisterCallback(CCallbackBase* callback) {
  if (callback == nullptr) return;
  auto& callbacks = steam_user_stats::Get().callbacks;
  for (auto it = callbacks.begin(); it != callbacks.end();) {
    it = it->second == callback ? callbacks.erase(it) : std::next(it);
  }
  callback->m_registered = false;
}

bool ISteamUserStats::RequestCurrentStats() {
  if (!steam_user_stats::Running()) return false;
  steam_user_stats::State& state = steam_user_stats::Get();
  steam_user_stats::Load(state);
  UserStatsReceived_t record;
  record.result = 1;
  record.userId = static_cast<uint64_t>(getuid());
  steam_user_stats::Post(record);
  return true;
}

bool ISteamUserStats::GetStat(const char* name, int32_t* value) {
  steam_user_stats::State& state = steam_user_stats::Get();
  if (!state.loaded || name == nullptr || value == nullptr) return false;
  auto found = state.store.intStats.find(name);
  if (found == state.store.intStats.end()) return false;
  *value = found->second;
  return true;
}

bool ISteamUserStats::GetStat(const char* name, float* value) {
  steam_user_stats::State& state = steam_user_stats::Get();
  if (!state.loaded || name == nullptr || value == nullptr) return false;
  auto found = state.store.floatStats.find(name);
  if (found == state.store.floatStats.end()) return false;
  *value = found->second;
  return true;
}

bool ISteamUserStats::SetStat(const char* name, int32_t value) {
  steam_user_stats::State& state = steam_user_stats::Get();
  const size_t length = name != nullptr ? std::strlen(name) : 0;
  if (!state.loaded || length == 0 || length > kSteamOfflineStoreMaxName) return false;
  if (state.store.floatStats.count(name) != 0) return false;
  state.store.intStats[name] = value;
  return true;
}

bool ISteamUserStats::SetStat(const char* name, float value) {
  steam_user_stats::State& state = steam_user_stats::Get();
  const size_t length = name != nullptr ? std::strlen(name) : 0;
  if (!state.loaded || length == 0 || length > kSteamOfflineStoreMaxName) return false;
  if (state.store.intStats.count(name) != 0) return false;
  state.store.floatStats[name] = value;
  return true;
}

bool ISteamUserStats::GetAchievement(const char* name, bool* achieved) {
  steam_user_stats::State& state = steam_user_stats::Get();
  if (!state.loaded || name == nullptr || name[0] == '\0' || achieved == nullptr) return false;
  *achieved = state.store.achievements.count(name) != 0;
  return true;
}

bool ISteamUserStats::SetAchievement(const char* name) {
  steam_user_stats::State& state = steam_user_stats::Get();
  const size_t length = name != nullptr ? std::strlen(name) : 0;
  if (!state.loaded || length == 0 || length > kSteamOfflineStoreMaxName) return false;
  if (state.store.achievements.insert(name).second) state.unconfirmed.push_back(name);
  return true;
}

bool ISteamUserStats::StoreStats() {
  steam_user_stats::State& state = steam_user_stats::Get();
  if (!state.loaded || !steam_user_stats::Running()) return false;
  const std::string path = SteamOfflineStorePath();
  if (state.blocked) {
    steam_user_stats::Report("Statistics were not stored: \"" + path + "\" could not be read and is kept as it is.");
    return false;
  }
  if (!steam_user_stats::WriteStore(path, state.store)) {
    steam_user_stats::Report("Statistics store \"" + path + "\" could not be written.");
    return false;
  }
  UserStatsStored_t stored;
  stored.result = 1;
  steam_user_stats::Post(stored);
  for (const std::string& name : state.unconfirmed) {
    UserAchievementStored_t record;
    std::memcpy(record.achievementName, name.data(), std::min(name.size(), sizeof(record.achievementName) - 1));
    steam_user_stats::Post(record);
  }
  state.unconfirmed.clear();
  return true;
}

std::string SteamOfflinePersonaName(const char* loginName, const char* userVariable) {
  if (loginName != nullptr && loginName[0] != '\0') return loginName;
  if (userVariable != nullptr && userVariable[0] != '\0') return userVariable;
  return "Player";
}

const char* ISteamFriends::GetPersonaName() {
  steam_user_stats::State& state = steam_user_stats::Get();
  if (state.personaName.empty()) {
    std::string login;
    passwd entry{};
    passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_name != nullptr) {
      login = found->pw_name;
    }
    state.personaName = SteamOfflinePersonaName(login.c_str(), std::getenv("USER"));
  }
  return state.personaName.c_str();
}

int32_t ISteamFriends::GetSmallFriendAvatar(uint64_t userId) {
  const auto& avatars = steam_user_stats::Get().avatars;
  auto found = avatars.find(userId);
  return found != avatars.end() ? found->second : 0;
}

bool ISteamUtils::GetImageSize(int32_t image, uint32_t* width, uint32_t* height) {
  const auto& images = steam_user_stats::Get().images;
  if (image <= 0 || static_cast<size_t>(image) > images.size() || width == nullptr || height == nullptr) return false;
  *width = images[image - 1].width;
  *height = images[image - 1].height;
  return true;
}

bool ISteamUtils::GetImageRGBA(int32_t image, uint8_t* destination, int32_t size) {
  const auto& images = steam_user_stats::Get().images;
  if (image <= 0 || static_cast<size_t>(image) > images.size() || destination == nullptr || size < 0) return false;
  const std::vector<uint8_t>& rgba = images[image - 1].rgba;
  if (static_cast<size_t>(size) < rgba.size()) return false;
  std::memcpy(destination, rgba.data(), rgba.size());
  return true;
}

void SteamOfflineSetAvatar(uint64_t userId, uint32_t width, uint32_t height, const uint8_t* rgba) {
  steam_user_stats::State& state = steam_user_stats::Get();
  steam_user_stats::State::Image image;
  image.width = width;
  image.height = height;
  if (rgba != nullptr) image.rgba.assign(rgba, rgba + size_t{width} * height * 4);
  state.images.push_back(std::move(image));
  state.avatars[userId] = static_cast<int32_t>(state.images.size());
}

ISteamUserStats* SteamUserStats() { return steam_user_stats::Running() ? &steam_user_stats::Get().stats : nullptr; }
ISteamFriends* SteamFriends() { return steam_user_stats::Running() ? &steam_user_stats::Get().friends : nullptr; }
ISteamUtils* SteamUtils() { return steam_user_stats::Running() ? &steam_user_stats::Get().utils : nullptr; }

void SteamOfflineSetAppId(uint64_t appId) { steam_user_stats::Get().appId = appId; }

std::string SteamOfflineStorePath() {
  const steam_user_stats::State& state = steam_user_stats::Get();
  if (!state.storePath.empty()) return state.storePath;
  const std::string root = Win32GetUserDataRoot();
  return (root.empty() ? std::string(".") : root) + "/Kestrano/online_stats.dat";
}

void SteamOfflineSetStorePath(const std::string& path) { steam_user_stats::Get().storePath = path; }

void SteamOfflineResetUserStats() {
  steam_user_stats::State& state = steam_user_stats::Get();
  state.loaded = false;
  state.blocked = false;
  state.store = SteamOfflineStore{};
  state.unconfirmed.clear();
}
