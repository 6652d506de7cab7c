/*
 * Counts pieces by applying one rule for a single slot to every slot of an inventory or container
 * and adding up the results.
 */
#include "rules/campaign/item_units.h"

#include "rules/campaign/catalogue.h"
#include "rules/campaign/character_inventory.h"
#include "rules/campaign/item_container.h"
#include "rules/campaign/item_record.h"
#include "rules/campaign/item_slot.h"

namespace Logic::KS {

int32_t CountItemUnits(const CCatalogue& catalogue, const CItemSlot& slot) {
  if (!slot.IsOccupied()) return 0;
  const CItemRecord* record = catalogue.GetItem(slot.itemIndex);
  // An occupied slot whose index the catalogue does not hold still counts as one piece.
  return record != nullptr && IsStackableItemType(record->GetType()) ? slot.amount : 1;
}

int32_t CountItemUnits(const CCatalogue& catalogue, const CWorldCharacterInventory& inventory) {
  int32_t units = 0;
  for (int32_t area = 0; area < CWorldCharacterInventory::kBodySlotCount; ++area)
    units += CountItemUnits(catalogue, inventory.GetSlot(area, 0));
  // The bag is addressed as the area number that follows the last body area, while each body area
  // above has its slot at index 0.
  for (int32_t index = 0; index < CWorldCharacterInventory::kBagSlotCount; ++index)
    units += CountItemUnits(catalogue, inventory.GetSlot(CWorldCharacterInventory::kBodySlotCount, index));
  return units;
}

int32_t CountItemUnits(const CCatalogue& catalogue, const CContainer& container) {
  int32_t units = 0;
  for (const auto& [number, slot] : container.GetSlots()) units += CountItemUnits(catalogue, slot);
  return units;
}

}  // namespace Logic::KS
