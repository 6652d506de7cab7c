/*
 * Keeps the lasting state of one level: its area, doors, explosives spots, containers, loose
 * containers and mines. A record starts from settings text, which gives doors their values and
 * containers their written items. PrepareContainers then turns those items into real stacks, once,
 * and StoreLevelState later copies the state of a combat back into the record. A loaded record
 * counts as prepared, so its saved contents are not expanded a second time. SaveBody and LoadBody
 * must keep the same order and widths of fields.
 */
#include "rules/campaign/world_map_setting.h"

#include <algorithm>
#include <utility>

#include "code_shared/base/script_parser.h"
#include "code_shared/base/stream_in.h"
#include "code_shared/base/stream_out.h"
#include "rules/campaign/catalogue.h"
#include "rules/campaign/combat.h"
#include "rules/campaign/combat_item.h"
#include "rules/campaign/item_record.h"

namespace Logic::KS {

namespace world_map_setting_detail {

// Smallest saved sizes of one element of each section, for the count checks.
constexpr uint32_t kDoorSize = 14;
// A 4-byte number and a 1-byte flag.
constexpr uint32_t kSpotSize = 5;
// Number 4, state 4, known 1 and the slot count 4, for a container without items.
constexpr uint32_t kContainerSize = 13;
// State 4, known 1, position 12 and the slot count 4, again without items.
constexpr uint32_t kLooseContainerSize = 21;
// Position 12, side 4 and known 1.
constexpr uint32_t kMineSize = 17;
constexpr uint32_t kSlotSize = 8;

// On failure the slots read so far stay in the vector, so callers pass one that belongs to a local
// and drop it.
bool ReadSlots(CBaseStreamIn& stream, std::vector<CItemSlot>& slots) {
  uint32_t count = 0;
  if (!BaseStreamDetail::ReadStoredCount(stream, kSlotSize, count)) return false;
  slots.clear();
  slots.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    CItemSlot slot;
    if (!slot.Load(stream)) return false;
    slots.push_back(slot);
  }
  return true;
}

// Typed little-endian writes that remember whether every byte was taken.
struct CWriter {
  CBaseStreamOut& stream;
  bool ok = true;
  template <class T>
  void Put(T value) {
    // The write stands before the test of `ok`, so it is attempted even after an earlier failure,
    // and one failure keeps the result false. The type of the argument sets the width in the file,
    // which is why sizes are cast to 32 bits by the callers.
    ok = stream.WriteValue(&value, sizeof(T)) && ok;
  }
  void PutBool(bool value) { Put<uint8_t>(value ? 1 : 0); }
  void PutPosition(const CMatVector3& position) {
    Put(position.x);
    Put(position.y);
    Put(position.z);
  }
  void PutSlots(const std::vector<CItemSlot>& slots) {
    Put(static_cast<uint32_t>(slots.size()));
    for (const CItemSlot& slot : slots) ok = slot.Save(stream) && ok;
  }
};

void ReadPosition(CBaseStreamIn& stream, CMatVector3& position) {
  StreamReadF32(stream, position.x);
  StreamReadF32(stream, position.y);
  StreamReadF32(stream, position.z);
}

// Empty slots are left out and slot numbers are not kept, so only the items survive, not their
// places in the container.
std::vector<CItemSlot> SlotsOf(const CContainer& container) {
  std::vector<CItemSlot> slots;
  for (const auto& [number, slot] : container.GetSlots()) {
    if (slot.IsOccupied()) slots.push_back(slot);
  }
  return slots;
}

}  // namespace world_map_setting_detail

using namespace world_map_setting_detail;

CWorldMapSetting::CWorldMapSetting() : CFileObject(FileTag::kWorldMapSetting, FileVersion::kWorldMapSetting) {}

// Adds a default entry for an unknown number. The reference stays valid while further doors are
// added, as map elements do not move.
CWorldMapSetting::CDoorState& CWorldMapSetting::GetDoorState(int32_t door) { return m_doors[door]; }

