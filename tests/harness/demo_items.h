#pragma once
// The demo content's items that window tests name by their numbers
// (content/demo/packages/configs/: weapons.txt, ammunition.txt, items.txt,
// clothings.txt), as the state report's item lines give them.
#include <cstdint>

namespace harness::item {

// The assault rifle and a box of its rounds.
inline constexpr int32_t kRifle = 1;
inline constexpr int32_t kRifleRounds = 10;
// The fragmentation grenade.
inline constexpr int32_t kGrenade = 22;
// The medikit.
inline constexpr int32_t kMedikit = 30;
// The field cap (its worn look is a red-brown cap).
inline constexpr int32_t kFieldCap = 40;
// The defuse kit (the mine detector).
inline constexpr int32_t kDefuseKit = 120;
// The mine, as an item in the bag of whoever cleared it.
inline constexpr int32_t kMine = 140;

}  // namespace harness::item
