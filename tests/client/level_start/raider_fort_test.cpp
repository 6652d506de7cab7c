// The Raider Fort entered by the game's level start without drawing: the
// raiders' tank stands in the yard on the fort's side, the game shows it
// with its turret, the squad's shots meet its body, and with the garrison
// down its gunner turns the turret onto a member and shells him.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <set>

#include "presentation/combat.h"
#include "presentation/system.h"
#include "presentation/vehicle.h"
#include "rules/ai/level_instance.h"
#include "rules/ai/tank_gunner.h"
#include "rules/ai/vehicle_tank.h"
#include "rules/campaign/combat.h"
#include "rules/campaign/combat_item.h"
#include "rules/campaign/world_character.h"
#include "rules/tactical/combat_ray_caster.h"
#include "rules/tactical/combat_services.h"
#include "rules/tactical/player_pose.h"
#include "rules/tactical/shot_hits.h"
#include "rules/tactical/tactical_player.h"
#include "rules/tactical/weapon_fire.h"
#include "tests/client/level_start/level_start_fixture.h"

namespace raider_fort_test {
namespace {

using level_start_fixture::GameLevelStart;

// Where the fort's logic puts the tank's middle.
constexpr float kTankX = 80.0f;
constexpr float kTankZ = 60.0f;
constexpr int32_t kRaiderSide = 2;
// The shots' kind of combat ray.
constexpr int32_t kShotKind = 4;
constexpr float kDegree = std::numbers::pi_v<float> / 180.0f;
// How fast the turret turns, in radians a second.
constexpr float kTurnRate = 2.0f * std::numbers::pi_v<float> * Logic::KS::CTankGunner::kTurnsPerSecond;

float Turn(float from, float to) { return std::remainder(to - from, 2.0f * std::numbers::pi_v<float>); }

class RaiderFort : public GameLevelStart {
 protected:
  Logic::KS::CSystemLevelInstance* EnterFort() {
    return Enter(7, {"Brann Tolle", "Ilse Varga"}, nullptr, "Raider Fort", false, std::nullopt, "Raider_Fort.lvl");
  }

  static Logic::KS::CVehicleTank* TheTank(Logic::KS::CCombat& combat) {
    if (combat.GetVehicles().size() != 1) return nullptr;
    return dynamic_cast<Logic::KS::CVehicleTank*>(combat.GetVehicles().begin()->second.get());
  }

