#pragma once

#include "code_shared/math/vector3.h"

// Angle arithmetic in radians, single precision.

// angle - 2pi x floor(angle / 2pi + 0.5): the angle wrapped into [-pi, pi].
float WrapAngle(float angle);

// The signed difference b - a wrapped into [-pi, pi).
float AngleDifference(float a, float b);

// a + AngleDifference(a, b) x t, wrapped into [-pi, pi).
float InterpolateAngle(float a, float b, float t);

// (cos pitch cos yaw, sin pitch, cos pitch sin yaw): yaw measured from +X
// towards +Z.
CMatVector3 DirectionFromAngles(float yaw, float pitch);

// yaw = atan2(v.x, v.z) (from +Z towards +X) and pitch = asin(v.y / |v|). Not
// the inverse of DirectionFromAngles: the yaw comes back as pi/2 - yaw. A zero
// vector gives a NaN pitch.
void AnglesFromDirection(const CMatVector3& v, float& yaw, float& pitch);
