// The daily income on the map as a player reads it across saving and
// loading: Varno's market and farm, the player's from the start, earn
// nothing ("-") until a day has raised their loyalty to 1, then 11 a day
// (8 from the market, 9 with the farm's tenth beside it, and 2 from the
// farm). A save made at either figure loads showing the same figure.
#include <gtest/gtest.h>

#include <string>

#include "tests/client/window/save_list.h"
#include "tests/harness/campaign_start.h"
#include "tests/harness/game_harness.h"

namespace daily_income_test {

// A game day and a half at the highest speed.
constexpr uint32_t kDayFrames = 2000;

::testing::AssertionResult Save(harness::Game& game) {
  save_list::NextSecond();
  return save_list::SaveFromTheOptions(game);
}

std::string Income(const harness::StateReport& state) {
  const std::vector<std::string> shown = state.Column("daily_income");
  return shown.empty() ? std::string("<none>") : shown.front();
}

}  // namespace daily_income_test

namespace dit = daily_income_test;

TEST(DailyIncomeWindow, TheDailyIncomeReadsTheSameBeforeASaveAndAfterLoadingIt) {
  harness::Game game(harness::HiredOptions("Brann Tolle,Ilse Varga"));
  ASSERT_TRUE(game.Start());
  ASSERT_TRUE(harness::ReachStrategicMap(game, 2));
  EXPECT_EQ(dit::Income(game.State()), "-");
  ASSERT_TRUE(dit::Save(game));
  EXPECT_EQ(dit::Income(game.State()), "-");

  // A day later the towns' loyalty has risen to 1.
  ASSERT_TRUE(game.ClickWindow("MAP_Speed24"));
  ASSERT_TRUE(game.ClickWindow("MAP_Faster"));
  ASSERT_TRUE(game.ClickWindow("MAP_Faster"));
  ASSERT_TRUE(game.RunUntil(
      "the first income", [](const harness::StateReport& state) { return dit::Income(state) != "-"; },
      dit::kDayFrames));
  ASSERT_TRUE(game.ClickWindow("MAP_Pause"));
  EXPECT_EQ(dit::Income(game.State()), "11");
  ASSERT_TRUE(dit::Save(game));
  EXPECT_EQ(dit::Income(game.State()), "11");

  // The first save, then the second, each as it was saved.
  ASSERT_TRUE(save_list::LoadFromTheOptions(game, 1));
  EXPECT_EQ(dit::Income(game.State()), "-");
  ASSERT_TRUE(save_list::LoadFromTheOptions(game, 0));
  EXPECT_EQ(dit::Income(game.State()), "11");
  ASSERT_TRUE(game.RequestClose());
  ASSERT_TRUE(game.RunUntilExit(30));
  EXPECT_EQ(game.ExitStatus(), 0) << game.StandardError();
}
