/*
 * Checks how vehicles take damage, reward their attackers and are saved. ApplyDamage subtracts
 * armour, sets the state and notes the attacker; a later Update pays experience to the noted
 * attackers once the vehicle is destroyed. That list therefore links the damage, reward and record
 * tests. The record tests build a vehicle with MakeTank, damage it and compare the bytes that Save
 * returns.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/base/memory_stream_out.h"
#include "rules/campaign/combat.h"
#include "rules/campaign/vehicle.h"
#include "rules/campaign/world_character.h"
#include "tests/rules/tactical_fixtures/tactical_world.h"

namespace vehicle_test {

using Logic::KS::CVehicle;

// A tank as the campaign sees it: the values of type 1.
CVehicle MakeTank() { return CVehicle(3, CVehicle::kTypeTank, 2, CMatVector3(1, 2, 3), 0.5f, 300, 80, 500); }

// The stream position is the number of bytes written, so it bounds the copy. The check is an
// EXPECT because a gtest ASSERT cannot be used in a function that returns a value.
std::vector<uint8_t> Save(CVehicle& vehicle) {
  CBaseMemoryStreamOut out;
  EXPECT_TRUE(vehicle.Save(out));
  return std::vector<uint8_t>(out.GetBuffer(), out.GetBuffer() + out.GetPosition());
}

// With armour 80, a hit of 100 costs 20 points and leaves 280, while a hit of 80 costs nothing and
// records nobody. Attacker -1 or the noDamage flag cancels even a hit of 500. A hit of 400 takes
// 320, and the result of -20 is not raised to 0.
TEST(Vehicle, armour_comes_off_every_amount_and_only_real_damage_records_the_attacker) {
  struct Case {
    int32_t amount;
    int32_t attacker;
    bool noDamage;
    int32_t hitPoints;
    int32_t state;
    size_t attackers;
  };
  const Case cases[] = {
      {100, 4, false, 280, CVehicle::kStateDamaged, 1},   {80, 4, false, 300, CVehicle::kStateIntact, 0},
      {500, -1, false, 300, CVehicle::kStateIntact, 0},   {500, 4, true, 300, CVehicle::kStateIntact, 0},
      {400, 4, false, -20, CVehicle::kStateDestroyed, 1},
  };
  for (const Case& c : cases) {
    CVehicle tank = MakeTank();
    tank.ApplyDamage(c.amount, c.attacker, c.noDamage);
    EXPECT_EQ(tank.GetHitPoints(), c.hitPoints) << c.amount;
    EXPECT_EQ(tank.GetVehicleState(), c.state) << c.amount;
    EXPECT_EQ(tank.GetAttackers().size(), c.attackers) << c.amount;
  }
  Logic::KS::CVehicleTargetDummy dummy(1, 2, CMatVector3(), 0.0f);
  dummy.ApplyDamage(1, 9, false);
  // The second hit by the same attacker must not add a second entry, or the list would hold 9
  // twice.
  dummy.ApplyDamage(5, 9, false);
  EXPECT_EQ(dummy.GetVehicleState(), CVehicle::kStateDamaged);
  EXPECT_EQ(dummy.GetAttackers(), std::vector<int32_t>{9});
  EXPECT_EQ(dummy.GetPosition(), CMatVector3(0, 15, 0));
  EXPECT_TRUE(dummy.IsMeleeTarget());
}

TEST(Vehicle, a_destroyed_vehicle_shares_its_experience_among_the_players_attackers_present) {
  tactical_fixtures::CTacticalWorld world;
  auto& first = world.AddCharacter(1, "first", 0, CMatVector3(10, 0, 10));
  auto& second = world.AddCharacter(2, "second", 0, CMatVector3(20, 0, 10));
  auto& other = world.AddCharacter(3, "other", 2, CMatVector3(30, 0, 10));
  CVehicle plain(5, CVehicle::kTypePlain, 2, CMatVector3(), 0.0f, 100, 0, 1000);
  // Four hits of 20 leave 20 of the 100 hit points, so the first Update finds a damaged vehicle
  // with a full attacker list and pays nobody.
  for (int32_t id : {1, 3, 2, 8}) plain.ApplyDamage(20, id, false);  // 8 has left the level
  plain.Update(0.1f, *world.combat);
  EXPECT_EQ(plain.GetAttackers().size(), 4u);  // not destroyed yet: nothing given
  EXPECT_EQ(first.GetWorldCharacter().GetExperience().GetExperience(), 0u);
  // This takes the hit points to -10. The next Update pays both side 0 attackers the same share,
  // gives the side 2 attacker nothing and passes over the absent one. The list is emptied, and a
  // further Update pays nothing more.
  plain.ApplyDamage(30, 3, false);
  plain.Update(0.1f, *world.combat);
  const uint32_t share = first.GetWorldCharacter().GetExperience().GetExperience();
  EXPECT_GT(share, 0u);
  EXPECT_EQ(second.GetWorldCharacter().GetExperience().GetExperience(), share);
  EXPECT_EQ(other.GetWorldCharacter().GetExperience().GetExperience(), 0u);
  EXPECT_TRUE(plain.GetAttackers().empty());
  plain.Update(0.1f, *world.combat);  // only once
  EXPECT_EQ(first.GetWorldCharacter().GetExperience().GetExperience(), share);

  // The sole attacker here is on side 2, so destroying the vehicle rewards nobody.
  CVehicle foreign(6, CVehicle::kTypePlain, 2, CMatVector3(), 0.0f, 100, 0, 1000);
  foreign.ApplyDamage(200, 3, false);
  foreign.Update(0.1f, *world.combat);
  EXPECT_EQ(other.GetWorldCharacter().GetExperience().GetExperience(), 0u);
}

TEST(Vehicle, record_keeps_side_hit_points_armour_states_and_attackers) {
  CVehicle tank = MakeTank();
  tank.ApplyDamage(100, 4, false);
  // The two hits cost 20 and 50 after armour, which leaves the 230 seen in the bytes below.
  tank.ApplyDamage(130, 7, false);
  const std::vector<uint8_t> bytes = Save(tank);
  // Tag "cvhl", version 1, then seven 32-bit values and the two ids.
  const std::vector<uint8_t> expected = {'l', 'h', 'v', 'c', 1, 0, 2, 0, 0, 0, 230, 0, 0, 0, 80, 0, 0, 0, 1,
                                         0,   0,   0,   0,   0, 0, 0, 2, 0, 0, 0,   4, 0, 0, 0,  7, 0, 0, 0};
  EXPECT_EQ(bytes, expected);

  // Position and starting hit points are not part of the record, so the target is constructed with
  // the same ones.
  CVehicle loaded(3, CVehicle::kTypeTank, 2, CMatVector3(1, 2, 3), 0.5f, 300, 80, 500);
  CBaseMemoryStreamIn in(bytes.data(), static_cast<uint32_t>(bytes.size()), false, false);
  ASSERT_TRUE(loaded.Load(in));
  EXPECT_EQ(loaded.GetHitPoints(), 230);
  EXPECT_EQ(loaded.GetAttackers(), (std::vector<int32_t>{4, 7}));
  EXPECT_EQ(Save(loaded), bytes);
}

TEST(Vehicle, a_corrupt_record_is_refused_and_changes_nothing) {
  CVehicle source = MakeTank();
  source.ApplyDamage(100, 4, false);
  const std::vector<uint8_t> good = Save(source);
  std::vector<std::vector<uint8_t>> bad;
  bad.emplace_back(good.begin(), good.end() - 2);  // cut short
  bad.push_back(good);
  // The attacker count starts at byte 26, and these two bytes make it claim 65535 entries where
  // one follows.
  bad.back()[26] = 0xFF;  // an attacker count far beyond the record
  bad.back()[27] = 0xFF;
  bad.push_back(good);
  bad.back()[18] = 9;  // no such vehicle state
  for (const std::vector<uint8_t>& bytes : bad) {
    CVehicle target = MakeTank();
    // Comparing full saves from before and after also catches a load that changes some fields and
    // then fails.
    const std::vector<uint8_t> before = Save(target);
    CBaseMemoryStreamIn in(bytes.data(), static_cast<uint32_t>(bytes.size()), false, false);
    EXPECT_FALSE(target.Load(in));
    EXPECT_EQ(Save(target), before);
  }
}

}  // namespace vehicle_test
