// The squad fights the Old Mine's garrison through the game's window: sent
// to the ground south of the building, it is seen and a raider of the door
// posts comes for it; one mercenary right-clicks the raider and shoots it
// down with her rifle; the other readies her grenade on the quick bar and
// throws it at the raider of the other post.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/harness/game_harness.h"
#include "tests/harness/level_view.h"
#include "tests/presentation/window/old_mine_entry.h"
#include "tests/presentation/window/old_mine_fight.h"

namespace old_mine_fight_test {

constexpr int64_t kGrenade = 22;
// The garrison's posts before the door, and the ground south of them
// where the squad is seen from there.
const harness::WorldPoint kWestDoorPost{-18.0f, 0.0f, 42.0f};
const harness::WorldPoint kEastDoorPost{18.0f, 0.0f, 42.0f};
const harness::WorldPoint kShooterGround{-60.0f, 0.0f, 110.0f};
const harness::WorldPoint kThrowerGround{-25.0f, 0.0f, 110.0f};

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

namespace omf = old_mine_fight;
namespace omft = old_mine_fight_test;

TEST(OldMineFight, ARaiderRightClickedIsShotDownAndAGrenadeIsThrownFromTheQuickBar) {
  harness::Game game(omft::Options());
  ASSERT_TRUE(old_mine_entry::EnterOldMine(game));
  ASSERT_EQ(harness::SquadMembers(game.State()).size(), 2u) << game.State().Text();
  const std::map<int32_t, omf::Fighter> posted = omf::Fighters(game.State());
  const int32_t west = omf::EnemyNear(game.State(), omft::kWestDoorPost);
  const int32_t east = omf::EnemyNear(game.State(), omft::kEastDoorPost);
  ASSERT_TRUE(west != -1 && east != -1 && west != east) << game.State().Text();

  // The first member to the ground south-west of the door, the second
  // south of it.
  ASSERT_TRUE(game.PressKey(XK_1));
  ASSERT_EQ(harness::SelectedCharacters(game.State()).size(), 1u);
  const int32_t shooter = *harness::SelectedCharacters(game.State()).begin();
  ASSERT_TRUE(omf::OrderMove(game, omft::kShooterGround));
  ASSERT_TRUE(game.PressKey(XK_2));
  ASSERT_EQ(harness::SelectedCharacters(game.State()).size(), 1u);
  const int32_t thrower = *harness::SelectedCharacters(game.State()).begin();
  ASSERT_NE(thrower, shooter);
  ASSERT_TRUE(omf::OrderMove(game, omft::kThrowerGround));

  // Seen, a raider of the door posts leaves its post for the squad.
  int32_t coming = -1;
  ASSERT_TRUE(game.RunUntil("a raider coming", [&](const harness::StateReport& state) {
    for (const auto& [id, fighter] : omf::Fighters(state))
      if ((id == west || id == east) && harness::GroundDistance(fighter.at, posted.at(id).at) > 8.0f) coming = id;
    return coming != -1;
  }, 900));

  // The fight waits (plan mode) while the first member right-clicks it
  // twice; then it runs: the rifle fires, its shots hit, the raider falls.
  ASSERT_TRUE(game.PressKey(XK_space));
  ASSERT_TRUE(game.PressKey(XK_1));
  const double health = omf::Fighters(game.State()).at(coming).health;
  ASSERT_TRUE(omf::OrderAt(game, coming, omf::kAttackOrder, omf::kAttackOrder));
  ASSERT_TRUE(omf::OrderAt(game, coming, omf::kAttackOrder, omf::kAttackOrder));
  EXPECT_EQ(harness::Queued(game.State(), shooter), 2) << game.State().Text();
  ASSERT_TRUE(game.PressKey(XK_space));
  ASSERT_TRUE(game.RunUntil("the raider down", [coming](const harness::StateReport& state) {
    return !omf::Fighters(state).at(coming).standing;
  }, 600));
  std::map<int32_t, omf::Fighter> fighters = omf::Fighters(game.State());
  EXPECT_GE(fighters.at(shooter).shots, 1);
  EXPECT_GE(fighters.at(shooter).hits, 1);
  EXPECT_LE(fighters.at(shooter).hits, fighters.at(shooter).shots);
  EXPECT_LT(fighters.at(coming).health, health);
  EXPECT_EQ(fighters.at(thrower).shots, 0);
  EXPECT_TRUE(game.ExpectGolden("fight_raider_shot", {12, 3000}));

  // The second readies her grenade on her quick bar and, the fight waiting
  // again, right-clicks the other raider: the grenade leaves her hands.
  const int32_t other = coming == west ? east : west;
  const int64_t grenades = omft::Carried(game.State(), thrower, omft::kGrenade);
  ASSERT_GE(grenades, 1);
  ASSERT_TRUE(game.PressKey(XK_space));
  ASSERT_TRUE(game.PressKey(XK_2));
  ASSERT_TRUE(omf::ReadyGrenade(game, omf::BarOf(game.State(), thrower)));
  ASSERT_TRUE(omf::OrderAt(game, other, omf::kFirstThrowOrder, omf::kLastThrowOrder));
  ASSERT_TRUE(game.PressKey(XK_space));
  ASSERT_TRUE(game.RunUntil("the grenade thrown", [&](const harness::StateReport& state) {
    return omft::Carried(state, thrower, omft::kGrenade) == grenades - 1;
  }, 300));
  EXPECT_EQ(omf::Fighters(game.State()).at(thrower).shots, 0) << "thrown, not shot";

  ASSERT_TRUE(game.RequestClose());
  ASSERT_TRUE(game.RunUntilExit(30));
  EXPECT_EQ(game.ExitStatus(), 0) << game.StandardError();
}
