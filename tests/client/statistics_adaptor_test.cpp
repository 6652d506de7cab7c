/*
 * Exercises CNetwork, which passes the game's statistics and achievements on to an online layer,
 * with CRecordingMain in that layer's place. The recorder writes down calls as text such as "Set 9
 * 500", so the tests can compare their exact order as well as the values. ForgetCalls drops what
 * was logged before the step a test looks at. The last test runs without the fixture and so
 * without a layer.
 */
#include "client/statistics_adaptor.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "code_shared/network/main.h"
#include "tests/code_shared/network/recording_main.h"

namespace statistics_adaptor_test {

using Client::CNetwork;
using RecordingNetwork::CRecordingMain;

class StatisticsAdaptorTest : public testing::Test {
 protected:
  void SetUp() override {
    // The recorder must be in place before the adaptor is built, because the constructor already
    // registers names and a profile listener with the layer.
    CRecordingMain::Install();
    adaptor = std::make_unique<CNetwork>("bin_win32\\", "/home/player/.local/share/Kestrano", 0);
  }
  void TearDown() override {
    // The adaptor goes first, while the layer it registered with still exists. Instance and
    // creator are reached through static calls, so they could otherwise outlive the fixture and
    // reach the test that expects no layer.
    adaptor.reset();
    Network::CMain::DestroyInstance();
    Network::CMain::SetCreator(nullptr);
  }

  CRecordingMain& Main() { return CRecordingMain::Get(); }
  // Calls made from now on.
  void ForgetCalls() { Main().calls.clear(); }

