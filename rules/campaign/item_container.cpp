/*
 * Keeps item slots in an ordered map from slot number to slot, and relies on that order for
 * stacking, for finding places and for saving. AddItem consults the catalogue to decide whether
 * units may merge, while SetSlot stores whatever it is given, including an empty slot, so readers
 * test IsOccupied on each entry they visit. Changes at or above the slot mark update it; changes
 * below leave it alone. Loading fills a separate map and swaps it in at the end, so a refused body
 * costs nothing.
 */
#include "rules/campaign/item_container.h"

#include <iterator>

#include "code_shared/base/stream_in.h"
#include "code_shared/base/stream_out.h"
#include "rules/campaign/catalogue.h"
#include "rules/campaign/item_record.h"

namespace Logic::KS {

namespace item_container_detail {

int32_t AccessValueOfKind(int32_t kind) {
  switch (kind) {
    case 0: return 1;
    case 1: return 2;
    default: return 0;
  }
}

// Bytes of one saved entry: the slot number and four 16-bit values.
constexpr uint32_t kSavedEntrySize = 4 + 8;

}  // namespace item_container_detail

// The access value is derived from the kind only here; SetAccessValue may replace it later without
// touching the kind.
CContainer::CContainer(int32_t kind, const CCatalogue& catalogue)
    : CFileObject(FileTag::kContainer, FileVersion::kContainer), m_catalogue(&catalogue), m_kind(kind),
      m_accessValue(item_container_detail::AccessValueOfKind(kind)) {}

CContainer::CContainer(int32_t kind, const std::vector<CItemSlot>& slots, const CCatalogue& catalogue,
                       std::vector<CItemSlot>* refused)
    : CContainer(kind, catalogue) {
  for (const CItemSlot& slot : slots) {
    // An empty slot also makes AddItem answer false, but it carries no items, so it is not
    // reported as refused.
    if (!AddItem(slot) && refused != nullptr && slot.IsOccupied()) refused->push_back(slot);
  }
}

// The access value is copied rather than derived again from the kind, since SetAccessValue may
// have changed it.
CContainer& CContainer::operator=(const CContainer& other) {
  if (this != &other) {
    m_kind = other.m_kind;
    m_accessValue = other.m_accessValue;
    m_slots = other.m_slots;
    m_slotMark = other.m_slotMark;
  }
  return *this;
}

// A map with entries can still count as empty, because SetSlot may store unoccupied slots.
bool CContainer::IsEmpty() const {
  for (const auto& [number, slot] : m_slots) {
    if (slot.IsOccupied()) return false;
  }
  return true;
}

const CItemSlot* CContainer::FindSlot(int32_t slotNumber) const {
  const auto found = m_slots.find(slotNumber);
  return found == m_slots.end() ? nullptr : &found->second;
}

const CItemRecord* CContainer::GetItemRecord(int32_t slotNumber) const {
  const CItemSlot* slot = FindSlot(slotNumber);
  return slot != nullptr && slot->IsOccupied() ? m_catalogue->GetItem(slot->itemIndex) : nullptr;
}

bool CContainer::AddItem(const CItemSlot& slot) {
  if (!slot.IsOccupied()) return false;
  const CItemRecord* record = m_catalogue->GetItem(slot.itemIndex);
  if (record == nullptr) return false;

  // Plan every change first, so that a container without room for the rest
  // is left exactly as it was.
  struct CFill {
    CItemSlot* entry;
    int16_t amount;
  };
  // The plan holds pointers into the map. They stay valid because nothing is inserted or erased
  // before the fills are applied.
  std::vector<CFill> fills;
  CItemSlot rest = slot;
  if (IsStackableItemType(record->GetType())) {
    const int32_t stackSize = record->GetStackSize();
    int32_t remaining = rest.amount;
    for (auto& [number, entry] : m_slots) {
      if (entry.itemIndex != slot.itemIndex) continue;
      // With a stack size of 50, adding 40 units to an entry of 30 gives room 20: the entry is
      // planned at 50 and 20 units go on to the next stack.
      const int32_t room = stackSize - entry.amount;
      if (room <= 0) continue;
      // The remaining units fit here, so no new place is needed and the whole plan can be applied
      // at once.
      if (room >= remaining) {
        fills.push_back({&entry, static_cast<int16_t>(entry.amount + remaining)});
        for (const CFill& fill : fills) fill.entry->amount = fill.amount;
        return true;
      }
      fills.push_back({&entry, static_cast<int16_t>(stackSize)});
      remaining -= room;
    }
    rest.amount = static_cast<int16_t>(remaining);
  }

  CItemSlot* target = nullptr;
  int32_t targetNumber = 0;
  for (auto& [number, entry] : m_slots) {
    if (!entry.IsOccupied()) {
      target = &entry;
      targetNumber = number;
      break;
    }
  }
  int32_t freeNumber = -1;
  if (target == nullptr) {
    // The smallest number from 0 without an entry.
    int32_t candidate = 0;
    // The walk stops at the first gap: entries 0, 1 and 3 give 2. Starting at lower_bound(0) skips
    // negative numbers, which would otherwise end the walk at once.
    for (auto it = m_slots.lower_bound(0); it != m_slots.end() && it->first == candidate; ++it) ++candidate;
    // Planned fills are still unapplied here, so returning leaves every stack untouched.
    if (candidate >= kSlotNumberLimit) return false;
    freeNumber = candidate;
  }

  for (const CFill& fill : fills) fill.entry->amount = fill.amount;
  if (target != nullptr) {
    *target = rest;
    // An empty entry may lie above the mark, which must name the highest
    // occupied number.
    if (targetNumber > m_slotMark) m_slotMark = targetNumber;
  } else {
    m_slots[freeNumber] = rest;
    if (freeNumber > m_slotMark) m_slotMark = freeNumber;
  }
  return true;
}

// Replaces any entry under the number without merging or asking the catalogue. Clearing a slot
// below the mark needs no recount, as a higher one still holds the mark.
void CContainer::SetSlot(int32_t slotNumber, const CItemSlot& slot) {
  m_slots[slotNumber] = slot;
  if (slotNumber >= m_slotMark) {
    if (slot.IsOccupied()) {
      m_slotMark = slotNumber;
    } else {
      RecomputeSlotMark();
    }
  }
}

bool CContainer::RemoveSlot(int32_t slotNumber) {
  const auto found = m_slots.find(slotNumber);
  if (found == m_slots.end()) return false;
  m_slots.erase(found);
  if (slotNumber >= m_slotMark) RecomputeSlotMark();
  return true;
}

bool CContainer::TakeSlot(int32_t slotNumber, CItemSlot& out) {
  const auto found = m_slots.find(slotNumber);
  if (found == m_slots.end()) return false;
  // The slot is copied out before the erase, which destroys the map's own copy. When the number is
  // unknown, `out` is not written.
  out = found->second;
  m_slots.erase(found);
  if (slotNumber >= m_slotMark) RecomputeSlotMark();
  return true;
}

void CContainer::Compact() {
  std::map<int32_t, CItemSlot> compacted;
  int32_t next = 0;
  // Walking in ascending number keeps the relative order: occupied entries 2, 5 and 9 become 0, 1
  // and 2.
  for (const auto& [number, slot] : m_slots) {
    if (slot.IsOccupied()) compacted.emplace(next++, slot);
  }
  m_slots = std::move(compacted);
  m_slotMark = next;
}

// Searches from the highest number down, so the first occupied entry found is the answer; with
// none, the mark is 0.
void CContainer::RecomputeSlotMark() {
  m_slotMark = 0;
  for (auto it = m_slots.rbegin(); it != m_slots.rend(); ++it) {
    if (it->second.IsOccupied()) {
      m_slotMark = it->first;
      return;
    }
  }
}

bool CContainer::LoadBody(CBaseStreamIn& stream, uint16_t version) {
  if (version != 1) return false;
  uint32_t count = 0;
  if (!BaseStreamDetail::ReadStoredCount(stream, item_container_detail::kSavedEntrySize, count)) return false;
  std::map<int32_t, CItemSlot> slots;
  for (uint32_t i = 0; i < count; ++i) {
    int32_t number = 0;
    CItemSlot slot;
    StreamReadI32(stream, number);
    if (stream.HasFailed() || !slot.Load(stream)) return false;
    // Two entries under one number would lose one of them.
    if (!slots.emplace(number, slot).second) return false;
  }
  int32_t slotMark = 0;
  StreamReadI32(stream, slotMark);
  if (stream.HasFailed()) return false;
  // Only occupied entries are ever saved; an empty one is dropped so that a
  // loaded container holds none.
  for (auto it = slots.begin(); it != slots.end();) {
    it = it->second.IsOccupied() ? std::next(it) : slots.erase(it);
  }
  // Every read and check has passed by now, so the members change only for a complete body.
  m_slots = std::move(slots);
  m_slotMark = slotMark;
  return true;
}

bool CContainer::SaveBody(CBaseStreamOut& stream) {
  // The count must match the entries written below, so both loops apply the same occupied test.
  uint32_t count = 0;
  for (const auto& [number, slot] : m_slots) {
    if (slot.IsOccupied()) ++count;
  }
  bool written = stream.WriteValue(&count, 4);
  for (const auto& [number, slot] : m_slots) {
    if (!slot.IsOccupied()) continue;
    // The write stands left of `&&` so that it still runs after an earlier failure; the result
    // stays false once any write has failed.
    written = stream.WriteValue(&number, 4) && written;
    written = slot.Save(stream) && written;
  }
  written = stream.WriteValue(&m_slotMark, 4) && written;
  return written;
}

}  // namespace Logic::KS
