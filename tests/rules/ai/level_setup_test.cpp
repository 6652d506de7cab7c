/*
 * Builds small synthetic levels from object records, runs the level setup over them and checks
 * what then stands in the combat. The fixture tests call the whole Run, while the two tests with
 * their own level call a single placing step. Level, settings and finances outlive a start. The
 * revisit test relies on this: it stores the first combat's end state in the settings and starts a
 * second combat from them.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/logic/object.h"
#include "rules/ai/level_setup.h"
#include "rules/ai/vehicle_tank.h"
#include "rules/campaign/combat.h"
#include "rules/campaign/combat_item.h"
#include "rules/campaign/item_container.h"
#include "rules/campaign/item_slot.h"
#include "rules/tactical/combat_item_ladder.h"
#include "rules/tactical/combat_item_mine.h"
#include "tests/rules/ai/level_start_fixture.h"
#include "tests/rules/tactical_fixtures/small_catalogue.h"

namespace {

using namespace Logic::KS;
using level_start_test::CMarkingNavMesh;
using level_start_test::CStartedCombat;
using level_start_test::CSyntheticLevel;
using level_start_test::MakeObject;

// Walks the combat's item map and keeps what the cast accepts, so classes derived from T count
// too. The order is that of the map, and the tests index the result by it. The pointers stay owned
// by the combat and die with their items.
template <class T>
std::vector<T*> ItemsOf(const CCombat& combat) {
  std::vector<T*> found;
  for (const auto& [id, item] : combat.GetCombatItems()) {
    if (auto* typed = dynamic_cast<T*>(item.get())) found.push_back(typed);
  }
  return found;
}

// Gives item indices in slot order without their counts, so a comparison checks both the contents
// and the order they were added in.
std::vector<int16_t> ItemIndices(const CContainer& container) {
  std::vector<int16_t> indices;
  for (const auto& [number, slot] : container.GetSlots()) indices.push_back(slot.itemIndex);
  return indices;
}

// Returns the first match, or null when no container has the number. A dropped heap is found under
// -1.
CCombatItemContainer* ContainerNumbered(const CCombat& combat, int32_t number) {
  for (CCombatItemContainer* container : ItemsOf<CCombatItemContainer>(combat)) {
    if (container->GetContainerNumber() == number) return container;
  }
  return nullptr;
}

// The level, settings and finances here are shared by each start a test makes, while the combat
// belongs to one CStartedCombat.
class LevelSetupTest : public ::testing::Test {
 protected:
  // Layer 5 gives the mines, layer 6 the door (type 0) and the explosives spots (type 1), layer 8
  // the containers and layer 4 the ladder. The settings are filled before any setup runs, as if an
  // earlier visit had used spot 2 and left door 3 with lock 4.
  void SetUp() override {
    ASSERT_TRUE(level.Load({
        MakeObject(1, "mine a", 5, 0, {10, 0, 10}),
        MakeObject(2, "mine b", 5, 0, {20, 0, 10}),
        MakeObject(3, "3", 6, 0, {40, 0, 40}, {2, 4, 0.5f}, 1),
        MakeObject(4, "spot", 6, 1, {60, 0, 60}, {1, 1, 5}),
        MakeObject(5, "spot used", 6, 1, {80, 0, 60}, {1, 1, 5}),
        MakeObject(6, "7", 8, 1, {30, 0, 70}, {1, 1, 1}, 9),
        MakeObject(7, "container_airmail", 8, 0, {35, 0, 70}),
        MakeObject(8, "Container_Airmail", 8, 0, {36, 0, 70}),
        MakeObject(9, "8", 8, 2, {37, 0, 70}),
        MakeObject(10, "ladder", 4, 0, {90, 0, 20}, {1, 10, 1}),
    }));
    setting.GetSpotUsed(2) = true;
    setting.GetDoorState(3) = CWorldMapSetting::CDoorState{true, true, 4, tactical_fixtures::kKey};
    CItemSlot food;
    food.SetFromCatalogue(started->world.catalogue, tactical_fixtures::kFood, 1);
    // Food lies in the air mail container beforehand, so the tests can tell whether a delivery is
    // added behind the old contents or replaces them.
    setting.GetContainerState(CLevelSetup::kAirMailNumber).items.push_back(food);
  }

  // The parts hold plain pointers into the fixture and the given start, so both must outlive the
  // setup. Combat, ordnance and area watch come from the start passed in, the rest from the
  // fixture.
  CLevelSetupParts Parts(CStartedCombat& combat) {
    CLevelSetupParts parts;
    parts.level = &level.level;
    parts.combat = combat.world.combat.get();
    parts.ordnance = &combat.services;
    parts.areaWatch = &combat.areaWatch;
    parts.setting = &setting;
    parts.finances = &finances;
    return parts;
  }

  CMarkingNavMesh mesh;
  tactical_fixtures::CRayWorld rays;
  CSyntheticLevel level;
  CWorldMapSetting setting;
  // Members are built in the order of declaration: this one needs the mesh and rays above it, and
  // the finances below take its catalogue.
  std::unique_ptr<CStartedCombat> started = std::make_unique<CStartedCombat>(&mesh, rays);
  CBaseRandom random{5};
  world_character_fixture::CRecordingNetwork statistics;
  CWorldCommunication messages{&statistics, random};
  CWorldFinances finances{started->world.catalogue, random, statistics, messages};
};

TEST_F(LevelSetupTest, first_visit_places_the_level_objects_and_delivers_the_air_mail) {
  finances.AddDeliveredItem(tactical_fixtures::kMedikit);
  finances.AddDeliveredItem(tactical_fixtures::kVest);
  CLevelSetup setup(Parts(*started));
  // Run answers true for a first visit. The settings filled in SetUp do not count as one, since no
  // level state has been stored in them.
  EXPECT_TRUE(setup.Run());
  const CCombat& combat = *started->world.combat;

  const auto mines = ItemsOf<CCombatItemMine>(combat);
  ASSERT_EQ(mines.size(), 2u);
  for (const CCombatItemMine* mine : mines) EXPECT_EQ(mine->GetSide(), CLevelSetup::kLevelMineSide);

  const auto spots = ItemsOf<CCombatItemExplosivesSpot>(combat);
  ASSERT_EQ(spots.size(), 2u);
  // Neither spot has a number in its name. They are numbered from 1 in level order, so the used
  // flag for 2 meets the second one.
  EXPECT_EQ(spots[0]->GetNumber(), 1);
  EXPECT_NE(spots[0]->GetState(), CCombatItem::kStateRemoved);
  EXPECT_EQ(spots[1]->GetNumber(), 2);
  EXPECT_EQ(spots[1]->GetState(), CCombatItem::kStateRemoved) << "a used spot goes before the first frame";

  const auto doors = ItemsOf<CCombatItemDoor>(combat);
  ASSERT_EQ(doors.size(), 1u);
  // The door takes its number from its name, "3", and finds its stored state under it.
  EXPECT_EQ(doors[0]->GetDoorNumber(), 3);
  EXPECT_EQ(doors[0]->GetLock(), 4);
  EXPECT_TRUE(doors[0]->IsOpen() || doors[0]->GetState() == CCombatItem::kStateActive);
  EXPECT_TRUE(combat.GetKnowledge().KnowsItem(doors[0]->GetId()));
  // For example, x is 40 + 2 = 42, y is 0 + 4 = 4 and z is 40 + 0.5 = 40.5.
  EXPECT_EQ(doors[0]->GetPosition(), CMatVector3(42, 4, 40.5f)) << "position plus the half extents";

  // Type 2 and a name that differs only in case are not made.
  EXPECT_EQ(ItemsOf<CCombatItemContainer>(combat).size(), 2u);
  const CCombatItemContainer* sized = ContainerNumbered(combat, 7);
  ASSERT_NE(sized, nullptr);
  EXPECT_EQ(sized->GetContainer().GetAccessValue(), 9) << "type 1 takes its subtype as capacity";
  const CCombatItemContainer* airMail = ContainerNumbered(combat, CLevelSetup::kAirMailNumber);
  ASSERT_NE(airMail, nullptr);
  EXPECT_EQ(ItemIndices(airMail->GetContainer()),
            (std::vector<int16_t>{tactical_fixtures::kFood, tactical_fixtures::kMedikit, tactical_fixtures::kVest}));
  EXPECT_TRUE(combat.GetKnowledge().KnowsItem(airMail->GetId()));
  // A delivery must empty the list, or the same items would arrive again at the next start.
  EXPECT_TRUE(finances.GetDeliveredItems().empty());

  EXPECT_EQ(ItemsOf<CCombatItemLadder>(combat).size(), 1u);
}

TEST_F(LevelSetupTest, revisit_takes_mines_and_containers_from_the_settings_and_delivers_no_mail_twice) {
  finances.AddDeliveredItem(tactical_fixtures::kMedikit);
  {
    CLevelSetup first(Parts(*started));
    ASSERT_TRUE(first.Run());
  }
  // The level ends: one level mine is gone, a character laid another, and
  // a heap was dropped.
  CCombat& firstCombat = *started->world.combat;
  // Removes the mine at x 10, so the one at x 20 is the level mine the second start must bring
  // back.
  firstCombat.RemoveCombatItem(ItemsOf<CCombatItemMine>(firstCombat)[0]->GetId());
  CCombatItemMine& laid = CreateMine(started->services, 0, 4, CLevelSetup::kMineItem, CMatVector3(50, 0, 50));
  // The laid mine is entered as known before the state is stored. The second combat must know it
  // too, while the level's own mine stays unknown.
  started->world.knowledge->known.push_back(laid.GetId());
  CItemSlot rifle;
  rifle.SetFromCatalogue(started->world.catalogue, tactical_fixtures::kRifle, 1);
  // The heap has no object in the level, so it can return only through the stored settings.
  firstCombat.DropItems(false, false, CMatVector3(70, 0, 20), {rifle});
  firstCombat.Update(1.0f / 60.0f, false);
  // Has to come after the changes above and before the second start, because the settings are what
  // carries them over.
  setting.StoreLevelState(firstCombat);

  // The first start is kept alive beside the second, since the finances still refer to its
  // catalogue.
  auto second = std::make_unique<CStartedCombat>(&mesh, rays);
  CLevelSetupParts parts = Parts(*second);
  CLevelSetup setup(parts);
  EXPECT_FALSE(setup.Run());
  const CCombat& combat = *second->world.combat;

  const auto mines = ItemsOf<CCombatItemMine>(combat);
  ASSERT_EQ(mines.size(), 2u);
  // Mines settle on the ground during the first fight; compare the map point.
  EXPECT_EQ(mines[0]->GetPosition().x, 20.0f);
  EXPECT_EQ(mines[0]->GetPosition().z, 10.0f);
  EXPECT_EQ(mines[0]->GetSide(), CLevelSetup::kLevelMineSide);
  EXPECT_EQ(mines[1]->GetPosition().x, 50.0f);
  EXPECT_EQ(mines[1]->GetPosition().z, 50.0f);
  EXPECT_EQ(mines[1]->GetSide(), 0);
  EXPECT_TRUE(combat.GetKnowledge().KnowsItem(mines[1]->GetId()));
  EXPECT_FALSE(combat.GetKnowledge().KnowsItem(mines[0]->GetId()));

  // The stored state changes nothing for the spots: 2 is still used, 1 still in its default state.
  for (const CCombatItemExplosivesSpot* spot : ItemsOf<CCombatItemExplosivesSpot>(combat)) {
    EXPECT_EQ(spot->GetState(), spot->GetNumber() == 2 ? CCombatItem::kStateRemoved : CCombatItem::kStateDefault);
  }
  const CCombatItemContainer* airMail = ContainerNumbered(combat, CLevelSetup::kAirMailNumber);
  ASSERT_NE(airMail, nullptr);
  EXPECT_EQ(ItemIndices(airMail->GetContainer()),
            (std::vector<int16_t>{tactical_fixtures::kFood, tactical_fixtures::kMedikit}))
      << "the kept contents, without a second delivery";
  const CCombatItemContainer* heap = ContainerNumbered(combat, -1);
  ASSERT_NE(heap, nullptr);
  EXPECT_EQ(ItemIndices(heap->GetContainer()), (std::vector<int16_t>{tactical_fixtures::kRifle}));
  EXPECT_EQ(ItemsOf<CCombatItemDoor>(combat)[0]->GetLock(), 4);
}

// The fixture's settings still hold the used spot, the door state and the food, but the setup gets
// no pointer to them. So both spots stay, the door is closed and the air mail container is made
// empty.
TEST_F(LevelSetupTest, without_settings_every_start_is_a_first_visit) {
  CLevelSetupParts parts = Parts(*started);
  parts.setting = nullptr;
  parts.finances = nullptr;
  CLevelSetup setup(parts);
  EXPECT_TRUE(setup.Run());
  const CCombat& combat = *started->world.combat;
  EXPECT_EQ(ItemsOf<CCombatItemMine>(combat).size(), 2u);
  for (const CCombatItemExplosivesSpot* spot : ItemsOf<CCombatItemExplosivesSpot>(combat)) {
    EXPECT_NE(spot->GetState(), CCombatItem::kStateRemoved);
  }
  EXPECT_TRUE(ItemIndices(ContainerNumbered(combat, CLevelSetup::kAirMailNumber)->GetContainer()).empty());
  EXPECT_FALSE(ItemsOf<CCombatItemDoor>(combat)[0]->IsOpen());
}

// Calls the spot step alone, so only level, combat and ordnance are filled in.
TEST(LevelSetupSpots, a_spot_lies_short_of_the_first_hit_or_of_the_far_face) {
  CMarkingNavMesh mesh;
  tactical_fixtures::CRayWorld rays;
  rays.AddWall(0, 66, 20, 66, 10);  // across the first spot's box, 6 in
  CSyntheticLevel level;
  ASSERT_TRUE(
      level.Load({MakeObject(1, "", 6, 1, {5, 0, 60}, {1, 1, 5}), MakeObject(2, "", 6, 1, {40, 0, 60}, {1, 1, 5})}));
  CStartedCombat started(&mesh, rays);
  CLevelSetupParts parts;
  parts.level = &level.level;
  parts.combat = started.world.combat.get();
  parts.ordnance = &started.services;
  CLevelSetup(parts).PlaceExplosivesSpots(nullptr);
  const auto spots = ItemsOf<CCombatItemExplosivesSpot>(*started.world.combat);
  ASSERT_EQ(spots.size(), 2u);
  // The first hit is expected at z 65.5, half a unit before the wall's line at 66, and the spot
  // lies 0.8 short of it, at 64.7. The tolerance allows for rounding.
  EXPECT_NEAR(spots[0]->GetPosition().z, 65.5f - 0.8f, 1e-4f);
  // The wall ends at x 20 and misses this box. Its far face is at 60 + 2 * 5 = 70, so the spot
  // lies at 69.2, centred in x and y.
  EXPECT_EQ(spots[1]->GetPosition(), CMatVector3(41, 1, 70 - 0.8f));
}

TEST(LevelSetupVehicles, tanks_follow_the_nearest_building_and_dummies_keep_their_ids) {
  CMarkingNavMesh mesh;
  tactical_fixtures::CRayWorld rays;
  CSyntheticLevel level;
  ASSERT_TRUE(level.Load({
      MakeObject(40, "hostile", 6, 2, {10, 0, 10}),
      MakeObject(41, "friendly", 6, 2, {100, 0, 10}),
      MakeObject(42, "nowhere", 6, 2, {300, 0, 10}),
      MakeObject(77, "dummy", 6, 3, {50, 0, 50}, {1, 1, 4}),
  }));
  CStartedCombat started(&mesh, rays);
  CCombat& combat = *started.world.combat;
  // Using up two ids first makes the tank's expected id 2, which a setup that numbered tanks by
  // itself would not give.
  combat.TakeNextItemId();
  combat.TakeNextItemId();
  CLevelSetupParts parts;
  parts.level = &level.level;
  parts.combat = &combat;
  parts.ordnance = &started.services;
  // Side 2 is hostile to the player, side 1 (militia) is not; beyond x 200
  // the level has no building.
  parts.nearestBuildingSide = [](const CMatVector3& point, int32_t& side) {
    if (point.x > 200.0f) return false;
    side = point.x < 50.0f ? 2 : 1;
    return true;
  };
  CLevelSetup(parts).PlaceVehicles();

  ASSERT_EQ(combat.GetVehicles().size(), 2u);
  const CVehicle* tank = combat.GetVehicleById(2);
  ASSERT_NE(dynamic_cast<const CVehicleTank*>(tank), nullptr) << "a tank takes the next combat object id";
  EXPECT_EQ(tank->GetSide(), CLevelSetup::kVehicleSide);
  // Still 3, so neither the dummy nor the two tanks that were not placed used up an id.
  EXPECT_EQ(combat.TakeNextItemId(), 3);
  const CVehicle* dummy = combat.GetVehicleById(77);
  ASSERT_NE(dynamic_cast<const CVehicleTargetDummy*>(dummy), nullptr);
  // The box centre is (51, 1, 54). Moving back 3 gives z 51, and the height comes from the mesh,
  // not from the box.
  EXPECT_EQ(dummy->GetStandPosition(), CMatVector3(51, 0, 54 - 3))
      << "centre moved 3 back along its own z, on the mesh";

  ASSERT_EQ(mesh.toggles.size(), 1u) << "only the friendly tank's footprint is marked";
  // The mark lies at the object's own position, without the half extents added: x is 100, not 101.
  EXPECT_EQ(mesh.toggles[0].position, CMatVector3(100, 0, 10));
  EXPECT_EQ(mesh.toggles[0].flags, CLevelSetup::kFootprintFlags);
  EXPECT_EQ(mesh.toggles[0].polys, CLevelSetup::kFootprintPolys);
  EXPECT_TRUE(mesh.toggles[0].sameArea);
}

// Leading blanks are skipped, one sign is accepted and reading stops at the first other character,
// so "  7door" gives 7. Without digits the result is 0, and a number too large for 32 bits is held
// at the largest value.
TEST(LevelSetupNumbers, object_names_read_as_leading_decimal_numbers) {
  const std::vector<std::pair<std::string, int32_t>> cases = {
      {"12", 12}, {"  7door", 7}, {"-3", -3}, {"+4", 4}, {"door", 0}, {"", 0}, {"99999999999", 2147483647},
  };
  for (const auto& [name, number] : cases) EXPECT_EQ(ReadObjectNumber(name), number) << name;
}

}  // namespace
