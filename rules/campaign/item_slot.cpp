/*
 * Fills, values and stores a single item slot, taking everything beyond its four counters from the
 * catalogue's record. Weight and value treat an empty slot or an unknown index as 0 before
 * touching a record. The selling price builds on the value, and Load and Save share one fixed
 * order of 16-bit fields.
 */
#include "rules/campaign/item_slot.h"

#include "code_shared/base/stream_in.h"
#include "code_shared/base/stream_out.h"
#include "rules/campaign/catalogue.h"
#include "rules/campaign/item_record.h"

namespace Logic::KS {

namespace item_slot_detail {

int32_t ClampToInt32(int64_t value) {
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

}  // namespace item_slot_detail

void CItemSlot::SetFromRecord(const CItemRecord& record, int16_t newAmount) {
  // Clearing first leaves zero in the counters that the record's type does not set below.
  Clear();
  itemIndex = record.GetItemIndex();
  amount = newAmount;
  switch (record.GetType()) {
    case kItemTypeAmmunition:
      if (const CItemAmmunitionData* ammunition = record.GetAmmunitionData()) {
        amount = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(ammunition->boxSize) & 0xFFFF));
      }
      break;
    case kItemTypeWeapon:
    // A maximum above 32767 is stored as a negative number. GetValue narrows the record's maximum
    // in the same way, so a fresh item still yields its full price.
    case kItemTypeClothing: condition = static_cast<int16_t>(record.GetMaxCondition()); break;
    case kItemTypeItem: usesLeft = static_cast<int16_t>(record.GetFullUses()); break;
    default: break;
  }
}

CItemSlot& CItemSlot::SetFromCatalogue(const CCatalogue& catalogue, int16_t newItemIndex, int16_t newAmount) {
  const CItemRecord* record = catalogue.GetItem(newItemIndex);
  if (record == nullptr) {
    Clear();
  } else {
    SetFromRecord(*record, newAmount);
  }
  return *this;
}

void CItemSlot::Clear() {
  itemIndex = -1;
  amount = 0;
  condition = 0;
  usesLeft = 0;
}

int32_t CItemSlot::GetWeight(const CCatalogue& catalogue) const {
  if (!IsOccupied()) return 0;
  const CItemRecord* record = catalogue.GetItem(itemIndex);
  if (record == nullptr) return 0;
  if (IsStackableItemType(record->GetType())) {
    return item_slot_detail::ClampToInt32(static_cast<int64_t>(record->GetWeight()) * amount);
  }
  // For kinds that do not stack the amount is ignored, so rounds in a magazine add no weight.
  return record->GetWeight();
}

int32_t CItemSlot::GetValue(const CCatalogue& catalogue) const {
  if (!IsOccupied()) return 0;
  const CItemRecord* record = catalogue.GetItem(itemIndex);
  if (record == nullptr) return 0;
  // 64-bit products so that no price overflows; a zero divisor (a record
  // without full uses or condition) leaves the price unscaled.
  int64_t v = record->GetPrice();
  const uint32_t type = record->GetType();
  if (IsStackableItemType(type)) {
    // The price stands for a full stack: at price 100 and stack size 150, 30 units are worth 20.
    // Multiplying first keeps the fraction that dividing first would lose.
    v = v * amount / record->GetStackSize();
  } else if (type == kItemTypeItem) {
    const auto fullUses = static_cast<int16_t>(record->GetFullUses());
    if (fullUses != 0) v = v * usesLeft / fullUses;
  } else if (type == kItemTypeWeapon || type == kItemTypeClothing) {
    const auto maxCondition = static_cast<int16_t>(record->GetMaxCondition());
    if (maxCondition != 0) v = v * condition / maxCondition;
  }
  // A record without a price has -1, which ends at zero or below in the usual case and is lifted
  // to 1 here.
  return v > 0 ? item_slot_detail::ClampToInt32(v) : 1;
}

int32_t CItemSlot::GetSellPrice(const CCatalogue& catalogue) const {
  const int32_t value = GetValue(catalogue);
  if (!IsOccupied()) return 0;
  const CItemRecord* record = catalogue.GetItem(itemIndex);
  if (record == nullptr || record->GetType() == kItemTypeCollectible) return value;
  // Rounds down, so a value of 100 sells for 66 and a value of 1 for 0. The 64-bit product keeps
  // doubling from overflowing.
  return static_cast<int32_t>(2 * static_cast<int64_t>(value) / 3);
}

bool CItemSlot::Load(CBaseStreamIn& stream) {
  if (stream.HasFailed()) return false;
  // Reading into locals first keeps the slot unchanged if the stream fails partway.
  int16_t values[4] = {-1, 0, 0, 0};
  for (int16_t& value : values) StreamReadI16(stream, value);
  if (stream.HasFailed()) return false;
  itemIndex = values[0];
  amount = values[1];
  usesLeft = values[2];
  condition = values[3];
  return true;
}

bool CItemSlot::Save(CBaseStreamOut& stream) const {
  // The order must match Load: uses left goes before condition, although the fields are declared
  // the other way round.
  bool written = stream.WriteValue(&itemIndex, 2);
  written = stream.WriteValue(&amount, 2) && written;
  written = stream.WriteValue(&usesLeft, 2) && written;
  written = stream.WriteValue(&condition, 2) && written;
  return written;
}

}  // namespace Logic::KS