// A new spot starts as unused; the value of an existing one is left as it is.
bool& CWorldMapSetting::GetSpotUsed(int32_t spot) { return m_spots.try_emplace(spot, false).first->second; }

CWorldMapSetting::CContainerState& CWorldMapSetting::GetContainerState(int32_t container) {
  return m_containers[container];
}

// Reads up to three numbers: open, lock, lock difficulty. If the text ends early, the remaining
// fields keep their values. "0 5 20" gives a closed door with lock 5 and difficulty 20.
void CWorldMapSetting::ReadDoorValues(CUtlScriptParser& parser, CDoorState& door) {
  for (int32_t field = 0; field < 3; ++field) {
    if (!parser.SkipWhitespace(false)) return;
    // A word reads as 0 without being consumed, like every later value.
    int32_t value = 0;
    parser.ReadInt(value);
    if (field == 0) {
      door.open = value != 0;
    } else if (field == 1) {
      // An open door takes no lock from the text: "1 5 20" skips the 5 but still sets the
      // difficulty to 20.
      if (!door.open) door.lock = value;
    } else {
      door.lockDifficulty = value;
    }
  }
}

// Reads items separated by commas or line ends, each with an optional amount that defaults to 1.
// "5, 7 3, 9" gives one of item 5, three of item 7 and one of item 9. Entries are appended to what
// `items` already holds, and those read before a failure remain.
bool CWorldMapSetting::ReadContainerItems(CUtlScriptParser& parser, std::vector<CItemSlot>& items) {
  const auto append = [&items](int32_t item, int32_t amount) {
    CItemSlot slot;
    slot.itemIndex = static_cast<int16_t>(item);
    slot.amount = static_cast<int16_t>(amount);
    // Condition and uses are not part of the text; PrepareContainers sets them from the catalogue.
    slot.condition = 0;
    slot.usesLeft = 0;
    items.push_back(slot);
  };
  while (parser.SkipWhitespace(false)) {
    const char first = parser.Current();
    // A comma where an item is due counts as item 0, once: "5,,7" gives the items 5, 0 and 7.
    if (first == ',') {
      // A word would read as item 0; only a comma ends such an entry.
      append(0, 1);
      parser.Advance();
      continue;
    }
    // Anything that cannot start a number ends the list without an error.
    if (!parser.IsDigit() && first != '-' && first != '+') return true;
    int32_t item = 0;
    parser.ReadInt(item);
    if (!parser.HasMoreOnLine()) {
      append(item, 1);
      continue;
    }
    parser.SkipWhitespace(true);
    if (parser.IsChar(',')) {
      parser.Advance();
      append(item, 1);
      continue;
    }
    int32_t amount = 0;
    parser.ReadInt(amount);
    if (parser.HasMoreOnLine()) {
      parser.SkipWhitespace(true);
      // More text after the amount has to begin with a comma. "7 3 9" fails at the 9, and item 7
      // is not added.
      if (!parser.IsChar(',')) return false;
      parser.Advance();
    }
    append(item, amount);
  }
  return true;
}

// Returns true only for the call that did the work. A later call, or one after a load, changes
// nothing; otherwise used or damaged items would come back at full uses and condition.
bool CWorldMapSetting::PrepareContainers(const CCatalogue& catalogue) {
  if (m_prepared) return false;
  for (auto& [number, entry] : m_containers) {
    std::vector<CItemSlot> stacks;
    for (const CItemSlot& written : entry.items) {
      const CItemRecord* record = catalogue.GetItem(written.itemIndex);
      // An item the catalogue does not have is dropped from the container.
      if (record == nullptr) continue;
      CItemSlot slot;
      slot.itemIndex = written.itemIndex;
      slot.amount = 1;
      // Only type 3 gets uses and only types 0 and 2 get a condition; the other types keep the
      // defaults of the slot.
      if (record->GetType() == 3) slot.usesLeft = static_cast<int16_t>(record->GetFullUses());
      if (record->GetType() == 0 || record->GetType() == 2) {
        slot.condition = static_cast<int16_t>(record->GetMaxCondition());
      }
      // The record keeps its stack size at 1 or more, so the split ends; a
      // negative written amount gives no stack.
      const int32_t stackSize = std::max<int32_t>(record->GetStackSize(), 1);
      int32_t remaining = written.amount;
      // With a stack size of 10, a written amount of 25 becomes stacks of 10, 10 and 5. An amount
      // of 0 gives none.
      while (remaining > 0) {
        slot.amount = static_cast<int16_t>(std::min(stackSize, remaining));
        stacks.push_back(slot);
        remaining -= slot.amount;
      }
    }
    // Replaced only after the loop, which still walks the written items.
    entry.items = std::move(stacks);
  }
  m_prepared = true;
  return true;
}

