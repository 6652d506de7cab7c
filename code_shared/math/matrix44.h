#pragma once

#include "code_shared/math/vector4.h"

// A 4x4 float matrix stored row by row; row vectors on the left. Projections
// follow the left-handed depth 0..1 convention: depth 0 at the near plane, 1
// at the far plane, w taken from view-space z. Zero by default.
struct CMatMatrix44 {
  float m00 = 0.0f, m01 = 0.0f, m02 = 0.0f, m03 = 0.0f;
  float m10 = 0.0f, m11 = 0.0f, m12 = 0.0f, m13 = 0.0f;
  float m20 = 0.0f, m21 = 0.0f, m22 = 0.0f, m23 = 0.0f;
  float m30 = 0.0f, m31 = 0.0f, m32 = 0.0f, m33 = 0.0f;

  void SetIdentity();
  CMatMatrix44 GetTransposed() const;
  // Perspective from a field of view: m11 = 1 / tan(fov x 0.25) (a quarter,
  // not half, of the given angle), m00 = m11 / aspect.
  void SetPerspectiveFov(float fov, float aspect, float nearZ, float farZ);
  // The fixed matrix that maps view-space z 2 to depth 0 and infinity to 0.5.
  void SetFixedPerspective();
  void SetPerspectiveScale(float sx, float sy, float nearZ, float farZ);
  void SetOrthographic(float width, float height, float nearZ, float farZ);
  // General inverse by cofactors. The determinant is not tested: a singular
  // matrix gives non-finite values.
  void Inverse(CMatMatrix44& out) const;
};

inline constexpr CMatMatrix44 kMatIdentityMatrix44{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// v x m
CMatVector4 TransformVector4ByMatrix4(const CMatVector4& v, const CMatMatrix44& m);

// a x b
CMatMatrix44 MultiplyMatrix44(const CMatMatrix44& a, const CMatMatrix44& b);
