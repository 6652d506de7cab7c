/*
 * Runs the Steam network layer against the offline client and checks start-up, statistics,
 * achievements, pausing and shutdown. StartLayer starts the client, creates the layer and
 * registers the definitions; after that, progress happens in Update, which delivers the client's
 * answers. Results therefore often need two updates, one for the confirmation and one for the
 * announcement. Restart tears both down in the middle of a test, so that a second layer has to
 * read back what the first one stored.
 */
#include "code_shared/network/main_steam.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "code_shared/network/achievement_manager_steam.h"
#include "code_shared/network/profile_manager_steam.h"
#include "platform/steamworks/steam_api.h"
#include "platform/steamworks/steam_user_stats.h"
#include "tests/platform/win32/scoped_user_folders.h"

namespace main_steam_test {

using Network::CMain;
using Network::CVariableValue;

constexpr uint64_t kAppId = 4242;
constexpr int32_t kKills = 0;
constexpr int32_t kDistance = 1;
// Registered with -1 but never written, so reading it has to fall back on the registered value.
constexpr int32_t kNeverSet = 2;
constexpr int32_t kFirstBlood = 10;
constexpr int32_t kVeteran = 11;

// Counts the stores the client confirms: each StoreStats call makes one.
class CStoreCounter {
 public:
  CStoreCounter() : m_callback(this, &CStoreCounter::OnStored) {
    SteamAPI_RegisterCallback(&m_callback, UserStatsStored_t::kCallbackId);
  }
  int32_t count = 0;

 private:
  void OnStored(UserStatsStored_t* /*record*/) { ++count; }
  CCallback<CStoreCounter, UserStatsStored_t> m_callback;
};

std::string g_warning;
// The hook takes a plain function, so the text goes into a global. Each warning replaces the one
// before.
void CaptureWarning(int32_t /*severity*/, const char* text) { g_warning = text; }

// The back end as the game starts it: the offline client, then the layer,
// then the definitions.
class MainSteamTest : public testing::Test {
 protected:
  void SetUp() override {
    SteamOfflineSetStorePath("");
    CMain::SetCreator(&Network::CMainSteam::Create);
  }
  // The layer goes before the client it talks to, and the creator is cleared only once no instance
  // is left. Restart keeps the same order.
  void TearDown() override {
    CMain::DestroyInstance();
    CMain::SetCreator(nullptr);
    SteamAPI_Shutdown();
  }

  // The definitions are registered before the first Update, which is when the statistics arrive.
  // Failures use EXPECT because ASSERT cannot be used in a function that returns a value. A new
  // layer knows nothing of the old one's definitions or connections, so this runs in full again
  // after Restart.
  CMain& StartLayer() {
    EXPECT_TRUE(SteamAPI_Init());
    Network::CMainSettings settings;
    settings.applicationId = kAppId;
    EXPECT_TRUE(Network::InitializeMain(settings));
    CMain& main = *CMain::GetInstance();
    main.GetStatisticRegistry().Register(kKills, -1, "KILLS", CVariableValue::FromInt32(0));
    main.GetStatisticRegistry().Register(kDistance, -1, "DISTANCE", CVariableValue::FromFloat(0.5f));
    main.GetStatisticRegistry().Register(kNeverSet, -1, "NEVER", CVariableValue::FromInt32(-1));
    main.GetAchievementRegistry().Register(kFirstBlood, -1, "ACH_FIRST_BLOOD");
    main.GetAchievementRegistry().Register(kVeteran, -1, "ACH_VETERAN");
    main.GetAchievementManager()->unlockSignal.Connect(this, [this](Network::CProfile* profile, int32_t id) {
      m_announced.push_back({profile, id});
    });
    return main;
  }

  // What was stored is left alone for the next StartLayer to read. The list is cleared so that
  // later checks see only announcements from the new layer.
  void Restart() {
    CMain::DestroyInstance();
    SteamAPI_Shutdown();
    m_announced.clear();
  }

