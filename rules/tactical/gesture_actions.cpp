/*
 * Runs actions that are little more than one call to each listener and a wait. The shared Update
 * has the listeners told once, with each class's NotifyListener choosing the call, and keeps
 * running until the duration is over. The fall and the jam also act in Start, so the stance change
 * and the jam event do not wait for a listener.
 */
#include "rules/tactical/gesture_actions.h"

#include "rules/campaign/character_event_queue.h"
#include "rules/campaign/character_inventory.h"
#include "rules/campaign/item_record.h"
#include "rules/campaign/world_character.h"
#include "rules/tactical/player_listener.h"
#include "rules/tactical/tactical_player.h"

namespace Logic::KS {

namespace {

// Body slots behind the eight outfit positions; -1 has no slot.
constexpr int32_t kOutfitSlots[8] = {2, -1, 3, 4, 5, 7, 6, -1};

}  // namespace

int32_t CPlayerActionGesture::Update(float /*dt*/, CCharacterEventQueue* /*events*/, const PlayerListeners& listeners) {
  NotifyListenersOnce(listeners);
  return IsFinished() ? ActionResult::kDone : ActionResult::kRunning;
}

void CPlayerActionWait::NotifyListener(CPlayerListener& listener) { listener.PlayIdleAnimation(); }

void CPlayerActionBeg::NotifyListener(CPlayerListener& listener) { listener.OnBeg(); }

int32_t CPlayerActionDyingFallForward::Start(CCharacterEventQueue* /*events*/) {
  m_character->SetStance(0);
  return ActionResult::kRunning;
}

void CPlayerActionDyingFallForward::NotifyListener(CPlayerListener& listener) { listener.OnFallDead(); }

int32_t CPlayerActionJamming::Start(CCharacterEventQueue* events) {
  if (events != nullptr) events->Post(kEventJam, -1, 0.2f);
  return ActionResult::kRunning;
}

void CPlayerActionJamming::NotifyListener(CPlayerListener& listener) { listener.OnWeaponJam(); }

void CPlayerActionChangeOutfit::NotifyListener(CPlayerListener& listener) {
  const CWorldCharacterInventory& inventory = m_character->GetWorldCharacter().GetInventory();
  int32_t ids[8];
  for (int32_t i = 0; i < 8; ++i) {
    // Position 0 reads slot 2. Positions 1 and 7 have no slot and report -1, the same as a slot
    // without an item, so a listener cannot tell the two apart.
    const CItemRecord* item = kOutfitSlots[i] >= 0 ? inventory.GetItemRecord(kOutfitSlots[i], 0) : nullptr;
    ids[i] = item != nullptr ? item->GetResourceId() : -1;
  }
  listener.OnEquipmentChanged(ids);
}

}  // namespace Logic::KS