  static std::map<int32_t, Logic::KS::CPlayer*> Squad(Logic::KS::CCombat& combat) {
    std::map<int32_t, Logic::KS::CPlayer*> squad;
    for (const auto& [id, player] : combat.GetPlayers())
      if (player->GetWorldCharacter().GetSide() == 0) squad[id] = player.get();
    return squad;
  }
};

TEST_F(RaiderFort, TheTankStandsInTheYardForTheFortAndTheGameShowsItWithItsTurret) {
  Logic::KS::CSystemLevelInstance* instance = EnterFort();
  ASSERT_NE(instance, nullptr);
  Logic::KS::CCombat& combat = *instance->GetCombat();
  Logic::KS::CVehicleTank* tank = TheTank(combat);
  ASSERT_NE(tank, nullptr) << combat.GetVehicles().size() << " vehicles";
  EXPECT_EQ(tank->GetSide(), kRaiderSide);
  EXPECT_NEAR(tank->GetStandPosition().x, kTankX, 1.0f);
  EXPECT_NEAR(tank->GetStandPosition().z, kTankZ, 1.0f);
  EXPECT_EQ(tank->GetHitPoints(), Logic::KS::CVehicleTank::kHitPoints);
  // The fort's garrison is in the level with it, on the same side.
  int32_t raiders = 0;
  for (const auto& [id, player] : combat.GetPlayers())
    if (player->GetWorldCharacter().GetSide() == kRaiderSide) ++raiders;
  EXPECT_GT(raiders, 0);
  EXPECT_EQ(Squad(combat).size(), 2u);

  const Game::KS::CCombat* shown = m_game->GetCombat();
  ASSERT_NE(shown, nullptr);
  const auto presented = shown->GetVehicles().find(tank->GetId());
  ASSERT_NE(presented, shown->GetVehicles().end());
  EXPECT_EQ(presented->second->GetKind(), 1);
  EXPECT_NE(presented->second->GetModel(), nullptr) << "the hull's model";
  EXPECT_NE(presented->second->GetPhysics(), nullptr) << "the hull's solid";
  const auto* shownTank = dynamic_cast<const Game::KS::CVehicleTank*>(presented->second.get());
  ASSERT_NE(shownTank, nullptr);
  EXPECT_NE(shownTank->GetTurretModel(), nullptr) << "the turret's model";
}

TEST_F(RaiderFort, TheSquadsShotsMeetTheTanksHullAndTurret) {
  Logic::KS::CSystemLevelInstance* instance = EnterFort();
  ASSERT_NE(instance, nullptr);
  Logic::KS::CCombat& combat = *instance->GetCombat();
  Step(0);
  Logic::KS::CVehicleTank* tank = TheTank(combat);
  ASSERT_NE(tank, nullptr);
  const Logic::KS::CCombatServices* services = Logic::KS::GetCombatServices(&combat);
  ASSERT_NE(services, nullptr);
  ASSERT_NE(services->rays, nullptr);
  for (const auto& [id, member] : Squad(combat)) {
    const auto* body = dynamic_cast<const Logic::KS::CTacticalPlayer*>(member);
    ASSERT_NE(body, nullptr);
    Logic::KS::CPlayerPose pose = body->MakePose();
    // At the turret and at the hull below it.
    for (const float height : {Logic::KS::CVehicleTank::kAimHeight, 8.0f}) {
      const CMatVector3 aim = tank->GetStandPosition() + CMatVector3(0.0f, height, 0.0f);
      pose.LookAt(aim);
      std::map<int32_t, float> chances;
      Logic::KS::WeaponFire::EstimateHitChances(*services->rays, pose, chances, member->GetWorldCharacter(), 0, aim,
                                                tank->GetId(), Logic::KS::ShotHits::kGroupVehicle);
      EXPECT_GT(chances[tank->GetId()], 0.5f) << "member " << id << " at height " << height;
    }
  }
}

TEST_F(RaiderFort, WithTheGarrisonDownTheGunnerTurnsOntoAMemberAndShellsHim) {
  Logic::KS::CSystemLevelInstance* instance = EnterFort();
  ASSERT_NE(instance, nullptr);
  Logic::KS::CCombat& combat = *instance->GetCombat();
  for (const auto& [id, player] : combat.GetPlayers())
    if (player->GetWorldCharacter().GetSide() == kRaiderSide) player->GetWorldCharacter().SetHealth(0.0f);
  Logic::KS::CVehicleTank* tank = TheTank(combat);
  ASSERT_NE(tank, nullptr);
  const float start = tank->GetGunner().GetHeading();
  EXPECT_NEAR(start, tank->GetHeading(), 1e-6f) << "the gun starts along the hull";
  // A shot along z at the turret's middle, over the hull, meets the turret:
  // its half width of 10 while the gun lies along x.
  Logic::KS::CCombatRayCaster& rays = *Logic::KS::GetCombatServices(&combat)->rays;
  const CMatVector3 beside = tank->GetStandPosition() + CMatVector3(0.0f, 18.0f, -60.0f);
  const auto turretAt = [&]() {
    Logic::KS::CCombatRayHit hit;
    if (!rays.CastCombatRay(hit, kShotKind, -1, Logic::KS::CCombatRayCaster::kNoExclusion, beside,
                            CMatVector3(0.0f, 0.0f, 1.0f), 100.0f) ||
        hit.group != Logic::KS::ShotHits::kGroupVehicle)
      return -1.0f;
    return hit.distance;
  };
  Step(0);
  EXPECT_NEAR(turretAt(), 60.0f - 10.0f, 0.1f);

  // Until the first shell leaves the gun, at most half a minute.
  std::set<int32_t> shells;
  int32_t frame = 0;
  for (; frame < 30 * 60 && shells.empty(); ++frame) {
    Step(frame);
    for (const auto& [id, item] : combat.GetCombatItems())
      if (item->GetKind() == Logic::KS::CCombatItem::kKindGrenade && item->GetOwnerId() == -1) shells.insert(id);
  }
  ASSERT_EQ(shells.size(), 1u) << "no shell in half a minute";
  const float heading = tank->GetGunner().GetHeading();
  // The gun points at a member, within its one-degree aim.
  int32_t target = -1;
  float health = 0.0f;
  for (const auto& [id, member] : Squad(combat)) {
    const CMatVector3 to = member->GetPosition() - tank->GetStandPosition();
    if (std::fabs(Turn(heading, std::atan2(to.z, to.x))) > 1.5f * kDegree) continue;
    target = id;
    health = member->GetWorldCharacter().GetHealth();
    const float distance = std::hypot(to.x, to.z);
    EXPECT_GT(distance, Logic::KS::CTankGunner::kMinRange);
    EXPECT_LT(distance, Logic::KS::CTankGunner::kMaxRange);
  }
  ASSERT_NE(target, -1) << "the gun points at no member: heading " << heading / kDegree;
  // It turned there at its own pace: a fortieth of a turn a second, then a
  // second's steadying.
  const float turned = std::fabs(Turn(start, heading));
  // The turret's body turned with the gun: the same shot meets it where the
  // turned box's side crosses its middle.
  EXPECT_NEAR(turretAt(), 60.0f - std::min(12.0f / std::fabs(std::sin(heading)), 10.0f / std::fabs(std::cos(heading))),
              0.1f);
  EXPECT_GT(turned, 30.0f * kDegree);
  EXPECT_NEAR(static_cast<float>(frame) * level_start_fixture::kFrame,
              turned / kTurnRate + Logic::KS::CTankGunner::kSteadySeconds, 0.5f);

  // The shell lands by him within five seconds and hurts him.
  for (int32_t more = 0; more < 5 * 60; ++more) Step(frame + more);
  const Logic::KS::CPlayer* hit = combat.GetPlayerById(target);
  ASSERT_NE(hit, nullptr);
  EXPECT_LT(hit->GetWorldCharacter().GetHealth(), health);
}

}  // namespace
}  // namespace raider_fort_test
