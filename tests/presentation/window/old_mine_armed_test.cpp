// The hired squad armed in the Old Mine as a player meets it in the game's
// window: Ilse Varga and Cora Lind, hired at the campaign's start, enter the
// mine carrying what the agency sold them with (rifles loaded from their
// rounds, grenades, Ilse's medikit) and hold their rifles in the level.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "rules/campaign/side_relations.h"
#include "tests/harness/demo_items.h"
#include "tests/harness/game_harness.h"
#include "tests/presentation/window/old_mine_entry.h"

namespace old_mine_armed_test {

// Places: the weapon in hand, the hand's item, the loaded rounds.
constexpr int64_t kPlaceWeapon = 0;
constexpr int64_t kPlaceHand = 1;
constexpr int64_t kPlaceLoaded = 8;

struct Item {
  int64_t place = -1;
  int64_t item = -1;
  int64_t count = 0;
  bool operator==(const Item&) const = default;
};

// Each squad member's items, in the order the state lists them.
std::map<int64_t, std::vector<Item>> SquadItems(const harness::StateReport& state) {
  std::map<int64_t, std::vector<Item>> items;
  for (const harness::CarriedStack& stack : state.SquadItems())
    items[stack.character].push_back(Item{stack.place, stack.item, stack.count});
  return items;
}

int64_t Carried(const std::vector<Item>& items, int64_t item) {
  int64_t count = 0;
  for (const Item& carried : items)
    if (carried.item == item) count += carried.count;
  return count;
}

// The side line: characters present, standing, shots fired.
std::tuple<int64_t, int64_t, int64_t> Side(const harness::StateReport& state, int32_t side) {
  const std::optional<harness::SidePresence> presence = state.Side(side);
  if (!presence) return {-1, -1, -1};
  return {presence->present, presence->standing, presence->shots};
}

harness::GameOptions Options() {
  harness::GameOptions options = old_mine_entry::Options();
  for (auto& [name, value] : options.environment)
    if (name == "KST_TEST_HIRE") value = "Ilse Varga,Cora Lind";
  return options;
}

}  // namespace old_mine_armed_test

namespace oma = old_mine_armed_test;

TEST(OldMineArmed, TheHiredSquadEntersWithItsStartingEquipmentAndHoldsItsRifles) {
  harness::Game game(oma::Options());
  ASSERT_TRUE(old_mine_entry::EnterOldMine(game));

  // Both carry a loaded rifle, a grenade at hand and 30 more rounds in the
  // bag; Ilse a medikit, Cora a second grenade.
  const std::map<int64_t, std::vector<oma::Item>> squad = oma::SquadItems(game.State());
  ASSERT_EQ(squad.size(), 2u) << game.State().Text();
  int32_t medikits = 0;
  for (const auto& [id, items] : squad) {
    SCOPED_TRACE(id);
    EXPECT_EQ(items.front(), (oma::Item{oma::kPlaceWeapon, harness::item::kRifle, 1}));
    EXPECT_EQ(items[1], (oma::Item{oma::kPlaceHand, harness::item::kGrenade, 1}));
    EXPECT_EQ(items[2], (oma::Item{oma::kPlaceLoaded, harness::item::kRifleRounds, 30}));
    for (size_t i = 3; i < items.size(); ++i) EXPECT_GE(items[i].place, harness::kBagPlace);
    EXPECT_EQ(oma::Carried(items, harness::item::kRifleRounds), 60);
    EXPECT_EQ(oma::Carried(items, harness::item::kGrenade) + oma::Carried(items, harness::item::kMedikit), 2);
    medikits += static_cast<int32_t>(oma::Carried(items, harness::item::kMedikit));
  }
  EXPECT_EQ(medikits, 1);
  EXPECT_TRUE(game.ExpectGolden("old_mine_armed", {12, 3000}));

  // From where they enter, the squad and the garrison at its posts do not
  // see each other: ten seconds of game time pass without a shot, with
  // everyone standing and every round still carried.
  EXPECT_EQ(oma::Side(game.State(), Logic::KS::kSidePlayer), std::make_tuple(int64_t{2}, int64_t{2}, int64_t{0}));
  ASSERT_TRUE(game.RunFrames(600));
  EXPECT_EQ(oma::Side(game.State(), Logic::KS::kSidePlayer), std::make_tuple(int64_t{2}, int64_t{2}, int64_t{0}));
  EXPECT_EQ(oma::Side(game.State(), harness::kEnemySide), std::make_tuple(int64_t{5}, int64_t{5}, int64_t{0}));
  EXPECT_EQ(oma::SquadItems(game.State()), squad);
  ASSERT_TRUE(game.RequestClose());
  ASSERT_TRUE(game.RunUntilExit(30));
  EXPECT_EQ(game.ExitStatus(), 0) << game.StandardError();
}
