/*
 * Builds, combines, transposes and inverts small row-major float matrices meant for row vectors,
 * so in a product a x b the effect of a comes first. The functions that build a rotation, scaling
 * or projection overwrite the whole object, and angles go straight to the standard trigonometric
 * functions, so they are radians. The 3x3 product sends each row of its left operand through the
 * vector transform, while the 4x4 product and inverse unpack into flat arrays of 16 floats,
 * compute there and pack the result again.
 */
#include <cmath>

#include "code_shared/math/matrix22.h"
#include "code_shared/math/matrix33.h"
#include "code_shared/math/matrix44.h"

// Read with row vectors, (1, 0) becomes (cos, -sin), so a quarter turn sends it to (0, -1); a
// column vector on the right turns the opposite way.
void CMatMatrix22::Rotation(float angle) {
  const float c = std::cos(angle);
  const float s = std::sin(angle);
  m00 = c;
  m01 = -s;
  m10 = s;
  m11 = c;
}

// --- 3x3 -------------------------------------------------------------------

CMatVector3 CMatMatrix33::GetRow(int index) const {
  // Any index other than 0 or 1, negative ones included, selects row 2; SetRow follows the same
  // rule.
  switch (index) {
    case 0: return CMatVector3(m00, m01, m02);
    case 1: return CMatVector3(m10, m11, m12);
    default: return CMatVector3(m20, m21, m22);
  }
}

void CMatMatrix33::SetRow(int index, const CMatVector3& row) {
  switch (index) {
    case 0: m00 = row.x, m01 = row.y, m02 = row.z; break;
    case 1: m10 = row.x, m11 = row.y, m12 = row.z; break;
    default: m20 = row.x, m21 = row.y, m22 = row.z; break;
  }
}

void CMatMatrix33::SetIdentity() { *this = kMatIdentityMatrix33; }

// The signs agree with RotationAxis for the unit axes. With row vectors, a quarter turn about X
// takes (0, 1, 0) to (0, 0, -1).
void CMatMatrix33::RotationCardinal(int axis, float angle) {
  const float c = std::cos(angle);
  const float s = std::sin(angle);
  switch (axis) {
    case 0: *this = CMatMatrix33{1, 0, 0, 0, c, -s, 0, s, c}; break;
    case 1: *this = CMatMatrix33{c, 0, s, 0, 1, 0, -s, 0, c}; break;
    case 2: *this = CMatMatrix33{c, -s, 0, s, c, 0, 0, 0, 1}; break;
    default: SetIdentity(); break;
  }
}

void CMatMatrix33::RotationAxis(const CMatVector3& axis, float angle) {
  const float c = std::cos(angle);
  const float s = std::sin(angle);
  const float x = axis.x;
  const float y = axis.y;
  const float z = axis.z;
  // The axis must not be zero: the division would then give a non-finite l, and the products below
  // would turn into NaN.
  const float l = (1.0f - c) / (x * x + y * y + z * z);
  const float xyl = x * y * l;
  const float xzl = x * z * l;
  const float yzl = y * z * l;
  m00 = x * x * l + c;
  m01 = xyl - z * s;
  m02 = xzl + y * s;
  m10 = xyl + z * s;
  m11 = y * y * l + c;
  m12 = yzl - x * s;
  m20 = xzl - y * s;
  m21 = yzl + x * s;
  m22 = z * z * l + c;
}

// ToEulerAngles reads the angles back from particular elements of this written-out product, so a
// change of order or sign here has to be made there too.
void CMatMatrix33::RotationEuler(const CMatVector3& angles) {
  const float cx = std::cos(angles.x), sx = std::sin(angles.x);
  const float cy = std::cos(angles.y), sy = std::sin(angles.y);
  const float cz = std::cos(angles.z), sz = std::sin(angles.z);
  m00 = cy * cz;
  m01 = -cy * sz;
  m02 = sy;
  m10 = cx * sz + sx * sy * cz;
  m11 = cx * cz - sx * sy * sz;
  m12 = -sx * cy;
  m20 = sx * sz - cx * sy * cz;
  m21 = sx * cz + cx * sy * sz;
  m22 = cx * cy;
}

void CMatMatrix33::Scaling(float sx, float sy, float sz) { *this = CMatMatrix33{sx, 0, 0, 0, sy, 0, 0, 0, sz}; }

CMatMatrix33 CMatMatrix33::GetTransposed() const { return CMatMatrix33{m00, m10, m20, m01, m11, m21, m02, m12, m22}; }

// Row vectors meet the existing matrix first and the added rotation second, so the axis is given
// in the space this matrix maps into.
void CMatMatrix33::RotateAboutAxis(const CMatVector3& axis, float angle) {
  CMatMatrix33 rotation;
  rotation.RotationAxis(axis, angle);
  *this = MultiplyMatrix33(*this, rotation);
}

