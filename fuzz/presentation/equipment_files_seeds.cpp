/*
 * Builds seven equipment file seeds, each a kind byte followed by the file's text. The texts mix
 * ordinary entries with odd ones, such as missing commas, a repeated id, stray braces and a
 * negative stack size.
 */
#include <cstdint>
#include <string>
#include <vector>

std::vector<std::vector<uint8_t>> KstFuzzSeeds() {
  // The order must match the target's choice by first byte: weapons, clothings, items, ammunition,
  // consumables, collectibles. The last text includes id 40000, above the 32767 that the target
  // accepts for a kept record.
  const std::vector<std::string> files[6] = {
      {"// weapons\nWeapon(1, Rifle)\n{\n  GunType AssaultRifle Ammunition 5_56mm Damage 34 BestRange 12.0\n"
       "  StanceFactor 2 1.5 /* standing */ Burst 3 RPM 600 ClipSize 30 Icon 0 0 0 96 32 Picture 0 0 0 3\n"
       "  AnchorPoint 1 2 3 DisableAttachments Deliverable\n}\nAttachment(7, Rifle) { Silencing 80 ResourceId 4 }\n",
       "Weapon(2 HandGun) { Damage 20 } Weapon(2, Knife) { { } } Weapon 3 { } Shield(4) {}\n* stop"},
      {"Clothing(6, Vest 3001)\n{\n  Armor 20 CamoWoods 10 Property // none\n}\nClothing(7, Cap, 9) { }"},
      {"Item(20, Grenade 2001) { SubType 1 Range 30.0 Efficiency 15 Charges 2 Requirement 5 }\n"
       "Item(140, Mine) { /x\n Range 40 }"},
      {"Ammunition(10) { Ammunition 120cal Damage Physical Projectiles 8 BoxSize 12 ArmorFactor 0.5 }"},
      {"Consumable(50, Food) { StackSize 5 Efficiency 10 } Consumable(51, Pie) { StackSize -3 }"},
      {"Collectible(809) { StackSize 1000 ConvertToMoney Weight 0 Price 1 }\nCollectible(40000) { }"},
  };
  std::vector<std::vector<uint8_t>> seeds;
  for (uint8_t kind = 0; kind < 6; ++kind) {
    for (const std::string& text : files[kind]) {
      // Braces make this a vector holding the one byte; parentheses would make it a vector of that
      // many zeros.
      std::vector<uint8_t> seed{kind};
      seed.insert(seed.end(), text.begin(), text.end());
      seeds.push_back(std::move(seed));
    }
  }
  return seeds;
}
