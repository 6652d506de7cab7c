/*
 * Checks which watched areas are reported as occupied after an update. Each test builds a
 * perception world, registers areas with or without a linked combat item, places players or
 * sightings in them, and then calls Update before reading the names back. The first test holds the
 * limits on a sighting's visibility and age; the second changes the linked items between updates
 * on one world, so its steps depend on their order.
 */
#include "rules/ai/combat_area_watch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/logic/object.h"
#include "rules/campaign/combat_item.h"
#include "tests/rules/ai/perception_world.h"

namespace {

using Logic::KS::CCombatItem;
using Logic::KS::CKnowledgePlayer;
using Names = std::vector<std::string>;

Logic::CObject Area(const std::string& name, float x0, float z0) {
  Logic::CObject area;
  area.name = name;
  area.position = CMatVector3(x0, -5.0f, z0);
  area.extents = CMatVector3(10.0f, 20.0f, 10.0f);  // a 20 x 20 box from the corner
  return area;
}

// Side 2 makes the record an enemy for these tests; the visibility and age are left to the caller
// because they are the two values under test.
CKnowledgePlayer Sighting(int32_t id, const CMatVector3& at, float visibility, float age) {
  CKnowledgePlayer record;
  record.pose = Logic::KS::CPlayerPose(id, at, 2, CMatVector3(1.0f, 0.0f, 0.0f));
  record.side = 2;
  record.visibility = visibility;
  record.state = 0;
  record.age = age;
  return record;
}

TEST(CombatAreaWatchTest, ClearlySeenEnemiesOccupyUnlinkedAreasForThreeSeconds) {
  // The two ages straddle a strict limit: 2.9 still occupies the hall, 3.0 no longer does. Each
  // pass builds a new world, so no sighting carries over from the pass before.
  for (float age : {2.9f, 3.0f}) {
    SCOPED_TRACE(age);
    ai_test::CPerceptionWorld world;
    const Logic::CObject hall = Area("hall", 100.0f, 100.0f);
    world.areas->AddArea(&hall, -1);
    world.Knowledge().NoticePlayer(Sighting(5, CMatVector3(110.0f, 0.0f, 110.0f), 100.0f, age));
    world.areas->Update(*world.combat);
    EXPECT_EQ(world.areas->GetAreaNames(), age < 3.0f ? Names{"hall"} : Names{});
  }
  ai_test::CPerceptionWorld world;
  const Logic::CObject hall = Area("hall", 100.0f, 100.0f);
  world.areas->AddArea(&hall, -1);
  // Age 0 rules out staleness, so the empty result comes from visibility 99 falling short of the
  // 100 used above.
  world.Knowledge().NoticePlayer(Sighting(5, CMatVector3(110.0f, 0.0f, 110.0f), 99.0f, 0.0f));
  world.areas->Update(*world.combat);
  EXPECT_EQ(world.areas->GetAreaNames(), Names{});
}

TEST(CombatAreaWatchTest, LinkedDoorsAndSpotsGateTheirAreas) {
  ai_test::CPerceptionWorld world;
  const Logic::CObject room = Area("room", 100.0f, 100.0f);
  const Logic::CObject vault = Area("vault", 20.0f, 20.0f);
  // The twin shares the name "room" on purpose: names are listed per area, so a duplicate name
  // appears twice.
  const Logic::CObject twin = Area("room", 140.0f, 140.0f);
  CCombatItem& door = world.combat->RegisterCombatItem(
      std::make_unique<Logic::KS::CCombatItemDoor>(*world.combat, CMatVector3(100, 0, 100), nullptr, 1, -1));
  CCombatItem& spot = world.combat->RegisterCombatItem(std::make_unique<CCombatItem>(
      *world.combat, CCombatItem::kKindExplosivesSpot, CMatVector3(20, 0, 20), nullptr, 0.0f));
  // The second argument ties the area to an item's id, and -1 leaves it unlinked.
  world.areas->AddArea(&room, door.GetId());
  world.areas->AddArea(&vault, spot.GetId());
  world.areas->AddArea(&twin, -1);
  world.Add(1, 0, CMatVector3(110.0f, 0.0f, 110.0f));
  world.Add(2, 0, CMatVector3(150.0f, 0.0f, 150.0f));
  // The vault holds nothing but this enemy sighting, so it shows up only once enemies are counted
  // there.
  world.Knowledge().NoticePlayer(Sighting(5, CMatVector3(30.0f, 0.0f, 30.0f), 100.0f, 0.0f));

  world.areas->Update(*world.combat);
  EXPECT_EQ(world.areas->GetAreaNames(), Names{"room"});  // the unlinked twin only
  door.SetState(CCombatItem::kStateOpen);
  world.areas->Update(*world.combat);
  EXPECT_EQ(world.areas->GetAreaNames(), (Names{"room", "room"}));
  // A blown spot counts friends only while its item exists.
  spot.SetState(CCombatItem::kStateDamaged);
  world.areas->Update(*world.combat);
  EXPECT_EQ(world.areas->GetAreaNames(), (Names{"room", "room"}));
  world.combat->RemoveCombatItem(spot.GetId());
  world.areas->Update(*world.combat);
  // With the item gone the sighting counts at last. The names follow the order in which the areas
  // were added, not the order in which they became occupied.
  EXPECT_EQ(world.areas->GetAreaNames(), (Names{"room", "vault", "room"}));
}

}  // namespace
