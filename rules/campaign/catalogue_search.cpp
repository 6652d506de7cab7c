/*
 * Searches the registered items and prices the definitions. The map is ordered by index, so the
 * first match is the one with the lowest index.
 */
#include "rules/campaign/catalogue.h"

namespace Logic::KS {

const CItemRecord* CCatalogue::FindItemOfKind(int32_t itemKind, int32_t subType) const {
  for (const auto& [index, record] : m_items) {
    const CItemUsesData* data = record->GetItemData();
    if (data != nullptr && data->itemKind == itemKind && data->subType == subType) return record.get();
  }
  return nullptr;
}

const CItemRecord* CCatalogue::FindAmmunitionFor(int32_t calibre) const {
  for (const auto& [index, record] : m_items) {
    const CItemAmmunitionData* data = record->GetAmmunitionData();
    if (data != nullptr && data->calibre == calibre) return record.get();
  }
  return nullptr;
}

void CCatalogue::ComputeEquipmentValues() {
  // Indexes not yet registered are skipped, so running this too early would leave their value out.
  for (auto& [name, definition] : m_definitions) definition->ComputeEquipmentValue(*this);
}

}  // namespace Logic::KS
