/*
 * Runs healing and weapon repair as rounds of the same treatment. Start checks the kit and plans
 * the approach; the first Update takes hold of the patient and queues the turn, armament change
 * and stance, and later ones let the time run before rolling the skill. A failed roll spends a use
 * and resets the time for another round, while success applies the effect, adds experience and
 * lets go of the patient. Kit and patient are looked up again on each update, so losing either
 * ends the action as failed.
 */
#include "rules/tactical/heal_actions.h"

#include <algorithm>
#include <memory>

#include "rules/campaign/character_inventory.h"
#include "rules/campaign/character_statistics.h"
#include "rules/campaign/combat.h"
#include "rules/campaign/item_record.h"
#include "rules/campaign/item_slot.h"
#include "rules/campaign/world_character.h"
#include "rules/tactical/armament_action.h"
#include "rules/tactical/goto_action.h"
#include "rules/tactical/player_listener.h"
#include "rules/tactical/rotate_action.h"
#include "rules/tactical/stance_actions.h"
#include "rules/tactical/tactical_character.h"

namespace Logic::KS {

namespace heal_actions_detail {

constexpr int32_t kMedicalKit = 0;
constexpr int32_t kToolKit = 6;
// Set on the patient while a healing round runs; cleared after a failed roll and on release.
constexpr uint32_t kFlagBeingTreated = 0x80;
constexpr int32_t kEventHealed = 26;
constexpr int32_t kEventHealFailed = 25;
constexpr int32_t kEventRepaired = 29;
constexpr int32_t kEventRepairFailed = 28;
constexpr int32_t kRollHeal = 0;
constexpr int32_t kRollTool = 4;
// The kit's grade must be above these values, not equal: bleeding needs grade 2 or more, wounds
// grade 3 or more. A grade 1 kit restores health only.
constexpr int32_t kAfflictionGrade = 1;
constexpr int32_t kWoundGrade = 2;
constexpr int32_t kAfflictionAward = 20;
constexpr int32_t kWoundAward = 40;
constexpr int32_t kCounterRevived = 18;
constexpr int32_t kCounterTreated = 19;
constexpr int32_t kCounterTreatments = 20;
constexpr int32_t kCounterTreatmentsFailed = 21;
constexpr int32_t kCounterHealthGiven = 22;
constexpr int32_t kCounterRepairs = 23;
constexpr int32_t kCounterRepairsFailed = 24;
constexpr int32_t kCounterDurability = 25;
constexpr int32_t kCounterRevives = 40;

// Null for an empty hand as well as for an item of another kind. The pointer refers to the item in
// hand, so read its values before a use is consumed.
const CItemUsesData* HandKit(const CWorldCharacter& character, int32_t kind) {
  const CItemUsesData* hand = character.GetInventory().GetHandItem();
  return hand != nullptr && hand->itemKind == kind ? hand : nullptr;
}

// The kit's requirement serves as the difficulty; callers treat a result of zero or less as no
// chance at all.
float KitChance(const CWorldCharacter& character, int32_t derived, const CItemUsesData& kit) {
  const auto difficulty = static_cast<float>(kit.requirement);
  return character.GetDerivedAttribute(derived, &difficulty);
}

}  // namespace heal_actions_detail

using namespace heal_actions_detail;

CTacticalCharacter* CPlayerActionTreatment::Worker() const { return dynamic_cast<CTacticalCharacter*>(GetPlayer()); }

// Looked up by id on each call instead of being kept, so a patient who is gone shows up as null
// and not as a stale pointer.
CTacticalCharacter* CPlayerActionTreatment::Patient() const {
  return GetCombat() != nullptr ? dynamic_cast<CTacticalCharacter*>(GetCombat()->GetPlayerById(m_patientId)) : nullptr;
}

// Stance and armament are read here, before Prepare's actions change them, so that the post
// actions bring back what the worker had at the start.
void CPlayerActionTreatment::PlanApproach(CTacticalCharacter& worker) {
  AddPreAction(std::make_unique<CPlayerActionIntercept>(GetCombat(), &worker, m_patientId, 0, kApproachRadius));
  AddPostAction(std::make_unique<CPlayerActionTakeStance>(GetCombat(), &worker, worker.GetStance()));
  AddPostAction(std::make_unique<CPlayerActionChangeArmament>(GetCombat(), &worker, worker.GetArmament()));
}

// Waits for the first update, so the patient is not held while the worker is still on the way.
void CPlayerActionTreatment::Prepare(CTacticalCharacter& worker, CTacticalCharacter& patient) {
  patient.AddHolder(this);
  worker.SetFacingTarget(m_patientId);
  AddPreAction(std::make_unique<CPlayerActionRotateTo>(GetCombat(), &worker, m_patientId));
  AddPreAction(std::make_unique<CPlayerActionChangeArmament>(GetCombat(), &worker, 4));
  AddPreAction(std::make_unique<CPlayerActionTakeStance>(GetCombat(), &worker, 1));
  // Time that passed before this point does not count towards the five seconds of work.
  RestartTime();
  // Reset leaves this set, so a repeated round goes straight to work without holding, turning and
  // kneeling again.
  m_prepared = true;
}

// Virtual, so that Cancel also runs the healing version, which clears the treatment flag. It can
// run twice for one action, first on success and again on Cancel.
void CPlayerActionTreatment::Release(CTacticalCharacter& patient) { patient.RemoveHolder(this); }

void CPlayerActionTreatment::UseKit(CTacticalCharacter& worker) {
  worker.GetWorldCharacter().GetInventory().ConsumeUse(CWorldCharacterInventory::kSlotHand, 0);
}

// Works through the lookups because worker or patient may no longer be found; the rest of the
// cancelling goes ahead regardless.
void CPlayerActionTreatment::Cancel(CCharacterEventQueue* events) {
  if (CTacticalCharacter* patient = Patient(); patient != nullptr) Release(*patient);
  if (CTacticalCharacter* worker = Worker(); worker != nullptr) worker->SetFacingTarget(-1);
  // The character cancels every action that ends; one that finished its
  // work was not broken off.
  if (!IsFinished()) PostEvent(events, m_cancelEvent, true);
  CPlayerAction::Cancel(events);
}

void CPlayerActionTreatment::Reset(CCharacterEventQueue* events) {
  // After a failed roll the time has run out, so a new round begins without a cancel event; only a
  // round broken off midway posts one.
  if (!IsFinished()) PostEvent(events, m_cancelEvent, true);
  CPlayerAction::Reset(events);
}

// A missing kit returns null silently, while a kit without a chance also posts an event and sets
// refused.
const CItemUsesData* CPlayerActionHeal::CheckKit(CCharacterEventQueue* events, bool& refused) const {
  refused = false;
  const CWorldCharacter& healer = GetPlayer()->GetWorldCharacter();
  const CItemUsesData* kit = HandKit(healer, kMedicalKit);
  if (kit == nullptr) return nullptr;
  if (KitChance(healer, CWorldCharacter::kDerivedHealingChance, *kit) > 0.0f) return kit;
  PostEvent(events, ActionEvent::kCannot, false);
  refused = true;
  return nullptr;
}

int32_t CPlayerActionHeal::Start(CCharacterEventQueue* events) {
  CTacticalCharacter* healer = Worker();
  if (healer == nullptr || Patient() == nullptr) return ActionResult::kFailed;
  bool refused = false;
  if (CheckKit(events, refused) == nullptr) return ActionResult::kFailed;
  PlanApproach(*healer);
  return ActionResult::kRunning;
}

// A failed roll may have spent the last use; the next update then finds no kit in hand and the
// action fails instead of starting another round.
int32_t CPlayerActionHeal::Update(float /*dt*/, CCharacterEventQueue* events, const PlayerListeners& listeners) {
  bool refused = false;
  const CItemUsesData* kit = CheckKit(events, refused);
  CTacticalCharacter* healer = Worker();
  CTacticalCharacter* patient = Patient();
  if (kit == nullptr || healer == nullptr || patient == nullptr ||
      (patient->GetWorldCharacter().GetFlags() & CWorldCharacter::kFlagDead) != 0) {
    return ActionResult::kFailed;
  }
  if (!IsPrepared()) {
    Prepare(*healer, *patient);
    return ActionResult::kRunning;
  }
  NotifyListenersOnce(listeners);
  // Set on every update, since a failed roll clears it and the next round has to raise it again.
  patient->GetWorldCharacter().SetFlags(kFlagBeingTreated, true);
  if (!IsFinished()) return ActionResult::kRunning;
  return Finish(*healer, *patient, *kit, events);
}

int32_t CPlayerActionHeal::Finish(CTacticalCharacter& healer, CTacticalCharacter& patient, const CItemUsesData& kit,
                                  CCharacterEventQueue* events) {
  CWorldCharacter& self = healer.GetWorldCharacter();
  CWorldCharacter& treated = patient.GetWorldCharacter();
  // The kit's values are read before its last use may empty the hand.
  const int32_t grade = kit.subType;
  const int32_t amount = kit.efficiency;
  const auto difficulty = static_cast<float>(kit.requirement);
  const int32_t margin = self.RollActionSkill(kRollHeal, &difficulty);
  UseKit(healer);
  // A margin of exactly zero is a failure. The patient stays held for the next round; only the
  // flag is dropped.
  if (margin <= 0) {
    Reset(events);
    PostEvent(events, kEventHealFailed, true);
    PostEvent(events, ActionEvent::kFailedAgain, false);
    self.GetStatistics().Add(kCounterTreatmentsFailed, 1);
    treated.SetFlags(kFlagBeingTreated, false);
    return ActionResult::kRunning;
  }
  int32_t award = GetExperienceAward();
  // Awards add up on top of what the action already carries: 20 for bleeding, 40 for wounds and
  // one per health point. Curing both and restoring 28 points adds 88.
  if ((treated.GetFlags() & CWorldCharacter::kFlagBleeding) != 0 && grade > kAfflictionGrade) {
    treated.StopBleeding();
    award += kAfflictionAward;
  }
  if ((treated.GetFlags() & CWorldCharacter::kFlagWounded) != 0 && grade > kWoundGrade) {
    treated.HealWounds();
    award += kWoundAward;
  }
  // With a limit of 100, health 72 and a kit worth 40, the patient gets 28. At full health this is
  // zero or less, and the treatment still succeeds with nothing given.
  const int32_t healing = std::min(treated.GetPoolLimit(0) - CWorldCharacter::Round(treated.GetHealth()), amount);
  const int32_t given = std::max(healing, 0);
  if (healing > 0) {
    treated.GetStatistics().Add(kCounterTreated, 1);
    // Tested before Heal, which changes the patient's health and could change this state too. The
    // patient counts being revived, the healer counts the revival.
    if ((treated.GetFlags() & CWorldCharacter::kFlagDowned) != 0) {
      treated.GetStatistics().Add(kCounterRevived, 1);
      self.GetStatistics().Add(kCounterRevives, 1);
    }
    patient.Heal(healing);
    award += healing;
  }
  SetExperienceAward(award);
  PostEvent(events, kEventHealed, true);
  PostEvent(events, ActionEvent::kSucceeded, false);
  self.GetStatistics().Add(kCounterTreatments, 1);
  self.GetStatistics().Add(kCounterHealthGiven, given);
  Release(patient);
  return ActionResult::kDone;
}

// Clears the flag together with the hold, so neither success nor cancelling leaves the patient
// marked as being treated.
void CPlayerActionHeal::Release(CTacticalCharacter& patient) {
  CPlayerActionTreatment::Release(patient);
  patient.GetWorldCharacter().SetFlags(kFlagBeingTreated, false);
}

// The second argument is true when the healer treats himself.
void CPlayerActionHeal::NotifyListener(CPlayerListener& listener) {
  listener.OnHeal(GetDuration(), GetTargetId() == GetPlayer()->GetWorldCharacter().GetId());
}

// No owner, tool kit, weapon or damage gives a silent false; an event is posted only when there is
// damage but the kit is unfit for it.
bool CPlayerActionRepair::CanRepair(CCharacterEventQueue* events) const {
  const CTacticalCharacter* owner = Patient();
  const CWorldCharacter& repairer = GetPlayer()->GetWorldCharacter();
  const CItemUsesData* kit = HandKit(repairer, kToolKit);
  if (owner == nullptr || kit == nullptr) return false;
  const CWorldCharacterInventory& inventory = owner->GetWorldCharacter().GetInventory();
  const CItemRecord* record = inventory.GetItemRecord(CWorldCharacterInventory::kSlotWeapon, 0);
  if (inventory.GetWeapon() == nullptr || record == nullptr) return false;
  const int32_t condition = inventory.GetSlot(CWorldCharacterInventory::kSlotWeapon, 0).condition;
  const int32_t full = record->GetMaxCondition();
  // A weapon record without a full condition has nothing to mend.
  if (full <= 0 || condition >= full) return false;
  // The damage in percent is compared with the kit's efficiency. Condition 100 of 250 is 40
  // percent, so the kit needs at least 60. The division drops the fraction, which rounds damage
  // up: 199 of 200 counts as 1 percent.
  if (KitChance(repairer, CWorldCharacter::kDerivedToolChance, *kit) > 0.0f &&
      kit->efficiency >= 100 - condition * 100 / full) {
    return true;
  }
  PostEvent(events, ActionEvent::kCannot, false);
  return false;
}

int32_t CPlayerActionRepair::Start(CCharacterEventQueue* events) {
  CTacticalCharacter* repairer = Worker();
  if (repairer == nullptr || !CanRepair(events)) return ActionResult::kFailed;
  PlanApproach(*repairer);
  return ActionResult::kRunning;
}

int32_t CPlayerActionRepair::Update(float /*dt*/, CCharacterEventQueue* events, const PlayerListeners& listeners) {
  CTacticalCharacter* repairer = Worker();
  CTacticalCharacter* owner = Patient();
  if (repairer == nullptr || owner == nullptr || !CanRepair(events)) return ActionResult::kFailed;
  if (!IsPrepared()) {
    Prepare(*repairer, *owner);
    return ActionResult::kRunning;
  }
  NotifyListenersOnce(listeners);
  if (!IsFinished()) return ActionResult::kRunning;

  CWorldCharacter& self = repairer->GetWorldCharacter();
  // CanRepair has just found this kit, so it is not null here. The requirement is copied before
  // UseKit spends a use.
  const auto difficulty = static_cast<float>(HandKit(self, kToolKit)->requirement);
  const bool success = self.RollActionSkill(kRollTool, &difficulty) > 0;
  UseKit(*repairer);
  if (!success) {
    // The owner stays held, and CanRepair decides on the next update whether the remaining kit
    // allows another round.
    Reset(events);
    PostEvent(events, kEventRepairFailed, true);
    PostEvent(events, ActionEvent::kFailedAgain, false);
    self.GetStatistics().Add(kCounterRepairsFailed, 1);
    return ActionResult::kRunning;
  }
  CWorldCharacterInventory& inventory = owner->GetWorldCharacter().GetInventory();
  const int32_t condition = inventory.GetSlot(CWorldCharacterInventory::kSlotWeapon, 0).condition;
  const int32_t full = inventory.GetItemRecord(CWorldCharacterInventory::kSlotWeapon, 0)->GetMaxCondition();
  // Condition points per percent of the weapon's full condition. CanRepair has ruled out a full
  // condition of zero, so the division below is sound.
  const float f = static_cast<float>(full) / 100.0f;
  // Each point of mechanics restores one percent, up to the full condition. With mechanics 40,
  // full 250 and condition 100, f is 2.5 and 100 points come back, below the 150 missing.
  const int32_t restored = std::min(
      static_cast<int32_t>(static_cast<float>(self.GetAttribute(CWorldCharacter::kMechanics)) * f), full - condition);
  inventory.AddCondition(CWorldCharacterInventory::kSlotWeapon, static_cast<int16_t>(restored));
  // Experience counts percent, not condition points: 100 restored points divided by 2.5 give 40,
  // so a weapon with a larger scale earns no more.
  SetExperienceAward(GetExperienceAward() + static_cast<int32_t>(static_cast<float>(restored) / f));
  PostEvent(events, kEventRepaired, true);
  PostEvent(events, ActionEvent::kSucceeded, false);
  self.GetStatistics().Add(kCounterRepairs, 1);
  self.GetStatistics().Add(kCounterDurability, restored);
  Release(*owner);
  return ActionResult::kDone;
}

void CPlayerActionRepair::NotifyListener(CPlayerListener& listener) {
  listener.OnRepair(GetDuration(), GetTargetId() == GetPlayer()->GetWorldCharacter().GetId());
}

}  // namespace Logic::KS
