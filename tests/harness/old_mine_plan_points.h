#pragma once

// Where the squad stands in the Old Mine and how long its walks and attacks
// may take, in the level's ground coordinates (x east, z south): shared by
// the window tests' orders and the headless fight tests.
#include <algorithm>
#include <cmath>

#include "rules/tactical/tactical_character.h"

namespace old_mine_plan_points {

struct Ground {
  float x = 0.0f;
  float z = 0.0f;
};

// Where the squad stands when it comes into the level from the mine's own
// yard, north-west of the building, behind the garrison's backs: member 0
// (key 1) the farther from the building.
inline constexpr Ground kStart[2] = {{-121.0f, -108.0f}, {-72.0f, -66.0f}};
// The line along the field's west side, by which a squad that came in from
// its march at the south-west walks up to the start, ducked.
inline constexpr float kWestEdge = -195.0f;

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
// How long a player waits on an attack ordered on a raider before ordering
// the next one.
inline constexpr int kAttackFrames = 300;

}  // namespace old_mine_plan_points
