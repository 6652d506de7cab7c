/*
 * Puts a tank and hostile characters into the fixture's combat world, advances time in fixed steps
 * and checks the state, target, heading and shells of the tank's gunner. The gunner is driven by
 * stepping the world and read back through the tank, except in the target choice test, which
 * builds one without a tank and asks it directly. Targets are added before the step that should
 * find them, and counts of half-second steps measure the gunner's timers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "rules/ai/tank_gunner.h"
#include "rules/ai/vehicle_tank.h"
#include "rules/tactical/combat_item_grenade.h"
#include "tests/rules/tactical/ordnance_fixture.h"

namespace {

using Logic::KS::CCombatItemGrenade;
using Logic::KS::CTankGunner;
using Logic::KS::CVehicleTank;

constexpr float kDt = 1.0f / 60.0f;

class TankGunner : public tactical_test::OrdnanceTest {
 protected:
  // A tank of side 2 at (100, 0, 100), its turret along +x.
  CVehicleTank& AddTank(float heading = 0.0f) {
    // The world takes ownership below, so the reference is taken while the pointer still holds the
    // tank.
    auto tank = std::make_unique<CVehicleTank>(services, 9, 2, CMatVector3(100.0f, 0.0f, 100.0f), heading);
    CVehicleTank& stored = *tank;
    world.combat->AddVehicle(9, std::move(tank));
    return stored;
  }
};

TEST_F(TankGunner, steps_from_aiming_through_firing_and_cooling_to_stopped) {
  Add(1, 0, CMatVector3(400.0f, 0.0f, 100.0f));
  CVehicleTank& tank = AddTank();
  CTankGunner& gunner = tank.GetGunner();
  EXPECT_FALSE(tank.IsFighting());
  EXPECT_EQ(tank.GetPosition(), CMatVector3(100.0f, 17.0f, 100.0f));

  Step(0.5f);  // the target straight ahead: on target at once
  EXPECT_EQ(gunner.GetState(), CTankGunner::kStateSteadying);
  EXPECT_EQ(gunner.GetAimPoint(), CMatVector3(400.0f, 0.0f, 100.0f));
  // The id is already cleared while the aim point stays, so from here the shot is tied to a place
  // and not to the character.
  EXPECT_EQ(gunner.GetTargetId(), -1);
  EXPECT_TRUE(tank.IsFighting());
  Step(0.5f, 2);  // the timer reaches 0, still steady
  EXPECT_EQ(gunner.GetState(), CTankGunner::kStateSteadying);
  Step(0.5f);
  EXPECT_EQ(gunner.GetState(), CTankGunner::kStateFiring);
  Step(0.5f);
  EXPECT_EQ(gunner.GetState(), CTankGunner::kStateCooling);
  const auto shells = ItemsOf<CCombatItemGrenade>();
  ASSERT_EQ(shells.size(), 1u);
  EXPECT_EQ(shells.front()->GetGrenadeKind(), CCombatItemGrenade::kGrenadeShell);
  EXPECT_EQ(shells.front()->GetSide(), 2);
  EXPECT_EQ(shells.front()->GetOwnerId(), -1);  // kills are nobody's
  // The shell starts 60 units ahead of the tank along the turret: 100 + 60 = 160, at the tank's
  // own height of 17.
  EXPECT_EQ(shells.front()->GetPosition(), CMatVector3(160.0f, 17.0f, 100.0f));
  Step(kDt);  // the shell's body takes its launch, upward
  ASSERT_EQ(physics.bodies.size(), 1u);
  EXPECT_GT(physics.bodies.front()->force.y, 0.0f);

  // Seven half seconds plus one frame, about 3.52 s, are still cooling; the eighth brings it to
  // about 4.02 s and ends it.
  Step(0.5f, 7);
  EXPECT_EQ(gunner.GetState(), CTankGunner::kStateCooling);
  Step(0.5f);
  EXPECT_EQ(gunner.GetState(), CTankGunner::kStateAiming);

  tank.ApplyDamage(500, 1, false);
  Step(kDt);
  EXPECT_EQ(gunner.GetState(), CTankGunner::kStateStopping);
  EXPECT_FALSE(tank.IsFighting());
  Step(kDt);
  EXPECT_EQ(gunner.GetState(), CTankGunner::kStateStopped);
  Step(1.0f, 10);
  EXPECT_EQ(gunner.GetState(), CTankGunner::kStateStopped);
  EXPECT_EQ(ItemsOf<CCombatItemGrenade>().size(), 0u);
}

TEST_F(TankGunner, chooses_only_hostile_characters_strictly_inside_its_range_with_the_best_clear_lines) {
  // Both ends of the range are excluded: 100 and 700 fail, 100.5 and 699 pass. The last case is in
  // range but on the gunner's own side.
  const struct {
    float distance;
    int32_t side;
    bool chosen;
  } cases[] = {{100.0f, 0, false}, {700.0f, 0, false}, {100.5f, 0, true}, {699.0f, 0, true}, {300.0f, 2, false}};
  CTankGunner lone(services, 2, CMatVector3(100.0f, 0.0f, 100.0f), 0.0f);
  int32_t id = 1;
  for (const auto& c : cases) {
    Add(id, c.side, CMatVector3(100.0f + c.distance, 0.0f, 100.0f));
    EXPECT_EQ(lone.ChooseTarget(*world.combat), c.chosen ? id : -1) << c.distance;
    world.combat->RemovePlayer(id);
    ++id;
  }

  // Nearer wins at the same score; a hidden one never does.
  Add(20, 0, CMatVector3(500.0f, 0.0f, 100.0f));
  Add(21, 0, CMatVector3(250.0f, 0.0f, 100.0f));
  Add(22, 0, CMatVector3(100.0f, 0.0f, 220.0f));
  // The wall crosses the line to 22, which is nearest at 120 units, so 21 at 150 wins over 20 at
  // 400.
  rays.AddBox(CMatVector3(90.0f, -10.0f, 180.0f), CMatVector3(110.0f, 60.0f, 182.0f), 8);
  CTankGunner gunner(services, 2, CMatVector3(100.0f, 0.0f, 100.0f), 0.0f);
  EXPECT_EQ(gunner.ChooseTarget(*world.combat), 21);
}

TEST_F(TankGunner, turns_nine_degrees_a_second_and_drops_a_target_hidden_for_two_seconds) {
  Add(1, 0, CMatVector3(100.0f, 0.0f, 400.0f));  // 90 degrees off the turret
  CVehicleTank& tank = AddTank();
  CTankGunner& gunner = tank.GetGunner();
  Step(kDt);
  EXPECT_NEAR(gunner.GetHeading(), 2.0f * std::numbers::pi_v<float> * 0.025f * kDt, 1e-6f);
  int32_t frames = 1;
  // The limit of 2000 frames, about 33 s, ends the loop if the turret does not get on target.
  while (gunner.GetState() == CTankGunner::kStateAiming && frames < 2000) {
    Step(kDt);
    ++frames;
  }
  // The full 90 degrees would take 10 s, so the gunner may count as on target slightly before the
  // turret is exactly aligned.
  EXPECT_NEAR(static_cast<float>(frames) * kDt, 9.9f, 0.1f);

  // A second tank aims at a target that a wall then hides.
  auto hidden = std::make_unique<CVehicleTank>(services, 10, 2, CMatVector3(300.0f, 0.0f, 300.0f), 0.0f);
  CTankGunner& second = hidden->GetGunner();
  world.combat->AddVehicle(10, std::move(hidden));
  world.combat->RemovePlayer(1);
  // This target is also 90 degrees off, so the gunner is still turning, and still holds its id,
  // through the 2.5 s below.
  Add(2, 0, CMatVector3(300.0f, 0.0f, 600.0f));
  Step(kDt);
  EXPECT_EQ(second.GetTargetId(), 2);
  rays.AddBox(CMatVector3(250.0f, -10.0f, 450.0f), CMatVector3(350.0f, 100.0f, 452.0f), 8);
  Step(0.5f, 4);
  EXPECT_EQ(second.GetTargetId(), 2);
  Step(0.5f);
  EXPECT_EQ(second.GetTargetId(), -1);
}

TEST_F(TankGunner, a_target_beyond_the_shells_arc_sends_it_back_to_aiming) {
  Add(1, 0, CMatVector3(300.0f, 150.0f, 100.0f));
  CVehicleTank& tank = AddTank();
  Step(0.5f);
  ASSERT_EQ(tank.GetGunner().GetState(), CTankGunner::kStateSteadying);
  // The same three half seconds lead to firing in the first test; here they end in aiming without
  // a shell.
  Step(0.5f, 3);
  EXPECT_EQ(tank.GetGunner().GetState(), CTankGunner::kStateAiming);
  EXPECT_TRUE(ItemsOf<CCombatItemGrenade>().empty());
}

}  // namespace
