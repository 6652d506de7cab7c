/*
 * Runs knife blows, and the attack actions that choose between a blow and a shot, in a stepped
 * crowd world, and checks damage, approach, counters and refusals. The fixture registers the knife
 * before Fighter puts it in a hand and Target sets up the one to be struck. Some tests call only
 * Start or Update to see a refusal or the queued pre-actions; the others step the world and then
 * run the action, frame by frame, until its result is no longer kRunning. The frame limit makes an
 * action that never ends fail its test instead of hanging it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "rules/campaign/character_definition.h"
#include "rules/campaign/character_inventory.h"
#include "rules/campaign/character_statistics.h"
#include "rules/campaign/item_record.h"
#include "rules/campaign/item_slot.h"
#include "rules/campaign/vehicle.h"
#include "rules/campaign/world_character.h"
#include "rules/tactical/knowledge.h"
#include "rules/tactical/melee_actions.h"
#include "tests/rules/tactical/crowd_world.h"

namespace melee_actions_test {

namespace ActionResult = Logic::KS::ActionResult;
using Logic::KS::CPlayerActionAttackRepeated;
using Logic::KS::CPlayerActionMeleeAttack;
using Logic::KS::CTacticalCharacter;
using Logic::KS::CWorldCharacter;

constexpr float kStep = 1.0f / 60.0f;
constexpr int16_t kKnife = 5;

// A vehicle without armour at (36, 0, 30) that a blow may or may not reach.
class CVehicleTarget : public Logic::KS::CVehicle {
 public:
  // Only the hit points vary between tests; a vehicle created with 0 is one that an attack must
  // refuse.
  CVehicleTarget(int32_t id, int32_t hitPoints)
      : CVehicle(id, kTypePlain, 2, CMatVector3(36, 0, 30), 0.0f, hitPoints, 0, 0) {}
  // Does nothing, so stepping the world cannot change the hit points and Taken shows the blows
  // alone.
  void Update(float, Logic::KS::CCombat&) override {}
  bool IsMeleeTarget() const override { return meleeTarget; }
  int32_t Taken() const { return GetMaxHitPoints() - GetHitPoints(); }
  // Can be changed between two attacks on the same vehicle.
  bool meleeTarget = true;
};

class Melee : public ::testing::Test, public tactical_test::CCrowdWorld {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp skips the test body, so no test runs without the ground mesh.
    ASSERT_NE(mesh, nullptr);
    Logic::KS::CItemWeaponData knife;
    knife.weaponClass = 3;
    knife.damage = 10;
    auto record = std::make_unique<Logic::KS::CItemRecord>();
    record->InitWeapon(knife, kKnife, kKnife);
    // The catalogue takes over the record. This has to happen before the first Fighter call, which
    // fills its weapon slot from the catalogue by this id.
    world.catalogue.RegisterItem(kKnife, std::move(record));
  }

  // Strength 60 with a knife of damage 10 in hand, and the given traits.
  CTacticalCharacter& Fighter(int32_t id, const CMatVector3& at, std::vector<int32_t> traits = {}) {
    CTacticalCharacter& fighter = Add(id, at);
    // The last definition is the one that belongs to the character just added, so the traits must
    // be set before anyone else is added.
    world.definitions.back()->traits = std::move(traits);
    CWorldCharacter& self = fighter.GetWorldCharacter();
    self.SetAttribute(CWorldCharacter::kStrength, 60);
    self.SetAttribute(CWorldCharacter::kAgility, 100);
    Logic::KS::CItemSlot knife;
    knife.SetFromCatalogue(world.catalogue, kKnife, 1);
    self.GetInventory().SetSlot(Logic::KS::CWorldCharacterInventory::kSlotWeapon, -1, knife);
    return fighter;
  }

  // Health 100 makes the damage of a blow easy to read from what is left. Alert 1 means the target
  // is taken by surprise, 6 that it is not.
  CTacticalCharacter& Target(int32_t id, const CMatVector3& at, int32_t side, int32_t alert) {
    CTacticalCharacter& target = Add(id, at, 0.0f, side);
    target.GetWorldCharacter().SetAttribute(CWorldCharacter::kStrength, 100);
    target.GetWorldCharacter().SetHealth(100.0f);
    target.SetAlertState(alert);
    return target;
  }

  // Steps the world and the action until it ends, ten seconds at most.
  int32_t RunToEnd(Logic::KS::CPlayerAction& action) {
    int32_t result = ActionResult::kRunning;
    for (int32_t frame = 0; frame < 600 && result == ActionResult::kRunning; ++frame) {
      Step(kStep);
      result = action.Run(kStep, nullptr, {});
    }
    // Still kRunning when the time is up, so a caller that expects another result fails.
    return result;
  }
};

TEST_F(Melee, damage_grows_with_the_knife_the_traits_and_surprise) {
  struct Case {
    std::vector<int32_t> traits;
    int32_t alert;
    int32_t damage;
  };
  // Untouched by traits the blow does 40. Trait 14 makes it 48, a fifth more, and adding trait 15
  // gives 67, in line with a further factor of 1.4 and 67.2 cut to a whole number. Surprise
  // doubles each: 80, 96 and 134.
  const std::vector<Case> cases = {
      {{}, 6, 40}, {{14}, 6, 48}, {{14, 15}, 6, 67}, {{}, 1, 80}, {{14}, 1, 96}, {{14, 15}, 1, 134},
  };
  int32_t id = 1;
  for (const Case& c : cases) {
    // Attackers take the odd ids and targets the even ones. Characters of earlier cases stay in
    // the world, so ids must not repeat.
    CTacticalCharacter& attacker = Fighter(id++, {30, 0, 30}, c.traits);
    CTacticalCharacter& target = Target(id++, {40, 0, 30}, 2, c.alert);
    bool surprise = false;
    const float damage = CPlayerActionMeleeAttack::ComputeDamage(attacker, &target, surprise);
    // The cast drops the fraction, so the table holds rounded-down values.
    EXPECT_EQ(static_cast<int32_t>(damage), c.damage) << c.traits.size() << " " << c.alert;
    EXPECT_EQ(surprise, c.alert == 1);
  }
}

TEST_F(Melee, a_blow_closes_in_hits_pushes_and_counts) {
  CTacticalCharacter& attacker = Fighter(1, {30, 0, 30});
  attacker.SetStance(1);
  // The fighters start 20 apart and the blow must end with them within 12, so the attacker has to
  // walk first. It also has to change from stance 1 to 2.
  CTacticalCharacter& target = Target(2, {50, 0, 30}, 2, 1);
  CPlayerActionMeleeAttack blow(world.combat.get(), &attacker, 2, CPlayerActionMeleeAttack::kTargetCharacter);
  int32_t result = ActionResult::kRunning;
  float push = 0.0f;
  // Written out instead of using RunToEnd because the push has to be read in every frame; after
  // the loop it would already be gone.
  for (int32_t frame = 0; frame < 600 && result == ActionResult::kRunning; ++frame) {
    Step(kStep);
    result = blow.Run(kStep, nullptr, {});
    // The character forgets the push at its next update.
    push = std::max(push, target.GetStrongestImpact().Length());
  }
  ASSERT_EQ(result, ActionResult::kDone);
  EXPECT_EQ(attacker.GetStance(), 2);
  EXPECT_LE((attacker.GetPosition() - target.GetPosition()).Length(), 12.0f);
  // The target is surprised, so the blow does 80 of its 100 health. Counter 12 below holds the
  // same 80, and counter 11 stays 0 because the target is not brought down.
  EXPECT_FLOAT_EQ(target.GetWorldCharacter().GetHealth(), 20.0f);
  EXPECT_GE(push, 50000.0f);
  EXPECT_LE(push, 99950.0f);
  const Logic::KS::CWorldCharacterStatistics& counters = attacker.GetWorldCharacter().GetStatistics();
  EXPECT_EQ(counters.GetCounter(0), 1);
  EXPECT_EQ(counters.GetCounter(12), 80);
  EXPECT_EQ(counters.GetCounter(10), 1);
  EXPECT_EQ(counters.GetCounter(11), 0);
  // The one struck knows by whom, as its own sighting.
  const Logic::KS::CKnowledgePlayer* striker = target.GetPerceptionKnowledge()->FindPlayer(1);
  ASSERT_NE(striker, nullptr);
  EXPECT_EQ(striker->observerId, 2);
  EXPECT_EQ(striker->visibility, 100.0f);

  // A downed target is no longer struck.
  target.GetWorldCharacter().SetFlags(CWorldCharacter::kFlagDowned, true);
  CPlayerActionMeleeAttack again(world.combat.get(), &attacker, 2, CPlayerActionMeleeAttack::kTargetCharacter);
  // The refusal comes from Start itself, before any frame is run.
  EXPECT_EQ(again.Start(nullptr), ActionResult::kFailed);
  CPlayerActionMeleeAttack nothing(world.combat.get(), &attacker, 2, CPlayerActionMeleeAttack::kTargetNone);
  EXPECT_EQ(nothing.Start(nullptr), ActionResult::kFailed);
}

TEST_F(Melee, two_blows_of_one_frame_bring_a_target_down_once) {
  // Two fighters at the same distance strike in the same frame; the first
  // blow takes the last of the target's health.
  CTacticalCharacter& left = Fighter(1, {30, 0, 30});
  CTacticalCharacter& right = Fighter(3, {70, 0, 30});
  CTacticalCharacter& target = Target(2, {50, 0, 30}, 2, 1);
  // A surprise blow does 80, so the first one already leaves the target below zero when the second
  // lands.
  target.GetWorldCharacter().SetHealth(50.0f);
  CPlayerActionMeleeAttack first(world.combat.get(), &left, 2, CPlayerActionMeleeAttack::kTargetCharacter);
  CPlayerActionMeleeAttack second(world.combat.get(), &right, 2, CPlayerActionMeleeAttack::kTargetCharacter);
  int32_t results[2] = {ActionResult::kRunning, ActionResult::kRunning};
  // Runs on until both have ended, and an action that has given its result is not run again.
  for (int32_t frame = 0; frame < 600 && (results[0] == ActionResult::kRunning || results[1] == ActionResult::kRunning);
       ++frame) {
    Step(kStep);
    if (results[0] == ActionResult::kRunning) results[0] = first.Run(kStep, nullptr, {});
    if (results[1] == ActionResult::kRunning) results[1] = second.Run(kStep, nullptr, {});
  }
  ASSERT_EQ(results[0], ActionResult::kDone);
  ASSERT_EQ(results[1], ActionResult::kDone) << "both blows landed";
  EXPECT_LE(target.GetWorldCharacter().GetHealth(), 0.0f);
  // The sum is checked because either fighter may be the one credited; what matters is that the
  // target is counted as brought down once, not twice.
  EXPECT_EQ(left.GetWorldCharacter().GetStatistics().GetCounter(11) +
                right.GetWorldCharacter().GetStatistics().GetCounter(11),
            1);
}

TEST_F(Melee, vehicles_without_hit_points_are_refused_and_tanks_take_no_blow) {
  CTacticalCharacter& attacker = Fighter(1, {30, 0, 30});
  world.combat->AddVehicle(7, std::make_unique<CVehicleTarget>(7, 0));
  CPlayerActionMeleeAttack refused(world.combat.get(), &attacker, 7, CPlayerActionMeleeAttack::kTargetVehicle);
  EXPECT_EQ(refused.Start(nullptr), ActionResult::kFailed);

  auto owned = std::make_unique<CVehicleTarget>(8, 50);
  // Taken before the pointer is moved. The object itself stays where it is, and the combat keeps
  // it alive for the rest of the test.
  CVehicleTarget& vehicle = *owned;
  world.combat->AddVehicle(8, std::move(owned));
  CPlayerActionMeleeAttack blow(world.combat.get(), &attacker, 8, CPlayerActionMeleeAttack::kTargetVehicle);
  int32_t result = ActionResult::kRunning;
  for (int32_t frame = 0; frame < 600 && result == ActionResult::kRunning; ++frame) {
    Step(kStep);
    result = blow.Run(kStep, nullptr, {});
  }
  EXPECT_EQ(result, ActionResult::kDone);
  // The plain 40 of strength 60 and the knife: a vehicle gets no doubling for surprise.
  EXPECT_EQ(vehicle.Taken(), 40);
  EXPECT_EQ(vehicle.GetAttackers(), std::vector<int32_t>{1});

  // The same vehicle now counts as one that a blow cannot reach. The attack may start, but it has
  // to end as failed and leave the damage at 40.
  vehicle.meleeTarget = false;
  CPlayerActionMeleeAttack tank(world.combat.get(), &attacker, 8, CPlayerActionMeleeAttack::kTargetVehicle);
  result = ActionResult::kRunning;
  for (int32_t frame = 0; frame < 600 && result == ActionResult::kRunning; ++frame) {
    Step(kStep);
    result = tank.Run(kStep, nullptr, {});
  }
  EXPECT_EQ(result, ActionResult::kFailed);
  EXPECT_EQ(vehicle.Taken(), 40);
}

// A practice dummy's aim point is 1.5 m above the ground: the attacker
// walks up to where it stands and strikes it.
TEST_F(Melee, a_target_dummy_a_few_metres_away_is_walked_up_to_and_struck) {
  CTacticalCharacter& attacker = Fighter(1, {30, 0, 30});
  // Placed 22 units away, beyond the 15 allowed at the end, so the attacker cannot pass without
  // walking.
  world.combat->AddVehicle(9, std::make_unique<Logic::KS::CVehicleTargetDummy>(9, 2, CMatVector3(52, 0, 30), 0.0f));
  const Logic::KS::CVehicle& dummy = *world.combat->GetVehicleById(9);
  CPlayerActionMeleeAttack blow(world.combat.get(), &attacker, 9, CPlayerActionMeleeAttack::kTargetVehicle);
  EXPECT_EQ(RunToEnd(blow), ActionResult::kDone);
  EXPECT_LT(dummy.GetHitPoints(), dummy.GetMaxHitPoints());
  EXPECT_EQ(dummy.GetAttackers(), std::vector<int32_t>{1});
  // Measured to where the dummy stands, since its aim point is above the ground and would add
  // height to the distance.
  EXPECT_LE((attacker.GetPosition() - dummy.GetStandPosition()).Length(), 15.0f) << "walked up to it";
}

TEST_F(Melee, repeated_attacks_strike_below_15_units_shoot_from_15_and_end_when_the_target_is_down) {
  CTacticalCharacter& attacker = Fighter(1, {30, 0, 30});
  struct Case {
    float distance;
    bool melee;
  };
  int32_t id = 2;
  // Tests both sides of the limit: 14.9 has to queue a blow, and exactly 15.0 already a shot.
  for (const Case& c : {Case{14.9f, true}, Case{15.0f, false}}) {
    Target(id, {30.0f + c.distance, 0, 30}, 2, 6);
    CPlayerActionAttackRepeated attack(world.combat.get(), &attacker, id, 1);
    ASSERT_EQ(attack.Start(nullptr), ActionResult::kRunning);
    // One update queues a single attack as a pre-action and keeps the repeated action running.
    EXPECT_EQ(attack.Update(kStep, nullptr, {}), ActionResult::kRunning);
    ASSERT_EQ(attack.GetPreActions().size(), 1u);
    const Logic::KS::CPlayerAction& next = *attack.GetPreActions().front();
    EXPECT_EQ(next.GetTypeCode(), Logic::KS::ActionType::kAttack);
    // Blow and shot share the same type code, so only the class tells them apart.
    const auto* blow = dynamic_cast<const CPlayerActionMeleeAttack*>(&next);
    const auto* shot = dynamic_cast<const Logic::KS::CPlayerActionAttackPlayer*>(&next);
    ASSERT_EQ(blow != nullptr, c.melee) << c.distance;
    ASSERT_EQ(shot != nullptr, !c.melee) << c.distance;
    EXPECT_EQ(next.GetTargetId(), id);
    if (shot != nullptr) {
      // The zone given to the repeated attack has to reach the shot.
      EXPECT_EQ(shot->GetZone(), 1);
    }
    ++id;
  }
  world.combat->GetPlayerById(2)->GetWorldCharacter().SetFlags(CWorldCharacter::kFlagDowned, true);
  CPlayerActionAttackRepeated done(world.combat.get(), &attacker, 2, 1);
  // A target that is down ends the repetition as done, whereas an id that nobody has, 40 below,
  // fails at the start.
  EXPECT_EQ(done.Update(kStep, nullptr, {}), ActionResult::kDone);
  CPlayerActionAttackRepeated gone(world.combat.get(), &attacker, 40, 1);
  EXPECT_EQ(gone.Start(nullptr), ActionResult::kFailed);
}

TEST_F(Melee, an_attack_on_a_character_shoots_from_afar_and_strikes_once_it_is_close) {
  CTacticalCharacter& attacker = Fighter(1, {30, 0, 30});
  CTacticalCharacter& target = Target(2, {60, 0, 30}, 2, 6);
  // At 30 units the target is out of a blow's reach, so this one prepares to shoot.
  Logic::KS::CPlayerActionAttackPlayer attack(world.combat.get(), &attacker, 2, 0);
  ASSERT_EQ(attack.Start(nullptr), ActionResult::kRunning);
  // Nothing loaded: a reload, then the aim at the head.
  ASSERT_EQ(attack.GetPreActions().size(), 2u);
  EXPECT_EQ(attack.GetPreActions()[0]->GetTypeCode(), Logic::KS::ActionType::kReload);
  EXPECT_EQ(attack.GetPreActions()[1]->GetTypeCode(), Logic::KS::ActionType::kAim);

  // A target within reach gets a blow instead of shots.
  Logic::KS::CPlayerActionAttackPlayer close(world.combat.get(), &attacker, 2, 0);
  // The target moves after the action is built but before it starts, so the choice has to rest on
  // the distance at the start, now 10.
  target.SetPosition({40, 0, 30});
  ASSERT_EQ(close.Start(nullptr), ActionResult::kRunning);
  ASSERT_EQ(close.GetPreActions().size(), 1u);
  EXPECT_NE(dynamic_cast<const CPlayerActionMeleeAttack*>(close.GetPreActions().front().get()), nullptr);
  // No shots may remain, or the attack would go on to shoot after the blow.
  EXPECT_EQ(close.GetShotsLeft(), 0u);

  target.GetWorldCharacter().SetFlags(CWorldCharacter::kFlagDowned, true);
  Logic::KS::CPlayerActionAttackPlayer late(world.combat.get(), &attacker, 2, 0);
  EXPECT_EQ(late.Start(nullptr), ActionResult::kFailed);
}

}  // namespace melee_actions_test
