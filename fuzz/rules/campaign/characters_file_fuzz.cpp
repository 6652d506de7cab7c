// Reads hostile "characters.txt" texts the way the catalogue does, then
// computes the equipment values against a small item catalogue, checking
// the definitions' own limits.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "rules/campaign/catalogue.h"
#include "rules/campaign/character_definition.h"

namespace characters_file_fuzz {

// Registers a weapon as item 12 and ammunition as item 13, so a text can name items that exist as
// well as ones that do not. Each record is moved into the catalogue, so the local pointers are
// empty afterwards.
void RegisterItems(Logic::KS::CCatalogue& catalogue) {
  Logic::KS::CItemWeaponData weapon;
  weapon.bestRange = 4.0f;
  weapon.quality = 100;
  weapon.damage = 30;
  auto rifle = std::make_unique<Logic::KS::CItemRecord>();
  rifle->InitWeapon(weapon, 12, 1);
  catalogue.RegisterItem(12, std::move(rifle));
  Logic::KS::CItemAmmunitionData ammunition;
  ammunition.boxSize = 10;
  auto rounds = std::make_unique<Logic::KS::CItemRecord>();
  rounds->InitAmmunition(ammunition, 13, -1);
  rounds->SetPrice(250);
  catalogue.RegisterItem(13, std::move(rounds));
}

}  // namespace characters_file_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  Logic::KS::CCatalogue catalogue;
  characters_file_fuzz::RegisterItems(catalogue);
  catalogue.ReadCharacters(text);
  // Has to come last: the values depend on both the registered items and the characters read from
  // the text.
  catalogue.ComputeEquipmentValues();
  for (const auto& [name, definition] : catalogue.GetCharacterDefinitions()) {
    // The key and the definition's own name must agree, however the text repeats names.
    if (definition->name != name) std::abort();
    if (definition->traits.size() > Logic::KS::kDefinitionMaxTraits) std::abort();
    for (int32_t trait : definition->traits) {
      // Accepts -1 besides the trait numbers from 0 to kTraitCount - 1.
      if (trait < -1 || trait >= Logic::KS::kTraitCount) std::abort();
    }
    if (definition->equipmentValue < 0) std::abort();
  }
  return 0;
}