CMatVector3 CMatMatrix33::RotateVectorByMatrix3(const CMatVector3& v) const {
  return TransformVectorByMatrix3(v, *this);
}

// The dot products multiply by the transpose, which for a scale s is s² times the inverse. With
// twice the identity, (2, 0, 0) gives (4, 0, 0) / 4 = (1, 0, 0). Only row 0 is measured, so the
// other rows must have the same length.
CMatVector3 CMatMatrix33::InverseRotate(const CMatVector3& v) const {
  const CMatVector3 row0 = GetRow(0);
  return CMatVector3(v.Dot(row0), v.Dot(GetRow(1)), v.Dot(GetRow(2))) / row0.LengthSquared();
}

CMatVector3 CMatMatrix33::ToEulerAngles() const {
  // Beyond this |y| the x and z rotations are no longer told apart reliably.
  const float limit = 0.9999f * 1.5707964f;
  // m02 holds sin y. As asin stays within ±pi/2, a matrix built with a larger y comes back as a
  // different triple for the same rotation.
  const float y = std::asin(m02);
  // Both pairs carry the factor cos y, which atan2 cancels while it is positive; near ±pi/2 it
  // vanishes and the angles would come from rounding noise.
  if (y > -limit && y < limit) return CMatVector3(std::atan2(-m12, m22), y, std::atan2(-m01, m00));
  // At y = pi/2, m10 and m11 are sin(x + z) and cos(x + z), so only the sum can be recovered. At
  // -pi/2 they are sin(z - x) and cos(z - x), hence the negation in the last return.
  if (y >= limit) return CMatVector3(std::atan2(m10, m11), y, 0.0f);
  return CMatVector3(-std::atan2(m10, m11), y, 0.0f);
}

CMatMatrix33 MultiplyMatrix33(const CMatMatrix33& a, const CMatMatrix33& b) {
  CMatMatrix33 result;
  // Filling a separate result lets RotateAboutAxis assign the product to its own left operand.
  for (int i = 0; i < 3; ++i) result.SetRow(i, TransformVectorByMatrix3(a.GetRow(i), b));
  return result;
}

CMatVector3 TransformVectorByMatrix3(const CMatVector3& v, const CMatMatrix33& m) {
  return CMatVector3(v.x * m.m00 + v.y * m.m10 + v.z * m.m20, v.x * m.m01 + v.y * m.m11 + v.z * m.m21,
                     v.x * m.m02 + v.y * m.m12 + v.z * m.m22);
}

// --- 4x4 -------------------------------------------------------------------

namespace matrix_cpp {

void ToArray(const CMatMatrix44& m, float (&a)[16]) {
  const float values[16] = {m.m00, m.m01, m.m02, m.m03, m.m10, m.m11, m.m12, m.m13,
                            m.m20, m.m21, m.m22, m.m23, m.m30, m.m31, m.m32, m.m33};
  for (int i = 0; i < 16; ++i) a[i] = values[i];
}

CMatMatrix44 FromArray(const float (&a)[16]) {
  return CMatMatrix44{a[0], a[1], a[2],  a[3],  a[4],  a[5],  a[6],  a[7],
                      a[8], a[9], a[10], a[11], a[12], a[13], a[14], a[15]};
}

}  // namespace matrix_cpp

void CMatMatrix44::SetIdentity() { *this = kMatIdentityMatrix44; }

CMatMatrix44 CMatMatrix44::GetTransposed() const {
  return CMatMatrix44{m00, m10, m20, m30, m01, m11, m21, m31, m02, m12, m22, m32, m03, m13, m23, m33};
}

void CMatMatrix44::SetPerspectiveFov(float fov, float aspect, float nearZ, float farZ) {
  *this = CMatMatrix44{};
  // The clearing above supplies the remaining zeros; m33 = 0 together with m23 = 1 makes w equal
  // to view-space z.
  m11 = 1.0f / std::tan(fov * 0.25f);
  m00 = m11 / aspect;
  m22 = farZ / (farZ - nearZ);
  m23 = 1.0f;
  // With near 1 and far 3, m22 is 1.5 and m32 is -1.5: after the divide by w, z = 1 gives 0 / 1 =
  // 0 and z = 3 gives 3 / 3 = 1. The two distances must differ.
  m32 = -nearZ * farZ / (farZ - nearZ);
}

void CMatMatrix44::SetFixedPerspective() {
  *this = CMatMatrix44{};
  m00 = 1.0f;
  m11 = 1.0f;
  m22 = 0.5f;
  m23 = 1.0f;
  m32 = -1.0f;
}

