/*
 * Supplies the fixed items and person from which characters are built for loading and saving. Fill
 * registers the item records in a catalogue, and MakeDefinition returns a person whose starting
 * items name those records by index, so the two have to be changed together.
 */
#pragma once

// The items and the person that the character fuzz target and its seeds
// share: one of every item type, indices 1 to 9.
#include <memory>

#include "rules/campaign/catalogue.h"
#include "rules/campaign/character_definition.h"
#include "rules/campaign/item_record.h"

namespace world_character_fuzz_catalogue {

inline void Fill(Logic::KS::CCatalogue& catalogue) {
  using namespace Logic::KS;
  // Takes ownership of the record. The index is read into a local first because the order in which
  // call arguments are evaluated is unspecified, and a moved-from pointer must not be
  // dereferenced.
  const auto add = [&catalogue](std::unique_ptr<CItemRecord> record) {
    record->SetWeight(100);
    const int32_t index = record->GetItemIndex();
    catalogue.RegisterItem(index, std::move(record));
  };
  CItemWeaponData rifle;
  rifle.weaponClass = 1;
  rifle.gunType = 2;
  // The same calibre as the rounds below, so the catalogue holds ammunition that matches this
  // weapon.
  rifle.calibre = 9;
  rifle.quality = 90;
  rifle.clipSize = 30;
  rifle.bestRange = 40.0f;
  auto record = std::make_unique<CItemRecord>();
  record->InitWeapon(rifle, 1, 0);
  add(std::move(record));
  CItemAmmunitionData rounds;
  rounds.calibre = 9;
  rounds.boxSize = 10;
  // The previous record was moved into the catalogue, which left this pointer null, so each item
  // needs a new one.
  record = std::make_unique<CItemRecord>();
  record->InitAmmunition(rounds, 2, -1);
  add(std::move(record));
  CItemClothingData vest;
  vest.clothingKind = 4;
  vest.armor = 20;
  record = std::make_unique<CItemRecord>();
  record->InitClothing(vest, 3, 0);
  add(std::move(record));
  CItemUsesData medikit;
  medikit.charges = 3;
  record = std::make_unique<CItemRecord>();
  record->InitItem(medikit, 4, 0);
  add(std::move(record));
  CItemAttachmentData scope;
  scope.weaponClass = 2;
  record = std::make_unique<CItemRecord>();
  record->InitAttachment(scope, 5, 0);
  add(std::move(record));
  CItemConsumableData food;
  food.stackSize = 5;
  record = std::make_unique<CItemRecord>();
  record->InitConsumable(food, 6, -1);
  add(std::move(record));
  CItemCollectibleData coin;
  coin.stackSize = 10;
  record = std::make_unique<CItemRecord>();
  record->InitCollectible(coin, 7, -1);
  add(std::move(record));
  CItemClothingData mask;
  mask.clothingKind = 2;
  mask.property = 1;
  record = std::make_unique<CItemRecord>();
  record->InitClothing(mask, 8, 0);
  add(std::move(record));
}

inline std::unique_ptr<Logic::KS::CCharacterDefinition> MakeDefinition() {
  auto definition = std::make_unique<Logic::KS::CCharacterDefinition>("Beryl", 0);
  definition->traits = {4, 22, 28};
  definition->relatedPersons[Logic::KS::kRelatedLiked0] = "Corwin";
  // Each index has to be one that Fill registers; index 2, the rounds, is listed twice.
  definition->startingItems = {1, 2, 2, 3, 4, 5, 6, 7, 8};
  definition->level = 2;
  return definition;
}

}  // namespace world_character_fuzz_catalogue
