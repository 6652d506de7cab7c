// A campaign as a player new to the game meets it, through the window: New
// Game with two mercenaries hired, the strategic map, the squad sent straight
// to the Old Mine, and the mine's fight won by selecting both and
// right-clicking each raider the squad sees in turn, without a walk, a
// stance or a guard order, and without a switch that changes the fight.
#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "rules/campaign/side_relations.h"
#include "tests/harness/campaign_start.h"
#include "tests/harness/game_harness.h"
#include "tests/harness/old_mine_plan.h"

namespace {

// The Old Mine's number among the locations, and its garrison.
constexpr int32_t kOldMine = 4;
constexpr int32_t kGarrison = 5;
// Frames the fight may take: ten minutes of the level's clock.
constexpr uint32_t kFightFrames = 36000;

}  // namespace

TEST(NewPlayer, TwoHiresMarchToTheOldMineAndWinItByAttackingEachRaiderInTurn) {
  harness::Game game(harness::HiredOptions("Ilse Varga,Cora Lind"));
  ASSERT_TRUE(game.Start());
  ASSERT_TRUE(harness::ReachStrategicMap(game, 2));
  const std::optional<harness::ReportedLocation> held = game.State().Location(kOldMine);
  ASSERT_TRUE(held.has_value());
  EXPECT_EQ(held->side, harness::kEnemySide);
  EXPECT_EQ(held->garrison, kGarrison);

  // Straight there from the landing, as the squad stands, at the fastest
  // speed: the squad comes in at the field's south-west by night.
  ASSERT_TRUE(harness::SendSquadToTheOldMine(game));
  ASSERT_TRUE(harness::WaitForLevel(game, 3000));
  ASSERT_EQ(harness::RaidersStanding(game.State()), kGarrison);

  ASSERT_TRUE(harness::WinAsANewPlayer(game, kFightFrames));
  const std::map<int32_t, harness::FighterState> fighters = harness::FightersOf(game.State());
  int32_t membersStanding = 0;
  int32_t raidersDown = 0;
  for (const auto& [id, fighter] : fighters) {
    if (fighter.side == Logic::KS::kSidePlayer) membersStanding += fighter.standing && fighter.health > 0.0 ? 1 : 0;
    if (fighter.side == harness::kEnemySide) raidersDown += fighter.standing ? 0 : 1;
  }
  EXPECT_EQ(raidersDown, kGarrison);
  EXPECT_GE(membersStanding, 1);
  // Won: Exit leads out, and the mine is the player's.
  ASSERT_TRUE(game.RunUntil(
      "the level won",
      [](const harness::StateReport& state) {
        const auto exit = state.Window("CMD_LeaveLevel");
        return exit.has_value() && exit->enabled;
      },
      600));
  const std::optional<harness::ReportedLocation> won = game.State().Location(kOldMine);
  ASSERT_TRUE(won.has_value());
  EXPECT_EQ(won->side, Logic::KS::kSidePlayer);
  EXPECT_EQ(won->garrison, 0);
  EXPECT_TRUE(game.ExpectGolden("new_player_mine_won", {12, 3000}));

  ASSERT_TRUE(game.RequestClose());
  ASSERT_TRUE(game.RunUntilExit(30));
  EXPECT_EQ(game.ExitStatus(), 0) << game.StandardError();
}
