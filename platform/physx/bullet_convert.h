/*
 * Overloaded conversions let callers write ToBt or FromBt for a vector, a rotation or a whole
 * pose, the pose versions being built from the other two. Results coming back are cast to float
 * because Bullet's scalar may be double.
 */
#pragma once

// Conversions between the layer's value types and Bullet's; for the
// layer's own sources only.
#include <LinearMath/btTransform.h>

#include "platform/physx/types.h"

namespace nx {

inline btVector3 ToBt(const Vec3& v) { return btVector3(v.x, v.y, v.z); }
inline Vec3 FromBt(const btVector3& v) {
  return Vec3{static_cast<float>(v.x()), static_cast<float>(v.y()), static_cast<float>(v.z())};
}
// Both sides address elements by row, then column, so nothing is transposed.
inline btMatrix3x3 ToBt(const Mat33& m) {
  return btMatrix3x3(m.m[0][0], m.m[0][1], m.m[0][2], m.m[1][0], m.m[1][1], m.m[1][2], m.m[2][0], m.m[2][1], m.m[2][2]);
}
inline Mat33 FromBt(const btMatrix3x3& b) {
  Mat33 m;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) m.m[r][c] = static_cast<float>(b[r][c]);
  return m;
}
inline btTransform ToBt(const Mat34& p) { return btTransform(ToBt(p.M), ToBt(p.t)); }
inline Mat34 FromBt(const btTransform& t) { return Mat34{FromBt(t.getBasis()), FromBt(t.getOrigin())}; }

}  // namespace nx
