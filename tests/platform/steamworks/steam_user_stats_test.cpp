#include "platform/steamworks/steam_user_stats.h"

#include <gtest/gtest.h>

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
      : m_received(this, &CRecorder::OnReceived),
        m_stored(this, &CRecorder::OnStored),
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

TEST_F(SteamUserStatsTest, ADamagedStoreIsReportedKeptAsideAndReplaced) {
  const std::filesystem::path store = m_folders.Root() / "stats.dat";
  SteamOfflineSetStorePath(store.string());
  {
    std::ofstream out(store, std::ios::binary);
    out << "KSOS this is not a store";
  }
  ASSERT_TRUE(SteamAPI_Init());
  SteamClient()->SetWarningMessageHook(&CaptureWarning);
  g_warning.clear();
  CRecorder recorder;
  ASSERT_TRUE(SteamUserStats()->RequestCurrentStats());
  SteamAPI_RunCallbacks();
  EXPECT_EQ(recorder.seen, std::vector<std::string>{"received 42 1"});  // play goes on from empty
  EXPECT_NE(g_warning.find("damaged"), std::string::npos) << g_warning;

  std::ifstream kept(store.string() + ".corrupt", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "KSOS this is not a store");
  std::ifstream replaced(store, std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(replaced)), {});
  SteamOfflineStore read;
  std::string error;
  EXPECT_TRUE(SteamOfflineReadStore(bytes.data(), bytes.size(), read, error)) << error;
  int32_t value = 0;
  EXPECT_FALSE(SteamUserStats()->GetStat("KILLS", &value));
}

TEST_F(SteamUserStatsTest, ThePersonaIsTheUsersName) {
  const struct {
    const char* login;
    const char* user;
    const char* expected;
  } cases[] = {
      {"mira", "other", "mira"}, {"", "tomas", "tomas"}, {nullptr, nullptr, "Player"}, {"", "", "Player"},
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
