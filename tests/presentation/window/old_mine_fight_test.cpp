// The squad of two fights the Old Mine's armed garrison through the game's
// window and wins: round the building's west side out of the door posts'
// sight, on guard on their flank, the two shoot the raiders of the door
// posts of their own accord; from behind the building's north-east corner
// the first right-clicks the raider of the east post and her rifle fires and
// hits, the second readies her grenade on the quick bar and throws it, and
// it goes off; then the building is taken.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/harness/game_harness.h"
#include "tests/harness/level_view.h"
#include "tests/harness/old_mine_plan.h"
#include "tests/presentation/window/old_mine_entry.h"

namespace old_mine_fight_test {

constexpr int64_t kRounds = 10;
constexpr int64_t kGrenade = 22;

harness::GameOptions Options() {
  harness::GameOptions options = old_mine_entry::Options();
  for (auto& [name, value] : options.environment)
    if (name == "KST_TEST_HIRE") value = "Ilse Varga,Cora Lind";
  return options;
}

int64_t Carried(const harness::StateReport& state, int32_t member, int64_t item) {
  int64_t count = 0;
  for (const auto* line : state.FindAll("squad_item"))
    if (line->size() == 4 && std::stoi((*line)[0]) == member && std::stoll((*line)[2]) == item)
      count += std::stoll((*line)[3]);
  return count;
}

}  // namespace old_mine_fight_test

namespace omft = old_mine_fight_test;

TEST(OldMineFight, TwoMercenariesWinTheMine) {
  harness::Game game(omft::Options());
  ASSERT_TRUE(old_mine_entry::EnterOldMine(game));
  const std::map<int32_t, harness::WorldPoint> squad = harness::SquadMembers(game.State());
  ASSERT_EQ(squad.size(), 2u) << game.State().Text();
  ASSERT_TRUE(game.PressKey(XK_1));
  const int32_t first = *harness::SelectedCharacters(game.State()).begin();
  ASSERT_TRUE(game.PressKey(XK_2));
  const int32_t second = *harness::SelectedCharacters(game.State()).begin();
  ASSERT_NE(first, second);
  ASSERT_EQ(harness::RaidersStanding(game.State()), 5);

  // On guard on the door posts' flank, both shoot of their own accord.
  ASSERT_TRUE(harness::TakeTheDoorPosts(game));
  std::map<int32_t, harness::FighterState> fighters = harness::FightersOf(game.State());
  EXPECT_EQ(harness::RaidersStanding(game.State()), 3);
  for (int32_t member : {first, second}) {
    SCOPED_TRACE(member);
    EXPECT_TRUE(fighters.at(member).standing);
    EXPECT_GE(fighters.at(member).shots, 1);
  }
  EXPECT_GE(fighters.at(first).hits + fighters.at(second).hits, 2);

  // The east post: an attack ordered with a right click, a grenade thrown
  // from the quick bar.
  const int64_t shots = fighters.at(first).shots;
  const int64_t hits = fighters.at(first).hits;
  const int64_t rounds = omft::Carried(game.State(), first, omft::kRounds);
  const int64_t grenades = omft::Carried(game.State(), second, omft::kGrenade);
  ASSERT_GE(grenades, 1);
  ASSERT_EQ(game.State().Number("explosions"), 0);
  ASSERT_TRUE(harness::TakeTheEastPost(game));
  ASSERT_TRUE(game.RunUntil("the grenade gone off", [](const harness::StateReport& state) {
    return state.Number("explosions") >= 1;
  }, 300));
  fighters = harness::FightersOf(game.State());
  EXPECT_GT(fighters.at(first).shots, shots);
  EXPECT_GT(fighters.at(first).hits, hits);
  EXPECT_EQ(omft::Carried(game.State(), first, omft::kRounds), rounds - (fighters.at(first).shots - shots));
  EXPECT_EQ(omft::Carried(game.State(), second, omft::kGrenade), grenades - 1);
  EXPECT_EQ(harness::RaidersStanding(game.State()), 2);

  ASSERT_TRUE(harness::TakeTheBuilding(game));
  fighters = harness::FightersOf(game.State());
  EXPECT_EQ(harness::RaidersStanding(game.State()), 0);
  EXPECT_TRUE(fighters.at(first).standing);
  EXPECT_TRUE(fighters.at(second).standing);
  EXPECT_GE(fighters.at(first).hits + fighters.at(second).hits, 5);
  EXPECT_TRUE(game.ExpectGolden("winner_old_mine_won", {12, 3000}));

  ASSERT_TRUE(game.RequestClose());
  ASSERT_TRUE(game.RunUntilExit(30));
  EXPECT_EQ(game.ExitStatus(), 0) << game.StandardError();
}