  // Lives as long as the test, so the layers before and after a Restart work with the same
  // folders.
  ScopedUserFolders m_folders;
  std::vector<std::pair<Network::CProfile*, int32_t>> m_announced;
};

TEST_F(MainSteamTest, TheLayerIsReadyFromTheFirstUpdateWithTheUsersPersona) {
  CMain& main = StartLayer();
  Network::CProfile* primary = main.GetProfileManager()->GetPrimaryProfile();
  EXPECT_EQ(main.GetState(), CMain::kStateStarting);
  // Until the statistics have arrived the answer is 2, not known yet; afterwards it is 0 for
  // locked or 1 for unlocked.
  EXPECT_EQ(main.GetAchievementManager()->IsUnlocked(primary, kFirstBlood), 2);
  EXPECT_TRUE(main.GetStatisticManager()->IsPending(primary));

  int32_t signIns = 0;
  // Connected before the first Update, which may already raise the signal. The second update must
  // not raise it again.
  main.GetProfileManager()->signInSignal.Connect(this, [&](Network::CProfileManager*, Network::CProfile* profile) {
    EXPECT_EQ(profile, primary);
    ++signIns;
  });
  main.Update(0.016f);
  EXPECT_EQ(main.GetState(), CMain::kStateReady);
  EXPECT_EQ(main.GetAchievementManager()->IsUnlocked(primary, kFirstBlood), 0);
  main.Update(0.016f);
  EXPECT_EQ(signIns, 1);

  EXPECT_EQ(primary->GetName(), Network::ProfileNameFromUtf8(SteamFriends()->GetPersonaName()));
  EXPECT_FALSE(primary->GetName().empty());
  // Profile indices start at 0 while the default names count from 1.
  EXPECT_EQ(main.GetProfileManager()->GetProfile(3)->GetName(), u"Player 4");
  EXPECT_FALSE(main.GetProfileManager()->GetProfile(3)->IsSignedIn());
  EXPECT_NE(main.GetVariableManager(), nullptr);
  EXPECT_NE(main.GetLeaderboardManager(), nullptr);
  EXPECT_NE(main.GetMatchmaking(), nullptr);
}

TEST_F(MainSteamTest, StatisticsAndUnlocksPersistAcrossARestart) {
  {
    // The inner block destroys the store counter before Restart shuts the client down.
    CMain& main = StartLayer();
    CStoreCounter stores;
    main.Update(0.016f);
    ASSERT_EQ(main.GetState(), CMain::kStateReady);
    Network::CProfile* primary = main.GetProfileManager()->GetPrimaryProfile();
    Network::Statistic::CManager& stats = *main.GetStatisticManager();
    EXPECT_TRUE(stats.SetValue(primary, kKills, CVariableValue::FromInt32(7)));
    EXPECT_TRUE(stats.SetValue(primary, kDistance, CVariableValue::FromFloat(2.5f)));
    EXPECT_TRUE(stats.Store());

    main.GetAchievementManager()->Unlock(primary, kFirstBlood);
    main.GetAchievementManager()->Unlock(primary, kFirstBlood);  // awaiting confirmation: no second store
    // Setting an achievement is not enough: it reads as locked until the client confirms the
    // store.
    EXPECT_EQ(main.GetAchievementManager()->IsUnlocked(primary, kFirstBlood), 0);
    main.Update(0.016f);  // the confirmation arrives
    EXPECT_EQ(main.GetAchievementManager()->IsUnlocked(primary, kFirstBlood), 1);
    EXPECT_TRUE(m_announced.empty());
    main.Update(0.016f);  // and is announced in the next update, once
    main.Update(0.016f);
    ASSERT_EQ(m_announced.size(), 1u);
    EXPECT_EQ(m_announced[0], std::make_pair(primary, kFirstBlood));

    main.GetAchievementManager()->Unlock(primary, kFirstBlood);  // already unlocked
    main.Update(0.016f);
    main.Update(0.016f);
    EXPECT_EQ(m_announced.size(), 1u);
    // Three Unlock calls lead to one store: the second finds the first still waiting and the third
    // finds the achievement unlocked. The other store is the one for the statistics.
    EXPECT_EQ(stores.count, 2);  // the statistics, and the first unlock only
  }
  Restart();

  CMain& main = StartLayer();
  Network::CProfile* primary = main.GetProfileManager()->GetPrimaryProfile();
  main.Update(0.016f);
  ASSERT_EQ(main.GetState(), CMain::kStateReady);
  EXPECT_EQ(main.GetAchievementManager()->IsUnlocked(primary, kFirstBlood), 1);
  EXPECT_EQ(main.GetAchievementManager()->IsUnlocked(primary, kVeteran), 0);
  CVariableValue value;
  // The value starts without a kind; the kind that comes back matches the registered default,
  // Int32 for kills and Float for distance.
  main.GetStatisticManager()->GetValue(primary, kKills, value);
  EXPECT_EQ(value.GetKind(), CVariableValue::kInt32);
  EXPECT_EQ(value.GetInt32(), 7);
  main.GetStatisticManager()->GetValue(primary, kDistance, value);
  EXPECT_EQ(value.GetKind(), CVariableValue::kFloat);
  EXPECT_EQ(value.GetFloat(), 2.5f);
  main.GetStatisticManager()->GetValue(primary, kNeverSet, value);
  EXPECT_EQ(value.GetInt32(), -1);  // the registered default
  // An unlock read back from the store is not announced again.
  EXPECT_TRUE(m_announced.empty());
}

TEST_F(MainSteamTest, AnUnlockWhoseStoreFailedIsTriedAgain) {
  CMain& main = StartLayer();
  main.Update(0.016f);
  Network::CProfile* primary = main.GetProfileManager()->GetPrimaryProfile();
  // A store path below a plain file cannot be written.
  const std::filesystem::path blocker = m_folders.Root() / "blocker";
  std::ofstream(blocker) << "x";
  SteamOfflineSetStorePath((blocker / "stats.dat").string());
  // A failed store must end the wait for confirmation. Otherwise the second Unlock below would be
  // ignored, like a repeated call while the first is pending.
  main.GetAchievementManager()->Unlock(primary, kVeteran);
  main.Update(0.016f);
  main.Update(0.016f);
  EXPECT_EQ(main.GetAchievementManager()->IsUnlocked(primary, kVeteran), 0);

  SteamOfflineSetStorePath((m_folders.Root() / "stats.dat").string());
  main.GetAchievementManager()->Unlock(primary, kVeteran);
  main.Update(0.016f);
  main.Update(0.016f);
  EXPECT_EQ(main.GetAchievementManager()->IsUnlocked(primary, kVeteran), 1);
  // Only the attempt that was stored is announced.
  EXPECT_EQ(m_announced.size(), 1u);
  SteamOfflineSetStorePath("");
}

TEST_F(MainSteamTest, StatisticsTakeOnlyIntegersAndFloats) {
  CMain& main = StartLayer();
  main.Update(0.016f);
  Network::CProfile* primary = main.GetProfileManager()->GetPrimaryProfile();
  const char16_t text[] = u"x";
  const uint8_t bytes[2] = {1, 2};
  // One value of each kind that is refused, and an empty one. Even FromInt64(1), which would fit
  // the 32-bit statistic, is not narrowed.
  const CVariableValue refused[] = {CVariableValue::FromInt64(1), CVariableValue::FromDouble(1.0),
                                    CVariableValue::FromWideString(text), CVariableValue::FromBytes(bytes, 2),
                                    CVariableValue()};
  for (const CVariableValue& value : refused) {
    EXPECT_FALSE(main.GetStatisticManager()->SetValue(primary, kKills, value)) << value.GetKind();
  }
  // An unregistered statistic has no name the client accepts.
  EXPECT_FALSE(main.GetStatisticManager()->SetValue(primary, 99, CVariableValue::FromInt32(1)));
}

TEST_F(MainSteamTest, AnUnlockBeforeTheStatisticsArriveIsForgotten) {
  CMain& main = StartLayer();
  Network::CProfile* primary = main.GetProfileManager()->GetPrimaryProfile();
  main.GetAchievementManager()->Unlock(primary, kVeteran);
  main.Update(0.016f);
  main.Update(0.016f);
  // The early call is dropped rather than queued: once the statistics are in, the achievement
  // reads 0, locked, and nothing is announced.
  EXPECT_EQ(main.GetAchievementManager()->IsUnlocked(primary, kVeteran), 0);
  EXPECT_TRUE(m_announced.empty());
}

TEST_F(MainSteamTest, ConfirmationsForOtherGamesOrUnknownNamesAreIgnored) {
  CMain& main = StartLayer();
  Network::CProfile* primary = main.GetProfileManager()->GetPrimaryProfile();
  // Records of another game: the statistics never arrive, and the manager
  // reads the achievements itself once 10 seconds have passed.
  SteamOfflineSetAppId(kAppId + 1);
  main.Update(5.0f);
  EXPECT_EQ(main.GetState(), CMain::kStateStarting);
  // The wait has to exceed 10 seconds: 5 + 5 is still starting, and the extra 0.5 tips it over.
  main.Update(5.0f);
  EXPECT_EQ(main.GetState(), CMain::kStateStarting);
  main.Update(0.5f);
  EXPECT_EQ(main.GetState(), CMain::kStateReady);

  SteamOfflineSetAppId(kAppId);
  // These go straight to the client, past the manager, so the confirmations reach it without an
  // Unlock of its own. Only the registered name is matched to an id and announced.
  ASSERT_TRUE(SteamUserStats()->SetAchievement("ACH_NOT_OURS"));
  ASSERT_TRUE(SteamUserStats()->SetAchievement("ACH_VETERAN"));
  ASSERT_TRUE(SteamUserStats()->StoreStats());
  main.Update(0.016f);
  main.Update(0.016f);
  EXPECT_EQ(m_announced, (std::vector<std::pair<Network::CProfile*, int32_t>>{{primary, kVeteran}}));
  // An id that was never registered reads as locked.
  EXPECT_EQ(main.GetAchievementManager()->IsUnlocked(primary, -1), 0);
}

TEST_F(MainSteamTest, ARefusedRequestIsRepeatedUntilTheClientRuns) {
  // The layer made before the client has started cannot ask for statistics.
  Network::CMainSettings settings;
  settings.applicationId = kAppId;
  ASSERT_TRUE(Network::InitializeMain(settings));
  CMain& main = *CMain::GetInstance();
  // Twenty seconds is well past the 10-second fallback, yet the layer must not become ready while
  // no client is running.
  main.Update(20.0f);
  EXPECT_EQ(main.GetState(), CMain::kStateStarting);
  ASSERT_TRUE(SteamAPI_Init());
  main.Update(0.016f);  // asks again; the answer comes with the callbacks
  main.Update(0.016f);
  EXPECT_EQ(main.GetState(), CMain::kStateReady);
}

TEST_F(MainSteamTest, ShutdownWaitsWhileAProfileIsBusy) {
  CMain& main = StartLayer();
  main.Update(0.016f);
  Network::CProfileManager& profiles = *main.GetProfileManager();
  int32_t completions = 0;
  profiles.operationCompleteSignal.Connect(this, [&](Network::CProfileManager*, Network::CProfile* profile) {
    EXPECT_EQ(profile, profiles.GetProfile(1));
    ++completions;
  });
  ASSERT_TRUE(profiles.GetProfile(1)->StartOperation());
  // A refused request still moves the state to shutting down. The caller keeps updating and asks
  // again until it gets true.
  EXPECT_FALSE(main.RequestShutdown());
  EXPECT_EQ(main.GetState(), CMain::kStateShuttingDown);
  main.Update(0.6f);
  EXPECT_FALSE(main.RequestShutdown());
  // The operation still blocks at 0.6 seconds and is finished by 1.2, having signalled completion
  // once.
  main.Update(0.6f);
  EXPECT_EQ(completions, 1);
  EXPECT_TRUE(main.RequestShutdown());
  EXPECT_EQ(main.GetState(), CMain::kStateShuttingDown);  // stays, though ready again otherwise
}

TEST_F(MainSteamTest, ThePauseIsPulsedThroughTheAchievementManager) {
  CMain& main = StartLayer();
  std::vector<bool> changes;
  main.pauseSignal.Connect(this, [&](CMain* source, bool paused) {
    EXPECT_EQ(source, &main);
    changes.push_back(paused);
  });
  main.SetPaused(true);
  EXPECT_TRUE(main.IsPaused());
  main.GetAchievementManager()->PulsePause();
  EXPECT_FALSE(main.IsPaused());
  // The first true comes from SetPaused. The pulse then sends true and false although the layer is
  // already paused, and leaves it unpaused.
  EXPECT_EQ(changes, (std::vector<bool>{true, true, false}));
}

TEST_F(MainSteamTest, ADamagedStoreIsReportedAndPlayStartsAfresh) {
  const std::filesystem::path store = m_folders.DataRoot() / "Kestrano" / "online_stats.dat";
  std::filesystem::create_directories(store.parent_path());
  {
    // The inner block closes the stream, so the bytes are on disk before the client reads them.
    std::ofstream out(store, std::ios::binary);
    out << "garbage";
  }
  // The client is started ahead of StartLayer because the hook must be in place before the store
  // is read. The SteamAPI_Init inside StartLayer is then a second call and has to succeed too.
  ASSERT_TRUE(SteamAPI_Init());
  SteamClient()->SetWarningMessageHook(&CaptureWarning);
  g_warning.clear();
  CMain& main = StartLayer();
  main.Update(0.016f);
  EXPECT_EQ(main.GetState(), CMain::kStateReady);
  EXPECT_NE(g_warning.find("damaged"), std::string::npos);
  // The unreadable store is kept under another name, so its content is not lost when a new one is
  // written.
  EXPECT_TRUE(std::filesystem::exists(store.string() + ".corrupt"));

  Network::CProfile* primary = main.GetProfileManager()->GetPrimaryProfile();
  // The new store must work like any other: 3 is written, both sides are torn down, and the next
  // layer reads 3 back.
  EXPECT_TRUE(main.GetStatisticManager()->SetValue(primary, kKills, CVariableValue::FromInt32(3)));
  EXPECT_TRUE(main.GetStatisticManager()->Store());
  Restart();
  CMain& again = StartLayer();
  again.Update(0.016f);
  CVariableValue value;
  again.GetStatisticManager()->GetValue(again.GetProfileManager()->GetPrimaryProfile(), kKills, value);
  EXPECT_EQ(value.GetInt32(), 3);
}

}  // namespace main_steam_test
