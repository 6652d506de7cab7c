/*
 * Sets off blasts at known places and compares the harm done to characters and vehicles with
 * numbers worked out by hand. A blast does its damage while it is being created, so results can be
 * read straight after the call; the item that remains only lives out its short time. Characters
 * are judged by distance and by how much of the body is exposed, vehicles by how many rays of a
 * fan meet their shape. The ray world is shared state, so tests clear old walls before they place
 * new ones.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "rules/campaign/combat.h"
#include "rules/campaign/vehicle.h"
#include "rules/tactical/combat_item_explosion.h"
#include "rules/tactical/combat_item_grenade.h"
#include "rules/tactical/ordnance_shot_effects.h"
#include "tests/rules/tactical/ordnance_fixture.h"

namespace {

using Logic::KS::CCombatItem;
using Logic::KS::CCombatItemExplosion;
using Logic::KS::CreateExplosion;
using Logic::KS::CVehicle;
using tactical_test::OrdnanceTest;

// A tank for the blast tests: 300 hit points, armour 80, aimed at 17 above
// its position.
class CTestTank : public CVehicle {
 public:
  // Belongs to side 2. The 300 hit points and the armour of 80 are the figures that the sums below
  // rest on.
  CTestTank(int32_t id, const CMatVector3& at) : CVehicle(id, kTypeTank, 2, at, 0.0f, 300, 80, 500) {}
  CMatVector3 GetPosition() const override { return GetStandPosition() + CMatVector3(0.0f, 17.0f, 0.0f); }
};

class Explosion : public OrdnanceTest {
 protected:
  // Body point 1 of a standing character is 12 above its ground point.
  static CMatVector3 Chest(const CMatVector3& ground) { return ground + CMatVector3(0.0f, 12.0f, 0.0f); }
  // Holds only for characters that started with 1000 health; the enemy made with 500 further down
  // is therefore judged by counters instead.
  int32_t Lost(const Logic::KS::CTacticalCharacter& character) const {
    return static_cast<int32_t>(std::lround(1000.0f - character.GetWorldCharacter().GetHealth()));
  }
};

TEST_F(Explosion, damage_falls_off_linearly_and_follows_the_exposed_share_of_the_body) {
  struct Case {
    CMatVector3 offset;  // of the centre from the chest
    float wallHeight;    // a wall halfway along x, 0 for none
    int32_t expected;
  };
  // D = 400, radius 50. At the centre D; at the radius D / 10 (the centre
  // below the chest, so that the character's position is inside the
  // radius); the wall of height 11 halfway hides three of the five body
  // points (8, 3 and 3 high).
  const Case cases[] = {
      {CMatVector3(0.0f, 0.0f, 0.0f), 0.0f, 400},
      {CMatVector3(0.0f, -50.0f, 0.0f), 0.0f, 40},
      {CMatVector3(25.0f, 0.0f, 0.0f), 0.0f, 220},
      {CMatVector3(20.0f, 0.0f, 0.0f), 11.0f, static_cast<int32_t>((400.0f - 20.0f * 360.0f / 50.0f) * 0.4f)},
      {CMatVector3(20.0f, 0.0f, 0.0f), 40.0f, 0},
  };
  int32_t id = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(id);
    rays.GetShapes().clear();
    // Each target stands 20 further along z. Earlier targets can still be inside the radius and be
    // hurt again, but only the newest is measured, and it has full health when its blast comes.
    const CMatVector3 ground(100.0f, 0.0f, 20.0f * static_cast<float>(id));
    if (c.wallHeight > 0.0f) {
      // The wall is 1 thick and stands in the middle between target and centre: for an offset of
      // 20 it covers x from 9.5 to 10.5.
      rays.AddBox(ground + CMatVector3(c.offset.x * 0.5f - 0.5f, 0.0f, -5.0f),
                  ground + CMatVector3(c.offset.x * 0.5f + 0.5f, c.wallHeight, 5.0f), 8);
    }
    auto& target = Add(id++, 2, ground);
    Step(0.0f);
    // At distance 25 the damage is 400 − 25 × 7.2 = 220. In the fourth case it is 400 − 20 × 7.2 =
    // 256, of which two exposed points out of five leave 102.4, so 102 is expected. The wall of
    // height 40 hides all five points, and nothing is lost.
    CreateExplosion(services, 0, -1, Chest(ground) + c.offset, 50.0f, 400, CCombatItemExplosion::kBlastMissile);
    EXPECT_EQ(Lost(target), c.expected);
  }
}

TEST_F(Explosion, owner_traits_raise_the_damage_and_kills_count_for_the_owner) {
  auto& owner = Add(1, 0, CMatVector3(10.0f, 0.0f, 10.0f), 1000.0f, {12, 13});
  // Enemy and friendly stand 100 apart, twice the blast radius, so each explosion reaches only the
  // one it is meant for.
  auto& enemy = Add(2, 2, CMatVector3(150.0f, 0.0f, 150.0f), 500.0f);
  auto& friendly = Add(3, 1, CMatVector3(50.0f, 0.0f, 150.0f));
  Step(0.0f);

  CreateExplosion(services, 0, 1, Chest(enemy.GetGroundPosition()), 50.0f, 400,
                  CCombatItemExplosion::kBlastFragmentation);
  // A reference, so the later checks see what the second blast adds.
  const auto& statistics = owner.GetWorldCharacter().GetStatistics();
  // The enemy had only 500 health, yet the full 672 are counted: the damage is not capped at what
  // the target had left.
  EXPECT_EQ(statistics.GetCounter(12), 672);  // 400 × 1.2 × 1.4
  EXPECT_EQ(statistics.GetCounter(11), 1);
  EXPECT_EQ(statistics.GetCounter(38), 1);
  EXPECT_EQ(statistics.GetCounter(39), 0);

  CreateExplosion(services, 0, 1, Chest(friendly.GetGroundPosition()) + CMatVector3(25.0f, 0.0f, 0.0f), 50.0f, 100,
                  CCombatItemExplosion::kBlastMine);
  // 168 at the centre, halfway out (168 + 16.8) / 2.
  EXPECT_EQ(Lost(friendly), 92);
  // Harm to side 1 goes to counter 13 instead of 12. The friendly survives, so counter 11 stays at
  // 1.
  EXPECT_EQ(statistics.GetCounter(13), 92);
  EXPECT_EQ(statistics.GetCounter(11), 1);
}

TEST_F(Explosion, a_stun_blast_knocks_out_behind_walls_and_pushes_along_the_blast) {
  const CMatVector3 ground(100.0f, 0.0f, 100.0f);
  auto& open = Add(1, 2, ground);
  auto& hidden = Add(2, 2, ground + CMatVector3(0.0f, 0.0f, 30.0f));
  // The wall stands between the blast at z = 110 and the hidden character at z = 130, and is far
  // higher than either of them.
  rays.AddBox(ground + CMatVector3(-5.0f, 0.0f, 14.0f), ground + CMatVector3(5.0f, 60.0f, 16.0f), 8);
  Step(0.0f);
  auto& stun = CreateExplosion(services, 0, -1, Chest(ground) + CMatVector3(0.0f, 0.0f, 10.0f), 40.0f, 0,
                               CCombatItemExplosion::kBlastStun);
  // The full 10 seconds apply to both, at distances 10 and 20: neither distance nor cover shortens
  // the knockout.
  EXPECT_EQ(open.GetKnockoutTime(), 10.0f);
  EXPECT_EQ(hidden.GetKnockoutTime(), 10.0f);
  EXPECT_EQ(Lost(open), 0);
  EXPECT_EQ(stun.GetParam(), 1);
  // The x part of the vector carries the blast radius.
  EXPECT_EQ(stun.GetParamVector(), CMatVector3(40.0f, 0.0f, 0.0f));

  CreateExplosion(services, 0, -1, Chest(ground) + CMatVector3(10.0f, 0.0f, 0.0f), 40.0f, 100,
                  CCombatItemExplosion::kBlastFragmentation);
  const CMatVector3 push = open.GetStrongestImpact();
  const float damage = static_cast<float>(Lost(open));
  EXPECT_LT(push.x, 0.0f);
  // The centre lies on the +x side, so the push goes towards -x. Its size is 1000 for each point
  // of damage plus 120000, with up to 9.99 points added on top; the extra 1 at both ends allows
  // for rounding.
  EXPECT_GE(-push.x, damage * 1000.0f + 120000.0f - 1.0f);
  EXPECT_LE(-push.x, (9.99f + damage) * 1000.0f + 120000.0f + 1.0f);
}

TEST_F(Explosion, forty_five_rays_share_the_damage_of_a_vehicle_and_a_destroyed_tank_unlocks_once) {
  auto tank = std::make_unique<CTestTank>(7, CMatVector3(100.0f, 0.0f, 100.0f));
  // Taken before the tank is moved into the combat, which owns it from then on. The object itself
  // does not move, so the reference stays usable.
  CTestTank& stored = *tank;
  world.combat->AddVehicle(7, std::move(tank));
  // A wall of the tank's own shape across the whole fan.
  auto& hull = rays.AddBox(CMatVector3(110.0f, -500.0f, -500.0f), CMatVector3(111.0f, 500.0f, 700.0f), 4);
  // The owner word ties the shape to vehicle 7, so that rays meeting it count for that tank.
  hull.ownerWord = 7;
  const CMatVector3 centre(90.0f, 17.0f, 100.0f);

  CreateExplosion(services, 0, 5, centre, 200.0f, 50, 0);  // 45/45 × 50 × 4 − 80 = 120
  EXPECT_EQ(stored.GetHitPoints(), 180);
  EXPECT_EQ(stored.GetVehicleState(), CVehicle::kStateDamaged);
  EXPECT_TRUE(network.achievements.empty());
  // 100 × 4 − 80 = 320 is more than the 180 points left, so the tank is destroyed. The blast after
  // it hits a wreck and must not unlock the achievement again.
  CreateExplosion(services, 0, 5, centre, 200.0f, 100, 0);
  EXPECT_EQ(stored.GetVehicleState(), CVehicle::kStateDestroyed);
  CreateExplosion(services, 0, 5, centre, 200.0f, 100, 0);
  EXPECT_EQ(network.achievements, std::vector<int32_t>{7});

  // Only the middle ray meets a small target: 1/45 of 900 × 4 = 80.
  auto dummy = std::make_unique<Logic::KS::CVehicleTargetDummy>(8, 2, CMatVector3(340.0f, -15.0f, 300.0f), 0.0f);
  CVehicle& target = *dummy;
  world.combat->AddVehicle(8, std::move(dummy));
  // Removes the tank's huge wall, which would otherwise catch rays meant for the small plate.
  rays.GetShapes().clear();
  auto& plate = rays.AddBox(CMatVector3(320.0f, -1.0f, 299.0f), CMatVector3(321.0f, 1.0f, 301.0f), 4);
  plate.ownerWord = 8;
  CreateExplosion(services, 0, 5, CMatVector3(300.0f, 0.0f, 300.0f), 60.0f, 900, 0);
  // The dummy starts at the largest 32-bit value and loses the whole 80, with nothing taken off
  // for armour.
  EXPECT_EQ(target.GetHitPoints(), 2147483647 - 80);
  // Without damage no vehicle is touched.
  CreateExplosion(services, 0, 5, CMatVector3(300.0f, 0.0f, 300.0f), 60.0f, 0, 1);
  EXPECT_EQ(target.GetHitPoints(), 2147483647 - 80);
}

TEST_F(Explosion, blasts_and_impacts_live_until_their_second_second_begins) {
  auto& blast = CreateExplosion(services, 0, -1, CMatVector3(5.0f, 0.0f, 5.0f), 10.0f, 0, 3);
  auto& impact = Logic::KS::CreateBulletImpact(services, 0, -1, true, CMatVector3(6.0f, 0.0f, 5.0f), 22,
                                               CMatVector3(0.0f, 0.0f, 1.0f));
  EXPECT_EQ(impact.GetParam(), 22);
  EXPECT_EQ(impact.GetParamVector(), CMatVector3(0.0f, 0.0f, 1.0f));
  EXPECT_EQ(blast.GetKind(), CCombatItem::kKindExplosion);
  // Two steps make exactly 1 second, and both items are still there; the step after that removes
  // them. The two references above must not be used from then on.
  Step(0.5f, 2);
  EXPECT_EQ(world.combat->GetCombatItems().size(), 2u);
  Step(0.5f);
  EXPECT_TRUE(world.combat->GetCombatItems().empty());
}

TEST_F(Explosion, shots_leave_missiles_impacts_and_vehicle_damage_through_the_shot_effects) {
  Logic::KS::COrdnanceShotEffects effects(services);
  effects.CreateMissile(*world.combat, 0, 4, CMatVector3(5, 5, 5), CMatVector3(5, 5, 50));
  effects.CreateBulletImpact(*world.combat, 0, 4, false, CMatVector3(6, 0, 6), 9, CMatVector3(0, 1, 0));
  ASSERT_EQ(ItemsOf<Logic::KS::CCombatItemMissile>().size(), 1u);
  EXPECT_EQ(ItemsOf<Logic::KS::CCombatItemMissile>().front()->GetOwnerId(), 4);
  ASSERT_EQ(ItemsOf<Logic::KS::CCombatItemBulletImpact>().size(), 1u);
  EXPECT_EQ(ItemsOf<Logic::KS::CCombatItemBulletImpact>().front()->GetParam(), 9);

  CTestTank tank(3, CMatVector3());
  effects.DamageVehicle(*world.combat, tank, 100, 4, 1);  // not physical
  EXPECT_EQ(tank.GetHitPoints(), 300);
  // Damage type 0 meets the armour, 100 − 80 = 20, and is not multiplied by 4 as a blast is.
  effects.DamageVehicle(*world.combat, tank, 100, 4, 0);
  EXPECT_EQ(tank.GetHitPoints(), 280);
}

}  // namespace