void CMatMatrix44::SetPerspectiveScale(float sx, float sy, float nearZ, float farZ) {
  *this = CMatMatrix44{};
  m00 = sx;
  m11 = sy;
  m22 = farZ / (farZ - nearZ);
  m23 = 1.0f;
  m32 = -nearZ * farZ / (farZ - nearZ);
}

void CMatMatrix44::SetOrthographic(float width, float height, float nearZ, float farZ) {
  *this = CMatMatrix44{};
  m00 = 2.0f / width;
  m11 = 2.0f / height;
  // Here w stays 1, so depth is linear in z: with near 1 and far 3, z = 2 gives 0.5 x 2 - 0.5 =
  // 0.5.
  m22 = 1.0f / (farZ - nearZ);
  m32 = nearZ / (nearZ - farZ);
  m33 = 1.0f;
}

// The elements are copied first and out is written last, so out may be this matrix itself.
void CMatMatrix44::Inverse(CMatMatrix44& out) const {
  float m[16];
  matrix_cpp::ToArray(*this, m);
  // 2x2 determinants of the upper two rows (s) and the lower two rows (c).
  const float s0 = m[0] * m[5] - m[4] * m[1];
  const float s1 = m[0] * m[6] - m[4] * m[2];
  const float s2 = m[0] * m[7] - m[4] * m[3];
  const float s3 = m[1] * m[6] - m[5] * m[2];
  const float s4 = m[1] * m[7] - m[5] * m[3];
  const float s5 = m[2] * m[7] - m[6] * m[3];
  const float c5 = m[10] * m[15] - m[14] * m[11];
  const float c4 = m[9] * m[15] - m[13] * m[11];
  const float c3 = m[9] * m[14] - m[13] * m[10];
  const float c2 = m[8] * m[15] - m[12] * m[11];
  const float c1 = m[8] * m[14] - m[12] * m[10];
  const float c0 = m[8] * m[13] - m[12] * m[9];
  // Expansion by 2x2 minors: each s is paired with the c of the two other columns, so the indices
  // of a pair add up to 5.
  const float det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
  const float inv = 1.0f / det;
  float r[16];
  r[0] = (m[5] * c5 - m[6] * c4 + m[7] * c3) * inv;
  r[1] = (-m[1] * c5 + m[2] * c4 - m[3] * c3) * inv;
  r[2] = (m[13] * s5 - m[14] * s4 + m[15] * s3) * inv;
  r[3] = (-m[9] * s5 + m[10] * s4 - m[11] * s3) * inv;
  r[4] = (-m[4] * c5 + m[6] * c2 - m[7] * c1) * inv;
  r[5] = (m[0] * c5 - m[2] * c2 + m[3] * c1) * inv;
  r[6] = (-m[12] * s5 + m[14] * s2 - m[15] * s1) * inv;
  r[7] = (m[8] * s5 - m[10] * s2 + m[11] * s1) * inv;
  r[8] = (m[4] * c4 - m[5] * c2 + m[7] * c0) * inv;
  r[9] = (-m[0] * c4 + m[1] * c2 - m[3] * c0) * inv;
  r[10] = (m[12] * s4 - m[13] * s2 + m[15] * s0) * inv;
  r[11] = (-m[8] * s4 + m[9] * s2 - m[11] * s0) * inv;
  r[12] = (-m[4] * c3 + m[5] * c1 - m[6] * c0) * inv;
  r[13] = (m[0] * c3 - m[1] * c1 + m[2] * c0) * inv;
  r[14] = (-m[12] * s3 + m[13] * s1 - m[14] * s0) * inv;
  r[15] = (m[8] * s3 - m[9] * s1 + m[10] * s0) * inv;
  out = matrix_cpp::FromArray(r);
}

// The result is not divided by w; after a perspective matrix the caller has to do that to obtain
// depth.
CMatVector4 TransformVector4ByMatrix4(const CMatVector4& v, const CMatMatrix44& m) {
  return CMatVector4(
      v.x * m.m00 + v.y * m.m10 + v.z * m.m20 + v.w * m.m30, v.x * m.m01 + v.y * m.m11 + v.z * m.m21 + v.w * m.m31,
      v.x * m.m02 + v.y * m.m12 + v.z * m.m22 + v.w * m.m32, v.x * m.m03 + v.y * m.m13 + v.z * m.m23 + v.w * m.m33);
}

CMatMatrix44 MultiplyMatrix44(const CMatMatrix44& a, const CMatMatrix44& b) {
  float x[16], y[16], r[16];
  matrix_cpp::ToArray(a, x);
  matrix_cpp::ToArray(b, y);
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      r[i * 4 + j] = x[i * 4] * y[j] + x[i * 4 + 1] * y[4 + j] + x[i * 4 + 2] * y[8 + j] + x[i * 4 + 3] * y[12 + j];
    }
  }
  return matrix_cpp::FromArray(r);
}
