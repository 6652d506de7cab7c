/*
 * Carries out a character's work with explosives: laying and disarming mines, planting charges at
 * prepared spots and setting off remote ones. The timed works share a base that queues the
 * armament and stance changes, posts events and counts results. Start refuses hopeless work and
 * queues the approach; Update checks the conditions again on each call and rolls the skill once
 * the action is finished. Planting a remote charge records its spot in the character's list, which
 * the trigger action later walks.
 */
#include "rules/tactical/explosives_actions.h"

#include <memory>

#include "rules/campaign/catalogue.h"
#include "rules/campaign/character_event.h"
#include "rules/campaign/character_event_queue.h"
#include "rules/campaign/character_inventory.h"
#include "rules/campaign/combat.h"
#include "rules/campaign/item_record.h"
#include "rules/campaign/world_character.h"
#include "rules/tactical/access_point.h"
#include "rules/tactical/armament_action.h"
#include "rules/tactical/combat_item_mine.h"
#include "rules/tactical/goto_action.h"
#include "rules/tactical/ordnance_item.h"
#include "rules/tactical/perception_sensor.h"
#include "rules/tactical/player_listener.h"
#include "rules/tactical/rotate_action.h"
#include "rules/tactical/stance_actions.h"
#include "rules/tactical/tactical_character.h"

