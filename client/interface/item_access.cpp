/*
 * Moves items between two stores that share one interface, a character's inventory and a
 * container. Move checks both places, takes both items out into local copies, merges or swaps them
 * there, puts them back and then tells the observer. The inventory store checks its own bounds and
 * books money on Put, while the container store turns a shown position into a slot number through
 * its offset. CanAccept is a question for the caller to ask beforehand, as Move does not ask it.
 */
#include "client/interface/item_access.h"

#include "client/interface/desktop.h"
#include "rules/campaign/catalogue.h"
#include "rules/campaign/character_inventory.h"
#include "rules/campaign/finances.h"
#include "rules/campaign/item_container.h"
#include "rules/campaign/item_record.h"
#include "rules/campaign/system.h"
#include "rules/campaign/world.h"

namespace Client::Interface {

bool IsMoneyItem(const Logic::KS::CItemRecord& record) {
  const Logic::KS::CItemCollectibleData* data = record.GetCollectibleData();
  return record.GetType() == Logic::KS::kItemTypeCollectible && data != nullptr && data->convertToMoney != 0;
}

bool CPlayerItemAccess::CanAccept(const Logic::KS::CItemSlot& slot, int32_t area, int32_t index) const {
  return m_callbacks == nullptr || m_callbacks->CanAccept(m_tag, slot, area, index);
}

bool CPlayerItemAccess::Move(int32_t area, int32_t index, CPlayerItemAccess& to, int32_t toArea, int32_t toIndex) {
  // Without this exit an item dropped on its own place would be lost: it would be put back first
  // and then overwritten by the empty second slot.
  if (this == &to && area == toArea && index == toIndex) return true;
  if (!IsPlace(area, index) || !to.IsPlace(toArea, toIndex)) return false;
  const Logic::KS::CItemSlot* source = GetSlot(area, index);
  const Logic::KS::CItemSlot* target = to.GetSlot(toArea, toIndex);
  const bool sourceHeld = source != nullptr && source->IsOccupied();
  // The test covers merging too: two equal stacks are refused as well when one of the stores does
  // not swap.
  if (sourceHeld && target != nullptr && target->IsOccupied() && !(AllowsSwap() && to.AllowsSwap())) return false;
  // Read before TakeOut, while the place still holds the item that names the record.
  const Logic::KS::CItemRecord* record = GetItemRecord(area, index);
  Logic::KS::CItemSlot a = TakeOut(area, index);
  // A store may keep an item it cannot give (a weapon whose rounds find no
  // room in the bag): then nothing moves.
  if (sourceHeld && !a.IsOccupied()) return false;
  Logic::KS::CItemSlot b = to.TakeOut(toArea, toIndex);
  if (a.IsOccupied() && b.IsOccupied() && a.itemIndex == b.itemIndex && record != nullptr &&
      Logic::KS::IsStackableItemType(record->GetType())) {
    // Example with a stack size of 30: 20 moved onto 15 makes 35, so the target gets 30 and 5 go
    // back to the source. Moved onto 10, all 30 fit and the source ends empty.
    const int32_t total = a.amount + b.amount;
    const int32_t most = record->GetStackSize();
    if (total <= most) {
      a.amount = static_cast<int16_t>(total);
      b.Clear();
    } else {
      a.amount = static_cast<int16_t>(most);
      b.amount = static_cast<int16_t>(total - most);
    }
    if (m_desktop != nullptr) m_desktop->PlaySound(kMergeSound);
  } else if (record != nullptr && m_desktop != nullptr) {
    m_desktop->PlayItemSound(*record);
  }
  to.Put(toArea, toIndex, a);
  // After a full merge b is empty, and putting it clears the source place.
  Put(area, index, b);
  if (m_callbacks != nullptr) {
    if (a.IsOccupied()) {
      m_callbacks->OnItemPlaced(m_tag, a);
      m_callbacks->OnItemMoved(m_tag, to.GetTag(), a);
    }
    if (b.IsOccupied()) {
      m_callbacks->OnItemPlaced(m_tag, b);
      m_callbacks->OnItemMoved(to.GetTag(), m_tag, b);
    }
  }
  return true;
}

CPlayerItemAccessInventory::CPlayerItemAccessInventory(CDesktop* desktop, uint32_t tag,
                                                       Logic::KS::CWorldCharacterInventory& inventory,
                                                       Logic::KS::CSystem* logic)
    : CPlayerItemAccess(desktop, tag, true), m_inventory(&inventory), m_logic(logic) {}

bool CPlayerItemAccessInventory::IsPlace(int32_t area, int32_t index) const {
  using Logic::KS::CWorldCharacterInventory;
  // A body area is a single place, so its index is not looked at; the bag needs both bounds.
  if (area >= 0 && area < CWorldCharacterInventory::kBodySlotCount) return true;
  return area == kBag && index >= 0 && index < CWorldCharacterInventory::kBagSlotCount;
}

const Logic::KS::CItemRecord* CPlayerItemAccessInventory::GetItemRecord(int32_t area, int32_t index) const {
  return IsPlace(area, index) ? m_inventory->GetItemRecord(area, index) : nullptr;
}

const Logic::KS::CItemSlot* CPlayerItemAccessInventory::GetSlot(int32_t area, int32_t index) const {
  return IsPlace(area, index) ? &m_inventory->GetSlot(area, index) : nullptr;
}

bool CPlayerItemAccessInventory::AcceptsWeaponAt(int32_t area, int32_t index) const {
  // Area 0 and bag positions 0 to 2 take weapons. AcceptsItemAt is the exact opposite, so bag
  // position 3 is the first one for other items.
  return area == 0 || (area == kBag && index < kWeaponBagPlaces);
}

bool CPlayerItemAccessInventory::AcceptsItemAt(int32_t area, int32_t index) const {
  return !AcceptsWeaponAt(area, index);
}

Logic::KS::CItemSlot CPlayerItemAccessInventory::TakeOut(int32_t area, int32_t index) {
  return IsPlace(area, index) ? m_inventory->TakeOut(area, index) : Logic::KS::CItemSlot();
}

void CPlayerItemAccessInventory::Put(int32_t area, int32_t index, const Logic::KS::CItemSlot& slot) {
  if (slot.IsOccupied()) {
    const Logic::KS::CItemRecord* record = m_inventory->GetCatalogue().GetItem(slot.itemIndex);
    Logic::KS::CWorld* world = m_logic != nullptr ? m_logic->GetWorld() : nullptr;
    // Money becomes the player's; without a campaign it stays an item.
    if (record != nullptr && world != nullptr && IsMoneyItem(*record) &&
        world->GetFinances().ApplyTransaction(kMoneyKind, u"", slot.amount)) {
      // The place is emptied, so the same money is not both in the balance and in the bag.
      m_inventory->SetSlot(area, index, Logic::KS::CItemSlot());
      return;
    }
  }
  m_inventory->SetSlot(area, index, slot);
}

bool CPlayerItemAccessInventory::CanEquip(const Logic::KS::CItemRecord& record) const {
  return m_inventory->CanEquip(record);
}

int32_t CPlayerItemAccessContainer::Number(int32_t index) const {
  // Added in 64 bits, so a large offset cannot overflow. Offset 20 and index 3 give slot 23; a sum
  // below 0 or at the limit gives -1.
  const int64_t number = static_cast<int64_t>(index) + m_offset;
  return number >= 0 && number < Logic::KS::CContainer::kSlotNumberLimit ? static_cast<int32_t>(number) : -1;
}

const Logic::KS::CItemRecord* CPlayerItemAccessContainer::GetItemRecord(int32_t, int32_t index) const {
  const int32_t number = Number(index);
  return number != -1 ? m_container->GetItemRecord(number) : nullptr;
}

const Logic::KS::CItemSlot* CPlayerItemAccessContainer::GetSlot(int32_t, int32_t index) const {
  const int32_t number = Number(index);
  return number != -1 ? m_container->FindSlot(number) : nullptr;
}

Logic::KS::CItemSlot CPlayerItemAccessContainer::TakeOut(int32_t, int32_t index) {
  Logic::KS::CItemSlot taken;
  const int32_t number = Number(index);
  if (number != -1) m_container->TakeSlot(number, taken);
  return taken;
}

// A place outside the numbers drops the slot silently, so callers other than Move have to check
// IsPlace first.
void CPlayerItemAccessContainer::Put(int32_t, int32_t index, const Logic::KS::CItemSlot& slot) {
  const int32_t number = Number(index);
  if (number != -1) m_container->SetSlot(number, slot);
}

}  // namespace Client::Interface
