/*
 * Builds, applies, inverts and combines transforms of three axes and a position, treating points
 * as row vectors. RotateVector does the basic work: TransformPoint adds the position to it, and
 * Multiply runs the other transform's axes and position through the two. The inverse operations
 * take dot products with the axes and divide by |axisX|², which avoids a general matrix inverse
 * but needs a nonzero axis length.
 */
#include "code_shared/math/transform.h"

void CMatTransform::SetIdentity() { *this = kMatIdentityTransform; }

void CMatTransform::SetLookAt(const CMatVector3& eye, const CMatVector3& target, const CMatVector3& up) {
  axisZ = (target - eye).GetNormalized();
  // axisZ has to be set first, as both other axes are built from it. axisY needs no normalising
  // because axisZ and axisX are already perpendicular unit vectors.
  axisX = up.CrossProduct3(axisZ).GetNormalized();
  axisY = axisZ.CrossProduct3(axisX);
  position = eye;
}

CMatMatrix33 CMatTransform::GetRotation() const {
  return CMatMatrix33{axisX.x, axisX.y, axisX.z, axisY.x, axisY.y, axisY.z, axisZ.x, axisZ.y, axisZ.z};
}

void CMatTransform::SetRotation(const CMatMatrix33& rotation) {
  axisX = rotation.GetRow(0);
  axisY = rotation.GetRow(1);
  axisZ = rotation.GetRow(2);
}

CMatVector3 CMatTransform::RotateVector(const CMatVector3& v) const {
  return CMatVector3(v.x * axisX.x + v.y * axisY.x + v.z * axisZ.x, v.x * axisX.y + v.y * axisY.y + v.z * axisZ.y,
                     v.x * axisX.z + v.y * axisY.z + v.z * axisZ.z);
}

CMatVector3 CMatTransform::TransformPoint(const CMatVector3& p) const { return RotateVector(p) + position; }

CMatVector3 CMatTransform::InverseTransformPoint(const CMatVector3& p) const {
  const CMatVector3 d = p - position;
  // With axes of length 2 the local point (1, 0, 0) lies 2 along axisX; its dot product is 4, and
  // dividing by 4 gives back 1.
  return CMatVector3(d.Dot(axisX), d.Dot(axisY), d.Dot(axisZ)) / axisX.LengthSquared();
}

CMatTransform CMatTransform::Multiply(const CMatTransform& other) const {
  CMatTransform result;
  result.axisX = RotateVector(other.axisX);
  result.axisY = RotateVector(other.axisY);
  result.axisZ = RotateVector(other.axisZ);
  result.position = TransformPoint(other.position);
  return result;
}

CMatTransform CMatTransform::GetInverse() const {
  const float scale = axisX.LengthSquared();
  CMatTransform result;
  // The rows of the inverse are the columns of this transform, so each takes one component from
  // all three axes.
  result.axisX = CMatVector3(axisX.x, axisY.x, axisZ.x) / scale;
  result.axisY = CMatVector3(axisX.y, axisY.y, axisZ.y) / scale;
  result.axisZ = CMatVector3(axisX.z, axisY.z, axisZ.z) / scale;
  result.position = -(CMatVector3(position.Dot(axisX), position.Dot(axisY), position.Dot(axisZ)) / scale);
  return result;
}

CMatTransform CMatTransform::GetRelative(const CMatTransform& other) const {
  const float scale = axisX.LengthSquared();
  // Gives what GetInverse().Multiply(other) would, up to rounding, without building the inverse.
  const auto express = [&](const CMatVector3& v) {
    return CMatVector3(v.Dot(axisX), v.Dot(axisY), v.Dot(axisZ)) / scale;
  };
  CMatTransform result;
  result.axisX = express(other.axisX);
  result.axisY = express(other.axisY);
  result.axisZ = express(other.axisZ);
  result.position = express(other.position - position);
  return result;
}

CMatMatrix44 TransformToMatrix44(const CMatTransform& t) {
  return CMatMatrix44{t.axisX.x, t.axisX.y, t.axisX.z, 0.0f, t.axisY.x,    t.axisY.y,    t.axisY.z,    0.0f,
                      t.axisZ.x, t.axisZ.y, t.axisZ.z, 0.0f, t.position.x, t.position.y, t.position.z, 1.0f};
}
