// The squad in the Old Mine as a player meets it in the game's window: a
// new campaign with two mercenaries hired, the location entered as soon as
// the campaign begins (KST_TEST_ENTER_LOCATION stands in for the squad's
// march there), the mercenaries and the mine's garrison placed in the level
// and shown, and the fight run for some seconds of game time.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <optional>
#include <string>

#include "rules/campaign/side_relations.h"
#include "tests/harness/game_harness.h"
#include "tests/presentation/window/old_mine_entry.h"

namespace old_mine_squad_test {

struct Side {
  int64_t present = 0;
  int64_t standing = 0;
  int64_t shots = 0;
};

struct Member {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float health = 0.0f;
};

std::map<int32_t, Side> Sides(const harness::StateReport& state) {
  std::map<int32_t, Side> sides;
  for (const harness::SidePresence& side : state.Sides())
    sides[side.side] = Side{side.present, side.standing, side.shots};
  return sides;
}

std::map<int32_t, Member> Members(const harness::StateReport& state) {
  std::map<int32_t, Member> members;
  for (const harness::ReportedMember& member : state.SquadMembers())
    members[member.id] = Member{member.x, member.y, member.z, member.health};
  return members;
}

}  // namespace old_mine_squad_test

TEST(OldMineSquad, TheHiredSquadAndTheGarrisonArePlacedInTheLevel) {
  harness::Game game(old_mine_entry::Options());
  ASSERT_TRUE(old_mine_entry::EnterOldMine(game));

  // The two hired mercenaries and the mine's five defenders (its garrison
  // of 2, 2 and 1 by level) stand in the level.
  std::map<int32_t, old_mine_squad_test::Side> sides = old_mine_squad_test::Sides(game.State());
  ASSERT_EQ(sides.size(), 2u) << game.State().Text();
  EXPECT_EQ(sides[Logic::KS::kSidePlayer].present, 2);
  EXPECT_EQ(sides[Logic::KS::kSidePlayer].standing, 2);
  EXPECT_EQ(sides[harness::kEnemySide].present, 5);
  EXPECT_EQ(sides[harness::kEnemySide].standing, 5);
  const std::map<int32_t, old_mine_squad_test::Member> entered = old_mine_squad_test::Members(game.State());
  ASSERT_EQ(entered.size(), 2u);
  for (const auto& [id, member] : entered) {
    EXPECT_GT(member.health, 0.0f) << id;
    // On the level's ground, outside the building (x -40..40, z -30..30).
    EXPECT_LT(std::fabs(member.x), 300.0f) << id;
    EXPECT_LT(std::fabs(member.z), 300.0f) << id;
    EXPECT_FALSE(std::fabs(member.x) < 40.0f && std::fabs(member.z) < 30.0f) << id;
  }
  // The building's door, shut.
  const std::vector<harness::ReportedDoor> doors = game.State().Doors();
  ASSERT_FALSE(doors.empty());
  EXPECT_EQ(doors.front().state, 2);

  // The camera starts on the squad's first member, who is drawn there with
  // the second beside the pond: the picture OldMineWindow checks at the same
  // moment.
  const std::optional<harness::ReportedCamera> camera = game.State().Camera();
  ASSERT_TRUE(camera.has_value());
  const old_mine_squad_test::Member& first = entered.begin()->second;
  EXPECT_NEAR(camera->x, first.x, 1.0f);
  EXPECT_NEAR(camera->z, first.z, 1.0f);
  EXPECT_TRUE(game.ExpectGolden("old_mine_default_camera", {12, 3000}));

  // Ten seconds of game time: everyone still stands, the squad where it
  // was put.
  ASSERT_TRUE(game.RunFrames(600));
  sides = old_mine_squad_test::Sides(game.State());
  EXPECT_EQ(sides[Logic::KS::kSidePlayer].standing, 2);
  EXPECT_EQ(sides[harness::kEnemySide].standing, 5);
  EXPECT_EQ(old_mine_squad_test::Members(game.State()).size(), 2u);
  ASSERT_TRUE(game.RequestClose());
  ASSERT_TRUE(game.RunUntilExit(30));
  EXPECT_EQ(game.ExitStatus(), 0) << game.StandardError();
}
