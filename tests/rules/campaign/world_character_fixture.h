/*
 * Supplies the catalogue, definitions and small helpers that the character tests build on.
 * FillCatalogue registers one record for each index of the enum through the Add functions, which
 * fill a data structure, wrap it in a record and pass it to AddRecord. The tests' expected numbers
 * rest on these values, such as armour 10 and 20 on the torso, so a change here shifts results
 * there. The network double collects added statistics and achievements instead of sending them
 * anywhere.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "code_shared/base/memory_stream_out.h"
#include "rules/campaign/catalogue.h"
#include "rules/campaign/character_definition.h"
#include "rules/campaign/character_statistics.h"
#include "rules/campaign/item_record.h"
#include "rules/campaign/item_slot.h"

// A small catalogue and helpers shared by the character tests.
namespace world_character_fixture {

using namespace Logic::KS;

// Item indices of the test catalogue.
enum : int16_t {
  kRifle = 1,        // class Rifle, assault rifle, calibre 9, 30 rounds
  kPistol = 2,       // class HandGun, handgun, calibre 13, 12 rounds
  kKnife = 3,        // class Knife
  kSniper = 4,       // class Rifle, sniper rifle, calibre 12, BestRange 100
  kAmmo9 = 10,       // calibre 9, box 10, stack 50
  kAmmo13 = 11,      // calibre 13, box 12, stack 60
  kAmmo9Other = 12,  // a second calibre-9 kind (higher index)
  kCap = 20,
  kGasMask = 21,  // glasses with Property 1
  kTorso = 22,
  kVest = 23,
  kLegs = 24,
  kFeet = 25,
  kSunglasses = 26,
  kMedikit = 30,  // 3 uses, Requirement 10
  kToolkit = 31,
  kDefuseKit = 32,
  kLockPick = 33,  // opener, SubType 3
  kCrowbar = 34,   // opener, SubType 2
  kMine = 35,
  kExplosive = 36,
  kGrenade = 37,     // SubType 2
  kRifleScope = 40,  // attachment for class Rifle
  kSilencer = 41,    // attachment for class HandGun
  kFood = 50,        // consumable, stack 5
  kCoin = 60,        // collectible, stack 10
};

// Takes over the record and registers it under its own index. The index is read into a local
// first, because the pointer is empty once it has been moved into the call.
inline void AddRecord(CCatalogue& catalogue, std::unique_ptr<CItemRecord> record, int32_t weight) {
  record->SetWeight(weight);
  const int32_t index = record->GetItemIndex();
  catalogue.RegisterItem(index, std::move(record));
}

// Quality, damage and weight are the same for all weapons, so differences between them come from
// class, gun type, calibre, clip size and range.
inline void AddWeapon(CCatalogue& catalogue, int16_t index, int32_t weaponClass, int32_t gunType, int32_t calibre,
                      int32_t clipSize, float bestRange) {
  CItemWeaponData data;
  data.weaponClass = weaponClass;
  data.gunType = gunType;
  data.calibre = calibre;
  data.quality = 100;
  data.damage = 30;
  data.clipSize = clipSize;
  data.bestRange = bestRange;
  auto record = std::make_unique<CItemRecord>();
  record->InitWeapon(data, index, 0);
  AddRecord(catalogue, std::move(record), 3000);
}

inline void AddAmmunition(CCatalogue& catalogue, int16_t index, int32_t calibre, int32_t boxSize) {
  CItemAmmunitionData data;
  data.calibre = calibre;
  data.boxSize = boxSize;
  auto record = std::make_unique<CItemRecord>();
  record->InitAmmunition(data, index, -1);
  AddRecord(catalogue, std::move(record), 10);
}

// The four camouflage values follow each other, so a test can tell which one was read: a base of
// 10 gives night 10, urban 11, woods 12 and desert 13.
inline void AddClothing(CCatalogue& catalogue, int16_t index, int32_t kind, int32_t armor, int32_t property,
                        int32_t camo) {
  CItemClothingData data;
  data.clothingKind = kind;
  data.armor = armor;
  data.camoNight = camo;
  data.camoUrban = camo + 1;
  data.camoWoods = camo + 2;
  data.camoDesert = camo + 3;
  data.property = property;
  auto record = std::make_unique<CItemRecord>();
  record->InitClothing(data, index, 0);
  AddRecord(catalogue, std::move(record), 500);
}

// Each item made here has three charges. Kind and subtype decide what it can be used for, and a
// requirement above 0 asks for that much skill.
inline void AddUsable(CCatalogue& catalogue, int16_t index, int32_t kind, int32_t subType, int32_t requirement) {
  CItemUsesData data;
  data.itemKind = kind;
  data.subType = subType;
  data.charges = 3;
  data.requirement = requirement;
  auto record = std::make_unique<CItemRecord>();
  record->InitItem(data, index, 0);
  AddRecord(catalogue, std::move(record), 200);
}

// The class must equal the weaponClass of a weapon for the attachment to belong to it. Class 1
// covers both the rifle and the sniper rifle, class 2 the pistol.
inline void AddAttachment(CCatalogue& catalogue, int16_t index, int32_t weaponClass) {
  CItemAttachmentData data;
  data.weaponClass = weaponClass;
  data.accuracy = 5;
  auto record = std::make_unique<CItemRecord>();
  record->InitAttachment(data, index, 0);
  AddRecord(catalogue, std::move(record), 100);
}

inline void FillCatalogue(CCatalogue& catalogue) {
  AddWeapon(catalogue, kRifle, 1, 2, 9, 30, 50.0f);
  AddWeapon(catalogue, kPistol, 2, 1, 13, 12, 20.0f);
  // The knife has calibre 0 and clip size 0, as it takes no ammunition.
  AddWeapon(catalogue, kKnife, 3, 6, 0, 0, 2.0f);
  AddWeapon(catalogue, kSniper, 1, 3, 12, 5, 100.0f);
  AddAmmunition(catalogue, kAmmo9, 9, 10);
  AddAmmunition(catalogue, kAmmo13, 13, 12);
  // Same calibre as kAmmo9 but a box of 20 instead of 10, so the amount shows which of the two was
  // used.
  AddAmmunition(catalogue, kAmmo9Other, 9, 20);
  AddClothing(catalogue, kCap, 0, 5, 2, 1);
  // The fifth argument is the property. The gas mask alone has 1 and the others have 2, which is
  // how tests tell it from the sunglasses of the same clothing kind.
  AddClothing(catalogue, kGasMask, 2, 1, 1, 0);
  AddClothing(catalogue, kTorso, 3, 10, 2, 10);
  AddClothing(catalogue, kVest, 4, 20, 2, 0);
  AddClothing(catalogue, kLegs, 5, 4, 2, 5);
  AddClothing(catalogue, kFeet, 6, 2, 2, 0);
  AddClothing(catalogue, kSunglasses, 2, 0, 2, 0);
  AddUsable(catalogue, kMedikit, 0, 0, 10);
  AddUsable(catalogue, kToolkit, 6, 0, 0);
  AddUsable(catalogue, kDefuseKit, 3, 0, 0);
  // Lock pick and crowbar share kind 5 and differ by subtype alone, so code that checks just the
  // kind would mix them up.
  AddUsable(catalogue, kLockPick, 5, 3, 0);
  AddUsable(catalogue, kCrowbar, 5, 2, 0);
  AddUsable(catalogue, kMine, 2, 0, 0);
  AddUsable(catalogue, kExplosive, 4, 0, 0);
  AddUsable(catalogue, kGrenade, 1, 2, 0);
  AddAttachment(catalogue, kRifleScope, 1);
  AddAttachment(catalogue, kSilencer, 2);
  {
    CItemConsumableData data;
    data.stackSize = 5;
    auto record = std::make_unique<CItemRecord>();
    record->InitConsumable(data, kFood, -1);
    AddRecord(catalogue, std::move(record), 50);
  }
  {
    CItemCollectibleData data;
    data.stackSize = 10;
    auto record = std::make_unique<CItemRecord>();
    record->InitCollectible(data, kCoin, -1);
    AddRecord(catalogue, std::move(record), 1);
  }
}

// A definition with every attribute and skill at `value`.
inline std::unique_ptr<CCharacterDefinition> MakeDefinition(const std::string& name, int32_t side, int32_t value) {
  auto definition = std::make_unique<CCharacterDefinition>(name, side);
  // One value for everything keeps expected results easy to work out. A test that must know which
  // attribute was read overwrites single entries afterwards.
  for (int32_t& stat : definition->stats) stat = value;
  return definition;
}

// Remembers every statistic call.
class CRecordingNetwork : public CNetwork {
 public:
  struct CCall {
    int32_t statistic;
    int32_t amount;
    // Comparing both fields lets a test match the whole list of calls, in order, with one equality
    // check.
    friend bool operator==(const CCall&, const CCall&) = default;
  };
  std::vector<CCall> added;
  std::vector<int32_t> achievements;

  void UnlockAchievement(int32_t achievement) override { achievements.push_back(achievement); }
  // Setting a statistic is ignored and reading one gives 0, so code under test cannot build on
  // totals it added earlier.
  void SetStatFloat(int32_t, float) override {}
  void SetStatInt(int32_t, int32_t) override {}
  void AddStatInt(int32_t statistic, int32_t delta) override { added.push_back({statistic, delta}); }
  float GetStatFloat(int32_t) override { return 0.0f; }
  int32_t GetStatInt(int32_t) override { return 0; }
  void StoreStats() override {}
};

// A slot of the given values, in field order.
inline Logic::KS::CItemSlot MakeSlot(int16_t itemIndex, int16_t amount, int16_t condition, int16_t uses) {
  // Starts from a default slot, so a field that is not set below keeps its default.
  Logic::KS::CItemSlot slot;
  slot.itemIndex = itemIndex;
  slot.amount = amount;
  slot.condition = condition;
  slot.usesLeft = uses;
  return slot;
}

// The stream position, not the size of the buffer, tells how many bytes were written.
inline std::vector<uint8_t> BytesOf(const CBaseMemoryStreamOut& out) {
  return std::vector<uint8_t>(out.GetBuffer(), out.GetBuffer() + out.GetPosition());
}

}  // namespace world_character_fixture
