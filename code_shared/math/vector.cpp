/*
 * Holds the vector operations that need a square root or the full CMatVector4 type, and the choice
 * of a perpendicular vector.
 */
#include <cmath>

#include "code_shared/math/vector2.h"
#include "code_shared/math/vector3.h"
#include "code_shared/math/vector4.h"

float CMatVector2::Length() const { return std::sqrt(x * x + y * y); }

float CMatVector3::Length() const { return std::sqrt(LengthSquared()); }

void CMatVector3::FromHomogeneous(const CMatVector4& v) {
  // v.w must not be 0, or the results are not finite.
  const float inv = 1.0f / v.w;
  Set(v.x * inv, v.y * inv, v.z * inv);
}

CMatVector3 CMatVector3::GetNormalized() const {
  const float length = Length();
  const float factor = length > 0.0f ? 1.0f / length : 0.0f;
  return *this * factor;
}

CMatVector3 PerpendicularVector3(const CMatVector3& v) {
  // Squares compare sizes without regard to sign. For (1, 2, 3) x is smallest, giving (0, 3, -2),
  // whose dot product with v is 6 - 6 = 0.
  const float xx = v.x * v.x;
  const float yy = v.y * v.y;
  const float zz = v.z * v.z;
  if (yy > xx) {
    if (xx < zz) return CMatVector3(0.0f, v.z, -v.y);  // v x X
  } else if (yy < zz) {
    return CMatVector3(-v.z, 0.0f, v.x);  // v x Y
  }
  return CMatVector3(v.y, -v.x, 0.0f);  // v x Z
}

CMatVector3 CMatVector3::GetPerpendicular() const { return PerpendicularVector3(*this); }
