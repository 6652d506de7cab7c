#include <gtest/gtest.h>

#include <memory>

#include "engine/logic/object.h"
#include "rules/campaign/combat.h"
#include "rules/campaign/combat_item.h"
#include "rules/campaign/world_character.h"
#include "rules/tactical/combat_item_ladder.h"
#include "rules/tactical/combat_services.h"
#include "rules/tactical/goto_action.h"
#include "rules/tactical/level_route_steps.h"
#include "tests/rules/tactical/crowd_world.h"

namespace level_route_steps_test {

namespace ActionType = Logic::KS::ActionType;
using Logic::KS::CCombatItem;
using Logic::KS::CTacticalCharacter;

constexpr float kStep = 1.0f / 60.0f;

// Walks on the test ground with the level's own ladders and doors.
class RouteSteps : public ::testing::Test, public tactical_test::CCrowdWorld {
 protected:
  void SetUp() override {
    ASSERT_NE(mesh, nullptr);
    services.routeSteps = &steps;
    Logic::KS::SetCombatServices(*world.combat, &services);
  }
  void TearDown() override { Logic::KS::SetCombatServices(*world.combat, nullptr); }

  CTacticalCharacter& Walker(const CMatVector3& at, int32_t type) {
    CTacticalCharacter& walker = Add(1, at, 40.0f, 0, type);
    walker.GetWorldCharacter().SetAttribute(Logic::KS::CWorldCharacter::kAgility, 100);
    return walker;
  }

  Logic::KS::CLevelRouteSteps steps;
  Logic::KS::CCombatServices services;
};

TEST_F(RouteSteps, a_walk_to_the_tower_top_climbs_its_ladder_on_the_way) {
  const Logic::CObject ladderObject = tactical_test::MakeLevelBox({29, 0, 145}, {1, 15, 5}, kNavTacticalLadderId);
  Logic::KS::CCombatItemLadder::CreateLadder(*world.combat, ladderObject.position, &ladderObject);
  CTacticalCharacter& walker = Walker({30, 0, 120}, 0);
  walker.SetAction(
      std::make_unique<Logic::KS::CPlayerActionGoto>(world.combat.get(), &walker, CMatVector3(30, 30, 165), 1, 1.5f));
  int32_t climbing = 0;
  for (int32_t frame = 0; frame < 3000 && walker.HasAction(); ++frame) {
    Step(kStep);
    if (walker.GetActionTypeCode() == ActionType::kClimb) ++climbing;
  }
  EXPECT_FALSE(walker.HasAction());
  // The link's ends lie on the mesh surface, a little more than 30 apart.
  EXPECT_NEAR(climbing * kStep, 3.0f, 0.1f);
  EXPECT_NEAR(walker.GetPosition().y, 30.0f, 0.6f);
  EXPECT_NEAR(walker.GetPosition().z, 165.0f, 2.5f);
}

TEST_F(RouteSteps, a_walk_into_the_building_opens_its_closed_door_first) {
  const Logic::CObject doorway = tactical_test::MakeLevelBox({84, 0, 55}, {6, 15, 5}, 70);
  // The level's data mark the polygons of a closed door.
  mesh->SetFlagsInObjectShape(Logic::KS::MakeNavObjectShape(doorway), Logic::KS::CCombatItemDoor::kNavFlagPassage, 1,
                              Logic::KS::CCombatItemDoor::kFootprintPolys, true);
  auto& door = Logic::KS::CCombatItemDoor::CreateDoor(0, *world.combat, doorway.position, &doorway, 1, false, -1, -1);
  CTacticalCharacter& walker = Walker({90, 0, 30}, 1);
  const auto walkInside = [&] {
    walker.SetAction(
        std::make_unique<Logic::KS::CPlayerActionGoto>(world.combat.get(), &walker, CMatVector3(90, 0, 90), 1, 1.5f));
    bool opening = false;
    for (int32_t frame = 0; frame < 3000 && walker.HasAction(); ++frame) {
      Step(kStep);
      opening = opening || walker.GetActionTypeCode() == ActionType::kHandleDoor;
    }
    return opening;
  };
  EXPECT_TRUE(walkInside());
  // Opened from the outer access point. The opening ends at 1.01 s, before
  // the leaves arrive at 1.1 s and clear the passage, so this walk stops at
  // the doorway.
  EXPECT_NEAR(walker.GetPosition().z, 50.0f, 0.1f);
  for (int32_t frame = 0; frame < 10; ++frame) Step(kStep);
  EXPECT_EQ(door.GetState(), CCombatItem::kStateOpen);
}

}  // namespace level_route_steps_test
