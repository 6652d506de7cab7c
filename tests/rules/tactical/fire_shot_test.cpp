/*
 * Fires shots one at a time through CPlayerActionAttack and checks what each leaves behind. A shot
 * wears the weapon slot, takes a round from the ammunition slot, traces into the boxes and body
 * walls the test has put up, and shows its outcome in the shooter's counters, the pending damage,
 * the effects log and the event queue. FireShot is called directly and the combat is not updated
 * in between, so a state such as the downed flag has to be set by hand. The event queue belongs to
 * the fixture and gathers the events of one whole test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "code_shared/base/random_source.h"
#include "rules/campaign/character_event_queue.h"
#include "rules/campaign/character_inventory.h"
#include "rules/campaign/character_statistics.h"
#include "rules/campaign/world_character.h"
#include "rules/tactical/attack_actions.h"
#include "tests/rules/tactical/shot_fixture.h"

namespace {

using Logic::KS::CPlayerActionAttack;
using Logic::KS::CTacticalCharacter;
using Logic::KS::CWorldCharacterInventory;
using tactical_test::CShotWorld;
using tactical_test::EventKinds;
using tactical_test::kSteadyRifle;

int32_t Counter(CTacticalCharacter& character, int32_t counter) {
  return character.GetWorldCharacter().GetStatistics().GetCounter(counter);
}

// The number means something only while the weapon slot is occupied, which is why the case that
// drops the weapon does not ask for it.
int32_t Condition(CTacticalCharacter& character) {
  return character.GetWorldCharacter().GetInventory().GetSlot(CWorldCharacterInventory::kSlotWeapon, 0).condition;
}

int32_t Rounds(CTacticalCharacter& character) {
  return character.GetWorldCharacter().GetInventory().GetSlot(CWorldCharacterInventory::kSlotAmmunition, 0).amount;
}

class FireShot : public ::testing::Test {
 protected:
  // Both references come out of `shots`, so `shots` has to be declared before them: members are
  // initialised in the order of their declaration, not in the order written here. The shooter is
  // of side 0 at the origin, the victim of side 2, 30 units along x.
  FireShot() : shooter(shots.Add(1, 0, CMatVector3(0.0f, 0.0f, 0.0f))), victim(shots.Add(2, 2, kVictimAt)) {
    shots.Arm(shooter, kSteadyRifle, tactical_fixtures::kAmmo9, 10);
  }

  static constexpr CMatVector3 kVictimAt{30.0f, 0.0f, 0.0f};
  CShotWorld shots;
  CTacticalCharacter& shooter;
  CTacticalCharacter& victim;
  Logic::KS::CCharacterEventQueue events;
};

TEST_F(FireShot, a_torso_hit_wears_the_weapon_uses_a_round_and_is_owed_to_the_victim) {
  // The wall at x = 28 stands just before the victim at 30 and belongs to zone 1 of character 2,
  // so the shot meets a known zone.
  shots.AddBodyWall(2, 1, 28.0f);
  CPlayerActionAttack attack(shots.world.combat.get(), &shooter, CMatVector3(30.0f, 12.0f, 0.0f), false);
  ASSERT_EQ(attack.GetShotCount(), 1u);
  const int32_t condition = Condition(shooter);
  ASSERT_TRUE(attack.FireShot(&events));

  EXPECT_EQ(Condition(shooter), condition - 1);
  EXPECT_EQ(Rounds(shooter), 9);
  EXPECT_EQ(attack.GetShotsLeft(), 0u);
  EXPECT_NEAR(attack.GetShotTimer(), 0.1f, 1e-6f);
  // 30 x (0.9 to 1.1) x 0.75, rounded half up, unless the pellet ran
  // within 0.5 of a zone point.
  ASSERT_EQ(attack.GetPendingDamage().size(), 1u);
  const Logic::KS::CPendingDamage& owed = attack.GetPendingDamage()[0];
  EXPECT_EQ(owed.characterId, 2);
  // Which branch applies depends on where the pellet ran. Without flag 64 the spread gives 30 x
  // 0.9 x 0.75 = 20.25, rounded to 20, up to 30 x 1.1 x 0.75 = 24.75, rounded to 25. With the flag
  // the damage is a flat 45.
  if ((owed.flags & 64u) == 0) {
    EXPECT_GE(owed.damage, 20.0f);
    EXPECT_LE(owed.damage, 25.0f);
  } else {
    EXPECT_FLOAT_EQ(owed.damage, 45.0f);
  }
  // The loss shows in the victim's health at once, while the entry is still listed as pending.
  EXPECT_FLOAT_EQ(victim.GetWorldCharacter().GetHealth(), 100.0f - owed.damage);
  // Counters 7 and 8 rise for a shot that is fired and hits. Counters 9 and 11 stay at 0 for this
  // torso hit; the kill test below sees both reach 1.
  EXPECT_EQ(Counter(shooter, 7), 1);
  EXPECT_EQ(Counter(shooter, 8), 1);
  EXPECT_EQ(Counter(shooter, 9), 0);
  EXPECT_EQ(Counter(shooter, 11), 0);
  EXPECT_EQ(shots.effects.log, std::vector<std::string>{"impact 1 0"});
  EXPECT_EQ(victim.GetAttackers(), std::vector<uint32_t>{1u});
  // The hit starts the cooldown of the missed-target event.
  EXPECT_TRUE(events.IsCoolingDown(CPlayerActionAttack::kEventMissed));
}

TEST_F(FireShot, a_worn_weapon_fires_its_last_shot_then_fails_with_event_41) {
  Logic::KS::CWorldCharacterInventory& inventory = shooter.GetWorldCharacter().GetInventory();
  // This is a copy of the slot, so the lowered condition counts only after SetSlot has written it
  // back.
  Logic::KS::CItemSlot weapon = inventory.GetSlot(CWorldCharacterInventory::kSlotWeapon, 0);
  weapon.condition = 1;
  inventory.SetSlot(CWorldCharacterInventory::kSlotWeapon, -1, weapon);
  CPlayerActionAttack attack(shots.world.combat.get(), &shooter, CMatVector3(30.0f, 12.0f, 0.0f), false);
  // A condition of 1 still allows a shot and drops to 0. At 0 the next call fails and takes no
  // round, so the ten rounds become nine and stay nine.
  EXPECT_TRUE(attack.FireShot(&events));
  EXPECT_EQ(Condition(shooter), 0);
  EXPECT_FALSE(attack.FireShot(&events));
  EXPECT_EQ(Rounds(shooter), 9);
  ASSERT_EQ(EventKinds(events), std::vector<int32_t>{41});
  EXPECT_EQ(events.GetEvents()[0]->position, CMatVector3());
  EXPECT_FLOAT_EQ(events.GetEvents()[0]->delay, 0.2f);
}

TEST_F(FireShot, shots_that_cannot_be_fired_fail_and_say_why) {
  struct Case {
    const char* name;
    bool emptyMagazine;
    bool dropWeapon;
    bool blockedMuzzle;
    // Wear expected although the shot fails: an empty magazine costs one point, a blocked muzzle
    // none. With the weapon gone there is nothing to compare.
    int32_t conditionLost;
  };
  const Case cases[] = {
      {"empty magazine", true, false, false, 1},
      {"weapon gone", false, true, false, 0},
      {"muzzle in a wall", false, false, true, 0},
  };
  for (const Case& entry : cases) {
    SCOPED_TRACE(entry.name);
    // A world for each case keeps the wear, counters and boxes of one case out of the next.
    CShotWorld local;
    CTacticalCharacter& gunner = local.Add(1, 0, CMatVector3());
    local.Arm(gunner, kSteadyRifle, tactical_fixtures::kAmmo9, entry.emptyMagazine ? 0 : 10);
    // The weapon is taken away and the wall put up only after the action has been built, so
    // FireShot itself has to notice the change.
    CPlayerActionAttack attack(local.world.combat.get(), &gunner, CMatVector3(30.0f, 12.0f, 0.0f), false);
    Logic::KS::CWorldCharacterInventory& inventory = gunner.GetWorldCharacter().GetInventory();
    if (entry.dropWeapon) inventory.TakeOut(CWorldCharacterInventory::kSlotWeapon, 0);
    // The box encloses the gunner at the origin, 20 to each side and up to y = 30, so the shot
    // starts inside it.
    if (entry.blockedMuzzle) local.rays.AddBox(CMatVector3(-20, -20, -20), CMatVector3(20, 30, 20));
    const int32_t condition = entry.dropWeapon ? 0 : Condition(gunner);
    EXPECT_FALSE(attack.FireShot(&events));
    if (!entry.dropWeapon) {
      EXPECT_EQ(Condition(gunner), condition - entry.conditionLost);
    }
    EXPECT_EQ(Counter(gunner, 7), 0);
    EXPECT_TRUE(local.effects.log.empty());
  }
}

TEST_F(FireShot, a_kill_is_told_once_and_a_body_already_down_is_only_pushed) {
  // A fixed seed makes the random part of the shots repeatable; the last line of the test sets
  // seed 1 again.
  BaseSrand(3);
  shots.AddBodyWall(2, 0, 28.0f);
  victim.GetWorldCharacter().SetHealth(1.0f);
  CPlayerActionAttack attack(shots.world.combat.get(), &shooter, CMatVector3(30.0f, 17.0f, 0.0f), true);
  shots.world.log.clear();
  // The listener writes into the log that was just cleared, so the log holds only what the shots
  // cause.
  tactical_fixtures::CLoggedListener listener(&shots.world.log);
  shots.world.combat->AddListener(&listener);
  ASSERT_TRUE(attack.FireShot(&events));
  EXPECT_EQ(std::count(shots.world.log.begin(), shots.world.log.end(), "listener hit"), 1);
  const std::vector<int32_t> kinds = EventKinds(events);
  ASSERT_EQ(kinds.size(), 1u);
  EXPECT_TRUE(kinds[0] == 16 || kinds[0] == 17);
  EXPECT_EQ(Counter(shooter, 9), 1);
  EXPECT_EQ(Counter(shooter, 11), 1);
  EXPECT_GT(Counter(shooter, 12), 0);
  EXPECT_EQ(Counter(shooter, 13), 0);
  // The push runs along the line from the muzzle to the head, 120000 to
  // 170000 strong.
  const CMatVector3 push = victim.GetStrongestImpact();
  EXPECT_GT(push.x, 0.0f);
  EXPECT_GE(push.Length(), 120000.0f);
  EXPECT_LE(push.Length(), 170000.0f);
  EXPECT_EQ(victim.GetImpactKind(), 0);

  // A second shot at the body that is down: damage and push only.
  victim.GetWorldCharacter().SetFlags(Logic::KS::CWorldCharacter::kFlagDowned, true);
  shots.world.log.clear();
  CPlayerActionAttack again(shots.world.combat.get(), &shooter, CMatVector3(30.0f, 17.0f, 0.0f), true);
  ASSERT_TRUE(again.FireShot(&events));
  EXPECT_TRUE(shots.world.log.empty());
  EXPECT_EQ(Counter(shooter, 11), 1);
  // The queue was not cleared and still holds the one event of the kill, so a size of 2 would mean
  // the death was told again.
  EXPECT_EQ(EventKinds(events).size(), 1u);

  // Nor is a body out of health whose flags its update has still to set
  // (a second shooter in the same frame), or one dead, a kill again.
  for (const uint32_t flag : {0u, Logic::KS::CWorldCharacter::kFlagDead}) {
    victim.GetWorldCharacter().SetFlags(Logic::KS::CWorldCharacter::kFlagDowned, false);
    victim.GetWorldCharacter().SetFlags(flag, true);
    CPlayerActionAttack late(shots.world.combat.get(), &shooter, CMatVector3(30.0f, 17.0f, 0.0f), true);
    ASSERT_TRUE(late.FireShot(&events));
    EXPECT_TRUE(shots.world.log.empty()) << flag;
    EXPECT_EQ(Counter(shooter, 11), 1) << flag;
  }
  BaseSrand(1);
}

TEST_F(FireShot, a_rocket_launches_a_missile_and_counts_no_hit) {
  // Arming again replaces the fixture's rifle. The body wall stands in the line of fire on
  // purpose: a launcher still scores no hit, so counter 6 rises while 7 and 8 stay at 0 and the
  // victim keeps its 100 health.
  shots.Arm(shooter, tactical_fixtures::kLauncher, tactical_fixtures::kRocket, 1);
  shots.AddBodyWall(2, 1, 28.0f);
  CPlayerActionAttack attack(shots.world.combat.get(), &shooter, CMatVector3(30.0f, 12.0f, 0.0f), true);
  ASSERT_TRUE(attack.FireShot(&events));
  EXPECT_EQ(shots.effects.log, std::vector<std::string>{"missile 0 1"});
  // Heading 0: 3 ahead, 15.5 up and 2 to the left.
  EXPECT_NEAR(shots.effects.missileFrom.x, 3.0f, 1e-5f);
  EXPECT_NEAR(shots.effects.missileFrom.y, 15.5f, 1e-5f);
  EXPECT_NEAR(shots.effects.missileFrom.z, -2.0f, 1e-5f);
  // The second point lies one unit from the first, so the pair gives the missile a direction and
  // not the place of the target.
  EXPECT_NEAR((shots.effects.missileTowards - shots.effects.missileFrom).Length(), 1.0f, 1e-5f);
  EXPECT_EQ(Counter(shooter, 6), 1);
  EXPECT_EQ(Counter(shooter, 7), 0);
  EXPECT_EQ(Counter(shooter, 8), 0);
  EXPECT_TRUE(events.GetEvents().empty());
  EXPECT_FLOAT_EQ(victim.GetWorldCharacter().GetHealth(), 100.0f);
  EXPECT_GT(attack.GetShotTimer(), 0.0f);
}

TEST_F(FireShot, a_miss_at_a_character_posts_event_12_and_a_harmless_hit_marks_surface_22) {
  // No body wall stands yet, so the shot finds nobody. The miss comes before the hit because a hit
  // starts the cooldown of the missed event in the queue that both shots share.
  CPlayerActionAttack miss(shots.world.combat.get(), &shooter, CMatVector3(30.0f, 12.0f, 0.0f), true);
  ASSERT_TRUE(miss.FireShot(&events));
  ASSERT_EQ(EventKinds(events), std::vector<int32_t>{12});
  EXPECT_FLOAT_EQ(events.GetEvents()[0]->delay, 0.7f);
  EXPECT_EQ(Counter(shooter, 8), 0);

  // Near twice the full-damage range a pellet carries almost nothing: the
  // torso's share rounds to 0, yet the hit still counts.
  const float fullRange = 10.0f * shooter.GetWorldCharacter().GetDerivedAttribute(8, nullptr);
  ASSERT_GT(fullRange, 0.0f);
  // With an attribute of 10 the full range would be 100 and the wall would stand at 195, 5 short
  // of twice that range. An entry with damage 0 is still added to the pending damage.
  shots.AddBodyWall(2, 1, 2.0f * fullRange - 5.0f);
  CPlayerActionAttack harmless(shots.world.combat.get(), &shooter, CMatVector3(30.0f, 12.0f, 0.0f), true);
  ASSERT_TRUE(harmless.FireShot(&events));
  EXPECT_EQ(shots.effects.log, std::vector<std::string>{"impact 1 22"});
  EXPECT_EQ(Counter(shooter, 8), 1);
  ASSERT_EQ(harmless.GetPendingDamage().size(), 1u);
  EXPECT_FLOAT_EQ(harmless.GetPendingDamage()[0].damage, 0.0f);
}

TEST_F(FireShot, a_silenced_shot_at_a_vehicle_damages_it_and_marks_its_impact_silenced) {
  Logic::KS::CItemAttachmentData silencer;
  silencer.weaponClass = 1;
  silencer.silencing = 100;
  auto record = std::make_unique<Logic::KS::CItemRecord>();
  record->InitAttachment(silencer, 61, 61);
  // Record 61 has to be in the catalogue before SetFromCatalogue can fill a slot from it.
  tactical_fixtures::RegisterRecord(shots.world.catalogue, std::move(record), 100, 100);
  Logic::KS::CItemSlot attachment;
  attachment.SetFromCatalogue(shots.world.catalogue, 61, 1);
  shooter.GetWorldCharacter().GetInventory().SetSlot(CWorldCharacterInventory::kSlotAttachment, -1, attachment);

  shots.world.combat->AddVehicle(77, std::make_unique<tactical_fixtures::CFakeVehicle>(77, &shots.world.log));
  // The owner word 77 ties the box to the vehicle added under the same id, so a shot stopped by
  // the box counts against that vehicle.
  shots.rays.AddBox(CMatVector3(28.0f, -100.0f, -100.0f), CMatVector3(30.0f, 100.0f, 100.0f), 4).ownerWord = 77;
  CPlayerActionAttack attack(shots.world.combat.get(), &shooter, CMatVector3(30.0f, 12.0f, 0.0f), true);
  ASSERT_TRUE(attack.FireShot(&events));
  // The order of the log matters: the vehicle takes its damage first, then the impact is shown,
  // with "quiet" added by the silencer.
  EXPECT_EQ(shots.effects.log, (std::vector<std::string>{"vehicle 30 1 0", "impact 1 0 quiet"}));
  EXPECT_EQ(Counter(shooter, 8), 1);
  EXPECT_TRUE(events.GetEvents().empty());
}

}  // namespace
