/*
 * Makes small item records for tests, one function per item type, setting the few values tests
 * care about and leaving the rest of the data at its defaults. Each maker hands over an owned
 * record, and Register passes it on to a catalogue and returns a plain pointer for later
 * comparison.
 */
#pragma once

// Item records for the catalogue tests, made the way the equipment loader
// makes them: an initialiser, then the loader's setters.
#include <cstdint>
#include <memory>
#include <utility>

#include "rules/campaign/catalogue.h"
#include "rules/campaign/item_record.h"

namespace CatalogueFixture {

using Logic::KS::CCatalogue;
using Logic::KS::CItemRecord;

// The pointer and the index are read before the record is moved away. The result is null when the
// catalogue refuses the item; otherwise the catalogue owns it and the pointer must not be deleted.
inline const CItemRecord* Register(CCatalogue& catalogue, std::unique_ptr<CItemRecord> record) {
  const CItemRecord* stored = record.get();
  const int16_t index = record->GetItemIndex();
  return catalogue.RegisterItem(index, std::move(record)) ? stored : nullptr;
}

inline std::unique_ptr<CItemRecord> Weapon(int16_t index, int32_t price, int32_t quality) {
  Logic::KS::CItemWeaponData data;
  data.quality = quality;
  auto record = std::make_unique<CItemRecord>();
  // The third value is derived from the index, so weapon 12 gets 112 and weapons with different
  // indexes differ in it.
  record->InitWeapon(data, index, 100 + index);
  record->SetPrice(price);
  record->SetWeight(4);
  return record;
}

inline std::unique_ptr<CItemRecord> Ammunition(int16_t index, int32_t price, int32_t boxSize, int32_t calibre = 9) {
  Logic::KS::CItemAmmunitionData data;
  data.calibre = calibre;
  data.boxSize = boxSize;
  auto record = std::make_unique<CItemRecord>();
  record->InitAmmunition(data, index, -1);
  record->SetPrice(price);
  record->SetWeight(1);
  return record;
}

inline std::unique_ptr<CItemRecord> Clothing(int16_t index, int32_t price) {
  auto record = std::make_unique<CItemRecord>();
  record->InitClothing(Logic::KS::CItemClothingData{}, index, 7);
  record->SetPrice(price);
  record->SetWeight(2);
  return record;
}

// The charges come before the kind: (9, 10, 1, 1, 3) is item 9 at price 10 with one charge, kind 1
// and sub-type 3.
inline std::unique_ptr<CItemRecord> ItemWithUses(int16_t index, int32_t price, int32_t charges, int32_t kind = 0,
                                                 int32_t subType = 0) {
  Logic::KS::CItemUsesData data;
  data.itemKind = kind;
  data.subType = subType;
  data.charges = charges;
  auto record = std::make_unique<CItemRecord>();
  record->InitItem(data, index, 9);
  record->SetPrice(price);
  record->SetWeight(1);
  return record;
}

inline std::unique_ptr<CItemRecord> Collectible(int16_t index, int32_t price, int32_t stackSize) {
  Logic::KS::CItemCollectibleData data;
  data.stackSize = stackSize;
  auto record = std::make_unique<CItemRecord>();
  record->InitCollectible(data, index, -1);
  record->SetPrice(price);
  record->SetWeight(1);
  return record;
}

}  // namespace CatalogueFixture
