#pragma once

#include "code_shared/math/vector3.h"

// A 3x3 float matrix stored row by row (mij: row i, column j). Vectors are row
// vectors multiplied on the left, so the rows of a rotation are the images of
// the X, Y and Z axes. Zero by default.
struct CMatMatrix33 {
  float m00 = 0.0f, m01 = 0.0f, m02 = 0.0f;
  float m10 = 0.0f, m11 = 0.0f, m12 = 0.0f;
  float m20 = 0.0f, m21 = 0.0f, m22 = 0.0f;

  CMatVector3 GetRow(int index) const;
  void SetRow(int index, const CMatVector3& row);

  void SetIdentity();
  // Rotation by angle about the X (0), Y (1) or Z (2) axis; the identity for
  // any other index.
  void RotationCardinal(int axis, float angle);
  // Rotation about an axis. Only the (1 - cos) terms are normalised by the
  // axis length, so the result is a rotation only for a unit axis.
  void RotationAxis(const CMatVector3& axis, float angle);
  // RotationCardinal(0, x) x RotationCardinal(1, y) x RotationCardinal(2, z).
  void RotationEuler(const CMatVector3& angles);
  void Scaling(float sx, float sy, float sz);
  CMatMatrix33 GetTransposed() const;
  CMatMatrix33 Transpose() const { return GetTransposed(); }
  // this := this x RotationAxis(axis, angle)
  void RotateAboutAxis(const CMatVector3& axis, float angle);

  // v x this
  CMatVector3 RotateVectorByMatrix3(const CMatVector3& v) const;
  // (v.row0, v.row1, v.row2) / |row0|²: v times the inverse of a rotation with
  // a uniform scale.
  CMatVector3 InverseRotate(const CMatVector3& v) const;

  // The angles (x, y, z) whose RotationEuler gives this matrix. Near y =
  // ±pi/2 (gimbal lock) z is 0 and x takes the whole remaining rotation.
  CMatVector3 ToEulerAngles() const;
};

inline constexpr CMatMatrix33 kMatIdentityMatrix33{1, 0, 0, 0, 1, 0, 0, 0, 1};

// a x b
CMatMatrix33 MultiplyMatrix33(const CMatMatrix33& a, const CMatMatrix33& b);

// v x m = v.x row0 + v.y row1 + v.z row2
CMatVector3 TransformVectorByMatrix3(const CMatVector3& v, const CMatMatrix33& m);
