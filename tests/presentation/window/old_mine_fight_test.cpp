// The squad of two meets the Old Mine's armed garrison through the game's
// window: round the building's west side out of the door posts' sight, on
// guard on their flank, the two shoot the raiders of the door posts of their
// own accord, bring both down and stand unhurt; still on guard where they
// stop north of the east post's raider, they bring it down too; one opens
// the door and both look in through the doorway until the raiders inside
// are down as well, and the level is won.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/harness/game_harness.h"
#include "tests/harness/level_view.h"
#include "tests/harness/old_mine_plan.h"
#include "tests/presentation/window/old_mine_entry.h"

#if defined(__SANITIZE_ADDRESS__)
#define OLD_MINE_FIGHT_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define OLD_MINE_FIGHT_TEST_SANITIZED 1
#endif
#endif

namespace old_mine_fight_test {

constexpr int32_t kRaiders = 2;

// The building stage roughly doubles the run, which under the sanitizers is
// longer than the continuous-integration budget allows: there the run stops
// after the outside posts, and the plain build's test run plays it to the end.
#if defined(OLD_MINE_FIGHT_TEST_SANITIZED)
constexpr bool kTakeTheBuilding = false;
#else
constexpr bool kTakeTheBuilding = true;
#endif

harness::GameOptions Options() {
  harness::GameOptions options = old_mine_entry::Options();
  for (auto& [name, value] : options.environment)
    if (name == "KST_TEST_HIRE") value = "Ilse Varga,Cora Lind";
  // The fight's long waits leave the window undrawn.
  options.undrawnWaits = true;
  return options;
}

}  // namespace old_mine_fight_test

namespace omft = old_mine_fight_test;

TEST(OldMineFight, GuardsTakeThePostsAndTheBuilding) {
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
    EXPECT_EQ(fighters.at(member).health, 55.0);
    EXPECT_GE(fighters.at(member).shots, 1);
  }
  EXPECT_GE(fighters.at(first).hits + fighters.at(second).hits, 2);
  EXPECT_TRUE(game.ExpectGolden("winner_door_posts_taken", {12, 3000}));

  // Still on guard where they stop north of the east post's raider: it
  // falls, and both stand unhurt.
  ASSERT_TRUE(harness::TakeTheEastPost(game));
  EXPECT_EQ(harness::RaidersStanding(game.State()), 2);
  fighters = harness::FightersOf(game.State());
  for (int32_t member : {first, second}) {
    SCOPED_TRACE(member);
    EXPECT_TRUE(fighters.at(member).standing);
    EXPECT_EQ(fighters.at(member).health, 55.0);
  }

  // Through the opened door the two bring down the raiders inside: all five
  // lie, both mercenaries stand, and the action bar offers to leave.
  if (!old_mine_fight_test::kTakeTheBuilding) {
    ASSERT_TRUE(game.RequestClose());
    ASSERT_TRUE(game.RunUntilExit(30));
    return;
  }
  ASSERT_TRUE(harness::TakeTheBuilding(game));
  fighters = harness::FightersOf(game.State());
  int32_t raidersDown = 0;
  for (const auto& [id, fighter] : fighters) raidersDown += fighter.side == omft::kRaiders && !fighter.standing ? 1 : 0;
  EXPECT_EQ(raidersDown, 5);
  EXPECT_EQ(harness::RaidersStanding(game.State()), 0);
  for (int32_t member : {first, second}) {
    SCOPED_TRACE(member);
    EXPECT_TRUE(fighters.at(member).standing);
    EXPECT_GT(fighters.at(member).health, 0.0);
  }
  EXPECT_GE(fighters.at(first).hits + fighters.at(second).hits, 5);
  ASSERT_TRUE(game.RunUntil(
      "the level won",
      [](const harness::StateReport& state) {
        const auto exit = state.Window("CMD_LeaveLevel");
        return exit.has_value() && exit->enabled;
      },
      120));
  {
    // The yard before the opened door, with the door posts' raiders down and
    // the action bar; the room inside is left out, since where the last
    // raiders fall and what numbers float over the pair vary from run to run.
    harness::Picture screen;
    ASSERT_TRUE(game.TakePicture(screen));
    EXPECT_TRUE(harness::MatchesGolden(screen.Crop(400, 60, 624, 440), harness::GoldenFolder() + "/winner_mine_won.png",
                                       {12, 3000}, game.RunFolder()));
  }

  ASSERT_TRUE(game.RequestClose());
  ASSERT_TRUE(game.RunUntilExit(30));
  EXPECT_EQ(game.ExitStatus(), 0) << game.StandardError();
}
