/*
 * Tests boxes, spheres and points against boxes and planes, and builds planes from three points.
 * The box and sphere tests compare one axis at a time and stop at the first gap. The plane tests
 * reduce a box to its corners and ask GetSide about each: the octant versions need one or two
 * corners chosen from the signs of the normal, while ClassifyBoxCornersAgainstPlane needs no
 * octant and may visit all eight.
 */
#include <cmath>

#include "code_shared/math/bounding_box.h"
#include "code_shared/math/classification.h"
#include "code_shared/math/plane.h"
#include "code_shared/math/sphere.h"

namespace volume_cpp {

// 2^-23: shorter vectors are left unscaled instead of being blown up.
constexpr float kTinyLength = 1.1920929e-7f;

CMatVector3 NormalizeIfLong(const CMatVector3& v) {
  const float length = v.Length();
  return length > kTinyLength ? v / length : v;
}

}  // namespace volume_cpp

// --- boxes and spheres -----------------------------------------------------

void CMatBoundingBox::GetCorners(CMatVector3 (&corners)[8]) const {
  // This order walks around the min.z face and then the max.z face. It is not the octant
  // numbering: corners[1] is octant 2.
  corners[0] = CMatVector3(min.x, min.y, min.z);
  corners[1] = CMatVector3(min.x, max.y, min.z);
  corners[2] = CMatVector3(max.x, max.y, min.z);
  corners[3] = CMatVector3(max.x, min.y, min.z);
  corners[4] = CMatVector3(min.x, min.y, max.z);
  corners[5] = CMatVector3(min.x, max.y, max.z);
  corners[6] = CMatVector3(max.x, max.y, max.z);
  corners[7] = CMatVector3(max.x, min.y, max.z);
}

CMatVector3 CMatBoundingBox::GetOctantCorner(int32_t octant) const {
  // Bit 4 selects max.x, bit 2 max.y and bit 1 max.z, so octant 5 is (max.x, min.y, max.z).
  return CMatVector3((octant & 4) ? max.x : min.x, (octant & 2) ? max.y : min.y, (octant & 1) ? max.z : min.z);
}

bool CMatBoundingBox::Contains(const CMatVector3& p) const {
  return min.x <= p.x && p.x <= max.x && min.y <= p.y && p.y <= max.y && min.z <= p.z && p.z <= max.z;
}

bool BoundingBoxesOverlap(const CMatBoundingBox& a, const CMatBoundingBox& b) {
  if (a.min.x > b.max.x || b.min.x > a.max.x) return false;
  if (a.min.y > b.max.y || b.min.y > a.max.y) return false;
  if (a.min.z > b.max.z || b.min.z > a.max.z) return false;
  return true;
}

int32_t ClassifyBoxInBox(const CMatBoundingBox& a, const CMatBoundingBox& b) {
  if (!BoundingBoxesOverlap(a, b)) return kMatOutside;
  // The comparisons are strict, so a box that shares a face with b from within, or equals b,
  // counts as crossing.
  if (a.min.x > b.min.x && a.max.x < b.max.x && a.min.y > b.min.y && a.max.y < b.max.y && a.min.z > b.min.z &&
      a.max.z < b.max.z) {
    return kMatInside;
  }
  return kMatCrossing;
}

bool SphereOverlapsBox(const CMatSphere& sphere, const CMatBoundingBox& box) {
  const CMatVector3& c = sphere.centre;
  const float r = sphere.radius;
  if (box.min.x - c.x > r || c.x - box.max.x > r) return false;
  if (box.min.y - c.y > r || c.y - box.max.y > r) return false;
  if (box.min.z - c.z > r || c.z - box.max.z > r) return false;
  return true;
}

int32_t ClassifySphereInBox(const CMatSphere& sphere, const CMatBoundingBox& box) {
  return SphereOverlapsBox(sphere, box) ? kMatInside : kMatOutside;
}

// --- planes ----------------------------------------------------------------

void CMatPlane::FromPoints(const CMatVector3& p0, const CMatVector3& p1, const CMatVector3& p2) {
  // The edges are scaled before the cross product so that their lengths do not decide whether its
  // result passes the kTinyLength test. Points on one line still give a normal of about zero.
  const CMatVector3 e1 = volume_cpp::NormalizeIfLong(p1 - p0);
  const CMatVector3 e2 = volume_cpp::NormalizeIfLong(p2 - p0);
  normal = volume_cpp::NormalizeIfLong(e1.CrossProduct3(e2));
  d = -normal.Dot(p0);
}

int32_t CMatPlane::GetSide(const CMatVector3& p) const {
  const float distance = DistanceTo(p);
  if (distance < 0.0f) return kMatBehind;
  if (distance > 0.0f) return kMatInFront;
  return kMatOnPlane;
}

int32_t GetSignOctant(const CMatVector3& v) {
  // A component of 0 counts as positive: (1, -1, 0) gives 4 + 0 + 1 = 5. GetOctantCorner then
  // picks the box corner farthest along the vector.
  return (v.x >= 0.0f ? 4 : 0) | (v.y >= 0.0f ? 2 : 0) | (v.z >= 0.0f ? 1 : 0);
}

int32_t ClassifyBoxCornerByOctant(const CMatPlane& plane, int32_t octant, const CMatBoundingBox& box) {
  if (octant > 7) return kMatBehind;
  return plane.GetSide(box.GetOctantCorner(octant));
}

int32_t ClassifyBoxAgainstPlane(const CMatPlane& plane, int32_t octant, const CMatBoundingBox& box) {
  if (octant > 7) return kMatCrossing;
  // With the octant of the plane's normal, this corner is the farthest along it; if even that one
  // is behind, the whole box is. Flipping all three bits gives the opposite corner, the nearest
  // one: octant 5 becomes 2.
  if (plane.GetSide(box.GetOctantCorner(octant)) == kMatBehind) return kMatOutside;
  return plane.GetSide(box.GetOctantCorner(octant ^ 7)) == kMatInFront ? kMatInside : kMatCrossing;
}

int32_t ClassifyBoxCornersAgainstPlane(const CMatPlane& plane, const CMatBoundingBox& box) {
  CMatVector3 corners[8];
  box.GetCorners(corners);
  int behind = 0;
  int notBehind = 0;
  for (const CMatVector3& corner : corners) {
    if (plane.GetSide(corner) == kMatBehind) {
      ++behind;
    } else {
      ++notBehind;
    }
    // One corner on each side settles the answer, so the rest are skipped. Corners on the plane
    // count as not behind.
    if (behind > 0 && notBehind > 0) return kMatCrossing;
  }
  return behind == 8 ? kMatOutside : kMatInside;
}
