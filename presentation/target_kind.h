#pragma once

#include <cstdint>

namespace Game::KS {

// The mouse control's target kinds: what the player asks for (the combat HUD
// sets a requested kind) and what the target context settles on for the thing
// under the cursor. The numbers are the ones the HUD, the cursor and the state
// report exchange, so they stay plain integers.
namespace TargetKind {
enum Value : uint32_t {
  kAuto = 0,  // nothing requested: the target decides
  kAttack = 1,
  kMelee = 2,
  kPlantExplosivesTimed = 3,   // explosives with mode 1
  kPlantExplosivesRemote = 4,  // explosives with mode 2
  kPlantMine = 5,
  kThrowFirst = 6,  // 6 to 9: throws, one per grenade slot
  kThrowLast = 9,
  kMove = 10,
  kMoveFacing = 11,  // a move dragged out to a facing arrow
  kUseObject = 12,
  kDisarm = 13,
  kContainer = 14,
  kTrade = 15,
  kHeal = 16,
  kRepair = 17,
  kDoor = 18,
  kDoorKey = 19,
  kDoorCrowbar = 20,
  kDoorLockPick = 21,
  kLadder = 22,
  kTalk = 23,
};

constexpr bool IsThrow(uint32_t kind) { return kind >= kThrowFirst && kind <= kThrowLast; }
}  // namespace TargetKind

}  // namespace Game::KS
