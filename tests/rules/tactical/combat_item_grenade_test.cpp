/*
 * Follows grenades and missiles from creation to the effect they end in. Most tests use scripted
 * bodies, whose velocity a test can set, and advance time in chosen steps; the last one flies a
 * grenade under the physics kit. A grenade gets its body at its first update and checks its fuse
 * at the start of an update, so it goes off one step after the time has run out. Grenades and
 * missiles vanish when they go off, which is why the tests then search the combat items by type.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "code_shared/physics/main_nx.h"
#include "rules/campaign/combat_physics_kit.h"
#include "rules/tactical/combat_item_explosion.h"
#include "rules/tactical/combat_item_grenade.h"
#include "rules/tactical/combat_item_smoke_plume.h"
#include "tests/rules/tactical/ordnance_fixture.h"

namespace {

using Logic::KS::CCombatItemExplosion;
using Logic::KS::CCombatItemGrenade;
using Logic::KS::CCombatItemMissile;
using Logic::KS::CCombatItemSmokePlume;
using Logic::KS::CreateGrenade;
using Logic::KS::CreateMissile;
using tactical_test::OrdnanceTest;

class Grenade : public OrdnanceTest {
 protected:
  void ClearItems() {
    // The ids are copied out first, because removing an item changes the container that is being
    // walked.
    std::vector<int32_t> ids;
    for (const auto& [id, item] : world.combat->GetCombatItems()) ids.push_back(id);
    for (int32_t id : ids) world.combat->RemoveCombatItem(id);
  }
};

TEST_F(Grenade, goes_off_at_the_first_update_that_starts_with_the_fuse_burnt_down) {
  auto& grenade = CreateGrenade(services, CCombatItemGrenade::kGrenadeFragmentation, 0, -1, tactical_test::kFrag,
                                CMatVector3(40.0f, 5.0f, 40.0f));
  // Stored until the first update makes the body, which then receives exactly this value as its
  // force.
  grenade.SetVelocity(CMatVector3(600.0f, 0.0f, 0.0f));
  Step(0.5f);
  ASSERT_EQ(physics.bodies.size(), 1u);
  const tactical_test::CScriptedBody& body = *physics.bodies.front();
  EXPECT_EQ(body.force, CMatVector3(600.0f, 0.0f, 0.0f));
  for (float spin : {body.torque.x, body.torque.y, body.torque.z}) {
    EXPECT_GE(spin, -20000.0f);
    EXPECT_LE(spin, 19600.0f);
  }
  // With the step before, this makes 12 × 0.5 = 6 seconds. Halves are exact in floating point, so
  // the timer really ends on 0.
  Step(0.5f, 11);  // the timer reaches exactly 0 and the grenade stays
  EXPECT_EQ(ItemsOf<CCombatItemGrenade>().size(), 1u);
  EXPECT_TRUE(ItemsOf<CCombatItemExplosion>().empty());
  Step(0.5f);
  // The grenade is gone, so its reference is dead; the scripted body can still be read because the
  // fixture's list keeps it.
  EXPECT_TRUE(ItemsOf<CCombatItemGrenade>().empty());
  EXPECT_TRUE(body.released);
  ASSERT_EQ(ItemsOf<CCombatItemExplosion>().size(), 1u);
  const CCombatItemExplosion& blast = *ItemsOf<CCombatItemExplosion>().front();
  EXPECT_EQ(blast.GetRadius(), 50.0f);
  EXPECT_EQ(blast.GetDamage(), 400u);
  EXPECT_EQ(blast.GetBlastKind(), CCombatItemExplosion::kBlastFragmentation);
  EXPECT_EQ(blast.GetPosition(), CMatVector3(40.0f, 5.0f, 40.0f));
}

TEST_F(Grenade, each_kind_ends_in_its_own_effect) {
  struct Case {
    int32_t kind;
    int32_t item;
    int32_t blastKind;  // -1: no blast
    int32_t puffKind;   // -1: no plume
  };
  const Case cases[] = {
      {CCombatItemGrenade::kGrenadeSmoke, -1, -1, 0},
      {CCombatItemGrenade::kGrenadeTearGas, -1, -1, 1},
      {CCombatItemGrenade::kGrenadeStun, tactical_test::kStun, CCombatItemExplosion::kBlastStun, -1},
      {CCombatItemGrenade::kGrenadeStun, tactical_test::kMineItem, -1, -1},  // not a grenade record
      {CCombatItemGrenade::kGrenadeShell, -1, CCombatItemExplosion::kBlastFragmentation, -1},
      {9, -1, -1, -1},
  };
  // A kind without a rule, such as 9, and a stun grenade whose item is no grenade record both
  // disappear without any effect.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    ClearItems();
    CreateGrenade(services, c.kind, 2, -1, c.item, CMatVector3(100.0f, 0.0f, 100.0f));
    // The first step of 6 seconds burns the fuse down, the second sets the grenade off. Its blast
    // or plume is then new enough to be found.
    Step(6.0f, 2);
    const auto blasts = ItemsOf<CCombatItemExplosion>();
    const auto plumes = ItemsOf<CCombatItemSmokePlume>();
    ASSERT_EQ(blasts.size(), c.blastKind < 0 ? 0u : 1u);
    ASSERT_EQ(plumes.size(), c.puffKind < 0 ? 0u : 1u);
    if (c.blastKind >= 0) {
      EXPECT_EQ(blasts.front()->GetBlastKind(), c.blastKind);
    }
    if (c.puffKind >= 0) {
      EXPECT_EQ(plumes.front()->GetPuffKind(), c.puffKind);
    }
    if (c.kind == CCombatItemGrenade::kGrenadeShell) {
      EXPECT_EQ(blasts.front()->GetRadius(), 60.0f);
      EXPECT_EQ(blasts.front()->GetDamage(), 100u);
    }
  }
}

TEST_F(Grenade, a_shell_goes_off_after_its_first_hard_bounce_but_not_in_its_first_three_checks) {
  const auto fly = [this](int32_t bounceAt, int32_t updates) {
    ClearItems();
    // With the list emptied, the body made next is the only one, and so the one the loop below
    // steers.
    physics.bodies.clear();
    CreateGrenade(services, CCombatItemGrenade::kGrenadeShell, 2, -1, -1, CMatVector3(10.0f, 50.0f, 10.0f));
    Step(1.0f / 60.0f);  // the body is made
    // Counts from 1 because the step above was the first update; a flight therefore has as many
    // updates as the argument says.
    for (int32_t n = 1; n < updates; ++n) {
      // Falling under gravity, the same change every update, until the
      // bounce turns the fall up: jolts at that check and the next.
      physics.bodies.back()->velocity =
          CMatVector3(10.0f, (bounceAt >= 0 && n >= bounceAt ? 40.0f : 0.0f) - 1.5f * n, 0.0f);
      Step(1.0f / 60.0f);
    }
    return ItemsOf<CCombatItemExplosion>().size();
  };
  // Checks 0 to 2 never count; the jolt at check 4 zeroes the fuse, the
  // next update goes off.
  EXPECT_EQ(fly(1, 8), 0u);
  // Five updates end with the jolt at check 4, which has only zeroed the fuse; the sixth sets the
  // shell off. A bounce at 1 jolts checks 1 and 2, both too early to count.
  EXPECT_EQ(fly(4, 5), 0u);
  EXPECT_EQ(fly(4, 6), 1u);
  // The fall changes by the same 1.5 at every update, which is no jolt, and 300 updates are just 5
  // seconds.
  EXPECT_EQ(fly(-1, 300), 0u);  // only rolling: the fuse runs on
}

TEST_F(Grenade, a_missile_speeds_up_per_update_and_explodes_where_its_path_meets_something) {
  auto& missile = CreateMissile(services, 0, 3, CMatVector3(10.0f, 10.0f, 10.0f), CMatVector3(1000.0f, 10.0f, 10.0f));
  EXPECT_EQ(missile.GetDirection(), CMatVector3(1.0f, 0.0f, 0.0f));
  const float dt = 1.0f / 60.0f;
  Step(dt);
  // The speed grows by 25 per second and is added to the position once per update as it stands.
  // The first update gives 25 / 60, about 0.417, and moves the missile by that much.
  EXPECT_NEAR(missile.GetPosition().x, 10.0f + 25.0f * dt, 1e-4f);
  Step(dt, 239);
  // 240 updates are 4 seconds, and 4 × 25 = 100. The next update again moves it by 100 and not by
  // 100.4, so the speed has reached its limit.
  EXPECT_NEAR(missile.GetSpeed(), 100.0f, 1e-3f);
  const float before = missile.GetPosition().x;
  Step(dt);
  EXPECT_NEAR(missile.GetPosition().x - before, 100.0f, 1e-2f);

  // A wall right ahead: the first step already meets it.
  auto& wall = rays.AddBox(CMatVector3(20.2f, 0.0f, 0.0f), CMatVector3(21.0f, 30.0f, 30.0f), 8);
  (void)wall;
  // The first step would carry the missile from 20 to about 20.417, past the wall face at 20.2, so
  // the blast sits on the face. The earlier missile is already far beyond the wall and adds no
  // blast.
  CreateMissile(services, 0, 3, CMatVector3(20.0f, 10.0f, 10.0f), CMatVector3(500.0f, 10.0f, 10.0f));
  Step(dt);
  const auto blasts = ItemsOf<CCombatItemExplosion>();
  ASSERT_EQ(blasts.size(), 1u);
  EXPECT_NEAR(blasts.front()->GetPosition().x, 20.2f, 1e-4f);
  EXPECT_EQ(blasts.front()->GetBlastKind(), CCombatItemExplosion::kBlastMissile);
  EXPECT_EQ(blasts.front()->GetDamage(), 150u);
  EXPECT_EQ(blasts.front()->GetOwnerId(), 3);
}

TEST_F(Grenade, a_missile_that_meets_nothing_vanishes_after_ten_seconds) {
  CreateMissile(services, 0, 3, CMatVector3(10.0f, 10.0f, 10.0f), CMatVector3(10.0f, 10.0f, 1000.0f));
  // After exactly 10 seconds the missile still flies; like the fuse, its lifetime is checked at
  // the start of the next update.
  Step(1.0f, 10);
  EXPECT_EQ(ItemsOf<CCombatItemMissile>().size(), 1u);
  Step(0.5f);
  EXPECT_TRUE(ItemsOf<CCombatItemMissile>().empty());
  EXPECT_TRUE(ItemsOf<CCombatItemExplosion>().empty());
}

// The grenade under the physics kit: launched along a thrown arc it comes
// down where the arc was aimed.
TEST(GrenadeFlight, lands_where_the_throw_arc_was_aimed) {
  // Released by hand at the end. The inner block makes sure that the world and the kit, which use
  // it, are destroyed before that.
  CPskMainNX* main = new CPskMainNX(CMatVector3(0.0f, -92.0f, 0.0f));
  {
    main->CreateGroundPlane(0.0f, 0.0f, 1.0f, 0.0f, main->GetMaterial("ground"));
    Logic::KS::CCombatPhysicsKit kit(*main);
    tactical_fixtures::CRayWorld rays;
    tactical_fixtures::CTacticalWorld world(nullptr, nullptr, &kit);
    Logic::KS::CCombatRayCaster caster(rays, {});
    // A fixed seed keeps the tumbling, and with it the landing point, the same in every run.
    CBaseRandom spin(3);
    Logic::KS::COrdnanceServices services{*world.combat, rays, caster, spin};

    const CMatVector3 release(20.0f, 15.0f, 30.0f);
    const CMatVector3 target(120.0f, 0.0f, 70.0f);
    const CMatVector3 launch =
        Logic::KS::CCombatRayCaster::ComputeThrowVelocity(release, target, std::numbers::pi_v<float> / 4.0f);
    ASSERT_GT(launch.Length(), 0.0f);
    auto& grenade = CreateGrenade(services, CCombatItemGrenade::kGrenadeSmoke, 0, -1, -1, release);
    // The factor 600 turns the launch velocity into the force that the body is given.
    grenade.SetVelocity(launch * 600.0f);

    const float dt = 1.0f / 60.0f;
    CMatVector3 landed;
    bool down = false;
    for (int32_t frame = 0; frame < 300 && !down; ++frame) {
      // The world goes first, since its first update makes the body that the simulation then
      // moves.
      world.combat->Update(dt, false);
      main->Simulate(dt);
      const CMatVector3 at = grenade.GetPosition();
      if (frame > 5 && at.y < 1.5f) {
        landed = at;
        down = true;
      }
    }
    ASSERT_TRUE(down);
    // The throw covers about 108 units on the ground (100 along x, 40 along z), so a margin of 3
    // is under three percent of it.
    EXPECT_NEAR(landed.x, target.x, 3.0f);
    EXPECT_NEAR(landed.z, target.z, 3.0f);
  }
  main->Release();
}

}  // namespace
