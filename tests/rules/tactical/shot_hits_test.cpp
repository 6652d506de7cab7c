/*
 * Checks how ray hits turn into damage: the falloff over distance, the zone factors, the critical
 * test, and the gathering of hits into one record per owner word. The rules are tried one by one
 * with numbers worked out by hand. SeededBurst then chains shot direction, ray casting and Collect
 * over three shots. Rays and combat draw from separate random sources, so either seed can be
 * changed alone.
 */
#include <gtest/gtest.h>

#include <vector>

#include "code_shared/base/random.h"
#include "rules/campaign/item_record.h"
#include "rules/tactical/combat_ray_caster.h"
#include "rules/tactical/player_pose.h"
#include "rules/tactical/shot_hits.h"
#include "rules/tactical/weapon_fire.h"
#include "tests/rules/tactical_fixtures/ray_world.h"

namespace {

using Logic::KS::CCombatRayHit;
using Logic::KS::CPlayerPose;
using Logic::KS::CShotHits;
using tactical_fixtures::CRayWorld;
namespace ShotHits = Logic::KS::ShotHits;

// Stands 100 units along x with its direction pointing back at the weapon near the origin.
const CPlayerPose kTarget(2, CMatVector3(100, 0, 0), 2, CMatVector3(-1, 0, 0));
const CMatVector3 kWeapon(0, 12.2f, 0);

// Stands in for the lookup of a character by id. A false answer leaves the pose untouched and
// marks the owner as a stranger.
bool PoseOfTarget(int32_t id, CPlayerPose& pose) {
  if (id != 2) return false;
  pose = kTarget;
  return true;
}

CCombatRayHit RayHit(int16_t group, uint32_t ownerWord, const CMatVector3& point) {
  CCombatRayHit hit;
  hit.hit = true;
  hit.group = group;
  hit.ownerWord = ownerWord;
  hit.point = point;
  // Measured from kWeapon, so these hits fit only shots that Collect is told came from there.
  hit.distance = (point - kWeapon).Length();
  return hit;
}

TEST(ShotHitsTest, damage_falls_off_between_the_full_range_and_twice_it) {
  struct Row {
    float distance;
    float range;
    float damage;
  };
  // Falloff is linear between range and twice range: 75 lies halfway from 50 to 100 and keeps half
  // of 20. Beyond that it stays at 0 instead of going negative, and a range of 0 gives no damage
  // at all.
  const Row rows[] = {{10, 50, 20}, {50, 50, 20}, {75, 50, 10}, {100, 50, 0}, {150, 50, 0}, {10, 0, 0}};
  for (const Row& row : rows)
    EXPECT_FLOAT_EQ(ShotHits::FalloffDamage(20.0f, row.distance, row.range), row.damage) << row.distance;
}

TEST(ShotHitsTest, zone_factors_round_half_up_and_clamp_an_unknown_zone) {
  // The results follow factors of 1 for zone 0, 0.75 for zone 1 and 0.5 for zones 2 and 3.
  EXPECT_EQ(ShotHits::ZoneDamage(0, 20.0f), 20);
  EXPECT_EQ(ShotHits::ZoneDamage(1, 9.0f), 7);   // 6.75
  EXPECT_EQ(ShotHits::ZoneDamage(1, 11.0f), 8);  // 8.25
  EXPECT_EQ(ShotHits::ZoneDamage(1, 10.0f), 8);  // 7.5
  // This row tells half up from half to even, which would give 2 here; 7.5 rounds to 8 either way.
  EXPECT_EQ(ShotHits::ZoneDamage(2, 5.0f), 3);   // 2.5
  EXPECT_EQ(ShotHits::ZoneDamage(3, 4.0f), 2);
  EXPECT_EQ(ShotHits::ZoneDamage(200, 4.0f), 2);
  // This is what an id of -1 becomes as an unsigned zone. It gets the factor of zone 3, as 200
  // does: 4 * 0.5 = 2.
  EXPECT_EQ(ShotHits::ZoneDamage(0xFFFFFFFFu, 4.0f), 2);
}

TEST(ShotHitsTest, a_line_within_half_a_unit_of_any_zone_point_is_critical) {
  for (int32_t zone = 0; zone < 4; ++zone) {
    const CMatVector3 z = kTarget.GetHitZonePoint(zone);
    // Struck further along a line that passes 0.4 beside the zone point.
    const CMatVector3 near = kWeapon + ((z + CMatVector3(0, 0, 0.4f)) - kWeapon) * 1.02f;
    // The factor 1.02 puts the struck point about 2 units past the zone, more than half a unit
    // away in both cases. Only the distance from the zone to the line can tell near from wide.
    const CMatVector3 wide = kWeapon + ((z + CMatVector3(0, 0, 0.6f)) - kWeapon) * 1.02f;
    EXPECT_TRUE(ShotHits::IsCriticalHit(kTarget, kWeapon, near)) << zone;
    EXPECT_FALSE(ShotHits::IsCriticalHit(kTarget, kWeapon, wide)) << zone;
  }
  // A weapon point beyond the target: the zones lie behind the line.
  EXPECT_FALSE(ShotHits::IsCriticalHit(kTarget, CMatVector3(200, 12, 0), CMatVector3(300, 12, 0)));
}

TEST(ShotHitsTest, records_gather_by_owner_word_and_skip_the_shooter_and_strangers) {
  const CMatVector3 head = kTarget.GetHitZonePoint(0);
  const CMatVector3 legSide = kTarget.GetHitZonePoint(2) + CMatVector3(0, 0, 3.0f);
  const std::vector<CCombatRayHit> rays = {
      RayHit(3, (2u << 24) | 2u, legSide),   // left leg, not critical
      RayHit(3, 1u, CMatVector3(1, 12, 0)),  // the shooter itself
      RayHit(3, (0u << 24) | 2u, head),      // head, critical
      RayHit(3, 9u, legSide),                // nobody of that id
      RayHit(4, 77u, legSide),               // a vehicle
      RayHit(3, (2u << 24) | 2u, legSide),   // the left leg again
      RayHit(8, 0u, legSide),                // a wall
  };
  CBaseRandom random(4);
  // Seeded like random and drawn from in step with Collect, so the expected damage can be worked
  // out here.
  CBaseRandom mirror(4);
  CShotHits out;
  // The hits lie about 100 units away, well within the full range of 500, so falloff leaves the
  // damage of 10 whole.
  ShotHits::Collect(rays, 1, kWeapon, 10.0f, 500.0f, PoseOfTarget, random, out);
  EXPECT_EQ(out.selfHits, 1);
  ASSERT_EQ(out.characters.size(), 2u);
  // Records stand in the order in which their owner word first turned up, so the leg comes before
  // the head.
  EXPECT_EQ(out.characters[0].ownerWord, (2u << 24) | 2u);
  EXPECT_EQ(out.characters[0].flags, 0u);
  // A hit that is not critical is scaled by a random factor from 0.9 to 1.1, here 9 to 11 points.
  // Both leg hits add up in one record.
  const float first = 10.0f * (0.9f + 0.2f * mirror.NextFloat());
  const float second = 10.0f * (0.9f + 0.2f * mirror.NextFloat());
  EXPECT_FLOAT_EQ(out.characters[0].damage, first + second);
  EXPECT_EQ(out.characters[1].ownerWord, 2u);
  EXPECT_EQ(out.characters[1].flags, ShotHits::kFlagCritical);
  // A critical hit counts double, 10 * 2, without a random factor.
  EXPECT_FLOAT_EQ(out.characters[1].damage, 20.0f);
  ASSERT_EQ(out.vehicles.size(), 1u);
  EXPECT_EQ(out.vehicles[0].ownerWord, 77u);
  // A vehicle takes the plain damage and draws no random number either.
  EXPECT_FLOAT_EQ(out.vehicles[0].damage, 10.0f);
  // Only the two non-critical hits drew.
  EXPECT_EQ(random.Next(), mirror.Next());
}

// A shotgun burst at a target: the same seeds give the same hits, criticals
// and damage.
CShotHits SeededBurst(uint32_t raySeed, uint32_t combatSeed) {
  CRayWorld world;
  const uint32_t zoneWords[4] = {(0u << 24) | 2u, (1u << 24) | 2u, (2u << 24) | 2u, (3u << 24) | 2u};
  for (int32_t zone = 0; zone < 4; ++zone)
    world.AddSphere(kTarget.GetHitZonePoint(zone), 2.5f, CRayWorld::kGroupCharacter).ownerWord = zoneWords[zone];
  Logic::KS::CCombatRayCaster caster(world, {});
  const CPlayerPose shooter(1, CMatVector3(0, 0, 0), 2, CMatVector3(1, 0, 0));
  Logic::KS::CItemWeaponData weapon;
  weapon.bestRange = 15.0f;
  weapon.spread = 6.0f;
  CBaseRandom rays(raySeed);
  CBaseRandom combat(combatSeed);
  CShotHits out;
  for (int32_t shot = 0; shot < 3; ++shot) {
    // Fresh for every shot, while out gathers over all three. Keeping old hits here would count
    // them again.
    std::vector<CCombatRayHit> hits;
    const CMatVector3 direction =
        Logic::KS::WeaponFire::GetShotDirection(shooter, kTarget.GetHitZonePoint(1), 0.02f, rays);
    Logic::KS::WeaponFire::FireRays(caster, shooter, direction, weapon, 8, rays, hits);
    ShotHits::Collect(hits, 1, shooter.GetTargetPoint(4, true), 10.0f, 50.0f, PoseOfTarget, combat, out);
  }
  return out;
}

TEST(ShotHitsTest, a_seeded_burst_resolves_the_same_way_twice) {
  const CShotHits a = SeededBurst(31, 8);
  const CShotHits b = SeededBurst(31, 8);
  // Two empty results would compare equal and prove nothing.
  ASSERT_FALSE(a.characters.empty());
  ASSERT_EQ(a.characters.size(), b.characters.size());
  for (size_t i = 0; i < a.characters.size(); ++i) {
    EXPECT_EQ(a.characters[i].ownerWord, b.characters[i].ownerWord);
    // Exact comparison is meant here: equal seeds must repeat the same float operations.
    EXPECT_EQ(a.characters[i].damage, b.characters[i].damage);
    EXPECT_EQ(a.characters[i].flags, b.characters[i].flags);
  }
  const CShotHits c = SeededBurst(32, 8);
  bool differs = c.characters.size() != a.characters.size();
  // If the sizes differ, differs is already true and the loop is not entered, so c is never read
  // past its end.
  for (size_t i = 0; !differs && i < a.characters.size(); ++i)
    differs = a.characters[i].damage != c.characters[i].damage;
  EXPECT_TRUE(differs);
}

}  // namespace
