/*
 * Switches a character between armaments as a timed action. Start queues the stance change that a
 * launcher needs, Update hides the weapon, counts the switch timer down and then sets the new
 * armament, and the listeners are told which items are in hand. A negative switch timer marks the
 * switch as made, and both Update and Reset go by it.
 */
#include "rules/tactical/armament_action.h"

#include <memory>

#include "rules/campaign/character_inventory.h"
#include "rules/campaign/item_slot.h"
#include "rules/campaign/world_character.h"
#include "rules/tactical/player_listener.h"
#include "rules/tactical/stance_actions.h"

namespace Logic::KS {

namespace {

constexpr int32_t kArmamentNone = 4;
constexpr int32_t kArmamentLaunch = 0;

}  // namespace

int32_t CPlayerActionChangeArmament::Start(CCharacterEventQueue* /*events*/) {
  if (m_wanted == kArmamentNone && m_character->GetArmament() == kArmamentNone) return ActionResult::kDone;
  if (m_wanted != kArmamentLaunch) return ActionResult::kRunning;
  const int32_t stance = m_character->GetStance();
  // Stance 2 goes to 3 and stance 0 goes to 1; a character already in 1 or 3 needs no pre-action.
  if (stance == 2) AddPreAction(std::make_unique<CPlayerActionTakeStance>(GetCombat(), m_character, 3));
  if (stance == 0) AddPreAction(std::make_unique<CPlayerActionTakeStance>(GetCombat(), m_character, 1));
  return ActionResult::kRunning;
}

int32_t CPlayerActionChangeArmament::Update(float dt, CCharacterEventQueue* /*events*/,
                                            const PlayerListeners& listeners) {
  if (!m_started) {
    for (CPlayerListener* listener : listeners) {
      if (listener != nullptr) listener->OnHideWeapon();
    }
    m_started = true;
  }
  m_switchTimer -= dt;
  // Past this point the armament is set again on every update until the action's own time is over.
  if (m_switchTimer >= 0.0f) return ActionResult::kRunning;
  m_character->SetArmament(m_wanted);
  m_character->GetWorldCharacter().SetFireMode(0);
  NotifyListenersOnce(listeners);
  return IsFinished() ? ActionResult::kDone : ActionResult::kRunning;
}

void CPlayerActionChangeArmament::Reset(CCharacterEventQueue* events) {
  // After the switch a reset lets the action run out instead of hiding the weapon and switching
  // again.
  if (m_switchTimer < 0.0f) {
    RunOutTime();
    return;
  }
  m_started = false;
  m_switchTimer = kSwitchTime;
  CPlayerAction::Reset(events);
}

void CPlayerActionChangeArmament::NotifyListener(CPlayerListener& listener) {
  const CWorldCharacterInventory& inventory = m_character->GetWorldCharacter().GetInventory();
  const bool armed = m_wanted != kArmamentNone;
  const int32_t weapon = armed ? inventory.GetSlot(CWorldCharacterInventory::kSlotWeapon, 0).itemIndex : -1;
  const int32_t attachment = armed ? inventory.GetSlot(CWorldCharacterInventory::kSlotAttachment, 0).itemIndex : -1;
  listener.OnArmamentChanged(m_wanted, weapon, attachment, false);
}

}  // namespace Logic::KS
