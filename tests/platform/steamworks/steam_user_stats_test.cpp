#include "platform/steamworks/steam_user_stats.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/steamworks/offline_store.h"
#include "platform/steamworks/steam_api.h"
#include "tests/platform/win32/scoped_user_folders.h"

namespace steam_user_stats_test {

// Everything the registered callbacks saw, in delivery order.
class CRecorder {
 public:
  CRecorder()
      : m_received(this, &CRecorder::OnReceived), m_stored(this, &CRecorder::OnStored),
        m_achievement(this, &CRecorder::OnAchievement) {
    SteamAPI_RegisterCallback(&m_received, UserStatsReceived_t::kCallbackId);
    SteamAPI_RegisterCallback(&m_stored, UserStatsStored_t::kCallbackId);
    SteamAPI_RegisterCallback(&m_achievement, UserAchievementStored_t::kCallbackId);
  }
  void StopAchievements() { SteamAPI_UnregisterCallback(&m_achievement); }

  std::vector<std::string> seen;

 private:
  void OnReceived(UserStatsReceived_t* record) {
    seen.push_back("received " + std::to_string(record->gameId) + " " + std::to_string(record->result));
  }
  void OnStored(UserStatsStored_t* record) { seen.push_back("stored " + std::to_string(record->gameId)); }
  void OnAchievement(UserAchievementStored_t* record) {
    seen.push_back(std::string("achievement ") + record->achievementName);
  }

