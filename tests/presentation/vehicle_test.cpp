// The vehicles on screen: the kind of each logic vehicle, the looping effect
// of its state, and a tank's shot, hit and end played once through the
// dynamics as its turret enters each state, with the recoil after the shot.
#include "presentation/vehicle.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/visual/template_manager.h"
#include "presentation/dynamics.h"
#include "rules/ai/tank_gunner.h"
#include "rules/ai/vehicle_tank.h"
#include "rules/campaign/vehicle.h"
#include "tests/presentation/effect_templates.h"
#include "tests/rules/tactical/ordnance_fixture.h"

namespace vehicle_presentation_test {
namespace {

using Game::KS::CDynamics;
using Game::KS::CVehicle;
using Game::KS::CVehicleTank;
using Logic::KS::CTankGunner;

// The effect templates a tank and the dynamics use, without their files.
class VehicleShow : public tactical_test::OrdnanceTest {
 protected:
  VehicleShow() : templates(false) {
    presentation_test::ReadEffectTemplates(templates, {3929, 3913, 215, 3927, 3926, 3912});
    dynamics = std::make_unique<CDynamics>(templates);
  }

  // A tank of side 2 at (100, 0, 100) and a hostile character ahead of it.
  Logic::KS::CVehicleTank& AddTank() {
    Add(1, 0, CMatVector3(400.0f, 0.0f, 100.0f));
    auto tank = std::make_unique<Logic::KS::CVehicleTank>(services, 9, 2, CMatVector3(100.0f, 0.0f, 100.0f), 0.0f);
    Logic::KS::CVehicleTank& stored = *tank;
    world.combat->AddVehicle(9, std::move(tank));
    return stored;
  }

  Visual::CTemplateManager templates;
  std::unique_ptr<CDynamics> dynamics;
};

TEST_F(VehicleShow, EachLogicVehicleHasItsKindAndItsStatesEffect) {
  const Logic::KS::CVehicle plain(5, Logic::KS::CVehicle::kTypePlain, 2, CMatVector3(), 0.0f, 100, 0, 1000);
  const Logic::KS::CVehicleTargetDummy dummy(6, 2, CMatVector3(), 0.0f);
  Logic::KS::CVehicleTank& tank = AddTank();
  EXPECT_EQ(CVehicle::KindOf(plain), 0);
  EXPECT_EQ(CVehicle::KindOf(tank), 1);
  EXPECT_EQ(CVehicle::KindOf(dummy), 2);

  // The plain vehicle burns when destroyed; the tank smokes when damaged
  // and burns when destroyed; nothing shows while intact.
  CVehicle shown(plain, templates);
  shown.Place();
  EXPECT_EQ(shown.GetStateEffect(0), nullptr);
  EXPECT_EQ(shown.GetStateEffect(1), nullptr);
  EXPECT_NE(shown.GetStateEffect(2), nullptr);
  EXPECT_EQ(shown.GetStateEffect(3), nullptr);
  CVehicleTank shownTank(tank, templates, dynamics.get());
  shownTank.Place();
  shownTank.Update(0.1f);
  EXPECT_EQ(shownTank.GetActiveEffect(), nullptr);
  tank.ApplyDamage(100, 1, false);
  shownTank.Update(0.1f);
  EXPECT_EQ(shownTank.GetActiveEffect(), shownTank.GetStateEffect(1));
  ASSERT_NE(shownTank.GetActiveEffect(), nullptr);
  tank.ApplyDamage(1000, 1, false);
  shownTank.Update(0.1f);
  EXPECT_EQ(shownTank.GetActiveEffect(), shownTank.GetStateEffect(2));
  EXPECT_EQ(shownTank.GetTurretState(), CVehicleTank::kTurretDestroyed);
}

TEST_F(VehicleShow, ATanksShotHitAndEndPlayOnceAsItsTurretEntersTheirStates) {
  Logic::KS::CVehicleTank& tank = AddTank();
  CVehicleTank shown(tank, templates, dynamics.get());
  shown.Place();
  // Aiming, steadying for 1.5 seconds, then firing for one step.
  Step(0.5f, 3);
  ASSERT_EQ(tank.GetGunner().GetState(), CTankGunner::kStateSteadying);
  shown.Update(0.1f);
  EXPECT_EQ(shown.GetTurretState(), CVehicleTank::kTurretIdle);
  Step(0.5f);
  ASSERT_EQ(tank.GetGunner().GetState(), CTankGunner::kStateFiring);
  // The unloaded effects end at once and go back to their pools: the
  // dynamics' pools tell what was spawned.
  const size_t pool = dynamics->GetPool().size();
  for (int i = 0; i < 3; ++i) shown.Update(0.1f);
  EXPECT_EQ(shown.GetTurretState(), CVehicleTank::kTurretFiring);
  EXPECT_EQ(dynamics->GetActiveCount(), 2);
  EXPECT_EQ(dynamics->GetPool().size(), pool);
  EXPECT_EQ(dynamics->GetFreeList(CVehicleTank::kShotEffect).size(), 1u);
  EXPECT_EQ(dynamics->GetFreeList(CVehicleTank::kHullEffect).size(), 1u);
  EXPECT_FLOAT_EQ(shown.GetRecoilTimer(), CVehicleTank::kRecoilSeconds);

  // The recoil runs down over a quarter of a second while cooling.
  Step(0.5f);
  ASSERT_EQ(tank.GetGunner().GetState(), CTankGunner::kStateCooling);
  shown.Update(0.1f);
  EXPECT_EQ(shown.GetTurretState(), CVehicleTank::kTurretRecoiling);
  EXPECT_NEAR(shown.GetRecoilTimer(), 0.15f, 1e-5f);
  for (int i = 0; i < 5; ++i) shown.Update(0.1f);
  EXPECT_LE(shown.GetRecoilTimer(), 0.0f);

  // Its end plays once.
  tank.ApplyDamage(1000, 1, false);
  for (int i = 0; i < 3; ++i) shown.Update(0.1f);
  EXPECT_EQ(dynamics->GetFreeList(CVehicleTank::kDestroyedEffect).size(), 1u);
  dynamics->Update(0.1f);
  EXPECT_EQ(dynamics->GetActiveCount(), 0);
}

}  // namespace
}  // namespace vehicle_presentation_test
