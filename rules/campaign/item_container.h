#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "rules/campaign/file_object.h"
#include "rules/campaign/item_slot.h"

namespace Logic::KS {

class CCatalogue;
class CItemRecord;

// An open-ended collection of item slots addressed by slot number: loot in
// a level, the world's stash, a trader's stock, the piles of the exchange
// and trade screens. Stackable items merge into existing stacks.
//
// Saved as the record `cont`, version 1: u32 count, then per occupied entry
// in ascending number the i32 number and the slot, then the i32 slot mark.
// Kind and access value are not saved; the creator sets them again.
class CContainer : public CFileObject {
 public:
  // Slot numbers AddItem chooses from: 0 to kSlotNumberLimit - 1.
  static constexpr int32_t kSlotNumberLimit = 10000;

  CContainer(int32_t kind, const CCatalogue& catalogue);
  // AddItem of each slot in order; the slots that did not fit, if any, are
  // handed back through `refused` when given.
  CContainer(int32_t kind, const std::vector<CItemSlot>& slots, const CCatalogue& catalogue,
             std::vector<CItemSlot>* refused = nullptr);
  CContainer(const CContainer& other) = default;
  // Copies kind, access value, entries and slot mark; the catalogue stays.
  CContainer& operator=(const CContainer& other);

  int32_t GetKind() const { return m_kind; }
  int32_t GetAccessValue() const { return m_accessValue; }
  // Combat containers replace the value the kind gave.
  void SetAccessValue(int32_t value) { m_accessValue = value; }
  int32_t GetSlotMark() const { return m_slotMark; }
  const std::map<int32_t, CItemSlot>& GetSlots() const { return m_slots; }

  bool IsEmpty() const;
  // The stored slot, occupied or not, or null.
  const CItemSlot* FindSlot(int32_t slotNumber) const;
  // The record of an occupied entry, or null.
  const CItemRecord* GetItemRecord(int32_t slotNumber) const;

  // Stores the slot's units: first into existing stacks of the same kind
  // (ascending number), the rest into the first entry holding an empty slot
  // or else under the smallest free number. All or nothing: false, with the
  // container unchanged, for an empty slot, an item the catalogue does not
  // hold, or when the rest finds no place, so the caller keeps the items.
  bool AddItem(const CItemSlot& slot);
  void SetSlot(int32_t slotNumber, const CItemSlot& slot);
  bool RemoveSlot(int32_t slotNumber);
  bool TakeSlot(int32_t slotNumber, CItemSlot& out);
  // Renumbers the occupied entries 0, 1, 2, ... and drops the empty ones.
  void Compact();

 protected:
  // Refuses versions other than 1, counts the stream cannot hold, repeated
  // slot numbers and short bodies, leaving the container as it was.
  bool LoadBody(CBaseStreamIn& stream, uint16_t version) override;
  bool SaveBody(CBaseStreamOut& stream) override;

 private:
  void RecomputeSlotMark();

  const CCatalogue* m_catalogue;
  int32_t m_kind;
  int32_t m_accessValue;
  std::map<int32_t, CItemSlot> m_slots;
  int32_t m_slotMark = 0;
};

}  // namespace Logic::KS
