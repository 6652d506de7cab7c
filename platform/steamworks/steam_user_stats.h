#pragma once

#include <cstdint>
#include <string>

// The online client's user statistics, achievements, persona and callback
// registration, offline. Statistics and achievements live in a store file in
// the user folder: RequestCurrentStats loads it (a corrupt one is reported
// through the warning hook, kept beside as "<store>.corrupt" and replaced by
// an empty store), StoreStats writes it atomically. The records below are
// queued and delivered by SteamAPI_RunCallbacks to the callbacks registered
// for their id. Main thread only, like the online layer that calls it.

struct UserStatsReceived_t {
  static constexpr int32_t kCallbackId = 1101;
  uint64_t gameId = 0;
  int32_t result = 0;  // 1 = success
  uint64_t userId = 0;
};

struct UserStatsStored_t {
  static constexpr int32_t kCallbackId = 1102;
  uint64_t gameId = 0;
  int32_t result = 0;
};

struct UserAchievementStored_t {
  static constexpr int32_t kCallbackId = 1103;
  uint64_t gameId = 0;
  uint8_t groupAchievement = 0;
  char achievementName[128] = {};  // zero-terminated
  uint32_t currentProgress = 0;
  uint32_t maximumProgress = 0;
};

// A receiver of one kind of record.
class CCallbackBase {
 public:
  virtual ~CCallbackBase() = default;
  virtual void Run(const void* record) = 0;
  bool IsRegistered() const { return m_registered; }

 private:
  friend void SteamAPI_RegisterCallback(CCallbackBase* callback, int32_t callbackId);
  friend void SteamAPI_UnregisterCallback(CCallbackBase* callback);
  bool m_registered = false;
};

// Binds a member function of `Owner` to the records of `Record`; unregisters
// itself when destroyed.
template <class Owner, class Record>
class CCallback : public CCallbackBase {
 public:
  using Handler = void (Owner::*)(Record* record);
  CCallback(Owner* owner, Handler handler) : m_owner(owner), m_handler(handler) {}
  ~CCallback() override;
  void Run(const void* record) override {
    Record copy = *static_cast<const Record*>(record);
    (m_owner->*m_handler)(&copy);
  }

 private:
  Owner* m_owner;
  Handler m_handler;
};

void SteamAPI_RegisterCallback(CCallbackBase* callback, int32_t callbackId);
void SteamAPI_UnregisterCallback(CCallbackBase* callback);

template <class Owner, class Record>
CCallback<Owner, Record>::~CCallback() {
  if (IsRegistered()) SteamAPI_UnregisterCallback(this);
}

class ISteamUserStats {
 public:
  // Loads the store and queues UserStatsReceived_t; false before
  // SteamAPI_Init.
  bool RequestCurrentStats();
  // False before the statistics are loaded, for a name never set, or for a
  // statistic of the other type.
  bool GetStat(const char* name, int32_t* value);
  bool GetStat(const char* name, float* value);
  // False before the statistics are loaded or for an empty name.
  bool SetStat(const char* name, int32_t value);
  bool SetStat(const char* name, float value);
  bool GetAchievement(const char* name, bool* achieved);
  bool SetAchievement(const char* name);
  // Writes the store; on success queues UserStatsStored_t and one
  // UserAchievementStored_t for each achievement set since the last store.
  bool StoreStats();
};

class ISteamFriends {
 public:
  // The user's login name (UTF-8).
  const char* GetPersonaName();
  // Image handle (above 0) of the user's small avatar; 0 when there is none,
  // which offline is always the case unless one was placed.
  int32_t GetSmallFriendAvatar(uint64_t userId);
};

class ISteamUtils {
 public:
  // False, and nothing written, for an unknown image.
  bool GetImageSize(int32_t image, uint32_t* width, uint32_t* height);
  // Copies the RGBA pixels; false when `size` does not hold them all.
  bool GetImageRGBA(int32_t image, uint8_t* destination, int32_t size);
};

// Places a small avatar (RGBA rows, width * height * 4 bytes) for a user, as
// the online client would have it; for tests of the avatar cache.
void SteamOfflineSetAvatar(uint64_t userId, uint32_t width, uint32_t height, const uint8_t* rgba);

// Null before SteamAPI_Init and after SteamAPI_Shutdown.
ISteamUserStats* SteamUserStats();
ISteamFriends* SteamFriends();
ISteamUtils* SteamUtils();

// Game id of the running game, carried by every record delivered.
void SteamOfflineSetAppId(uint64_t appId);
// Where the store lives; by default "online_stats.dat" in the per-user
// data folder "Kestrano".
std::string SteamOfflineStorePath();
// Overrides the store path; empty restores the default.
void SteamOfflineSetStorePath(const std::string& path);
// Forgets the loaded statistics (SteamAPI_Shutdown); the next
// RequestCurrentStats reads the store again.
void SteamOfflineResetUserStats();
// The persona name for a login name and $USER, first one set; "Player"
// when neither is.
std::string SteamOfflinePersonaName(const char* loginName, const char* userVariable);
