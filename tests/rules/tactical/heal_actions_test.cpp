/*
 * Plays out healing and repairing between a worker, id 1, and a patient or weapon owner, id 2, and
 * checks what changes on both sides. An action is either run by the test's own loop, which also
 * passes on its events, or handed to the worker and driven by the world, which is how the tests on
 * leaving and on a combat's end work. The outcome is read from health, flags, weapon condition,
 * uses left, statistics counters and the order of event kinds. The worker's attributes are high by
 * default, so a test that needs a failed roll or a weak hand lowers them itself.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "rules/campaign/character_event.h"
#include "rules/campaign/character_event_queue.h"
#include "rules/campaign/character_inventory.h"
#include "rules/campaign/character_statistics.h"
#include "rules/campaign/item_slot.h"
#include "rules/campaign/world_character.h"
#include "rules/tactical/heal_actions.h"
#include "tests/rules/tactical/crowd_world.h"

namespace heal_actions_test {

namespace ActionResult = Logic::KS::ActionResult;
using Logic::KS::CPlayerActionHeal;
using Logic::KS::CPlayerActionRepair;
using Logic::KS::CTacticalCharacter;
using Logic::KS::CWorldCharacter;
using Logic::KS::CWorldCharacterInventory;

constexpr float kStep = 1.0f / 30.0f;
constexpr int16_t kKitGrade2 = 60;
constexpr int16_t kKitGrade3 = 61;
constexpr int16_t kSmallToolKit = 62;
constexpr int16_t kHeavyRifle = 63;
// Set on the patient's flags while a healer works on it. The patient cannot move during that time,
// so each way of ending a treatment has to clear it.
constexpr uint32_t kBeingTreated = 0x80;

class Treatment : public ::testing::Test, public tactical_test::CCrowdWorld, public Logic::KS::CCharacterEventListener {
 protected:
  void SetUp() override {
    ASSERT_NE(mesh, nullptr);
    // These two kits differ only in the 2 and the 3, the grade that decides which conditions they
    // cure.
    tactical_fixtures::AddUsable(world.catalogue, kKitGrade2, 0, 2, 5);
    tactical_fixtures::AddUsable(world.catalogue, kKitGrade3, 0, 3, 5);
    tactical_fixtures::AddUsable(world.catalogue, kSmallToolKit, 6, 0, 5);
    tactical_fixtures::AddWeapon(world.catalogue, kHeavyRifle, 1, 2, 9, 30, 50.0f);
    // A tool kit that mends at most 30 % of damage, a rifle of full
    // condition 200.
    const_cast<Logic::KS::CItemUsesData*>(world.catalogue.GetItem(kSmallToolKit)->GetItemData())->efficiency = 30;
    // With a full condition of 200, points and percent differ: 10 points of wear on this rifle are
    // 5 % damage.
    const_cast<Logic::KS::CItemWeaponData*>(world.catalogue.GetItem(kHeavyRifle)->GetWeaponData())->quality = 200;
  }
  void OnCommandEvent(const Logic::KS::CCharacterEvent& event) override { heard.push_back(event.kind); }

  // A healer at (30, 0, 30) with a sure hand, and a patient beside it.
  CTacticalCharacter& Worker(int16_t kit) {
    // Fixed ids let the tests name the patient as 2, and mean both characters must be removed
    // before a loop makes them again.
    CTacticalCharacter& worker = Add(1, {30, 0, 30});
    CWorldCharacter& self = worker.GetWorldCharacter();
    for (int32_t attribute : {CWorldCharacter::kAgility, CWorldCharacter::kWisdom, CWorldCharacter::kMedical,
                              CWorldCharacter::kDexterity}) {
      self.SetAttribute(attribute, 100);
    }
    Hand(worker, kit, 5);
    return worker;
  }

  // Stands 6 units from the healer, so an action may begin with pre-actions that bring the healer
  // into place.
  CTacticalCharacter& Patient(float health) {
    CTacticalCharacter& patient = Add(2, {36, 0, 30});
    patient.GetWorldCharacter().SetAttribute(CWorldCharacter::kStrength, 100);
    patient.GetWorldCharacter().SetHealth(health);
    return patient;
  }

  void Hand(CTacticalCharacter& character, int16_t item, int16_t uses) {
    Logic::KS::CItemSlot slot;
    slot.SetFromCatalogue(world.catalogue, item, 1);
    slot.usesLeft = uses;
    character.GetWorldCharacter().GetInventory().SetSlot(CWorldCharacterInventory::kSlotHand, -1, slot);
  }

  int32_t UsesLeft(CTacticalCharacter& character) {
    return character.GetWorldCharacter().GetInventory().GetSlot(CWorldCharacterInventory::kSlotHand, 0).usesLeft;
  }

  int32_t RunToEnd(Logic::KS::CPlayerAction& action, float* workTime = nullptr) {
    int32_t result = ActionResult::kRunning;
    Logic::KS::CCharacterEventListener* listeners[] = {this};
    // At most 1200 frames, or 40 seconds. An action still going then returns kRunning, which fails
    // the caller's check.
    for (int32_t frame = 0; frame < 1200 && result == ActionResult::kRunning; ++frame) {
      Step(kStep);
      result = action.Run(kStep, &events, {});
      // Counts only frames with no pre-action left, so walking and turning are not taken for
      // treatment time. The frame on which the action finishes is not counted either.
      if (workTime != nullptr && action.GetPreActions().empty() && !action.IsFinished()) *workTime += kStep;
      events.Update(1.0f, listeners);
      events.Update(1.0f, listeners);
    }
    return result;
  }

  int32_t Counter(CTacticalCharacter& character, int32_t counter) {
    return character.GetWorldCharacter().GetStatistics().GetCounter(counter);
  }

  Logic::KS::CCharacterEventQueue events;
  std::vector<int32_t> heard;
};

TEST_F(Treatment, a_failed_roll_starts_another_round_and_success_heals_up_to_the_kit) {
  CTacticalCharacter& healer = Worker(tactical_fixtures::kMedikit);
  // A middling hand: half of 0 and 0 plus 30, plus 50 gives 80.
  for (int32_t attribute : {CWorldCharacter::kWisdom, CWorldCharacter::kMedical}) {
    healer.GetWorldCharacter().SetAttribute(attribute, 0);
  }
  CTacticalCharacter& patient = Patient(30.0f);
  // The first roll misses the chance of 80, the second meets it.
  for (uint32_t seed = 1;; ++seed) {
    CBaseRandom probe(seed);
    // A roll of 80 or more fails and one below 80 succeeds. The probe draws from its own
    // generator, and the world then replays the same two rolls from the same seed.
    if (probe.NextBelow(100) >= 80 && probe.NextBelow(100) < 80) {
      world.random.Seed(seed);
      break;
    }
  }
  CPlayerActionHeal heal(world.combat.get(), &healer, 2);
  float working = 0.0f;
  EXPECT_EQ(RunToEnd(heal, &working), ActionResult::kDone);
  // Two rounds of about 5 seconds each. The tolerance of 0.2 covers six frames, enough for the
  // uncounted last one.
  EXPECT_NEAR(working, 10.0f, 0.2f);
  // The failed round gives 25 and 64, the successful one 26 and 62.
  EXPECT_EQ(heard, (std::vector<int32_t>{25, 64, 26, 62}));
  // Each round uses up the kit once, whether it succeeds or not: 5 - 2 = 3.
  EXPECT_EQ(UsesLeft(healer), 3);
  // This kit restores at most 50: 30 + 50 = 80, which is also the amount in counter 22 and the
  // award.
  EXPECT_FLOAT_EQ(patient.GetWorldCharacter().GetHealth(), 80.0f);
  EXPECT_EQ(patient.GetWorldCharacter().GetFlags() & kBeingTreated, 0u);
  EXPECT_GT(patient.GetMoveSpeed(), 0.0f);
  EXPECT_EQ(Counter(healer, 20), 1);
  EXPECT_EQ(Counter(healer, 21), 1);
  EXPECT_EQ(Counter(healer, 22), 50);
  EXPECT_EQ(Counter(patient, 19), 1);
  EXPECT_EQ(heal.GetExperienceAward(), 50);
}

TEST_F(Treatment, kit_grades_cure_bleeding_and_wounds_and_a_full_patient_gains_nothing) {
  struct Case {
    int16_t kit;
    uint32_t flags;
    float health;
    uint32_t flagsAfter;
    int32_t healed;
    int32_t award;
  };
  const uint32_t bleeding = CWorldCharacter::kFlagBleeding;
  const uint32_t wounded = CWorldCharacter::kFlagWounded;
  const uint32_t downed = CWorldCharacter::kFlagDowned;
  // The award adds the health gained to a bonus for each condition cured. The grade 2 kit heals 10
  // and stops the bleeding for 30, so the bleeding is worth 20; the grade 3 kit heals nothing and
  // earns its 60 from the two cures alone. A downed patient gets up with any kit, without a bonus:
  // 50 healed, 50 awarded.
  const std::vector<Case> cases = {
      {tactical_fixtures::kMedikit, bleeding | wounded, 90.0f, bleeding | wounded, 10, 10},
      {kKitGrade2, bleeding | wounded, 90.0f, wounded, 10, 30},
      {kKitGrade3, bleeding | wounded, 100.0f, 0, 0, 60},
      {tactical_fixtures::kMedikit, downed, 10.0f, 0, 50, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kit);
    world.combat->RemovePlayer(1);
    world.combat->RemovePlayer(2);
    heard.clear();
    // New characters on each pass start with empty counters, so the checks below can expect 1 and
    // not a running total.
    CTacticalCharacter& healer = Worker(c.kit);
    CTacticalCharacter& patient = Patient(c.health);
    CWorldCharacter& treated = patient.GetWorldCharacter();
    treated.SetFlags(c.flags, true);
    CPlayerActionHeal heal(world.combat.get(), &healer, 2);
    ASSERT_EQ(RunToEnd(heal), ActionResult::kDone);
    EXPECT_EQ(treated.GetFlags() & (bleeding | wounded | downed), c.flagsAfter);
    EXPECT_EQ(Counter(healer, 22), c.healed);
    // The patient's counter 19 needs health to be gained; the healer's 20 rises even when only
    // conditions were cured.
    EXPECT_EQ(Counter(patient, 19), c.healed > 0 ? 1 : 0);
    EXPECT_EQ(Counter(healer, 20), 1);
    EXPECT_EQ(Counter(healer, 40), (c.flags & downed) != 0 ? 1 : 0);
    EXPECT_EQ(Counter(patient, 18), (c.flags & downed) != 0 ? 1 : 0);
    EXPECT_EQ(heal.GetExperienceAward(), c.award);
    // One use is spent even on a patient already at full health.
    EXPECT_EQ(UsesLeft(healer), 4);
    EXPECT_EQ(heard, (std::vector<int32_t>{26, 62}));
  }
}

TEST_F(Treatment, a_healer_leaving_the_level_lets_go_of_the_patient) {
  CTacticalCharacter& healer = Worker(tactical_fixtures::kMedikit);
  CTacticalCharacter& patient = Patient(30.0f);
  // The healer owns the action here and the world's steps run it, so removing the healer also
  // destroys the action.
  healer.SetAction(std::make_unique<CPlayerActionHeal>(world.combat.get(), &healer, 2));
  for (int32_t frame = 0; frame < 300 && (patient.GetWorldCharacter().GetFlags() & kBeingTreated) == 0; ++frame) {
    Step(kStep);
  }
  ASSERT_NE(patient.GetWorldCharacter().GetFlags() & kBeingTreated, 0u);
  EXPECT_FLOAT_EQ(patient.GetMoveSpeed(), 0.0f);
  world.combat->RemovePlayer(1);
  // The flag must be gone as soon as the healer is, before any further step. The speed is read
  // only after the next step.
  EXPECT_EQ(patient.GetWorldCharacter().GetFlags() & kBeingTreated, 0u);
  Step(kStep);
  EXPECT_GT(patient.GetMoveSpeed(), 0.0f);
}

TEST_F(Treatment, a_combat_ending_mid_treatment_lets_the_patient_go) {
  // The patient is filed after the healer, so a list torn down from its far
  // end would take the patient first and leave the healer to look it up.
  CTacticalCharacter& healer = Worker(tactical_fixtures::kMedikit);
  Patient(30.0f);
  healer.SetAction(std::make_unique<CPlayerActionHeal>(world.combat.get(), &healer, 2));
  // The patient was added last, so its world character is at the back. The test holds on to this
  // one because the tactical character ends with the combat, while the world character stays with
  // the fixture.
  CWorldCharacter& patient = *characters.back();
  for (int32_t frame = 0; frame < 300 && (patient.GetFlags() & kBeingTreated) == 0; ++frame) Step(kStep);
  ASSERT_NE(patient.GetFlags() & kBeingTreated, 0u);
  world.combat.reset();
  EXPECT_EQ(patient.GetFlags() & kBeingTreated, 0u);
}

TEST_F(Treatment, missing_kit_or_patient_fails_and_no_chance_posts_63) {
  CTacticalCharacter& healer = Worker(tactical_fixtures::kToolkit);
  Patient(30.0f);
  // A tool kit does not count as a medical kit. This start and the next one, which names an id
  // nobody has, fail without posting anything.
  CPlayerActionHeal noKit(world.combat.get(), &healer, 2);
  EXPECT_EQ(noKit.Start(&events), ActionResult::kFailed);
  Hand(healer, tactical_fixtures::kMedikit, 5);
  CPlayerActionHeal nobody(world.combat.get(), &healer, 9);
  EXPECT_EQ(nobody.Start(&events), ActionResult::kFailed);
  EXPECT_TRUE(events.GetEvents().empty());
  // A kit harder than the hand can manage.
  const_cast<Logic::KS::CItemUsesData*>(world.catalogue.GetItem(tactical_fixtures::kMedikit)->GetItemData())
      ->requirement = 500;
  // The requirement is changed in the catalogue, and the kit already in the hand is judged by it.
  // Here the patient and the kit are both right, so the refusal is announced with 63.
  CPlayerActionHeal hopeless(world.combat.get(), &healer, 2);
  EXPECT_EQ(hopeless.Start(&events), ActionResult::kFailed);
  ASSERT_EQ(events.GetEvents().size(), 1u);
  EXPECT_EQ(events.GetEvents().front()->kind, 63);
}

TEST_F(Treatment, repairs_mend_what_the_kit_allows_by_the_repairers_mechanics) {
  struct Case {
    int16_t weapon;
    int16_t condition;
    int32_t mechanics;
    bool repairs;
    int16_t conditionAfter;
    int32_t award;
  };
  // Damage is a share of the full condition, and the kit refuses more than 30 %. At 75 of 100 the
  // 25 points are allowed, but a mechanics value of 10 mends only 10, giving 85. At 60 the damage
  // is 40 %, so nothing is done. At 190 of 200 it is 5 %, and the award is 5 although 10 points
  // are mended.
  const std::vector<Case> cases = {
      {tactical_fixtures::kRifle, 75, 80, true, 100, 25},
      {tactical_fixtures::kRifle, 75, 10, true, 85, 10},
      {tactical_fixtures::kRifle, 60, 80, false, 60, 0},
      {kHeavyRifle, 190, 80, true, 200, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.condition);
    world.combat->RemovePlayer(1);
    world.combat->RemovePlayer(2);
    heard.clear();
    CTacticalCharacter& mechanic = Worker(kSmallToolKit);
    mechanic.GetWorldCharacter().SetAttribute(CWorldCharacter::kMechanics, c.mechanics);
    CTacticalCharacter& owner = Patient(100.0f);
    Logic::KS::CItemSlot weapon;
    weapon.SetFromCatalogue(world.catalogue, c.weapon, 1);
    // Set after the catalogue has filled the slot, so the worn condition is the one that stands.
    weapon.condition = c.condition;
    owner.GetWorldCharacter().GetInventory().SetSlot(CWorldCharacterInventory::kSlotWeapon, -1, weapon);
    CPlayerActionRepair repair(world.combat.get(), &mechanic, 2);
    EXPECT_EQ(RunToEnd(repair), c.repairs ? ActionResult::kDone : ActionResult::kFailed);
    EXPECT_EQ(owner.GetWorldCharacter().GetInventory().GetSlot(CWorldCharacterInventory::kSlotWeapon, 0).condition,
              c.conditionAfter);
    EXPECT_EQ(repair.GetExperienceAward(), c.award);
    // A refused start is cancelled like any action that does not run.
    const std::vector<int32_t> expected = c.repairs ? std::vector<int32_t>{29, 62} : std::vector<int32_t>{63, 30};
    EXPECT_EQ(heard, expected);
    EXPECT_EQ(Counter(mechanic, 23), c.repairs ? 1 : 0);
    // Counts condition points, unlike the award: the heavy rifle adds 10 here. A refused repair
    // adds 0.
    EXPECT_EQ(Counter(mechanic, 25), c.conditionAfter - c.condition);
  }
}

}  // namespace heal_actions_test
