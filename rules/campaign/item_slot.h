#pragma once

#include <cstdint>

class CBaseStreamIn;
class CBaseStreamOut;

namespace Logic::KS {

class CCatalogue;
class CItemRecord;

// A quantity of one item kind: eight bytes of plain data, copied freely.
// Everything else about the item (type, price, stack size, full condition)
// comes from its record in the catalogue. A slot does not check its counters
// against the record; the inventories and containers keep them in range.
class CItemSlot {
 public:
  CItemSlot() = default;
  CItemSlot(const CItemRecord& record, int16_t amount) { SetFromRecord(record, amount); }

  // A fresh item of the record's kind: ammunition always holds one full box
  // whatever the amount, weapons and clothing are at full condition, items
  // with uses have all their uses.
  void SetFromRecord(const CItemRecord& record, int16_t amount);
  // SetFromRecord with the catalogue's record of the index; an index the
  // catalogue does not hold leaves the slot empty.
  CItemSlot& SetFromCatalogue(const CCatalogue& catalogue, int16_t itemIndex, int16_t amount);

  bool IsOccupied() const { return itemIndex != -1; }
  void Clear();

  // 0 for an empty slot or an item the catalogue does not hold.
  int32_t GetWeight(const CCatalogue& catalogue) const;
  // The trade value: the price scaled by amount, uses or condition, at least
  // 1 for a known item (also without a price); 0 when empty or unknown.
  int32_t GetValue(const CCatalogue& catalogue) const;
  // What a trader pays: two thirds of the value, collectibles all of it.
  int32_t GetSellPrice(const CCatalogue& catalogue) const;

  // Four 16-bit values: item index, amount, uses left, condition (not the
  // field order). Load changes nothing and answers false when the stream
  // does not hold all four.
  bool Load(CBaseStreamIn& stream);
  bool Save(CBaseStreamOut& stream) const;

  friend bool operator==(const CItemSlot&, const CItemSlot&) = default;

  int16_t itemIndex = -1;  // -1: empty
  int16_t amount = 0;      // units of a stackable kind, rounds in a magazine, else 1 or 0
  int16_t condition = 0;   // weapons and clothing, 0 to the record's maximum
  int16_t usesLeft = 0;    // items with uses
};

static_assert(sizeof(CItemSlot) == 8);

}  // namespace Logic::KS
