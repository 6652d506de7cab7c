/*
 * Tests behaviour shared by combat items of different kinds: revealing themselves, the point at
 * which they are seen, the strings taken from their source object, and the free distance around
 * them. Items are registered in a tactical world, whose log receives the listener's notifications,
 * while the distances are measured against a separate world of simple ray obstacles.
 */
#include "rules/campaign/combat_item.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/logic/object.h"
#include "rules/campaign/combat.h"
#include "tests/rules/tactical_fixtures/ray_world.h"
#include "tests/rules/tactical_fixtures/tactical_world.h"

namespace {

using Logic::KS::CCombatItem;
using tactical_fixtures::CLoggedListener;
using tactical_fixtures::CTacticalWorld;

TEST(CombatItemBase, OnlyItemsThatNeedNoDiscoveringRevealThemselves) {
  CTacticalWorld world;
  CLoggedListener listener(&world.log);
  world.combat->AddListener(&listener);
  CCombatItem& impact = world.AddItem(CCombatItem::kKindBulletImpact, CMatVector3(10, 0, 10));
  // The mine is given side 2, no owner (-1) and a base value of 0.5, all read back below. The
  // bullet impact reports side 6, and the heap a base value of 0.1.
  CCombatItem& mine = world.combat->RegisterCombatItem(std::make_unique<CCombatItem>(
      *world.combat, 2, -1, CCombatItem::kKindMine, 0.5f, CMatVector3(20, 0, 10), 1.0f, nullptr));
  CCombatItem& heap = world.combat->RegisterCombatItem(std::make_unique<Logic::KS::CCombatItemContainer>(
      *world.combat, CMatVector3(30, 0, 10), nullptr, -1, 0, std::vector<Logic::KS::CItemSlot>{}));
  EXPECT_EQ(mine.GetSide(), 2);
  EXPECT_EQ(mine.GetOwnerId(), -1);
  EXPECT_EQ(impact.GetSide(), 6);
  EXPECT_EQ(heap.GetAttractor().GetBaseValue(), 0.1f);
  EXPECT_EQ(mine.GetAttractor().GetBaseValue(), 0.5f);
  // Drops what registration logged, so that the counts below cover the updates alone.
  world.log.clear();

  // The second round shows that an item reveals itself once and not at every update.
  for (int i = 0; i < 2; ++i) {
    impact.Update(0.1f);
    mine.Update(0.1f);
    heap.Update(0.1f);
  }
  EXPECT_TRUE(impact.IsMaterialised());
  EXPECT_FALSE(mine.IsMaterialised());
  EXPECT_FALSE(heap.IsMaterialised());
  // Ids follow the order of registration, so 0 is the impact and 1 the mine.
  EXPECT_EQ(std::count(world.log.begin(), world.log.end(), "listener added 0"), 1);
  EXPECT_EQ(std::count(world.log.begin(), world.log.end(), "listener event 0"), 1);
  for (const std::string& line : world.log) EXPECT_EQ(line.find("listener added 1"), std::string::npos);
}

TEST(CombatItemBase, SightPointsAndClearances) {
  CTacticalWorld world;
  Logic::CObject box;
  box.position = CMatVector3(50.0f, 0.0f, 50.0f);
  box.extents = CMatVector3(2.0f, 5.0f, 1.0f);
  CCombatItem& door = world.combat->RegisterCombatItem(
      std::make_unique<Logic::KS::CCombatItemDoor>(*world.combat, CMatVector3(50, 0, 50), &box, 1, -1));
  // A door is seen at the centre of its source box, position plus half sizes: 50 + 2, 0 + 5, 50 +
  // 1.
  EXPECT_EQ(door.GetSightPoint(), CMatVector3(52.0f, 5.0f, 51.0f));
  // The door's leaves and level decals are the source object's first and
  // fifth lists; an item without one has none.
  box.lists[0] = {7, 8};
  box.lists[4] = {31};
  EXPECT_EQ(door.GetSourceObjectStrings(), (std::vector<uint32_t>{7, 8}));
  EXPECT_EQ(door.GetSourceObjectExtraKeys(), (std::vector<uint32_t>{31}));
  CCombatItem& grenade = world.AddItem(CCombatItem::kKindGrenade, CMatVector3(10, 2, 10), &box);
  // A grenade ignores its source box and is seen 1.5 above its own position: 2 + 1.5 = 3.5.
  EXPECT_EQ(grenade.GetSightPoint(), CMatVector3(10.0f, 3.5f, 10.0f));
  CCombatItem& impact = world.AddItem(CCombatItem::kKindBulletImpact, CMatVector3(1, 0, 1));
  EXPECT_TRUE(impact.GetSourceObjectStrings().empty());
  EXPECT_TRUE(impact.GetSourceObjectExtraKeys().empty());

  tactical_fixtures::CRayWorld rays;
  // Static rocks 9 away along +z and 4 along +x; a building part is not
  // looked at.
  rays.AddBox(CMatVector3(0.0f, 0.0f, 19.0f), CMatVector3(40.0f, 30.0f, 21.0f));
  rays.AddBox(CMatVector3(14.0f, 0.0f, 0.0f), CMatVector3(16.0f, 30.0f, 40.0f));
  rays.AddWall(0.0f, 0.0f, 40.0f, 0.0f, 30.0f, 2.0f);
  std::vector<float> clearances;
  // The last argument limits the distance, and a direction that hits nothing reports exactly that
  // limit.
  grenade.GetClearances(rays, clearances, 50.0f);
  ASSERT_EQ(clearances.size(), 8u);
  const float diagonal = std::sqrt(2.0f);
  // Eight directions in steps of 45 degrees, from +z by way of +x. Seen from (10, 10), the rocks'
  // faces are at z 19 and x 14. The first diagonal meets x 14 before z 19, so it gives 4 *
  // sqrt(2), about 5.66. The last one runs towards -x and +z and reaches z 19 at x 1, still on the
  // rock, after 9 * sqrt(2), about 12.73.
  const std::vector<float> expected = {9.0f,  4.0f * diagonal, 4.0f,  4.0f * diagonal,
                                       50.0f, 50.0f,           50.0f, 9.0f * diagonal};
  for (size_t i = 0; i < 8; ++i) EXPECT_NEAR(clearances[i], expected[i], 1e-4f) << i;
}

}  // namespace
