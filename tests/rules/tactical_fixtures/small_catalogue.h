/*
 * Fills a catalogue with one record for each index in the item enum. FillSmallCatalogue passes the
 * differing values to a helper for each kind of item, which fills a data struct, initialises a
 * record from it and hands that to RegisterRecord. There the price and weight are set and
 * ownership moves to the catalogue. Values the helpers set themselves are shared by all items of
 * that kind.
 */
#pragma once

// The small item catalogue of the tactical tests: one item of each kind the
// tactical rules handle, with round numbers.
#include <cstdint>
#include <memory>
#include <utility>

#include "rules/campaign/catalogue.h"
#include "rules/campaign/item_record.h"

namespace tactical_fixtures {

// Tests look items up by these numbers. The notes beside them repeat values set in
// FillSmallCatalogue, so change both together.
enum : int16_t {
  kRifle = 1,     // rifle class, assault rifle, calibre 9, 30 rounds
  kShotgun = 2,   // rifle class, shotgun, calibre 6, 8 rounds
  kLauncher = 3,  // launcher class, calibre 14 (rocket), 1 round
  kAmmo9 = 10,    // box 30
  kShells = 11,   // calibre 6, 8 projectiles, box 8
  kRocket = 12,   // calibre 14, box 1
  kFragGrenade = 20,
  kStunGrenade = 21,
  kSmokeGrenade = 22,
  kGasGrenade = 23,
  kMine = 24,
  kRemoteCharge = 25,
  kDetonator = 26,
  kMedikit = 30,  // 5 uses
  kToolkit = 31,
  kKey = 32,       // opener, sub type 1
  kCrowbar = 33,   // opener, sub type 2
  kLockPick = 34,  // opener, sub type 3
  kVest = 40,      // armour 20
  kFood = 50,      // consumable, stack 5
};

// Grenade sub types in the order the throw rules name them.
enum : int32_t { kGrenadeFrag = 0, kGrenadeStun = 1, kGrenadeSmoke = 2, kGrenadeGas = 3 };

inline void RegisterRecord(Logic::KS::CCatalogue& catalogue, std::unique_ptr<Logic::KS::CItemRecord> record,
                           int32_t price, int32_t weight) {
  record->SetPrice(price);
  record->SetWeight(weight);
  // Read the index before the move: argument evaluation order is not fixed, so within the call the
  // record pointer could already be empty.
  const int32_t index = record->GetItemIndex();
  catalogue.RegisterItem(index, std::move(record));
}

// Weapons differ only in the parameters; damage, burst, rate, quality and spread are the same for
// each, so tests comparing two weapons see no difference there.
inline void AddWeapon(Logic::KS::CCatalogue& catalogue, int16_t index, int32_t weaponClass, int32_t gunType,
                      int32_t calibre, int32_t clipSize, float bestRange) {
  Logic::KS::CItemWeaponData data;
  data.weaponClass = weaponClass;
  data.gunType = gunType;
  data.calibre = calibre;
  data.quality = 100;
  data.damage = 30;
  data.burst = 3;
  data.rpm = 600;
  data.clipSize = clipSize;
  data.bestRange = bestRange;
  data.spread = 1.0f;
  auto record = std::make_unique<Logic::KS::CItemRecord>();
  record->InitWeapon(data, index, index);
  RegisterRecord(catalogue, std::move(record), 1000, 3000);
}

inline void AddAmmunition(Logic::KS::CCatalogue& catalogue, int16_t index, int32_t calibre, uint32_t projectiles,
                          int32_t boxSize) {
  Logic::KS::CItemAmmunitionData data;
  data.calibre = calibre;
  data.projectiles = projectiles;
  data.boxSize = boxSize;
  data.armorFactor = 1.0f;
  auto record = std::make_unique<Logic::KS::CItemRecord>();
  record->InitAmmunition(data, index, -1);
  RegisterRecord(catalogue, std::move(record), 50, 10);
}

inline void AddUsable(Logic::KS::CCatalogue& catalogue, int16_t index, int32_t kind, int32_t subType, int32_t charges) {
  Logic::KS::CItemUsesData data;
  data.itemKind = kind;
  data.subType = subType;
  data.charges = charges;
  data.efficiency = 50;
  data.range = 10.0f;
  auto record = std::make_unique<Logic::KS::CItemRecord>();
  record->InitItem(data, index, index);
  RegisterRecord(catalogue, std::move(record), 100, 200);
}

inline void FillSmallCatalogue(Logic::KS::CCatalogue& catalogue) {
  // The numbers after the index are weapon class, gun type, calibre, clip size and best range.
  // Calibre ties a weapon to its ammunition below: 9, 6 and 14 each appear once in both groups.
  AddWeapon(catalogue, kRifle, 1, 2, 9, 30, 50.0f);
  AddWeapon(catalogue, kShotgun, 1, 0, 6, 8, 15.0f);
  AddWeapon(catalogue, kLauncher, 0, 6, 14, 1, 80.0f);
  AddAmmunition(catalogue, kAmmo9, 9, 1, 30);
  // The first 8 is the projectile count and the second the box size.
  AddAmmunition(catalogue, kShells, 6, 8, 8);
  AddAmmunition(catalogue, kRocket, 14, 1, 1);
  AddUsable(catalogue, kFragGrenade, 1, kGrenadeFrag, 1);
  AddUsable(catalogue, kStunGrenade, 1, kGrenadeStun, 1);
  AddUsable(catalogue, kSmokeGrenade, 1, kGrenadeSmoke, 1);
  AddUsable(catalogue, kGasGrenade, 1, kGrenadeGas, 1);
  AddUsable(catalogue, kMine, 2, 0, 1);
  AddUsable(catalogue, kRemoteCharge, 4, 1, 1);
  // Shares kind 6 with the toolkit, so only the sub type, 1 here and 0 there, tells them apart.
  AddUsable(catalogue, kDetonator, 6, 1, 1);
  AddUsable(catalogue, kMedikit, 0, 0, 5);
  AddUsable(catalogue, kToolkit, 6, 0, 10);
  // The three openers share kind 5 and differ by sub type; the lock pick alone has 3 charges
  // instead of 1.
  AddUsable(catalogue, kKey, 5, 1, 1);
  AddUsable(catalogue, kCrowbar, 5, 2, 1);
  AddUsable(catalogue, kLockPick, 5, 3, 3);
  {
    Logic::KS::CItemClothingData data;
    data.clothingKind = 4;
    data.armor = 20;
    auto record = std::make_unique<Logic::KS::CItemRecord>();
    record->InitClothing(data, kVest, kVest);
    RegisterRecord(catalogue, std::move(record), 400, 500);
  }
  {
    Logic::KS::CItemConsumableData data;
    data.stackSize = 5;
    auto record = std::make_unique<Logic::KS::CItemRecord>();
    record->InitConsumable(data, kFood, -1);
    RegisterRecord(catalogue, std::move(record), 5, 50);
  }
}

}  // namespace tactical_fixtures
