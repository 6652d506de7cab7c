/*
 * Carries one door operation from approach to result. Start picks an access point, queues the
 * walk, turn, tool change and stance that precede the work, and queues stance and armament to be
 * restored after it. Update then ends early if the door is already as wanted, refuses a known lock
 * the character cannot handle, makes noise, moves the leaf at the switch time and judges the
 * outcome once the duration has run out. Start has to succeed first, because it sets the door
 * type, side and switch time that the later calls read.
 */
#include "rules/tactical/handle_door_action.h"

#include <memory>

#include "rules/campaign/character_inventory.h"
#include "rules/campaign/character_statistics.h"
#include "rules/campaign/combat.h"
#include "rules/campaign/combat_item.h"
#include "rules/campaign/item_record.h"
#include "rules/campaign/world_character.h"
#include "rules/tactical/access_point.h"
#include "rules/tactical/armament_action.h"
#include "rules/tactical/goto_action.h"
#include "rules/tactical/player_listener.h"
#include "rules/tactical/rotate_action.h"
#include "rules/tactical/stance_actions.h"
#include "rules/tactical/tactical_character.h"

namespace Logic::KS {

namespace handle_door_detail {

constexpr float kApproachRadius = 1.5f;
constexpr int32_t kEventDoorFailed = 18;
constexpr int32_t kEventUnlocked = 38;
constexpr int32_t kEventAttemptFailed = 37;
constexpr int32_t kEventDoorCancelled = 39;
// The hand item must have both this kind and this sub type before its index is compared with the
// door's key.
constexpr int32_t kKeyKind = 5;
constexpr int32_t kKeySubType = 1;
constexpr int32_t kUnlockedLevel = -1;
constexpr int32_t kOpenedAward = 100;
constexpr int32_t kCounterForced = 34;
constexpr int32_t kCounterForceFailed = 35;
constexpr int32_t kCounterPicked = 32;
constexpr int32_t kCounterPickFailed = 33;
constexpr int32_t kRollForce = 7;
constexpr int32_t kRollPick = 4;

}  // namespace handle_door_detail

using namespace handle_door_detail;

// An operation outside 0 to 4 would index past kDurations, so it takes the duration of opening,
// 1.01 seconds.
CPlayerActionHandleDoor::CPlayerActionHandleDoor(CCombat* combat, CPlayer* player, int32_t doorId, int32_t operation)
    : CPlayerAction(combat, player, ActionType::kHandleDoor,
                    operation >= kOpen && operation <= kPick ? kDurations[operation] : kDurations[kOpen]),
      m_doorId(doorId), m_operation(operation) {}

CTacticalCharacter* CPlayerActionHandleDoor::Character() const {
  return dynamic_cast<CTacticalCharacter*>(GetPlayer());
}

// Asks for a chance above zero, not for a successful roll. Opening falls to the default and gives
// false, so a lock the side knows of stops a plain opening, while closing is never stopped here.
bool CPlayerActionHandleDoor::CanHandle(const CCombatItemDoor* door) const {
  if (door == nullptr) return false;
  const CWorldCharacter& character = GetPlayer()->GetWorldCharacter();
  const auto chance = [&character](int32_t kind, int32_t value) {
    const float argument = static_cast<float>(value);
    return character.GetDerivedAttribute(kind, &argument) > 0.0f;
  };
  switch (m_operation) {
    case kClose: return true;
    case kUnlock: return chance(CWorldCharacter::kDerivedKeyMatch, door->GetKeyItem());
    case kForce: return chance(CWorldCharacter::kDerivedForcingChance, door->GetDifficulty());
    case kPick: return chance(CWorldCharacter::kDerivedLockPickingChance, door->GetDifficulty());
    default: return false;
  }
}

// All three conditions are needed: a locked door the side does not know of is not refused, so the
// character walks up and finds out by trying.
bool CPlayerActionHandleDoor::IsRefused(const CCombatItemDoor& door) const {
  return door.IsLocked() && GetCombat()->GetKnowledge().KnowsItem(door.GetId()) && !CanHandle(&door);
}

int32_t CPlayerActionHandleDoor::Start(CCharacterEventQueue* events) {
  CTacticalCharacter* character = Character();
  CCombatItemDoor* door = GetCombat() != nullptr ? GetCombat()->GetDoorById(m_doorId) : nullptr;
  if (door == nullptr || character == nullptr) return ActionResult::kFailed;
  m_doorType = door->GetDoorType();
  std::vector<CMatRay> points;
  door->GetAccessPoints(points);
  CMatRay chosen;
  if (!ChooseAccessPoint(*character, points, chosen)) return ActionResult::kFailed;
  // The side flag starts as true and turns false when the chosen point is the first in the door's
  // list. The list is read only after a point was chosen from it.
  if (chosen.origin == points.front().origin) m_side = false;
  // Zero means the leaf may move on the first working update; it stays so for door types outside 0
  // to 2. Closing a type 0 door gives 0.6 of the 0.9 seconds.
  m_switchTime = 0.0f;
  if ((m_operation == kOpen || m_operation == kClose) && m_doorType >= 0 && m_doorType <= 2) {
    m_switchTime = kSwitchTimes[m_operation][m_doorType];
  }
  if (IsRefused(*door)) {
    PostEvent(events, ActionEvent::kCannot, false);
    return ActionResult::kFailed;
  }
  const bool tool = m_operation >= kUnlock;
  // The order matters: the character arrives and faces the door before it changes armament and
  // stance. Only unlocking, forcing and picking change the armament.
  AddPreAction(std::make_unique<CPlayerActionGoto>(GetCombat(), character, chosen.origin, 0, kApproachRadius));
  AddPreAction(std::make_unique<CPlayerActionRotateTo>(GetCombat(), character, chosen.direction));
  if (tool) AddPreAction(std::make_unique<CPlayerActionChangeArmament>(GetCombat(), character, 4));
  AddPreAction(std::make_unique<CPlayerActionTakeStance>(GetCombat(), character, 2));
  // Stance and weapon kind are read now, before the queued actions change them, so these are the
  // values to return to.
  AddPostAction(std::make_unique<CPlayerActionTakeStance>(GetCombat(), character, character->GetStance()));
  if (tool) {
    AddPostAction(
        std::make_unique<CPlayerActionChangeArmament>(GetCombat(), character, character->GetHeldWeaponKind()));
  }
  return ActionResult::kRunning;
}

int32_t CPlayerActionHandleDoor::Update(float /*dt*/, CCharacterEventQueue* events, const PlayerListeners& listeners) {
  CCombatItemDoor* door = GetCombat()->GetDoorById(m_doorId);
  CTacticalCharacter* character = Character();
  if (door == nullptr || character == nullptr) return ActionResult::kFailed;
  const int32_t state = door->GetState();
  // Closing is done when the door is closed, every other operation when it is open. Unlocking,
  // forcing or picking an open door therefore ends at once, with no roll and no use spent.
  if (m_operation == kClose ? state == CCombatItem::kStateClosed : state == CCombatItem::kStateOpen) {
    // The character stands at the door: a leaf that finished moving before
    // the action's time ran out was seen all the same.
    RecordDoor(*door);
    return ActionResult::kDone;
  }
  // Checked again on every update, because knowledge can change meanwhile: RecordDoor runs at the
  // end of each round of forcing or picking.
  if (IsRefused(*door)) {
    PostEvent(events, ActionEvent::kCannot, false);
    return ActionResult::kFailed;
  }
  NotifyListenersOnce(listeners);
  // Unlike the listener call above, the noise is added on each working update.
  if (m_operation >= kOpen && m_operation <= kPick) character->AddStimulus(kNoise[m_operation], 1.0f);
  if ((m_operation == kOpen || m_operation == kClose) && GetElapsed() >= m_switchTime) {
    // Uses the state read at the top of this update, so a door opened here is not closed again by
    // the second branch. A locked door stays put, and the opening fails when its time is up.
    if (state == CCombatItem::kStateClosed && !door->IsLocked()) {
      door->SetState(CCombatItem::kStateOpen, -1);
    } else if (state == CCombatItem::kStateOpen) {
      door->SetState(CCombatItem::kStateClosed, -1);
    }
  }
  if (!IsFinished()) return ActionResult::kRunning;

  CWorldCharacter& self = character->GetWorldCharacter();
  // Comes before the outcome is judged, so the side also learns of the door from a failed attempt.
  RecordDoor(*door);
  switch (m_operation) {
    case kOpen:
      // The state is read afresh, as the leaf may have been moved above. Anything but closed
      // counts as opened, even a leaf not yet fully open.
      if (door->GetState() != CCombatItem::kStateClosed) return ActionResult::kDone;
      PostEvent(events, kEventDoorFailed, false);
      return ActionResult::kFailed;
    case kClose: return ActionResult::kDone;
    case kUnlock: {
      // The key is needed only while the door is locked; one unlocked in the meantime counts as
      // success with any hand item.
      if (door->IsLocked()) {
        const CItemUsesData* hand = self.GetInventory().GetHandItem();
        const CItemSlot& slot = self.GetInventory().GetSlot(CWorldCharacterInventory::kSlotHand, 0);
        const bool fits = hand != nullptr && hand->itemKind == kKeyKind && hand->subType == kKeySubType &&
                          slot.itemIndex == door->GetKeyItem();
        if (!fits) {
          PostEvent(events, kEventDoorFailed, false);
          return ActionResult::kFailed;
        }
        door->SetLockLevel(kUnlockedLevel);
      }
      PostEvent(events, kEventUnlocked, true);
      return ActionResult::kDone;
    }
    case kForce:
    case kPick: {
      const bool force = m_operation == kForce;
      // The level is kept from before the roll, because success overwrites it and the award below
      // depends on the old value.
      const int32_t level = door->GetDifficulty();
      const float difficulty = static_cast<float>(level);
      const bool success = self.RollActionSkill(force ? kRollForce : kRollPick, &difficulty) > 0;
      // The hand item loses a use whether or not the roll succeeded.
      self.GetInventory().ConsumeUse(CWorldCharacterInventory::kSlotHand, 0);
      if (success) {
        door->SetLockLevel(kUnlockedLevel);
        // A door that was not locked gives neither the 100 points nor a count in the statistics.
        if (CCombatItemDoor::IsLockLevelLocked(level)) {
          SetExperienceAward(GetExperienceAward() + kOpenedAward);
          self.GetStatistics().Add(force ? kCounterForced : kCounterPicked, 1);
        }
        if (force) {
          PostEvent(events, kEventUnlocked, true);
        } else {
          PostEvent(events, kEventUnlocked, true, m_operation, m_doorType);
        }
        PostEvent(events, ActionEvent::kSucceeded, false);
        return ActionResult::kDone;
      }
      // The time has run out here, so Reset posts no cancel event. Returning running afterwards is
      // what lets the next round begin.
      Reset(events);
      PostEvent(events, kEventAttemptFailed, true, m_operation, m_doorType);
      PostEvent(events, ActionEvent::kFailedAgain, false);
      self.GetStatistics().Add(force ? kCounterForceFailed : kCounterPickFailed, 1);
      return ActionResult::kRunning;
    }
    default: return ActionResult::kFailed;
  }
}

// Only characters of side 0 add to the shared knowledge that IsRefused consults.
void CPlayerActionHandleDoor::RecordDoor(CCombatItemDoor& door) const {
  const CWorldCharacter& self = GetPlayer()->GetWorldCharacter();
  if (self.GetSide() == 0) GetCombat()->GetKnowledge().LearnItem(self.GetId(), door, 0.0f);
}

// Before Start the switch time is the largest float, so an opening or closing reset that early
// takes the ordinary path.
void CPlayerActionHandleDoor::Reset(CCharacterEventQueue* events) {
  if ((m_operation == kOpen || m_operation == kClose) && GetElapsed() >= m_switchTime) {
    // The door has already moved: the action ends instead of starting over.
    RunOutTime();
    return;
  }
  if (!IsFinished()) PostEvent(events, kEventDoorCancelled, true);
  CPlayerAction::Reset(events);
}

void CPlayerActionHandleDoor::Cancel(CCharacterEventQueue* events) {
  // The character cancels every action that ends; one that finished its
  // work was not broken off.
  if (!IsFinished()) PostEvent(events, kEventDoorCancelled, true);
  CPlayerAction::Cancel(events);
}

// Door type and side hold their defaults, 3 and true, until Start has set them.
void CPlayerActionHandleDoor::NotifyListener(CPlayerListener& listener) {
  listener.OnHandleDoor(GetDuration(), m_operation, m_doorType, m_side);
}

}  // namespace Logic::KS
