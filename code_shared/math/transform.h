#pragma once

#include "code_shared/math/matrix33.h"
#include "code_shared/math/matrix44.h"
#include "code_shared/math/vector3.h"

// A 3x4 transform: three axes and a position, the 4x4 matrix with rows
// (axisX, 0), (axisY, 0), (axisZ, 0), (position, 1). A point p maps to
// p.x axisX + p.y axisY + p.z axisZ + position. The axes need not be unit
// length; the inverse operations assume three orthogonal axes of one common
// length (divide by |axisX|²). Zero by default.
struct CMatTransform {
  CMatVector3 axisX;
  CMatVector3 axisY;
  CMatVector3 axisZ;
  CMatVector3 position;

  constexpr CMatTransform() = default;
  constexpr CMatTransform(const CMatVector3& x, const CMatVector3& y, const CMatVector3& z, const CMatVector3& p)
      : axisX(x), axisY(y), axisZ(z), position(p) {}
  // Axes from the rows of `axes`, then the position: a plain copy of twelve floats.
  constexpr CMatTransform(const CMatMatrix33& axes, const CMatVector3& p)
      : axisX(axes.m00, axes.m01, axes.m02), axisY(axes.m10, axes.m11, axes.m12), axisZ(axes.m20, axes.m21, axes.m22),
        position(p) {}
  constexpr CMatTransform(const CMatTransform&) = default;
  CMatTransform& operator=(const CMatTransform&) = default;

  void SetIdentity();
  // Frame at eye looking at target: axisZ forward, axisX = up x axisZ, both
  // normalised (zero when degenerate), axisY = axisZ x axisX.
  void SetLookAt(const CMatVector3& eye, const CMatVector3& target, const CMatVector3& up);

  CMatMatrix33 GetRotation() const;
  void SetRotation(const CMatMatrix33& rotation);

  // p x the 3x3 part
  CMatVector3 RotateVector(const CMatVector3& v) const;
  // p x the 3x3 part + position
  CMatVector3 TransformPoint(const CMatVector3& p) const;
  CMatVector3 InverseTransformPoint(const CMatVector3& p) const;

  // other first, then this: M(result) = M(other) x M(this).
  CMatTransform Multiply(const CMatTransform& other) const;
  CMatTransform GetInverse() const;
  // other expressed in this one's space: M(other) x M(this)⁻¹.
  CMatTransform GetRelative(const CMatTransform& other) const;
  // The same as GetRelative: other seen from this.
  CMatTransform ToLocalFrame(const CMatTransform& other) const { return GetRelative(other); }
};

inline constexpr CMatTransform kMatIdentityTransform{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};

CMatMatrix44 TransformToMatrix44(const CMatTransform& transform);
