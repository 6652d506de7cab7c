/*
 * Moves catalogue items between a character's worn slots and bag while keeping stacks, loaded
 * rounds and the cached weight in step. Slots are resolved by SlotAt, and an item's type, stack
 * size and calibre are looked up in the catalogue through the slot's item index. Additions go
 * through AddToBag, and CanTakeWhole is asked first where a partial placement would lose units. A
 * weapon change has follow-up steps: CheckLoadedAmmunition settles the magazine, then
 * CheckAttachment the attachment. Steps that can fail halfway keep a full copy of the inventory
 * and restore it. Code that edits slots directly must call RecomputeWeight afterwards, because
 * GetCarriedWeight answers the stored sum.
 */
#include "rules/campaign/character_inventory.h"

#include <algorithm>

#include "code_shared/base/random.h"
#include "code_shared/base/stream_in.h"
#include "code_shared/base/stream_out.h"
#include "rules/campaign/catalogue.h"
#include "rules/campaign/item_record.h"

namespace Logic::KS {

namespace character_inventory_detail {

// Shared fallback that lets GetSlot return a reference even when the address names no slot.
const CItemSlot kEmptySlot;

int16_t ClampToInt16(int32_t value) { return static_cast<int16_t>(std::clamp<int32_t>(value, INT16_MIN, INT16_MAX)); }

// Body slots of an armour zone, in the order they are walked.
std::span<const int32_t> ZoneSlots(int32_t zone) {
  static constexpr int32_t kHead[] = {2, 3};
  static constexpr int32_t kTorso[] = {4, 5};
  static constexpr int32_t kLegs[] = {7, 6};
  // Covers the six clothing slots, so the whole-body sum equals head, torso and legs added
  // together.
  static constexpr int32_t kWhole[] = {2, 3, 7, 6, 4, 5};
  switch (zone) {
    case 0: return kHead;
    case 1: return kTorso;
    case 2:
    case 3: return kLegs;
    case 5: return kWhole;
    // Zone 4 and unknown zones give an empty span, which GetArmor sums to 0. The other spans point
    // at static arrays and stay valid after the return.
    default: return {};
  }
}

}  // namespace character_inventory_detail

int32_t CWorldCharacterInventory::GetBodySlot(const CItemRecord& record) {
  switch (record.GetType()) {
    case kItemTypeWeapon: return kSlotWeapon;
    case kItemTypeAmmunition: return kSlotAmmunition;
    case kItemTypeItem: return kSlotHand;
    case kItemTypeAttachment: return kSlotAttachment;
    case kItemTypeClothing: {
      const CItemClothingData* clothing = record.GetClothingData();
      // Clothing without its typed data is treated as kind -1 and so gets no slot, as does kind 1.
      switch (clothing != nullptr ? clothing->clothingKind : -1) {
        case 0: return kSlotCap;
        case 2: return kSlotGlasses;
        case 3: return kSlotTorso;
        case 4: return kSlotVest;
        case 5: return kSlotLegs;
        case 6: return kSlotFeet;
        default: return kNoSlot;
      }
    }
    default: return kNoSlot;
  }
}

bool CWorldCharacterInventory::AttachmentFits(const CItemRecord& weapon, const CItemRecord& attachment) {
  const CItemWeaponData* weaponData = weapon.GetWeaponData();
  const CItemAttachmentData* attachmentData = attachment.GetAttachmentData();
  if (weaponData == nullptr || attachmentData == nullptr) return true;
  return attachmentData->weaponClass == weaponData->weaponClass && weaponData->disableAttachments == 0;
}

// The catalogue is kept by pointer, not copied, so it must outlive the inventory and every copy
// made of it.
CWorldCharacterInventory::CWorldCharacterInventory(const CCatalogue& catalogue)
    : CFileObject(FileTag::kWorldCharacterInventory, FileVersion::kWorldCharacterInventory), m_catalogue(&catalogue) {}

CWorldCharacterInventory::CWorldCharacterInventory(const CCatalogue& catalogue, std::span<const int16_t> startingItems)
    : CWorldCharacterInventory(catalogue) {
  // Order matters: a box of rounds can be equipped only once a weapon of its calibre is in place,
  // so a box listed before the weapon stays in the bag until the fill at the end.
  for (int16_t itemIndex : startingItems) AddNewItem(itemIndex, true);
  CheckLoadedAmmunition();
  const CItemRecord* weapon = GetItemRecord(kSlotWeapon, 0);
  const CItemRecord* attachment = GetItemRecord(kSlotAttachment, 0);
  if (weapon != nullptr && attachment != nullptr && !AttachmentFits(*weapon, *attachment)) {
    // The attachment is copied to the bag first and its body slot cleared only on success, so a
    // full bag leaves it worn rather than lost.
    if (AddSlotToBag(m_body[kSlotAttachment]) != -1) {
      m_body[kSlotAttachment].Clear();
      RecomputeWeight();
    }
  }
  const CItemWeaponData* weaponData = GetWeapon();
  const CItemRecord* loaded = GetItemRecord(kSlotAmmunition, 0);
  const CItemAmmunitionData* ammunition = loaded != nullptr ? loaded->GetAmmunitionData() : nullptr;
  // The calibre is tested again because CheckLoadedAmmunition can leave foreign rounds in place
  // when the bag has no room; those must not be topped up.
  if (weaponData != nullptr && weaponData->clipSize > 0 && ammunition != nullptr &&
      ammunition->calibre == weaponData->calibre) {
    FillFromBag(kSlotAmmunition, -1);
  }
}

// Turns a slot number and bag index into a pointer, or null when they name nothing. For body slots
// the bag index is ignored. Slot 10 with index 4 gives m_bag[4], and slot 12 gives null whatever
// the index.
CItemSlot* CWorldCharacterInventory::SlotAt(int32_t slot, int32_t bagIndex) {
  if (slot < 0 || slot == kNoSlot) return nullptr;
  if (slot < kBodySlotCount) return &m_body[slot];
  if (bagIndex < 0 || bagIndex >= kBagSlotCount) return nullptr;
  return &m_bag[bagIndex];
}

const CItemSlot& CWorldCharacterInventory::GetSlot(int32_t slot, int32_t bagIndex) const {
  // The cast only lets the const path share SlotAt; the result is handed out as a const reference,
  // so nothing is modified. The reference shows later changes to that slot.
  const CItemSlot* found = const_cast<CWorldCharacterInventory*>(this)->SlotAt(slot, bagIndex);
  return found != nullptr ? *found : character_inventory_detail::kEmptySlot;
}

const CItemRecord* CWorldCharacterInventory::GetItemRecord(int32_t slot, int32_t bagIndex) const {
  const CItemSlot& value = GetSlot(slot, bagIndex);
  return value.IsOccupied() ? m_catalogue->GetItem(value.itemIndex) : nullptr;
}

const CItemWeaponData* CWorldCharacterInventory::GetWeapon() const {
  const CItemRecord* record = GetItemRecord(kSlotWeapon, 0);
  return record != nullptr ? record->GetWeaponData() : nullptr;
}

const CItemUsesData* CWorldCharacterInventory::GetHandItem() const {
  const CItemRecord* record = GetItemRecord(kSlotHand, 0);
  return record != nullptr ? record->GetItemData() : nullptr;
}

const CItemClothingData* CWorldCharacterInventory::GetClothing(int32_t bodySlot) const {
  if (bodySlot < 0 || bodySlot >= kBodySlotCount) return nullptr;
  const CItemRecord* record = GetItemRecord(bodySlot, 0);
  return record != nullptr ? record->GetClothingData() : nullptr;
}

bool CWorldCharacterInventory::IsStackable(const CItemSlot& value) const {
  const CItemRecord* record = value.IsOccupied() ? m_catalogue->GetItem(value.itemIndex) : nullptr;
  return record != nullptr && IsStackableItemType(record->GetType());
}

// Rebuilds the cached weight from all 28 slots instead of adjusting it by differences, so an
// earlier error cannot build up. The sum runs in 64 bits and is clamped to the 32-bit range.
void CWorldCharacterInventory::RecomputeWeight() {
  int64_t sum = 0;
  for (const CItemSlot& value : m_body) sum += value.GetWeight(*m_catalogue);
  for (const CItemSlot& value : m_bag) sum += value.GetWeight(*m_catalogue);
  m_weight = static_cast<int32_t>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
}

int32_t CWorldCharacterInventory::GetAmount(int32_t slot) const {
  const CItemSlot& value = GetSlot(slot, 0);
  return value.IsOccupied() ? value.amount : 0;
}

bool CWorldCharacterInventory::IsSlotEqual(const CWorldCharacterInventory& other, int32_t slot) const {
  const CItemSlot& mine = GetSlot(slot, 0);
  const CItemSlot& theirs = other.GetSlot(slot, 0);
  // Two empty slots count as equal before the field comparison, so leftover values in an empty
  // slot make no difference.
  if (!mine.IsOccupied() && !theirs.IsOccupied()) return true;
  return mine == theirs;
}

int32_t CWorldCharacterInventory::CountItem(int16_t itemIndex) const {
  int32_t count = 0;
  for (const CItemSlot& value : m_body) {
    if (value.IsOccupied() && value.itemIndex == itemIndex) count += value.amount;
  }
  for (const CItemSlot& value : m_bag) {
    if (value.IsOccupied() && value.itemIndex == itemIndex) count += value.amount;
  }
  return count;
}

int32_t CWorldCharacterInventory::FindInBag(int16_t itemIndex) const {
  // The scan below compares raw indexes without asking whether a slot is occupied, so -1 is
  // answered as not found up front.
  if (itemIndex == -1) return -1;
  for (int32_t i = 0; i < kBagSlotCount; ++i) {
    if (m_bag[i].itemIndex == itemIndex) return i;
  }
  return -1;
}

int32_t CWorldCharacterInventory::CountAmmunition() const {
  const CItemWeaponData* weapon = GetWeapon();
  if (weapon == nullptr || weapon->weaponClass == kWeaponClassKnife) return 0;
  // The magazine's rounds are counted without a calibre test, unlike the bag's boxes; this relies
  // on CheckLoadedAmmunition having matched the magazine to the weapon.
  int32_t count = m_body[kSlotAmmunition].IsOccupied() ? m_body[kSlotAmmunition].amount : 0;
  for (const CItemSlot& value : m_bag) {
    const CItemRecord* record = value.IsOccupied() ? m_catalogue->GetItem(value.itemIndex) : nullptr;
    const CItemAmmunitionData* ammunition = record != nullptr ? record->GetAmmunitionData() : nullptr;
    if (ammunition != nullptr && ammunition->calibre == weapon->calibre) count += value.amount;
  }
  return count;
}

bool CWorldCharacterInventory::IsMagazineBelow(float fraction) const {
  const CItemWeaponData* weapon = GetWeapon();
  if (weapon == nullptr || weapon->weaponClass == kWeaponClassKnife || weapon->clipSize <= 0) return false;
  const int32_t rounds = m_body[kSlotAmmunition].amount;
  // An empty magazine counts as below any fraction, even 0. Otherwise the comparison is strict: 7
  // rounds of 30 is about 0.23, below 0.25, while 15 of 30 is not below 0.5.
  if (rounds <= 0) return true;
  return static_cast<float>(rounds) / static_cast<float>(weapon->clipSize) < fraction;
}

int32_t CWorldCharacterInventory::GetArmor(int32_t zone) const {
  int64_t armor = 0;
  for (int32_t slot : character_inventory_detail::ZoneSlots(zone)) {
    if (const CItemClothingData* clothing = GetClothing(slot)) armor += clothing->armor;
  }
  return static_cast<int32_t>(std::clamp<int64_t>(armor, INT32_MIN, INT32_MAX));
}

int32_t CWorldCharacterInventory::GetCamouflage(int32_t kind) const {
  // Equipment files may hold any values; sum without overflowing.
  int64_t camouflage = 0;
  for (int32_t slot = 0; slot < kBodySlotCount; ++slot) {
    const CItemClothingData* clothing = GetClothing(slot);
    if (clothing == nullptr) continue;
    switch (kind) {
      case 0: camouflage += clothing->camoNight; break;
      case 1: camouflage += clothing->camoUrban; break;
      case 2: camouflage += clothing->camoWoods; break;
      case 3: camouflage += clothing->camoDesert; break;
      case 4: camouflage += clothing->property; break;
      default: break;
    }
  }
  return static_cast<int32_t>(std::clamp<int64_t>(camouflage, INT32_MIN, INT32_MAX));
}

// Tests the item against the current weapon, not whether the body slot is free. An attachment is
// accepted with no weapon held, whereas ammunition needs a weapon of its calibre.
bool CWorldCharacterInventory::CanEquip(const CItemRecord& record) const {
  const int32_t bodySlot = GetBodySlot(record);
  if (bodySlot == kSlotAttachment) {
    const CItemRecord* weapon = GetItemRecord(kSlotWeapon, 0);
    if (!m_body[kSlotWeapon].IsOccupied() || weapon == nullptr) return true;
    return AttachmentFits(*weapon, record);
  }
  if (bodySlot == kSlotAmmunition) {
    const CItemWeaponData* weapon = GetWeapon();
    const CItemAmmunitionData* ammunition = record.GetAmmunitionData();
    return weapon != nullptr && ammunition != nullptr && ammunition->calibre == weapon->calibre;
  }
  return bodySlot != kNoSlot;
}

// An address that names no slot is ignored. The weapon follow-ups are not run here, so a caller
// that changes the weapon this way has to run AfterWeaponChange itself for the magazine and
// attachment to follow.
void CWorldCharacterInventory::SetSlot(int32_t slot, int32_t bagIndex, const CItemSlot& value) {
  CItemSlot* target = SlotAt(slot, bagIndex);
  if (target == nullptr) return;
  *target = value;
  RecomputeWeight();
}

// Copies slots and cached weight but keeps this inventory's own catalogue pointer, which plain
// assignment would replace.
void CWorldCharacterInventory::CopySlotsFrom(const CWorldCharacterInventory& other) {
  std::copy(std::begin(other.m_body), std::end(other.m_body), std::begin(m_body));
  std::copy(std::begin(other.m_bag), std::end(other.m_bag), std::begin(m_bag));
  m_weight = other.m_weight;
}

void CWorldCharacterInventory::AddCondition(int32_t slot, int16_t delta) {
  if (slot < 0 || slot >= kBodySlotCount || !m_body[slot].IsOccupied()) return;
  CItemSlot& value = m_body[slot];
  // The sum is formed in 32 bits before clamping, so it cannot wrap: 32760 plus 100 is stored as
  // 32767, and 5 minus 20 as 0.
  value.condition = character_inventory_detail::ClampToInt16(std::max<int32_t>(value.condition + delta, 0));
}

int32_t CWorldCharacterInventory::AddToBag(int16_t itemIndex, int16_t amount, int16_t condition, int16_t uses,
                                           int16_t* unplaced) {
  // Set before any early return, so an item unknown to the catalogue reports all its units as
  // unplaced.
  if (unplaced != nullptr) *unplaced = amount;
  const CItemRecord* record = m_catalogue->GetItem(itemIndex);
  if (record == nullptr) return -1;
  const bool stackable = IsStackableItemType(record->GetType());
  int32_t result = -1;
  int32_t remaining = amount;
  if (stackable) {
    const int32_t stackSize = record->GetStackSize();
    // Topping up walks the whole bag, not just the item's section. Units merged into a stack take
    // on that stack's condition and uses; the values passed in apply only to a newly filled slot.
    for (int32_t i = 0; i < kBagSlotCount && remaining > 0; ++i) {
      CItemSlot& value = m_bag[i];
      if (value.itemIndex != itemIndex || value.amount >= stackSize) continue;
      const int32_t taken = std::min(stackSize - value.amount, remaining);
      value.amount = static_cast<int16_t>(value.amount + taken);
      remaining -= taken;
      result = i;
    }
  }
  // With a stack size of 30, adding 10 to a stack of 25 puts 5 there and leaves 5 for a free slot.
  // If none is free, the answer is still the topped-up index and unplaced is 5, so an answer other
  // than -1 does not prove that everything fitted.
  if (stackable ? remaining > 0 : remaining != 0) {
    const int32_t first = record->GetType() == kItemTypeWeapon ? kFirstWeaponBagSlot : kFirstOtherBagSlot;
    const int32_t end = record->GetType() == kItemTypeWeapon ? kFirstOtherBagSlot : kBagSlotCount;
    for (int32_t i = first; i < end; ++i) {
      if (m_bag[i].IsOccupied()) continue;
      m_bag[i].itemIndex = itemIndex;
      // The whole remainder goes into one slot without being cut to the stack size; CanTakeWhole
      // counts on this.
      m_bag[i].amount = static_cast<int16_t>(remaining);
      m_bag[i].condition = condition;
      m_bag[i].usesLeft = uses;
      remaining = 0;
      result = i;
      break;
    }
  }
  if (unplaced != nullptr) *unplaced = static_cast<int16_t>(remaining);
  RecomputeWeight();
  return result;
}

int32_t CWorldCharacterInventory::AddSlotToBag(const CItemSlot& value, int16_t* unplaced) {
  return AddToBag(value.itemIndex, value.amount, value.condition, value.usesLeft, unplaced);
}

bool CWorldCharacterInventory::CanTakeWhole(const CItemSlot& value) const {
  const CItemRecord* record = value.IsOccupied() ? m_catalogue->GetItem(value.itemIndex) : nullptr;
  if (record == nullptr) return false;
  const bool weapon = record->GetType() == kItemTypeWeapon;
  const int32_t first = weapon ? kFirstWeaponBagSlot : kFirstOtherBagSlot;
  const int32_t end = weapon ? kFirstOtherBagSlot : kBagSlotCount;
  for (int32_t i = first; i < end; ++i) {
    // One free slot in the section is enough for any amount, because AddToBag puts the entire
    // remainder into it.
    if (!m_bag[i].IsOccupied()) return true;
  }
  if (!IsStackableItemType(record->GetType())) return false;
  int32_t room = 0;
  // Counts the room in partly filled stacks over the same slots AddToBag tops up. With a stack
  // size of 20, stacks of 15 and 18 leave room for 7, so a value of 8 is refused.
  for (const CItemSlot& held : m_bag) {
    if (held.itemIndex == value.itemIndex && held.amount < record->GetStackSize()) {
      room += record->GetStackSize() - held.amount;
    }
  }
  return room >= value.amount;
}

// Takes from the lowest bag index upwards and never touches body slots. Removing 50 from stacks of
// 30 and 40 empties the first, leaves 20 in the second and answers 50.
int32_t CWorldCharacterInventory::RemoveFromBag(int16_t itemIndex, int32_t count) {
  const CItemRecord* record = m_catalogue->GetItem(itemIndex);
  if (record == nullptr || count <= 0) return 0;
  const bool stackable = IsStackableItemType(record->GetType());
  int32_t remaining = count;
  for (int32_t i = 0; i < kBagSlotCount && remaining > 0; ++i) {
    CItemSlot& value = m_bag[i];
    if (value.itemIndex != itemIndex) continue;
    if (!stackable) {
      // An item that does not stack counts as one per slot, whatever its amount field holds.
      value.Clear();
      remaining -= 1;
    } else if (value.amount > remaining) {
      value.amount = static_cast<int16_t>(value.amount - remaining);
      remaining = 0;
    } else {
      remaining -= value.amount;
      value.Clear();
    }
  }
  RecomputeWeight();
  return count - remaining;
}

bool CWorldCharacterInventory::SplitStack(int32_t slot, int32_t bagIndex, int16_t n) {
  CItemSlot* source = SlotAt(slot, bagIndex);
  // n must lie between 1 and amount minus 1, so both halves keep at least one unit and neither
  // slot ends up occupied with nothing in it.
  if (source == nullptr || !IsStackable(*source) || source->amount < 2 || n <= 0 || n >= source->amount) return false;
  for (int32_t i = kFirstOtherBagSlot; i < kBagSlotCount; ++i) {
    if (m_bag[i].IsOccupied()) continue;
    // Copying the whole slot first carries condition and uses over to the new stack; only the
    // amount is then changed.
    m_bag[i] = *source;
    m_bag[i].amount = n;
    source->amount = static_cast<int16_t>(source->amount - n);
    RecomputeWeight();
    return true;
  }
  return false;
}

bool CWorldCharacterInventory::ConsumeUse(int32_t slot, int32_t bagIndex) {
  CItemSlot* value = SlotAt(slot, bagIndex);
  if (value == nullptr || !value->IsOccupied()) return false;
  const CItemRecord* record = m_catalogue->GetItem(value->itemIndex);
  if (record == nullptr || record->GetType() != kItemTypeItem || value->usesLeft <= 0) return false;
  value->usesLeft = static_cast<int16_t>(value->usesLeft - 1);
  if (value->usesLeft == 0) value->Clear();
  RecomputeWeight();
  return true;
}

bool CWorldCharacterInventory::ConsumeOne(int32_t slot, int32_t bagIndex) {
  CItemSlot* value = SlotAt(slot, bagIndex);
  if (value == nullptr || !IsStackable(*value)) return false;
  // The magazine slot keeps its item index at 0 rounds so that Reload and FillFromBag still know
  // which ammunition to draw. Other stacks are cleared once they run out.
  const bool magazine = slot == kSlotAmmunition;
  bool consumed = false;
  if (value->amount > 0) {
    value->amount = static_cast<int16_t>(value->amount - 1);
    // A magazine already at 0 passes through without a change and answers false.
    consumed = true;
  }
  if (value->amount <= 0) {
    if (magazine) {
      value->amount = 0;
    } else {
      value->Clear();
    }
  }
  RecomputeWeight();
  return consumed;
}

// Answers whether the slot holds any units afterwards, not whether any were moved, so filling a
// full magazine also answers true.
bool CWorldCharacterInventory::FillFromBag(int32_t slot, int16_t limit) {
  const int32_t bagIndex = 0;
  CItemSlot* target = SlotAt(slot, bagIndex);
  if (target == nullptr || !IsStackable(*target)) return false;
  // The record cannot be null here, since IsStackable has already found it in the catalogue.
  const CItemRecord* record = m_catalogue->GetItem(target->itemIndex);
  int32_t capacity = record->GetStackSize();
  if (record->GetType() == kItemTypeAmmunition) {
    // The magazine size needs a weapon; without one there is nothing to fill.
    const CItemWeaponData* weapon = GetWeapon();
    if (weapon == nullptr) return false;
    // Amounts are stored in 16 bits, so a larger clip size is cut to what the field can hold.
    capacity = std::min<int32_t>(weapon->clipSize, INT16_MAX);
  }
  // The limit counts added units, not the final amount. With 10 rounds in a clip of 30 and a limit
  // of 5, the capacity becomes 15; a bag stack of 8 then gives 5 and keeps 3.
  if (limit >= 0) capacity = std::min<int32_t>(capacity, target->amount + limit);
  for (int32_t i = 0; i < kBagSlotCount && target->amount < capacity; ++i) {
    CItemSlot& giver = m_bag[i];
    // A bag slot number makes bag slot 0 the target, which must not be drained into itself.
    if (&giver == target || giver.itemIndex != target->itemIndex || giver.amount <= 0) continue;
    const int32_t given = std::min<int32_t>(capacity - target->amount, giver.amount);
    target->amount = static_cast<int16_t>(target->amount + given);
    giver.amount = static_cast<int16_t>(giver.amount - given);
    if (giver.amount == 0) giver.Clear();
  }
  const bool filled = target->amount > 0;
  if (!filled && slot != kSlotAmmunition) target->Clear();
  RecomputeWeight();
  return filled;
}

// A refused move changes nothing, and callers depend on that to undo or give up. Moving the weapon
// runs AfterWeaponChange, which calls back here for the magazine or attachment; those slots
// trigger no follow-up, so the recursion stops there.
bool CWorldCharacterInventory::MoveToBag(int32_t bodySlot, int32_t bagIndex) {
  if (bodySlot < 0 || bodySlot >= kBodySlotCount || !m_body[bodySlot].IsOccupied()) return false;
  CItemSlot& value = m_body[bodySlot];
  if (bagIndex == -1) {
    // Only a whole move: units that found no room would otherwise be lost
    // with the emptied body slot.
    if (!CanTakeWhole(value)) return false;
    // A magazine at 0 rounds can pass the room test yet place nothing, which gives -1 here. It
    // stays in the body slot, and CheckLoadedAmmunition clears it when it does not match the
    // weapon.
    if (AddSlotToBag(value) == -1) return false;
    value.Clear();
    if (bodySlot == kSlotWeapon) AfterWeaponChange();
    RecomputeWeight();
    return true;
  }
  if (bagIndex < 0 || bagIndex >= kBagSlotCount) return false;
  const CItemRecord* record = m_catalogue->GetItem(value.itemIndex);
  // Keeps weapons inside bag slots 0 to 2, the range EquipFirstWeapon searches.
  if (record != nullptr && record->GetType() == kItemTypeWeapon && bagIndex >= kFirstOtherBagSlot) return false;
  CItemSlot& bagSlot = m_bag[bagIndex];
  if (bagSlot.IsOccupied()) {
    const CItemRecord* held = m_catalogue->GetItem(bagSlot.itemIndex);
    // A swap puts the bag item on the body, so it must belong to this same body slot; an item the
    // catalogue does not know is refused.
    if (held == nullptr || GetBodySlot(*held) != bodySlot) return false;
    std::swap(value, bagSlot);
  } else {
    bagSlot = value;
    value.Clear();
  }
  if (bodySlot == kSlotWeapon) AfterWeaponChange();
  RecomputeWeight();
  return true;
}

bool CWorldCharacterInventory::MagazineFitsWeapon() const {
  const CItemSlot& magazine = m_body[kSlotAmmunition];
  if (!magazine.IsOccupied() || magazine.amount <= 0) return true;
  const CItemRecord* loaded = m_catalogue->GetItem(magazine.itemIndex);
  const CItemAmmunitionData* ammunition = loaded != nullptr ? loaded->GetAmmunitionData() : nullptr;
  const CItemWeaponData* weapon = GetWeapon();
  return weapon != nullptr && ammunition != nullptr && ammunition->calibre == weapon->calibre;
}

// The caller picks a body slot that suits the item; the item's kind is not tested here.
bool CWorldCharacterInventory::EquipFromBag(int32_t bodySlot, int32_t bagIndex) {
  if (bodySlot < 0 || bodySlot >= kBodySlotCount || bagIndex < 0 || bagIndex >= kBagSlotCount) return false;
  if (!m_bag[bagIndex].IsOccupied()) return false;
  // A new weapon over a magazine whose rounds find no room in the bag would
  // fire the old calibre; such an equip is refused as a whole.
  const CWorldCharacterInventory before = *this;
  const CItemSlot taken = m_bag[bagIndex];
  // The bag slot is emptied before the worn item moves out, so that the worn item can take the
  // freed place. Two weapons can thus trade places even when all three weapon slots are full.
  m_bag[bagIndex].Clear();
  RecomputeWeight();
  if (m_body[bodySlot].IsOccupied() && !MoveToBag(bodySlot, -1)) {
    // The refused move changed nothing, so putting the taken item back restores the earlier state.
    m_bag[bagIndex] = taken;
    RecomputeWeight();
    return false;
  }
  m_body[bodySlot] = taken;
  if (bodySlot == kSlotWeapon) {
    // Runs after the new weapon is in place, because both checks read it. If the old rounds found
    // no room in the bag but suit the new weapon, they simply stay loaded.
    CheckLoadedAmmunition();
    CheckAttachment();
    if (!MagazineFitsWeapon()) {
      *this = before;
      return false;
    }
  }
  RecomputeWeight();
  return true;
}

CItemSlot CWorldCharacterInventory::TakeOut(int32_t slot, int32_t bagIndex) {
  CItemSlot* value = SlotAt(slot, bagIndex);
  if (value == nullptr) return CItemSlot();
  if (slot == kSlotWeapon && value->IsOccupied()) {
    CItemSlot& magazine = m_body[kSlotAmmunition];
    // Rounds the bag cannot take would be left under no weapon: the weapon
    // stays where it is.
    if (magazine.IsOccupied() && magazine.amount > 0 && !MoveToBag(kSlotAmmunition, -1)) return CItemSlot();
    // Also removes a magazine at 0 rounds, which would otherwise keep the old weapon's ammunition
    // kind with no weapon above it.
    magazine.Clear();
  }
  const CItemSlot taken = *value;
  value->Clear();
  RecomputeWeight();
  return taken;
}

// Needs a magazine that already names ammunition of the weapon's calibre, even at 0 rounds;
// CheckLoadedAmmunition provides that.
bool CWorldCharacterInventory::Reload() {
  const CItemWeaponData* weapon = GetWeapon();
  const CItemRecord* loaded = GetItemRecord(kSlotAmmunition, 0);
  const CItemAmmunitionData* ammunition = loaded != nullptr ? loaded->GetAmmunitionData() : nullptr;
  if (weapon == nullptr || weapon->clipSize <= 0 || ammunition == nullptr || ammunition->calibre != weapon->calibre) {
    return false;
  }
  return FillFromBag(kSlotAmmunition, -1);
}

void CWorldCharacterInventory::CheckLoadedAmmunition() {
  const CItemRecord* loaded = GetItemRecord(kSlotAmmunition, 0);
  const CItemAmmunitionData* ammunition = loaded != nullptr ? loaded->GetAmmunitionData() : nullptr;
  const CItemWeaponData* weapon = GetWeapon();
  // Evaluated once before anything moves. The second step below relies on it, so a matching
  // magazine is never replaced by an empty one.
  const bool match = ammunition != nullptr && weapon != nullptr && ammunition->calibre == weapon->calibre;
  CItemSlot& magazine = m_body[kSlotAmmunition];
  if (loaded != nullptr && !match) {
    // Rounds that the bag has no room for stay where they are rather than
    // vanish; the magazine is then left as it is.
    if (magazine.amount > 0 && !MoveToBag(kSlotAmmunition, -1)) return;
    magazine.Clear();
  }
  // After a swap from one calibre to another with 12 rounds loaded, the 12 go to the bag and the
  // slot then names the new calibre's ammunition with none loaded. A weapon without a clip leaves
  // the slot empty.
  if (weapon != nullptr && weapon->clipSize > 0 && !match) {
    if (const CItemRecord* kind = m_catalogue->FindAmmunitionFor(weapon->calibre)) {
      magazine.Clear();
      magazine.itemIndex = kind->GetItemIndex();
    }
  }
  RecomputeWeight();
}

void CWorldCharacterInventory::CheckAttachment() {
  const CItemRecord* weapon = GetItemRecord(kSlotWeapon, 0);
  const CItemRecord* attachment = GetItemRecord(kSlotAttachment, 0);
  if (weapon != nullptr && attachment != nullptr && !AttachmentFits(*weapon, *attachment)) {
    // The result is ignored on purpose of this step: with no room in the bag the attachment stays
    // on the body.
    MoveToBag(kSlotAttachment, -1);
  }
}

void CWorldCharacterInventory::AfterWeaponChange() {
  // With the weapon gone, loaded rounds go to the bag first; CheckLoadedAmmunition then clears
  // what is left of an empty magazine.
  if (!m_body[kSlotWeapon].IsOccupied()) MoveToBag(kSlotAmmunition, -1);
  CheckLoadedAmmunition();
  CheckAttachment();
}

bool CWorldCharacterInventory::EquipFirstWeapon() {
  int32_t found = -1;
  // Takes the lowest occupied weapon slot and tries no other if that one cannot be equipped.
  for (int32_t i = kFirstWeaponBagSlot; i < kFirstOtherBagSlot; ++i) {
    if (m_bag[i].IsOccupied()) {
      found = i;
      break;
    }
  }
  if (found == -1 || !EquipFromBag(kSlotWeapon, found)) return false;
  const CItemWeaponData* weapon = GetWeapon();
  const CItemRecord* loaded = GetItemRecord(kSlotAmmunition, 0);
  const CItemAmmunitionData* ammunition = loaded != nullptr ? loaded->GetAmmunitionData() : nullptr;
  if (weapon != nullptr && weapon->clipSize > 0 && ammunition != nullptr && ammunition->calibre == weapon->calibre) {
    FillFromBag(kSlotAmmunition, -1);
  }
  return true;
}

bool CWorldCharacterInventory::ReadyItemOfKind(int32_t itemKind, int32_t subType) {
  const auto matches = [itemKind, subType](const CItemRecord* record) {
    const CItemUsesData* data = record != nullptr ? record->GetItemData() : nullptr;
    return data != nullptr && data->itemKind == itemKind && (subType == -1 || data->subType == subType);
  };
  if (matches(GetItemRecord(kSlotHand, 0))) return true;
  for (int32_t i = 0; i < kBagSlotCount; ++i) {
    // The first match decides the answer: if it cannot be equipped, later matches are not tried.
    // An item already in the hand goes to the bag as part of the equip.
    if (matches(GetItemRecord(kSlotBag, i))) return EquipFromBag(kSlotHand, i);
  }
  return false;
}

int32_t CWorldCharacterInventory::AddNewItem(int16_t itemIndex, bool equip) {
  const CItemRecord* record = m_catalogue->GetItem(itemIndex);
  if (record == nullptr) return -1;
  const CItemSlot fresh(*record, 1);
  const int32_t bodySlot = GetBodySlot(*record);
  // The kNoSlot test has to come before the array access, since 12 lies beyond the ten body slots.
  const bool equipping = equip && CanEquip(*record) && bodySlot != kNoSlot && !m_body[bodySlot].IsOccupied();
  // All or nothing: a box that only partly fits is not opened.
  if (CanTakeWhole(fresh)) {
    const int32_t placed = AddSlotToBag(fresh);
    // The index answered is where the item landed, even when equipping has just moved it on to the
    // body.
    if (equipping) EquipFromBag(bodySlot, placed);
    return placed;
  }
  if (!equipping) return -1;
  // The section is full: make room with its first slot, equip the new item
  // through it, then put the displaced item back.
  const CWorldCharacterInventory before = *this;
  const int32_t first = record->GetType() == kItemTypeWeapon ? kFirstWeaponBagSlot : kFirstOtherBagSlot;
  const CItemSlot kept = m_bag[first];
  // Only reached when the body slot is free, so the borrowed bag slot empties again once the new
  // item is equipped.
  m_bag[first].Clear();
  RecomputeWeight();
  const int32_t landed = AddSlotToBag(fresh);
  if (landed != -1) EquipFromBag(bodySlot, landed);
  // If the equip failed, the new item still occupies the borrowed slot. When the displaced item
  // then has no room, the copy is restored and nothing has changed.
  if (!CanTakeWhole(kept)) {
    *this = before;
    return -1;
  }
  return AddSlotToBag(kept);
}

// Values are appended, body slots before the bag, and whatever out already holds is kept.
void CWorldCharacterInventory::DropAll(std::vector<CItemSlot>& out) {
  for (const CItemSlot& value : m_body) {
    if (value.IsOccupied()) out.push_back(value);
  }
  for (CItemSlot& value : m_bag) {
    if (!value.IsOccupied()) continue;
    out.push_back(value);
    value.Clear();
  }
  m_weight = 0;
}

void CWorldCharacterInventory::DropLoot(std::vector<CItemSlot>& out, CBaseRandom& random, float chance) {
  const auto dropWorn = [&](int32_t slot, int32_t threshold, float slotChance) {
    CItemSlot& value = m_body[slot];
    if (!value.IsOccupied()) return;
    // The rolled condition is written back to the worn item whether or not it drops. The lower
    // bound of 0 on the maximum keeps the range valid for a negative condition.
    value.condition = static_cast<int16_t>(random.NextRange(0, std::max<int32_t>(value.condition, 0)));
    // The second random number is drawn only when the condition passes the threshold, so
    // reordering these tests or the calls below changes the results for a given random sequence.
    if (value.condition > threshold && random.NextFloat() < slotChance) out.push_back(value);
  };
  dropWorn(kSlotWeapon, 6, chance);
  // With a chance of 0.4 the weapon uses 0.4 and each clothing piece 0.2, on top of the condition
  // threshold.
  const float halfChance = chance * 0.5f;
  dropWorn(kSlotTorso, 10, halfChance);
  dropWorn(kSlotFeet, 10, halfChance);
  dropWorn(kSlotLegs, 10, halfChance);
  if (m_body[kSlotAmmunition].IsOccupied() && m_body[kSlotAmmunition].amount > 0)
    out.push_back(m_body[kSlotAmmunition]);
  for (CItemSlot& value : m_bag) {
    if (!value.IsOccupied()) continue;
    out.push_back(value);
    value.Clear();
  }
  m_weight = 0;
}

bool CWorldCharacterInventory::LoadBody(CBaseStreamIn& stream, uint16_t version) {
  if (version != 1) return false;
  // Everything is read into local arrays first, so a stream that fails partway leaves the current
  // inventory untouched.
  CItemSlot body[kBodySlotCount];
  CItemSlot bag[kBagSlotCount];
  int32_t weight = 0;
  for (CItemSlot& value : body) value.Load(stream);
  for (CItemSlot& value : bag) value.Load(stream);
  StreamReadI32(stream, weight);
  if (stream.HasFailed()) return false;
  std::copy(std::begin(body), std::end(body), std::begin(m_body));
  std::copy(std::begin(bag), std::end(bag), std::begin(m_bag));
  // The stored weight is taken as read, not recomputed from the loaded slots.
  m_weight = weight;
  return true;
}

// The order of body slots, bag slots and weight must match LoadBody, as nothing in between marks
// the sections.
bool CWorldCharacterInventory::SaveBody(CBaseStreamOut& stream) {
  bool ok = true;
  // Save stands before ok so that each slot is still written after an earlier failure; with the
  // operands swapped, the short circuit would skip the rest.
  for (const CItemSlot& value : m_body) ok = value.Save(stream) && ok;
  for (const CItemSlot& value : m_bag) ok = value.Save(stream) && ok;
  return stream.WriteValue(&m_weight, 4) && ok;
}

}  // namespace Logic::KS
