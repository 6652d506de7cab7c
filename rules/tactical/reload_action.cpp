/*
 * Runs a timed reload: Start decides whether one is possible, and Update performs it once the
 * action's time is up. The inventory's magazine is refilled only in that last step, so Start
 * merely makes sure there is ammunition to draw on.
 */
#include "rules/tactical/reload_action.h"

#include <memory>

#include "rules/campaign/character_event.h"
#include "rules/campaign/character_event_queue.h"
#include "rules/campaign/character_inventory.h"
#include "rules/campaign/item_record.h"
#include "rules/campaign/item_slot.h"
#include "rules/campaign/world_character.h"
#include "rules/tactical/player_listener.h"

namespace Logic::KS {

int32_t CPlayerActionReload::Start(CCharacterEventQueue* events) {
  CWorldCharacter& character = m_character->GetWorldCharacter();
  CWorldCharacterInventory& inventory = character.GetInventory();
  const CItemWeaponData* weapon = inventory.GetWeapon();
  if (weapon == nullptr || weapon->clipSize <= 0) return ActionResult::kFailed;
  // Must come before the count and the slot are read, so that both reflect its result.
  inventory.CheckLoadedAmmunition();
  if (inventory.CountAmmunition() != 0) return ActionResult::kRunning;
  const CItemSlot& magazine = inventory.GetSlot(CWorldCharacterInventory::kSlotAmmunition, 0);
  // For a side other than 0, a clip size of 30 puts 30 rounds of the magazine's own item into the
  // bag. An empty magazine slot names no item to add, so such a character fails like side 0.
  if (character.GetSide() != 0 && magazine.IsOccupied()) {
    inventory.AddToBag(magazine.itemIndex, static_cast<int16_t>(weapon->clipSize), 0, 0);
    return ActionResult::kRunning;
  }
  // The queue is optional; without it the reload still fails, but no event is posted. Ownership of
  // the event passes to the queue.
  if (events != nullptr) {
    auto event = std::make_unique<CCharacterEvent>();
    event->InitAt(kEventNoAmmunition, m_character->GetPosition(), 0.2f);
    events->Post(std::move(event));
  }
  return ActionResult::kFailed;
}

int32_t CPlayerActionReload::Update(float /*dt*/, CCharacterEventQueue* /*events*/, const PlayerListeners& listeners) {
  NotifyListenersOnce(listeners);
  if (!IsFinished()) return ActionResult::kRunning;
  CWorldCharacterInventory& inventory = m_character->GetWorldCharacter().GetInventory();
  // The weapon is checked again because it may have gone since Start; Reload is not called without
  // one.
  return inventory.GetWeapon() != nullptr && inventory.Reload() ? ActionResult::kDone : ActionResult::kFailed;
}

void CPlayerActionReload::NotifyListener(CPlayerListener& listener) { listener.OnReload(); }

}  // namespace Logic::KS
