// The foreman's chest in the Old Mine as the level places it: a container
// of the level's own, filled from the sector's record on the first visit.
#include <gtest/gtest.h>

#include <string>

#include "tests/harness/game_harness.h"
#include "tests/presentation/window/old_mine_entry.h"

namespace old_mine_chest_test {

// The chest's number in the sector's records; its record holds a medikit,
// 60 rifle rounds in two boxes, a grenade, two lumps of ore and 250 in
// money.
constexpr int32_t kChest = 1;
constexpr int64_t kChestUnits = 1 + 60 + 1 + 2 + 250;

}  // namespace old_mine_chest_test

namespace omc = old_mine_chest_test;

TEST(OldMineChest, TheLevelPlacesTheChestWithTheItemsOfItsRecord) {
  harness::Game game(old_mine_entry::Options());
  ASSERT_TRUE(old_mine_entry::EnterOldMine(game));
  const std::vector<harness::ReportedContainer> containers = game.State().Containers();
  ASSERT_EQ(containers.size(), 1u) << "the chest is the level's only container";
  const harness::ReportedContainer& chest = containers.front();
  EXPECT_EQ(chest.number, omc::kChest);
  EXPECT_GE(chest.places, 4) << "the record's kinds of items each lie in a stack of their own";
  EXPECT_EQ(chest.units, omc::kChestUnits);

  ASSERT_TRUE(game.RequestClose());
  ASSERT_TRUE(game.RunUntilExit(30));
  EXPECT_EQ(game.ExitStatus(), 0) << game.StandardError();
}
