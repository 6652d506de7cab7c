#pragma once

// Where the Old Mine's winning plan puts the two mercenaries, in the level's
// ground coordinates (x east, z south): shared by the window plan and the
// headless fight that plays the same positions.
#include <algorithm>
#include <cmath>
#include <cstddef>

#include "rules/tactical/tactical_character.h"

namespace old_mine_plan_points {

struct Ground {
  float x = 0.0f;
  float z = 0.0f;
};

// Where the squad stands when it comes into the level from the mine's own
// yard, north-west of the building and out of the garrison's sight: the plan
// starts there, member 0 (key 1) the farther from the building.
inline constexpr Ground kStart[2] = {{-121.0f, -108.0f}, {-72.0f, -66.0f}};
// A squad that comes in elsewhere (from its march on the map, at the field's
// edge towards where it came from) walks there first, round the field's
// west side along this line, far beside the door posts' view; it counts as
// there within this distance. It walks ducked: the garrison hears about
// 240 units round it, and a member running upright draws its notice from
// as far as 190 units (the squad comes in nearer than that to the west
// door post), while one moving ducked is too quiet to be heard beyond 30
// units.
inline constexpr float kWestEdge = -195.0f;
inline constexpr float kAtTheStart = 10.0f;

// How long a walk may take. A member hit below 15 health, or wounded,
// limps whatever its stance: the slowest gait, at the speed factor of a
// member without agility (0.7) the slowest a member walks, in units a
// second. A walk's path round walls and crates is longer than the straight
// line by up to a half, and the turn and first step take a moment; the
// level runs 60 frames a second.
inline constexpr int kLimpingGait = 3;
inline constexpr float kLimpingSpeed =
    Logic::KS::CTacticalCharacter::kSpeedTable[Logic::KS::CTacticalCharacter::kStanceStanding][kLimpingGait] * 36.0f *
    0.7f;
inline constexpr float kDetour = 1.5f;
inline constexpr int kSetOffFrames = 120;
inline constexpr float kFramesPerSecond = 60.0f;

// The frames a member may take for a walk of this straight length, limping.
inline int WalkFrames(float distance) {
  return kSetOffFrames +
         static_cast<int>(std::ceil(std::max(distance, 0.0f) * kDetour / kLimpingSpeed * kFramesPerSecond));
}

// The garrison's posts: before the door and at the building's east side.
inline constexpr Ground kWestDoorPost{-18.0f, 42.0f};
inline constexpr Ground kEastDoorPost{18.0f, 42.0f};
inline constexpr Ground kEastPost{62.0f, 6.0f};
// West of the building, out of the door posts' sight, and then level with
// them on their flank, facing east along the building's south wall.
inline constexpr Ground kWestApproach[2] = {{-110.0f, 35.0f}, {-110.0f, 50.0f}};
inline constexpr Ground kWestFlank[2] = {{-70.0f, 35.0f}, {-70.0f, 50.0f}};
// Behind the east post's raider, which has come forward to the building's
// east wall: side by side this far north of it, reached from farther north.
inline constexpr float kBehindSpread = 5.0f;
inline constexpr float kBehindView = 75.0f;
inline constexpr float kBehindApproach = 110.0f;
// The building's east and south walls; a raider beyond the east one stands
// at the building's east side, one beyond the south one before it.
inline constexpr float kEastWall = 40.0f;
inline constexpr float kSouthWall = 30.0f;
// The east post's raider is sought this many times; one that has moved this
// far while the two came up behind it is sought again where it stands.
inline constexpr int kEastPostTries = 3;
inline constexpr float kMovedAway = 15.0f;
// How long the two wait, out of its sight, for the roused east post's
// raider to settle at ease before they go round to it: its alarm falls
// back step by step, in 75 seconds at most once nothing rouses it again.
inline constexpr int kSettleFrames = 6000;
// Where the two stand to look in through the doorway at a raider inside:
// on the lines from the raider through points of the doorway west and east
// of its middle, so far beyond the door, reached along them.
inline constexpr Ground kDoorwayPoints[2] = {{-3.0f, 29.0f}, {3.0f, 29.0f}};
inline constexpr float kViewBeyond = 25.0f;
inline constexpr float kApproachBeyond = 50.0f;
// A raider inside that is hit may take cover elsewhere in the room, out of
// sight of the doorway: the two look in at it this many times, each for up
// to this many frames. One that stands farther south than this inside the
// room waits beside the doorway, the wall between it and the yard: the two
// wait for it before the doorway, where it comes into their sight as it
// steps into it.
inline constexpr int kLooksInside = 5;
inline constexpr int kLookFrames = 600;
inline constexpr float kBesideTheDoorway = 10.0f;
// How long the members fire on the raiders an attack ordered them on before
// they are put on guard.
inline constexpr int kAttackFrames = 300;

// Member 0 west of the other, `distance` north of the raider.
inline Ground Behind(const Ground& raider, size_t member, float distance) {
  return {raider.x + (member == 0 ? -kBehindSpread : kBehindSpread), raider.z - distance};
}

// The member's place `beyond` the doorway on the line from the raider: the
// line crosses the room towards the doorway's far side.
inline Ground ThroughTheDoorway(const Ground& raider, size_t member, float beyond) {
  const Ground& door = kDoorwayPoints[raider.x > 0.0f ? member : 1 - member];
  const float dx = door.x - raider.x;
  const float dz = door.z - raider.z;
  const float length = std::hypot(dx, dz);
  const float t = (length + beyond) / length;
  return {raider.x + dx * t, raider.z + dz * t};
}

// Before the middle of the doorway, one behind the other.
inline Ground BeforeTheDoorway(size_t member) { return {0.0f, member == 0 ? 40.0f : 48.0f}; }

}  // namespace old_mine_plan_points
