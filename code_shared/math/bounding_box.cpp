/*
 * Measures, transforms and cuts axis-aligned boxes, and builds and merges bounding spheres. The
 * three mapping methods share one helper that maps the eight corners and grows a new box around
 * them, so a rotated box comes back axis-aligned and often larger. The plane cut walks the box
 * edges as rays, relying on the corner order of GetCorners.
 */
#include "code_shared/math/bounding_box.h"

#include <cmath>

#include "code_shared/math/matrix33.h"
#include "code_shared/math/matrix44.h"
#include "code_shared/math/plane.h"
#include "code_shared/math/ray.h"
#include "code_shared/math/scalar.h"
#include "code_shared/math/sphere.h"
#include "code_shared/math/transform.h"
#include "code_shared/math/vector4.h"

namespace bounding_box_cpp {

// The box around eight mapped points.
template <class Map>
CMatBoundingBox BoxAroundCorners(const CMatBoundingBox& box, Map map) {
  CMatVector3 corners[8];
  box.GetCorners(corners);
  const CMatVector3 first = map(corners[0]);
  // Starting from the first mapped corner, not from a default box, keeps the origin out of the
  // result.
  CMatBoundingBox result(first, first);
  for (int i = 1; i < 8; ++i) result.Extend(map(corners[i]));
  return result;
}

float ShrinkByHalfExtent(float offset, float half) {
  if (half == 0.0f) return offset;
  if (offset > half) return offset - half;
  if (offset < -half) return offset + half;
  return 0.0f;
}

}  // namespace bounding_box_cpp

void CMatBoundingBox::Extend(const CMatVector3& p) {
  min.Set(MinFloat(min.x, p.x), MinFloat(min.y, p.y), MinFloat(min.z, p.z));
  max.Set(MaxFloat(max.x, p.x), MaxFloat(max.y, p.y), MaxFloat(max.z, p.z));
}

CMatVector3 CMatBoundingBox::ClosestPoint(const CMatVector3& p) const {
  return CMatVector3(p.x < min.x ? min.x : MinFloat(max.x, p.x), p.y < min.y ? min.y : MinFloat(max.y, p.y),
                     p.z < min.z ? min.z : MinFloat(max.z, p.z));
}

float CMatBoundingBox::DistanceToPoint(const CMatVector3& p) const {
  if (Contains(p)) return 0.0f;
  using bounding_box_cpp::ShrinkByHalfExtent;
  // For a box from 0 to 2 on every axis and the point (5, 1, 6), the offset (4, 0, 5) shrinks by
  // the half extent 1 to (3, 0, 4), a distance of 5.
  const CMatVector3 offset = p - GetCenter();
  const CMatVector3 half = GetSize() * 0.5f;
  return CMatVector3(ShrinkByHalfExtent(offset.x, half.x), ShrinkByHalfExtent(offset.y, half.y),
                     ShrinkByHalfExtent(offset.z, half.z))
      .Length();
}

CMatBoundingBox CMatBoundingBox::Transformed(const CMatTransform& transform) const {
  return bounding_box_cpp::BoxAroundCorners(*this, [&](const CMatVector3& p) { return transform.TransformPoint(p); });
}

CMatBoundingBox CMatBoundingBox::TransformedByMatrix(const CMatMatrix33& matrix) const {
  return bounding_box_cpp::BoxAroundCorners(*this,
                                            [&](const CMatVector3& p) { return TransformVectorByMatrix3(p, matrix); });
}

CMatRectFloat CMatBoundingBox::ProjectToRect(const CMatMatrix44& matrix) const {
  const CMatBoundingBox projected = bounding_box_cpp::BoxAroundCorners(*this, [&](const CMatVector3& p) {
    CMatVector3 result;
    result.FromHomogeneous(TransformVector4ByMatrix4(CMatVector4(p, 1.0f), matrix));
    return result;
  });
  return CMatRectFloat{projected.min.x, projected.min.y, projected.max.x, projected.max.y};
}

int32_t CMatBoundingBox::IntersectPlane(const CMatPlane& plane, CMatVector3 (&points)[6]) const {
  // Pairs of indices into the GetCorners order, each differing on one axis; changing that order
  // breaks this table.
  static constexpr int kEdges[12][2] = {{0, 1}, {0, 3}, {0, 4}, {1, 2}, {1, 5}, {2, 3},
                                        {2, 6}, {3, 7}, {4, 5}, {4, 7}, {5, 6}, {6, 7}};
  CMatVector3 corners[8];
  GetCorners(corners);
  int32_t count = 0;
  for (const auto& edge : kEdges) {
    const CMatVector3& from = corners[edge[0]];
    const CMatVector3 along = corners[edge[1]] - from;
    const float length = along.Length();
    const CMatRay ray(from, along.GetNormalized());
    const CMatRayPlaneHit hit(ray, plane);
    // An edge nearly parallel to the plane has no usable crossing; the negated test also drops
    // NaN.
    if (!(std::fabs(hit.denominator) > 1e-5f)) continue;
    const float t = hit.numerator / hit.denominator;
    // The ray direction has unit length, so t is a distance along the edge; the small margins keep
    // crossings right at a corner.
    if (!(t >= -1e-7f && t < length + 1e-5f)) continue;
    const CMatVector3 point = from + ray.direction * t;
    bool duplicate = false;
    // A plane through a corner meets several edges there, and only the first such point is kept.
    // Points stay in edge-table order, which need not run around the outline.
    for (int32_t i = 0; i < count && !duplicate; ++i) duplicate = (points[i] - point).LengthSquared() <= 1e-7f;
    if (duplicate) continue;
    points[count++] = point;
    if (count == 6) break;
  }
  return count;
}

void CMatSphere::FromBox(const CMatVector3& min, const CMatVector3& max) {
  centre = (min + max) / 2.0f;
  radius = MaxFloat((centre - min).Length(), (centre - max).Length());
}

// Uses the midpoint of the centres and grows the radius until both spheres fit, which need not
// give the smallest sphere. Centres 10 apart with radii 1 and 3 give 3, then 5 + 1 = 6, then 5 + 3
// = 8.
void CMatSphere::Merge(const CMatSphere& other) {
  const CMatVector3 middle = (centre + other.centre) / 2.0f;
  float r = MaxFloat(radius, other.radius);
  const float da = (middle - centre).Length();
  const float db = (middle - other.centre).Length();
  if (radius > r - da) r = da + radius;
  if (other.radius > r - db) r = db + other.radius;
  centre = middle;
  radius = r;
}
