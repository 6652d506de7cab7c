// The ground's scene as shots meet it: a practice dummy of the combat stands
// in it as a vehicle's body, turned with the dummy; a tank as its hull and
// its turret, turned with the tank.
#include <gtest/gtest.h>

#include <memory>
#include <numbers>
#include <string>

#include "rules/ai/combat_ground.h"
#include "rules/ai/level_instance.h"
#include "rules/ai/vehicle_tank.h"
#include "rules/campaign/combat_rays.h"
#include "rules/campaign/vehicle.h"
#include "rules/tactical/combat_ray_caster.h"
#include "rules/tactical/ordnance_item.h"
#include "tests/code_shared/navigation/nav_fixture.h"
#include "tests/rules/ai/perception_world.h"

namespace {

// The rays' mask of vehicles (group 4).
constexpr uint32_t kVehicles = 1u << 4;

TEST(CombatGround, practice_dummies_stop_rays_as_vehicles_in_their_turned_body) {
  Logic::KS::CCombatGround ground(3u);
  std::string error;
  ASSERT_TRUE(ground.Open(NavFixtureBlock(), error)) << error;
  ai_test::CPerceptionWorld world;
  const CMatVector3 stand(100.0f, 0.0f, 50.0f);
  world.combat->AddVehicle(500, std::make_unique<Logic::KS::CVehicleTargetDummy>(500, 2, stand, 0.0f));
  world.combat->AddVehicle(501, std::make_unique<Logic::KS::CVehicleTargetDummy>(
                                    501, 2, CMatVector3(100.0f, 0.0f, 150.0f), std::numbers::pi_v<float> / 2.0f));
  ground.SyncScene(*world.combat);
  ground.SyncScene(*world.combat);
  Logic::KS::CLevelEnvironment environment;
  ground.FillEnvironment(environment);
  ASSERT_NE(environment.rays, nullptr);

  struct Case {
    const char* what;
    CMatVector3 from;
    CMatVector3 direction;
    int32_t owner;  // -1: nothing in the vehicles' group
    float distance;
  };
  // The dummy's body is 6 wide, 3.2 deep and 19 high over its stand; the
  // second dummy is turned a quarter, its wide side along z.
  const Case cases[] = {
      {"at the chest, along x", CMatVector3(50.0f, 15.0f, 50.0f), CMatVector3(1.0f, 0.0f, 0.0f), 500, 47.0f},
      {"at the chest, along z", CMatVector3(100.0f, 15.0f, 0.0f), CMatVector3(0.0f, 0.0f, 1.0f), 500, 48.4f},
      {"beside the narrow side", CMatVector3(50.0f, 15.0f, 52.0f), CMatVector3(1.0f, 0.0f, 0.0f), -1, 0.0f},
      {"above the head", CMatVector3(50.0f, 20.0f, 50.0f), CMatVector3(1.0f, 0.0f, 0.0f), -1, 0.0f},
      {"the turned dummy's wide side", CMatVector3(50.0f, 15.0f, 152.0f), CMatVector3(1.0f, 0.0f, 0.0f), 501, 48.4f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Logic::KS::CCombatRayHit hit;
    const bool met = environment.rays->Raycast(hit, c.from, c.direction, kVehicles, 200.0f, false);
    if (c.owner < 0) {
      EXPECT_FALSE(met);
      continue;
    }
    ASSERT_TRUE(met);
    EXPECT_EQ(hit.group, 4);
    EXPECT_EQ(static_cast<int32_t>(hit.ownerWord), c.owner);
    EXPECT_NEAR(hit.distance, c.distance, 0.05f);
  }
}

TEST(CombatGround, a_tank_stops_rays_with_its_hull_and_its_turret) {
  Logic::KS::CCombatGround ground(3u);
  std::string error;
  ASSERT_TRUE(ground.Open(NavFixtureBlock(), error)) << error;
  ai_test::CPerceptionWorld world;
  Logic::KS::CLevelEnvironment environment;
  ground.FillEnvironment(environment);
  ASSERT_NE(environment.rays, nullptr);
  Logic::KS::CCombatRayCaster caster(*environment.rays, {});
  CBaseRandom random(5);
  Logic::KS::COrdnanceServices services{*world.combat, *environment.rays, caster, random};
  // Facing along z: the hull is 36 wide along x, 72 long along z and 15
  // high; the turret, 24 long and 20 wide, 14 to 22 up.
  auto made = std::make_unique<Logic::KS::CVehicleTank>(services, 600, 2, CMatVector3(100.0f, 0.0f, 50.0f),
                                                        std::numbers::pi_v<float> / 2.0f);
  Logic::KS::CVehicleTank& tank = *made;
  world.combat->AddVehicle(600, std::move(made));
  ground.SyncScene(*world.combat);

  struct Case {
    const char* what;
    CMatVector3 from;
    CMatVector3 direction;
    float distance;  // 0: nothing in the vehicles' group
  };
  const auto check = [&](const Case& c) {
    SCOPED_TRACE(c.what);
    Logic::KS::CCombatRayHit hit;
    const bool met = environment.rays->Raycast(hit, c.from, c.direction, kVehicles, 200.0f, false);
    if (c.distance == 0.0f) {
      EXPECT_FALSE(met);
      return;
    }
    ASSERT_TRUE(met);
    EXPECT_EQ(hit.group, 4);
    EXPECT_EQ(static_cast<int32_t>(hit.ownerWord), 600);
    EXPECT_NEAR(hit.distance, c.distance, 0.05f);
  };
  const Case cases[] = {
      {"the hull's side", CMatVector3(50.0f, 8.0f, 50.0f), CMatVector3(1.0f, 0.0f, 0.0f), 32.0f},
      {"the hull's front", CMatVector3(100.0f, 8.0f, 130.0f), CMatVector3(0.0f, 0.0f, -1.0f), 44.0f},
      {"over the hull, at the turret's side", CMatVector3(50.0f, 18.0f, 50.0f), CMatVector3(1.0f, 0.0f, 0.0f), 40.0f},
      {"over the turret", CMatVector3(50.0f, 23.0f, 50.0f), CMatVector3(1.0f, 0.0f, 0.0f), 0.0f},
  };
  for (const Case& c : cases) check(c);
  EXPECT_EQ(tank.GetHitPoints(), Logic::KS::CVehicleTank::kHitPoints);
}

}  // namespace