  std::unique_ptr<CNetwork> adaptor;
};

TEST_F(StatisticsAdaptorTest, StartRegistersEveryNameWithTheSettingsOfTheGame) {
  CRecordingMain& main = Main();
  EXPECT_TRUE(main.started);
  EXPECT_TRUE(Network::IsInitialized());
  const Network::CMainSettings& settings = main.GetSettings();
  EXPECT_EQ(settings.flags, 0u);
  EXPECT_EQ(settings.smallValues, (std::map<uint32_t, uint8_t>{{0, 7}, {1, 6}, {6, 6}, {2, 10}}));
  ASSERT_EQ(main.profiles.owners.size(), 1u);
  EXPECT_EQ(main.profiles.owners[0], adaptor.get());

  const auto& statistics = main.GetStatisticRegistry().GetById();
  ASSERT_EQ(statistics.size(), 27u);
  for (const auto& [id, definition] : statistics) {
    EXPECT_EQ(definition.slot, -1);
    EXPECT_EQ(definition.defaultValue.GetKind(), Network::CVariableValue::kInt32);
    EXPECT_EQ(definition.defaultValue.GetInt32(), 0);
  }
  EXPECT_EQ(statistics.at(0).name, "ENEMIESKILLED");
  EXPECT_EQ(statistics.at(1).name, "MELEEATTACKS");
  EXPECT_EQ(statistics.at(9).name, "BULLETSFIRED");
  EXPECT_EQ(statistics.at(26).name, "MONEYSPENTSHOP");

  const Network::CAchievementRegistry& achievements = main.GetAchievementRegistry();
  EXPECT_EQ(achievements.GetById().size(), 50u);
  EXPECT_FALSE(achievements.IsRegistered(20));
  EXPECT_FALSE(achievements.IsRegistered(45));
  EXPECT_EQ(achievements.Find(26).name, "ACH_REBEL_ARMY");
  EXPECT_EQ(achievements.Find(27).name, "ACH_GETTING_STARTED");
  EXPECT_EQ(achievements.FindIdByName("ACH_ONIOMANIA"), 51);
  // Registered last: the shared slot -1 names it.
  EXPECT_EQ(achievements.GetBySlot().at(-1), 51);
  // All 27 statistics share slot -1 too, and the lookup by slot keeps the one registered last.
  EXPECT_EQ(main.GetStatisticRegistry().GetBySlot().at(-1), 26);
}

TEST_F(StatisticsAdaptorTest, SecondAdaptorAddsNoSecondProfileListener) {
  // Built while the fixture's adaptor is still alive. Its third argument replaces the flags, 0
  // becoming 1, but the listener count stays at one.
  CNetwork second("a", "b", 1);
  EXPECT_EQ(Main().profiles.owners.size(), 1u);
  EXPECT_EQ(Main().GetSettings().flags, 1u);
}

TEST_F(StatisticsAdaptorTest, IntegerStatisticsAreStoredAndEarnTheirAchievements) {
  struct CCase {
    int32_t statistic;
    int32_t value;
    // Achievement ids expected for the value: statistic 7 at 1 unlocks 2, and 8 at 3 unlocks 4.
    // Values of 0 and -1 unlock nothing, and statistics 0, 14 and 26 have no achievement here.
    std::vector<int32_t> unlocked;
  } cases[] = {
      {7, 0, {}},    {7, 1, {2}},   {8, 3, {4}}, {10, 1, {9}},   {11, 1, {11}}, {12, 2, {12}}, {13, 1, {13}},
      {15, 1, {16}}, {24, 1, {25}}, {0, 50, {}}, {26, 9000, {}}, {14, 1, {}},   {24, -1, {}},
  };
  for (const CCase& test : cases) {
    SCOPED_TRACE(testing::Message() << "statistic " << test.statistic << " = " << test.value);
    // Unlocks accumulate and statistics 7 and 24 occur twice, so each case starts afresh. The
    // framework's own TearDown pairs with the last SetUp made here.
    TearDown();
    SetUp();
    ForgetCalls();
    adaptor->SetStatInt(test.statistic, test.value);
    ASSERT_GE(Main().calls.size(), 2u);
    EXPECT_EQ(Main().calls[0], "Set " + std::to_string(test.statistic) + " " + std::to_string(test.value));
    EXPECT_EQ(Main().calls[1], "Store");
    EXPECT_EQ(Main().achievements.unlockOrder, test.unlocked);
    EXPECT_EQ(adaptor->GetStatInt(test.statistic), test.value);
  }
}

TEST_F(StatisticsAdaptorTest, BulletsFiredIsSentWithoutStoreOrCheck) {
  ForgetCalls();
  adaptor->SetStatInt(9, 500);
  EXPECT_EQ(Main().calls, (std::vector<std::string>{"Set 9 500"}));
  // AddStatInt reads the value and sets the sum, 500 + 3 = 503; statistic 9 skips the store on
  // this path as well.
  adaptor->AddStatInt(9, 3);
  EXPECT_EQ(Main().calls, (std::vector<std::string>{"Set 9 500", "Get 9", "Set 9 503"}));
}

TEST_F(StatisticsAdaptorTest, GrenadeVarietyReadsAllFourBackWhateverTheValuePassed) {
  for (int32_t statistic : {3, 5, 6}) adaptor->SetStatInt(statistic, 1);
  EXPECT_TRUE(Main().achievements.unlocked.empty());  // statistic 4 still reads 0
  ForgetCalls();
  // The check reads back 3, 5, 4 and 6 and unlocks 5 when none is 0, so 1 and 7 count alike. It
  // stops at the first 0, hence the lone "Get 3" further down.
  adaptor->SetStatInt(4, 7);
  EXPECT_EQ(Main().calls,
            (std::vector<std::string>{"Set 4 7", "Store", "Get 3", "Get 5", "Get 4", "Get 6", "Unlock 5"}));

  // Setting one of them to 0 afterwards finds a 0 and unlocks nothing more.
  ForgetCalls();
  adaptor->SetStatInt(3, 0);
  EXPECT_EQ(Main().calls, (std::vector<std::string>{"Set 3 0", "Store", "Get 3"}));
}

TEST_F(StatisticsAdaptorTest, AddingToAFreshStatisticStartsFromItsDefault) {
  ForgetCalls();
  adaptor->AddStatInt(24, 1);
  EXPECT_EQ(Main().calls, (std::vector<std::string>{"Get 24", "Set 24 1", "Store", "Unlock 25"}));
  EXPECT_EQ(adaptor->GetStatInt(24), 1);
  adaptor->AddStatInt(24, 1);
  EXPECT_EQ(Main().achievements.unlockOrder, (std::vector<int32_t>{25}));  // unlocked once
}

TEST_F(StatisticsAdaptorTest, CallsPassThePrimaryProfile) {
  adaptor->SetStatFloat(14, 2.5f);
  EXPECT_EQ(adaptor->GetStatFloat(14), 2.5f);
  adaptor->UnlockAchievement(38);
  Network::CProfile* primary = &Main().profiles.primary;
  for (Network::CProfile* profile : Main().statistics.profiles) EXPECT_EQ(profile, primary);
  ASSERT_EQ(Main().achievements.profiles.size(), 1u);
  EXPECT_EQ(Main().achievements.profiles[0], primary);
  ForgetCalls();
  adaptor->SetStatFloat(14, 3.0f);  // floats are never stored or checked
  adaptor->StoreStats();
  EXPECT_EQ(Main().calls, (std::vector<std::string>{"SetFloat 14 3.000000", "Store"}));
}

TEST_F(StatisticsAdaptorTest, UpdateAndShutdownReachTheOnlineLayer) {
  adaptor->Update(0.25f);
  EXPECT_EQ(Main().updates, (std::vector<float>{0.25f}));
  Main().profiles.busy = {0};
  EXPECT_FALSE(adaptor->IsShutdownComplete());
  Main().profiles.busy.clear();
  EXPECT_TRUE(adaptor->IsShutdownComplete());
  // TearDown calls DestroyInstance again after this, so a second call has to be harmless.
  Network::CMain::DestroyInstance();
  EXPECT_TRUE(adaptor->IsShutdownComplete());  // the layer is gone
}

TEST(StatisticsAdaptorWithoutLayerTest, CallsDoNothingAndReadsAnswerZero) {
  CNetwork adaptor("a", "b", 0);
  adaptor.SetStatInt(7, 1);
  adaptor.UnlockAchievement(3);
  // The read below still gives 0 after adding 5: without a layer the adaptor keeps no count of its
  // own.
  adaptor.AddStatInt(24, 5);
  EXPECT_EQ(adaptor.GetStatInt(24), 0);
  EXPECT_EQ(adaptor.GetStatFloat(1), 0.0f);
  EXPECT_TRUE(adaptor.IsShutdownComplete());
}

}  // namespace statistics_adaptor_test