// Loose containers and mines have no number to match, so their lists are rebuilt from the combat.
// Doors and level containers are updated by number, and entries the combat does not contain keep
// their old state.
void CWorldMapSetting::StoreLevelState(const CCombat& combat) {
  m_looseContainers.clear();
  m_mines.clear();
  // A spot still in the combat is set back to unused by the loop below, so one that is gone ends
  // up as used. This has to come before the loop.
  for (auto& [number, used] : m_spots) used = true;
  const CCombatKnowledge& knowledge = combat.GetKnowledge();
  for (const auto& [id, item] : combat.GetCombatItems()) {
    const bool known = knowledge.KnowsItem(id);
    switch (item->GetKind()) {
      case CCombatItem::kKindContainer: {
        const auto* container = dynamic_cast<const CCombatItemContainer*>(item.get());
        if (container == nullptr) break;
        if (container->IsPlacedByLevel()) {
          CContainerState& entry = m_containers[container->GetContainerNumber()];
          entry.state = item->GetState();
          entry.known = known;
          entry.items = SlotsOf(container->GetContainer());
        } else {
          m_looseContainers.push_back(
              CLooseContainerState{item->GetPosition(), SlotsOf(container->GetContainer()), item->GetState(), known});
        }
        break;
      }
      case CCombatItem::kKindMine: m_mines.push_back(CMineState{item->GetPosition(), known, item->GetSide()}); break;
      case CCombatItem::kKindDoor: {
        const auto* door = dynamic_cast<const CCombatItemDoor*>(item.get());
        // Number 0 marks a door that is not recorded.
        if (door == nullptr || door->GetDoorNumber() == 0) break;
        CDoorState& entry = m_doors[door->GetDoorNumber()];
        entry.known = known;
        entry.open = door->IsOpen();
        // The lock difficulty is not taken from the combat, so the value from the text or the save
        // stays.
        entry.lock = door->GetLock();
        break;
      }
      case CCombatItem::kKindExplosivesSpot: m_spots[item->GetNumber()] = false; break;
      default: break;
    }
  }
}