namespace Logic::KS {

namespace {

constexpr float kWorkEventDelay = 0.2f;
constexpr float kWorkRadius = 5.0f;
constexpr float kSpotRadius = 1.5f;
// Serves both as the armament the character changes to for the work and as the kind reported when
// no weapon is held, so an unarmed character is returned to the same state.
constexpr int32_t kWorkArmamentNone = 4;
constexpr int32_t kWorkRunGait = 0;
constexpr int32_t kDetonatorKind = 4;
constexpr int32_t kDetonatorSubKind = 4;
constexpr int32_t kMineItemKind = 2;

// The first nine are posted with the character's position and the action's event value, the last
// three without either.
enum : int32_t {
  kEventDisarmFailed = 22,
  kEventDisarmed = 23,
  kEventDisarmCancelled = 24,
  kEventPlantMineFailed = 31,
  kEventMineLaid = 32,
  kEventPlantMineCancelled = 33,
  kEventChargeFailed = 34,
  kEventChargePlaced = 35,
  kEventChargeCancelled = 36,
  kEventWorkSucceeded = 62,
  kEventCannotDo = 63,
  kEventWorkFailed = 64,
};

enum : int32_t {
  kCounterMinesDefused = 26,
  kCounterDefuseFailed = 27,
  kCounterMinesPlanted = 28,
  kCounterPlantMineFailed = 29,
  kCounterExplosivesPlanted = 30,
  kCounterExplosivesFailed = 31,
};

int32_t HeldWeaponKind(const CTacticalPlayer& player) {
  const CItemWeaponData* weapon = player.GetWorldCharacter().GetInventory().GetWeapon();
  return weapon != nullptr ? weapon->weaponClass : kWorkArmamentNone;
}

const CItemUsesData* HandItem(const CTacticalPlayer& player) {
  return player.GetWorldCharacter().GetInventory().GetHandItem();
}

// The empty-hand value of 0 is only a fallback: both Start methods that use this have already
// failed on an empty hand.
float HandDifficulty(const CTacticalPlayer& player) {
  const CItemUsesData* hand = HandItem(player);
  return hand != nullptr ? static_cast<float>(hand->requirement) : 0.0f;
}

bool ConsumeHandUse(CTacticalPlayer& player) {
  return player.GetWorldCharacter().GetInventory().ConsumeUse(CWorldCharacterInventory::kSlotHand, 0);
}

}  // namespace

// Gives the character's own list, not a copy, so planting can append to it. Null when the player
// is not a CTacticalCharacter, which leaves it without remote charges.
std::vector<uint32_t>* GetRemoteCharges(CTacticalPlayer& player) {
  auto* character = dynamic_cast<CTacticalCharacter*>(&player);
  return character != nullptr ? &character->GetPlantedCharges() : nullptr;
}

// The services are kept by reference and must outlive the action. The event value goes out with
// each event posted at a position: the charge kind for planted charges, -1 for mine work.
CPlayerActionExplosivesWork::CPlayerActionExplosivesWork(COrdnanceServices& services, CTacticalPlayer* player,
                                                         int32_t typeCode, float duration, int32_t cancelEvent,
                                                         int32_t eventValue)
    : CPlayerAction(&services.combat, player, typeCode, duration), m_services(services), m_character(player),
      m_cancelEvent(cancelEvent), m_eventValue(eventValue) {}

// The attribute takes the difficulty by address; it gets this method's own copy, so the caller's
// value is untouched.
float CPlayerActionExplosivesWork::Chance(int32_t derivedKind, float difficulty) const {
  return m_character->GetWorldCharacter().GetDerivedAttribute(derivedKind, &difficulty);
}

// Without a queue the event is dropped and the work goes on unchanged.
void CPlayerActionExplosivesWork::PostEvent(CCharacterEventQueue* events, int32_t kind, bool at) const {
  if (events == nullptr) return;
  auto event = std::make_unique<CCharacterEvent>();
  if (at) {
    event->InitAt(kind, m_character->GetPosition(), kWorkEventDelay);
    event->value = m_eventValue;
  } else {
    event->Init(kind, kWorkEventDelay);
  }
  events->Post(std::move(event));
}

// Subclasses add their walking and turning before calling this, so that the approach is queued
// ahead of putting the weapon away and changing stance. The post-actions take their values here,
// while the character still has its old stance and weapon; reading them after the work would give
// the working ones. They are queued in reverse, stance first and then weapon.
void CPlayerActionExplosivesWork::PrepareWork(int32_t stance) {
  CCombat* combat = GetCombat();
  AddPreAction(std::make_unique<CPlayerActionChangeArmament>(combat, m_character, kWorkArmamentNone));
  AddPreAction(std::make_unique<CPlayerActionTakeStance>(combat, m_character, stance));
  AddPostAction(std::make_unique<CPlayerActionTakeStance>(combat, m_character, m_character->GetStance()));
  AddPostAction(std::make_unique<CPlayerActionChangeArmament>(combat, m_character, HeldWeaponKind(*m_character)));
}

void CPlayerActionExplosivesWork::CountStatistic(int32_t counter) const {
  m_character->GetWorldCharacter().GetStatistics().Add(counter, 1);
}

void CPlayerActionExplosivesWork::Cancel(CCharacterEventQueue* events) {
  PostEvent(events, m_cancelEvent, true);
  CPlayerAction::Cancel(events);
}

// Only unfinished work counts as cancelled. A failed skill roll comes here with the action already
// finished, so it posts its failure events without a cancel event before them. The test has to
// precede the base reset, which acts on the same action.
void CPlayerActionExplosivesWork::Reset(CCharacterEventQueue* events) {
  if (!IsFinished()) PostEvent(events, m_cancelEvent, true);
  CPlayerAction::Reset(events);
}

CPlayerActionPlantMine::CPlayerActionPlantMine(COrdnanceServices& services, CTacticalPlayer* player,
                                               const CMatVector3& point)
    : CPlayerActionExplosivesWork(services, player, ActionType::kPlantMine, kDuration, kEventPlantMineCancelled, -1),
      m_point(point) {}

// Fails silently on an empty hand, but tells the player when the chance is not above zero. Writing
// the test as a negated comparison also refuses a chance that is not a number.
int32_t CPlayerActionPlantMine::Start(CCharacterEventQueue* events) {
  if (HandItem(*m_character) == nullptr) return ActionResult::kFailed;
  if (!(Chance(CWorldCharacter::kDerivedMinePlantingChance, HandDifficulty(*m_character)) > 0.0f)) {
    PostEvent(events, kEventCannotDo, false);
    return ActionResult::kFailed;
  }
  AddPreAction(std::make_unique<CPlayerActionGoto>(GetCombat(), m_character, m_point, kWorkRunGait, kWorkRadius));
  PrepareWork(CTacticalCharacter::kStanceDucked);
  return ActionResult::kRunning;
}

// The hand item can change while the work runs, so the item and the chance are checked on each
// call and not just in Start. Nothing is created or used up before the action is finished.
int32_t CPlayerActionPlantMine::Update(float /*dt*/, CCharacterEventQueue* events, const PlayerListeners& listeners) {
  const CItemUsesData* hand = HandItem(*m_character);
  if (hand == nullptr) return ActionResult::kFailed;
  float difficulty = static_cast<float>(hand->requirement);
  if (!(Chance(CWorldCharacter::kDerivedMinePlantingChance, difficulty) > 0.0f)) {
    PostEvent(events, kEventCannotDo, false);
    return ActionResult::kFailed;
  }
  NotifyListenersOnce(listeners);
  if (!IsFinished()) return ActionResult::kRunning;
  CWorldCharacter& planter = m_character->GetWorldCharacter();
  if (planter.RollActionSkill(1, &difficulty) != 0) {
    // Read while the item is still in the hand, since the use is consumed further down. A missing
    // record gives the mine item index -1.
    const CItemRecord* record = planter.GetInventory().GetItemRecord(CWorldCharacterInventory::kSlotHand, 0);
    CCombatItemMine& mine = CreateMine(m_services, planter.GetSide(), planter.GetId(),
                                       record != nullptr ? record->GetItemIndex() : -1, m_point);
    // The planter knows where its mine lies.
    if (auto* body = dynamic_cast<CTacticalCharacter*>(m_character)) body->GetPerceptionSensor().LearnItem(mine);
    ConsumeHandUse(*m_character);
    PostEvent(events, kEventMineLaid, true);
    PostEvent(events, kEventWorkSucceeded, false);
    CountStatistic(kCounterMinesPlanted);
    return ActionResult::kDone;
  }
  // A failed roll keeps the item and returns running, so the action is not ended by it. Example:
  // one failure posts events 31 and 64 and adds one to counter 29, and the mine is still in the
  // hand.
  Reset(events);
  PostEvent(events, kEventPlantMineFailed, true);
  PostEvent(events, kEventWorkFailed, false);
  CountStatistic(kCounterPlantMineFailed);
  return ActionResult::kRunning;
}

void CPlayerActionPlantMine::NotifyListener(CPlayerListener& listener) { listener.OnDisarm(GetDuration()); }

CPlayerActionPlantExplosives::CPlayerActionPlantExplosives(COrdnanceServices& services, CTacticalPlayer* player,
                                                           int32_t spotId, int32_t chargeKind)
    : CPlayerActionExplosivesWork(services, player, ActionType::kPlantExplosives, kDuration, kEventChargeCancelled,
                                  chargeKind),
      m_spotId(spotId), m_chargeKind(chargeKind) {}

bool CPlayerActionPlantExplosives::ChooseStandingPoint(const CTacticalPlayer& player,
                                                       const std::vector<CMatRay>& points, const CMatVector3& from,
                                                       CMatRay& chosen) {
  // The nearest reachable point by path length, as for any access point.
  return ChooseAccessPoint(player, from, points, chosen);
}

// The checks run from cheap to costly, and nothing is queued until a standing point is found, so a
// refused start leaves no pre-actions behind. The spot's own state is left to Update.
int32_t CPlayerActionPlantExplosives::Start(CCharacterEventQueue* events) {
  if (HandItem(*m_character) == nullptr) return ActionResult::kFailed;
  if (!(Chance(CWorldCharacter::kDerivedExplosivePlantingChance, HandDifficulty(*m_character)) > 0.0f)) {
    PostEvent(events, kEventCannotDo, false);
    return ActionResult::kFailed;
  }
  // The cast gives null both for an unknown id and for an item that is not an explosives spot.
  auto* spot = dynamic_cast<const CCombatItemExplosivesSpot*>(GetCombat()->GetCombatItemByIdConst(m_spotId));
  if (spot == nullptr) return ActionResult::kFailed;
  std::vector<CMatRay> points;
  spot->GetAccessPoints(points);
  const auto* body = dynamic_cast<const CTacticalCharacter*>(m_character);
  // Path lengths are measured from the navigation agent when there is one, otherwise from the
  // character's position.
  const CMatVector3 from =
      body != nullptr && body->GetAgent() != nullptr ? body->GetAgent()->GetPosition() : m_character->GetPosition();
  CMatRay chosen;
  if (!ChooseStandingPoint(*m_character, points, from, chosen)) return ActionResult::kFailed;
  CCombat* combat = GetCombat();
  // The chosen ray gives both halves of the approach: its origin is where to stand and its
  // direction is where to face. The turn is queued after the walk.
  AddPreAction(std::make_unique<CPlayerActionGoto>(combat, m_character, chosen.origin, kWorkRunGait, kSpotRadius));
  AddPreAction(std::make_unique<CPlayerActionRotateTo>(combat, m_character, chosen.direction));
  PrepareWork(CTacticalCharacter::kStanceStanding);
  return ActionResult::kRunning;
}

int32_t CPlayerActionPlantExplosives::Update(float /*dt*/, CCharacterEventQueue* events,
                                             const PlayerListeners& listeners) {
  // Looked up by id on each call because the spot may have gone or been charged meanwhile. Only
  // the default state is accepted, so when two characters work on one spot, the first success
  // makes it active and the other's next update fails.
  auto* spot = dynamic_cast<CCombatItemExplosivesSpot*>(GetCombat()->GetCombatItemById(m_spotId));
  if (spot == nullptr || spot->GetState() != CCombatItem::kStateDefault) return ActionResult::kFailed;
  const CItemUsesData* hand = HandItem(*m_character);
  if (hand == nullptr) return ActionResult::kFailed;
  float difficulty = static_cast<float>(hand->requirement);
  if (!(Chance(CWorldCharacter::kDerivedExplosivePlantingChance, difficulty) > 0.0f)) {
    PostEvent(events, kEventCannotDo, false);
    return ActionResult::kFailed;
  }
  NotifyListenersOnce(listeners);
  if (!IsFinished()) return ActionResult::kRunning;
  CWorldCharacter& planter = m_character->GetWorldCharacter();
  // A failure leaves the spot in its default state and the charge in the hand, so the next update
  // passes the same checks again.
  if (planter.RollActionSkill(1, &difficulty) == 0) {
    Reset(events);
    PostEvent(events, kEventChargeFailed, true);
    PostEvent(events, kEventWorkFailed, false);
    CountStatistic(kCounterExplosivesFailed);
    return ActionResult::kRunning;
  }
  // Has to come before the detonator is put in the hand below, or the use would be taken from the
  // detonator and not from the charge.
  ConsumeHandUse(*m_character);
  // The kind is set before the state, so the spot already knows its charge when it becomes active
  // under the planter's id.
  spot->SetChargeKind(m_chargeKind);
  spot->SetState(CCombatItem::kStateActive, planter.GetId());
  if (m_chargeKind == CCombatItemExplosivesSpot::kChargeRemote) {
    // The spot's id is stored, not a pointer, so the entry stays harmless to look up if the spot
    // goes.
    if (std::vector<uint32_t>* charges = GetRemoteCharges(*m_character)) {
      charges->push_back(static_cast<uint32_t>(m_spotId));
    }
    // Puts a detonator in the hand, where the trigger action consumes a use. One already in the
    // bag is preferred, so planting several remote charges does not add a new one each time; a
    // catalogue without a detonator skips the step.
    const CItemRecord* detonator = GetCombat()->GetCatalogue().FindItemOfKind(kDetonatorKind, kDetonatorSubKind);
    if (detonator != nullptr) {
      CWorldCharacterInventory& inventory = planter.GetInventory();
      const int32_t bagIndex = inventory.FindInBag(detonator->GetItemIndex());
      if (bagIndex >= 0) {
        inventory.EquipFromBag(CWorldCharacterInventory::kSlotHand, bagIndex);
      } else {
        inventory.AddNewItem(detonator->GetItemIndex(), true);
      }
    }
  }
  PostEvent(events, kEventChargePlaced, true);
  PostEvent(events, kEventWorkSucceeded, false);
  CountStatistic(kCounterExplosivesPlanted);
  return ActionResult::kDone;
}

void CPlayerActionPlantExplosives::NotifyListener(CPlayerListener& listener) {
  listener.OnPlantExplosives(GetDuration(), m_chargeKind);
}

// Derives from the plain action and not from the shared work base, so it queues no walk or stance
// change and posts no events of its own.
CPlayerActionTriggerRemote::CPlayerActionTriggerRemote(COrdnanceServices& services, CTacticalPlayer* player)
    : CPlayerAction(&services.combat, player, ActionType::kTriggerRemote, kDuration), m_services(services),
      m_character(player) {}

int32_t CPlayerActionTriggerRemote::Start(CCharacterEventQueue* /*events*/) {
  const std::vector<uint32_t>* charges = GetRemoteCharges(*m_character);
  return charges != nullptr && !charges->empty() ? ActionResult::kRunning : ActionResult::kFailed;
}

int32_t CPlayerActionTriggerRemote::Update(float /*dt*/, CCharacterEventQueue* /*events*/,
                                           const PlayerListeners& /*listeners*/) {
  if (!IsFinished()) return ActionResult::kRunning;
  // The use is spent only once the action is finished, and without one no charge goes off.
  if (!ConsumeHandUse(*m_character)) return ActionResult::kFailed;
  const std::vector<uint32_t>* charges = GetRemoteCharges(*m_character);
  // A copy: a charge going off may change the list.
  const std::vector<uint32_t> ids = charges != nullptr ? *charges : std::vector<uint32_t>();
  const int32_t setter = m_character->GetWorldCharacter().GetId();
  // One trigger sets off the whole list. Ids that no longer name an explosives spot are skipped,
  // and the triggering character is passed as the setter.
  for (uint32_t id : ids) {
    auto* spot =
        dynamic_cast<CCombatItemExplosivesSpot*>(m_services.combat.GetCombatItemById(static_cast<int32_t>(id)));
    if (spot != nullptr) spot->SetState(CCombatItem::kStateRemoved, setter);
  }
  return ActionResult::kDone;
}

CPlayerActionDisarm::CPlayerActionDisarm(COrdnanceServices& services, CTacticalPlayer* player, int32_t mineId)
    : CPlayerActionExplosivesWork(services, player, ActionType::kDisarm, kDuration, kEventDisarmCancelled, -1),
      m_mineId(mineId) {}

// The action keeps the mine's id and looks it up afresh, so a mine removed by someone else shows
// up as null and not as a dangling pointer.
CCombatItemMine* CPlayerActionDisarm::FindMine() const {
  return dynamic_cast<CCombatItemMine*>(m_services.combat.GetCombatItemById(m_mineId));
}

// The chance depends on the mine's own difficulty, not on the hand item as in planting, and an
// empty hand does not prevent the start.
int32_t CPlayerActionDisarm::Start(CCharacterEventQueue* events) {
  const CCombatItemMine* mine = FindMine();
  if (mine == nullptr) return ActionResult::kFailed;
  if (!(Chance(CWorldCharacter::kDerivedDisarmingChance, static_cast<float>(mine->GetDifficulty())) > 0.0f)) {
    PostEvent(events, kEventCannotDo, false);
    return ActionResult::kFailed;
  }
  AddPreAction(
      std::make_unique<CPlayerActionGoto>(GetCombat(), m_character, mine->GetPosition(), kWorkRunGait, kWorkRadius));
  PrepareWork(CTacticalCharacter::kStanceDucked);
  return ActionResult::kRunning;
}

int32_t CPlayerActionDisarm::Update(float /*dt*/, CCharacterEventQueue* events, const PlayerListeners& listeners) {
  CCombatItemMine* mine = FindMine();
  float difficulty = mine != nullptr ? static_cast<float>(mine->GetDifficulty()) : 0.0f;
  // A mine that vanished during the work is reported like one too difficult, with the event that
  // it cannot be done. The difficulty of 0 set above for a missing mine is never used for a
  // chance, because the null test comes first.
  if (mine == nullptr || !(Chance(CWorldCharacter::kDerivedDisarmingChance, difficulty) > 0.0f)) {
    PostEvent(events, kEventCannotDo, false);
    return ActionResult::kFailed;
  }
  NotifyListenersOnce(listeners);
  if (!IsFinished()) return ActionResult::kRunning;
  CWorldCharacter& sapper = m_character->GetWorldCharacter();
  const bool success = sapper.RollActionSkill(1, &difficulty) != 0;
  // Spent on success and failure alike, so two failures and a success take three uses if the hand
  // has them. The result is ignored: an empty hand does not undo the disarming.
  ConsumeHandUse(*m_character);
  if (!success) {
    Reset(events);
    PostEvent(events, kEventDisarmFailed, true);
    PostEvent(events, kEventWorkFailed, false);
    CountStatistic(kCounterDefuseFailed);
    return ActionResult::kRunning;
  }
  // The sapper receives the catalogue's item of this kind, not the item index the mine was laid
  // with. Without such a record the disarming still succeeds.
  if (const CItemRecord* record = GetCombat()->GetCatalogue().FindItemOfKind(kMineItemKind, 0)) {
    sapper.GetInventory().AddNewItem(record->GetItemIndex(), false);
  }
  PostEvent(events, kEventDisarmed, true);
  // The side is read before the removal, because the mine pointer must not be used afterwards.
  const int32_t mineSide = mine->GetSide();
  m_services.combat.RemoveCombatItem(m_mineId);
  // Clearing a mine of the sapper's own side succeeds and is counted, but sets no experience
  // award.
  if (mineSide != sapper.GetSide()) SetExperienceAward(kHostileMineExperience);
  PostEvent(events, kEventWorkSucceeded, false);
  CountStatistic(kCounterMinesDefused);
  return ActionResult::kDone;
}

void CPlayerActionDisarm::NotifyListener(CPlayerListener& listener) { listener.OnDisarm(GetDuration()); }

}  // namespace Logic::KS