  CCallback<CRecorder, UserStatsReceived_t> m_received;
  CCallback<CRecorder, UserStatsStored_t> m_stored;
  CCallback<CRecorder, UserAchievementStored_t> m_achievement;
};

class SteamUserStatsTest : public testing::Test {
 protected:
  void SetUp() override {
    SteamOfflineSetStorePath("");
    SteamOfflineSetAppId(42);
  }
  void TearDown() override {
    SteamAPI_Shutdown();
    SteamOfflineSetStorePath("");
  }
  ScopedUserFolders m_folders;
};

TEST_F(SteamUserStatsTest, NothingIsOfferedBeforeStartUp) {
  SteamAPI_Shutdown();
  EXPECT_EQ(SteamUserStats(), nullptr);
  EXPECT_EQ(SteamFriends(), nullptr);
  EXPECT_EQ(SteamUtils(), nullptr);
  ASSERT_TRUE(SteamAPI_Init());
  ASSERT_NE(SteamUserStats(), nullptr);
  // Nothing is read or written before the statistics were asked for.
  int32_t value = 0;
  EXPECT_FALSE(SteamUserStats()->GetStat("KILLS", &value));
  EXPECT_FALSE(SteamUserStats()->SetStat("KILLS", 1));
  EXPECT_FALSE(SteamUserStats()->StoreStats());
}

TEST_F(SteamUserStatsTest, StatisticsKeepTheirTypeAndNamesMustBeGiven) {
  ASSERT_TRUE(SteamAPI_Init());
  ISteamUserStats* stats = SteamUserStats();
  ASSERT_TRUE(stats->RequestCurrentStats());
  int32_t integer = 5;
  float real = 0.0f;
  EXPECT_FALSE(stats->GetStat("KILLS", &integer));  // never set
  EXPECT_EQ(integer, 5);
  EXPECT_TRUE(stats->SetStat("KILLS", 9));
  EXPECT_TRUE(stats->GetStat("KILLS", &integer));
  EXPECT_EQ(integer, 9);
  EXPECT_FALSE(stats->GetStat("KILLS", &real));
  EXPECT_FALSE(stats->SetStat("KILLS", 1.5f));
  EXPECT_FALSE(stats->SetStat("", 1));
  EXPECT_FALSE(stats->SetStat(std::string(200, 'A').c_str(), 1));
  EXPECT_FALSE(stats->SetAchievement(""));
  bool achieved = true;
  EXPECT_TRUE(stats->GetAchievement("ACH_X", &achieved));
  EXPECT_FALSE(achieved);
}

TEST_F(SteamUserStatsTest, RecordsArriveInOrderOnlyWhenCallbacksRun) {
  ASSERT_TRUE(SteamAPI_Init());
  CRecorder recorder;
  ISteamUserStats* stats = SteamUserStats();
  ASSERT_TRUE(stats->RequestCurrentStats());
  EXPECT_TRUE(recorder.seen.empty());
  SteamAPI_RunCallbacks();
  EXPECT_EQ(recorder.seen, std::vector<std::string>{"received 42 1"});

  recorder.seen.clear();
  EXPECT_TRUE(stats->SetAchievement("ACH_B"));
  EXPECT_TRUE(stats->SetAchievement("ACH_A"));
  EXPECT_TRUE(stats->SetAchievement("ACH_B"));  // already set: confirmed once
  ASSERT_TRUE(stats->StoreStats());
  ASSERT_TRUE(stats->StoreStats());  // nothing new to confirm
  SteamAPI_RunCallbacks();
  EXPECT_EQ(recorder.seen,
            (std::vector<std::string>{"stored 42", "achievement ACH_B", "achievement ACH_A", "stored 42"}));

  // A receiver that left hears nothing more.
  recorder.seen.clear();
  recorder.StopAchievements();
  stats->SetAchievement("ACH_C");
  stats->StoreStats();
  SteamAPI_RunCallbacks();
  EXPECT_EQ(recorder.seen, std::vector<std::string>{"stored 42"});
}

TEST_F(SteamUserStatsTest, StoredValuesSurviveARestart) {
  ASSERT_TRUE(SteamAPI_Init());
  ASSERT_TRUE(SteamUserStats()->RequestCurrentStats());
  SteamUserStats()->SetStat("KILLS", 31);
  SteamUserStats()->SetStat("DISTANCE", 7.25f);
  SteamUserStats()->SetAchievement("ACH_A");
  SteamUserStats()->SetStat("UNSTORED", 1);
  ASSERT_TRUE(SteamUserStats()->StoreStats());
  SteamUserStats()->SetStat("LATE", 1);  // after the store: lost with the session
  SteamAPI_Shutdown();

  const std::filesystem::path store = m_folders.DataRoot() / "Kestrano" / "online_stats.dat";
  EXPECT_EQ(SteamOfflineStorePath(), store.string());
  EXPECT_TRUE(std::filesystem::exists(store));
  EXPECT_FALSE(std::filesystem::exists(store.string() + ".tmp"));

  ASSERT_TRUE(SteamAPI_Init());
  ASSERT_TRUE(SteamUserStats()->RequestCurrentStats());
  int32_t kills = 0;
  float distance = 0.0f;
  bool achieved = false;
  EXPECT_TRUE(SteamUserStats()->GetStat("KILLS", &kills));
  EXPECT_EQ(kills, 31);
  EXPECT_TRUE(SteamUserStats()->GetStat("DISTANCE", &distance));
  EXPECT_EQ(distance, 7.25f);
  EXPECT_TRUE(SteamUserStats()->GetAchievement("ACH_A", &achieved));
  EXPECT_TRUE(achieved);
  EXPECT_FALSE(SteamUserStats()->GetStat("LATE", &kills));
}

std::string g_warning;
void CaptureWarning(int32_t /*severity*/, const char* text) { g_warning = text; }

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A store of many statistics as an earlier game left it.
std::vector<uint8_t> FullStore() {
  SteamOfflineStore full;
  for (int i = 0; i < 400; ++i) full.intStats["STAT_" + std::to_string(i)] = i;
  return SteamOfflineWriteStore(full);
}

// Whatever is wrong with the stored file, play goes on from an empty store,
// the file is kept aside under a name not yet taken, and the next store
// writes a new file beside it.
TEST_F(SteamUserStatsTest, AStoreThatCannotBeUsedIsReportedAndKeptAside) {
  const std::vector<uint8_t> full = FullStore();
  const struct {
    const char* name;
    bool directory;  // a store that exists but cannot be read
    bool earlierCopy;
    const char* reason;
    const char* aside;
  } cases[] = {
      {"damaged", false, false, "damaged", ".corrupt"},
      {"truncated after an earlier damage", false, true, "damaged", ".corrupt1"},
      {"unreadable", true, false, "cannot be read", ".corrupt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path store = m_folders.Root() / c.name / "stats.dat";
    std::filesystem::create_directories(store.parent_path());
    SteamOfflineSetStorePath(store.string());
    if (c.directory) {
      std::filesystem::create_directories(store / "inner");
    } else {
      std::ofstream(store, std::ios::binary)
          .write(reinterpret_cast<const char*>(full.data()), static_cast<std::streamsize>(full.size() / 2));
    }
    if (c.earlierCopy) std::ofstream(store.string() + ".corrupt") << "earlier";
    ASSERT_TRUE(SteamAPI_Init());
    SteamClient()->SetWarningMessageHook(&CaptureWarning);
    g_warning.clear();
    CRecorder recorder;
    ASSERT_TRUE(SteamUserStats()->RequestCurrentStats());
    SteamAPI_RunCallbacks();
    EXPECT_EQ(recorder.seen, std::vector<std::string>{"received 42 1"});
    EXPECT_NE(g_warning.find(c.reason), std::string::npos) << g_warning;
    EXPECT_NE(g_warning.find(store.string() + c.aside), std::string::npos) << g_warning;
    int32_t value = 0;
    EXPECT_FALSE(SteamUserStats()->GetStat("STAT_0", &value));

    ASSERT_TRUE(SteamUserStats()->SetStat("KILLS", 3));
    ASSERT_TRUE(SteamUserStats()->StoreStats());
    const std::filesystem::path aside = store.string() + c.aside;
    if (c.directory) {
      EXPECT_TRUE(std::filesystem::is_directory(aside / "inner"));
    } else {
      EXPECT_EQ(ReadFile(aside).size(), full.size() / 2);
    }
    if (c.earlierCopy) {
      EXPECT_EQ(ReadFile(store.string() + ".corrupt"), "earlier");
    }
    const std::string written = ReadFile(store);
    SteamOfflineStore read;
    std::string error;
    EXPECT_TRUE(SteamOfflineReadStore(reinterpret_cast<const uint8_t*>(written.data()), written.size(), read, error));
    EXPECT_EQ(read.intStats.size(), 1u);
    SteamAPI_Shutdown();
  }
}

// When the unusable store cannot even be moved, nothing is stored over it.
TEST_F(SteamUserStatsTest, AStoreThatCannotBeMovedAsideIsNeverOverwritten) {
  const std::filesystem::path store = m_folders.Root() / "stats.dat";
  SteamOfflineSetStorePath(store.string());
  std::ofstream(store, std::ios::binary) << "KSOS this is not a store";
  // Every name it could be kept under is taken.
  std::ofstream(store.string() + ".corrupt") << "taken";
  for (int i = 1; i < 100; ++i) std::ofstream(store.string() + ".corrupt" + std::to_string(i)) << "taken";
  ASSERT_TRUE(SteamAPI_Init());
  SteamClient()->SetWarningMessageHook(&CaptureWarning);
  ASSERT_TRUE(SteamUserStats()->RequestCurrentStats());
  EXPECT_NE(g_warning.find("left as it is"), std::string::npos) << g_warning;
  ASSERT_TRUE(SteamUserStats()->SetStat("KILLS", 3));
  g_warning.clear();
  EXPECT_FALSE(SteamUserStats()->StoreStats());
  EXPECT_NE(g_warning.find("not stored"), std::string::npos) << g_warning;
  EXPECT_EQ(ReadFile(store), "KSOS this is not a store");
}

// Each message reaches the player once: through the game's hook when it set
// one, else on standard error.
TEST_F(SteamUserStatsTest, EachStoreMessageIsShownOnce) {
  static int s_calls = 0;
  for (const bool hooked : {true, false}) {
    SCOPED_TRACE(hooked);
    const std::filesystem::path store = m_folders.Root() / (hooked ? "hooked" : "plain") / "stats.dat";
    std::filesystem::create_directories(store.parent_path());
    SteamOfflineSetStorePath(store.string());
    std::ofstream(store, std::ios::binary) << "damaged";
    ASSERT_TRUE(SteamAPI_Init());
    s_calls = 0;
    if (hooked) SteamClient()->SetWarningMessageHook([](int32_t, const char*) { ++s_calls; });
    testing::internal::CaptureStderr();
    ASSERT_TRUE(SteamUserStats()->RequestCurrentStats());
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(s_calls, hooked ? 1 : 0);
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), hooked ? 0 : 1) << printed;
    SteamAPI_Shutdown();
  }
}

TEST_F(SteamUserStatsTest, ThePersonaIsTheUsersName) {
  const struct {
    const char* login;
    const char* user;
    const char* expected;
  } cases[] = {
      {"mira", "other", "mira"},
      {"", "tomas", "tomas"},
      {nullptr, nullptr, "Player"},
      {"", "", "Player"},
  };
  for (const auto& c : cases) EXPECT_EQ(SteamOfflinePersonaName(c.login, c.user), c.expected);

  ASSERT_TRUE(SteamAPI_Init());
  EXPECT_STRNE(SteamFriends()->GetPersonaName(), "");
  EXPECT_EQ(SteamFriends()->GetSmallFriendAvatar(0), 0);
  uint32_t width = 7;
  uint32_t height = 7;
  EXPECT_FALSE(SteamUtils()->GetImageSize(1, &width, &height));
  EXPECT_EQ(width, 7u);
}

}  // namespace steam_user_stats_test
