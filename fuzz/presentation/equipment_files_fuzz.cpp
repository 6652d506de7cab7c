// Reads a hostile equipment file the way the campaign does: the first byte
// picks which of the six files the rest is, read into an empty catalogue.
// Every description kept must have its record in the catalogue under its
// id, of the file's record type.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "presentation/equipment_table.h"
#include "rules/campaign/catalogue.h"

namespace equipment_files_fuzz {

// Stands in for the file system: whatever name a loader asks for, it gets the fuzz input as the
// file's text.
class CText : public Logic::KS::CCatalogueFileSource {
 public:
  explicit CText(std::string text) : m_text(std::move(text)) {}
  bool ReadWholeFile(const std::string&, std::string& text) const override {
    // Copies rather than moves, so a second read would get the full text again.
    text = m_text;
    return true;
  }

 private:
  std::string m_text;
};

// Aborts unless the catalogue has a record under this id with the expected type and the same item
// index. Ids must lie within 0 to 32767.
void Check(const Logic::KS::CCatalogue& catalogue, int32_t id, uint32_t type) {
  const Logic::KS::CItemRecord* record = catalogue.GetItem(id);
  if (id < 0 || id > 32767 || record == nullptr || record->GetType() != type || record->GetItemIndex() != id) {
    std::abort();
  }
}

}  // namespace equipment_files_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace Game::KS;
  using namespace equipment_files_fuzz;
  if (size == 0) return 0;
  // Skips the byte that picks the file; an input of one byte gives an empty text.
  const CText text(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
  Logic::KS::CCatalogue catalogue;
  size_t kept = 0;
  if (data[0] % 6 == 0) {
    const CEquipmentRegistry registry("weapons", text, nullptr, &catalogue);
    // Weapons and attachments share one catalogue, so an id kept in both lists would fail one of
    // the two type checks.
    for (const auto& [id, weapon] : registry.GetWeapons()) Check(catalogue, id, Logic::KS::kItemTypeWeapon);
    for (const auto& [id, attachment] : registry.GetAttachments()) Check(catalogue, id, Logic::KS::kItemTypeAttachment);
    kept = registry.GetWeapons().size() + registry.GetAttachments().size();
  } else {
    CEquipmentTable table;
    uint32_t type = 0;
    // Zero was handled above, so the default case is 5. A first byte of 7 gives 1 and loads
    // clothings.
    switch (data[0] % 6) {
      case 1:
        table.LoadClothings("clothings", text, &catalogue);
        type = Logic::KS::kItemTypeClothing;
        break;
      case 2:
        table.LoadItems("items", text, &catalogue);
        type = Logic::KS::kItemTypeItem;
        break;
      case 3:
        table.LoadAmmunition("ammunition", text, &catalogue);
        type = Logic::KS::kItemTypeAmmunition;
        break;
      case 4:
        table.LoadConsumables("consumables", text, &catalogue);
        type = Logic::KS::kItemTypeConsumable;
        break;
      default:
        table.LoadCollectibles("collectibles", text, &catalogue);
        type = Logic::KS::kItemTypeCollectible;
        break;
    }
    // Here the walk goes from the catalogue back to the table: each record must have a description
    // there, and be of the type just loaded.
    for (const auto& [id, record] : catalogue.GetItems()) {
      if (table.Find(id) == nullptr) std::abort();
      Check(catalogue, id, type);
    }
    kept = table.GetCount();
  }
  // The checks above go one way only; equal counts close the other. Three descriptions kept
  // against two records, for example, would abort.
  if (kept != catalogue.GetItems().size()) std::abort();
  return 0;
}