bool CWorldMapSetting::LoadBody(CBaseStreamIn& stream, uint16_t version) {
  if (version != FileVersion::kWorldMapSetting || stream.HasFailed()) return false;
  // Everything is read into locals first so that a short or corrupt body
  // leaves the record as it was.
  std::array<float, 4> area{};
  for (float& value : area) StreamReadF32(stream, value);
  std::map<int32_t, CDoorState> doors;
  std::map<int32_t, bool> spots;
  std::map<int32_t, CContainerState> containers;
  std::list<CLooseContainerState> looseContainers;
  std::list<CMineState> mines;

  uint32_t count = 0;
  if (!BaseStreamDetail::ReadStoredCount(stream, kDoorSize, count)) return false;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t number = 0;
    CDoorState door;
    StreamReadU32(stream, number);
    StreamReadBool(stream, door.known);
    StreamReadBool(stream, door.open);
    StreamReadI32(stream, door.lock);
    StreamReadI32(stream, door.lockDifficulty);
    // Checked per element, so values from a failed read never enter the map. If a number occurs
    // twice, the later element replaces the earlier.
    if (stream.HasFailed()) return false;
    doors[static_cast<int32_t>(number)] = door;
  }
  if (!BaseStreamDetail::ReadStoredCount(stream, kSpotSize, count)) return false;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t number = 0;
    bool used = false;
    StreamReadU32(stream, number);
    StreamReadBool(stream, used);
    if (stream.HasFailed()) return false;
    spots[static_cast<int32_t>(number)] = used;
  }
  if (!BaseStreamDetail::ReadStoredCount(stream, kContainerSize, count)) return false;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t number = 0;
    CContainerState container;
    StreamReadU32(stream, number);
    StreamReadI32(stream, container.state);
    StreamReadBool(stream, container.known);
    if (stream.HasFailed() || !ReadSlots(stream, container.items)) return false;
    containers[static_cast<int32_t>(number)] = std::move(container);
  }
  if (!BaseStreamDetail::ReadStoredCount(stream, kLooseContainerSize, count)) return false;
  for (uint32_t i = 0; i < count; ++i) {
    CLooseContainerState loose;
    StreamReadI32(stream, loose.state);
    StreamReadBool(stream, loose.known);
    ReadPosition(stream, loose.position);
    if (stream.HasFailed() || !ReadSlots(stream, loose.items)) return false;
    looseContainers.push_back(std::move(loose));
  }
  if (!BaseStreamDetail::ReadStoredCount(stream, kMineSize, count)) return false;
  for (uint32_t i = 0; i < count; ++i) {
    CMineState mine;
    ReadPosition(stream, mine.position);
    StreamReadI32(stream, mine.side);
    StreamReadBool(stream, mine.known);
    if (stream.HasFailed()) return false;
    mines.push_back(mine);
  }
  if (stream.HasFailed()) return false;

  // From here on nothing can fail, so the record changes as a whole or not at all.
  m_area = area;
  m_doors = std::move(doors);
  m_spots = std::move(spots);
  m_containers = std::move(containers);
  m_looseContainers = std::move(looseContainers);
  m_mines = std::move(mines);
  // The flag itself is not in the body; a record that was loaded is taken as prepared.
  m_prepared = true;
  return true;
}

// Writes the area, then five sections, each led by its count. The order of fields differs between
// sections, with the position last before the items for a loose container but first for a mine,
// and LoadBody relies on it.
bool CWorldMapSetting::SaveBody(CBaseStreamOut& stream) {
  CWriter out{stream};
  for (float value : m_area) out.Put(value);
  out.Put(static_cast<uint32_t>(m_doors.size()));
  for (const auto& [number, door] : m_doors) {
    // Numbers are written unsigned and cast back on loading, so a negative one returns unchanged.
    out.Put(static_cast<uint32_t>(number));
    out.PutBool(door.known);
    out.PutBool(door.open);
    out.Put(door.lock);
    out.Put(door.lockDifficulty);
  }
  out.Put(static_cast<uint32_t>(m_spots.size()));
  for (const auto& [number, used] : m_spots) {
    out.Put(static_cast<uint32_t>(number));
    out.PutBool(used);
  }
  out.Put(static_cast<uint32_t>(m_containers.size()));
  for (const auto& [number, container] : m_containers) {
    out.Put(static_cast<uint32_t>(number));
    out.Put(container.state);
    out.PutBool(container.known);
    out.PutSlots(container.items);
  }
  out.Put(static_cast<uint32_t>(m_looseContainers.size()));
  for (const CLooseContainerState& loose : m_looseContainers) {
    out.Put(loose.state);
    out.PutBool(loose.known);
    out.PutPosition(loose.position);
    out.PutSlots(loose.items);
  }
  out.Put(static_cast<uint32_t>(m_mines.size()));
  for (const CMineState& mine : m_mines) {
    out.PutPosition(mine.position);
    out.Put(mine.side);
    out.PutBool(mine.known);
  }
  return out.ok;
}

}  // namespace Logic::KS
