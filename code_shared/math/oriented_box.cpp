/*
 * Turns a local box and a transform into a centre with three half-extent vectors, derives face
 * planes from its corners, and classifies boxes and spheres against such plane lists. Each plane's
 * octant is stored with it, so the box test need not work out the normal's signs again.
 */
#include "code_shared/math/oriented_box.h"

#include "code_shared/math/classification.h"

CMatOrientedBox::CMatOrientedBox(const CMatBoundingBox& local, const CMatTransform& transform)
    : axis0(transform.axisX * ((local.max.x - local.min.x) / 2.0f)),
      axis1(transform.axisY * ((local.max.y - local.min.y) / 2.0f)),
      axis2(transform.axisZ * ((local.max.z - local.min.z) / 2.0f)),
      centre(transform.TransformPoint((local.min + local.max) / 2.0f)) {}

void CMatOrientedBox::GetPlanes(std::vector<CMatPlaneOctant>& planes) const {
  // Corner centre + s0 axis0 + s1 axis1 + s2 axis2 for signs s = +1 or -1.
  const auto corner = [this](float s0, float s1, float s2) { return centre + axis0 * s0 + axis1 * s1 + axis2 * s2; };
  planes.assign(6, CMatPlaneOctant{});
  // The point order sets the normal's direction. With unit axes along X, Y and Z, the edges here
  // are (2, 0, 2) and (2, 0, 0), whose cross product (0, 4, 0) points inward from the -axis1 face.
  planes[0].FromPoints(corner(-1, -1, -1), corner(1, -1, 1), corner(1, -1, -1));
  planes[1].FromPoints(corner(-1, 1, -1), corner(1, 1, 1), corner(-1, 1, 1));
  planes[2].FromPoints(corner(-1, -1, -1), corner(-1, 1, 1), corner(-1, -1, 1));
  planes[3].FromPoints(corner(1, -1, -1), corner(1, 1, 1), corner(1, 1, -1));
  planes[4].FromPoints(corner(-1, -1, -1), corner(1, 1, -1), corner(-1, 1, -1));
  planes[5].FromPoints(corner(-1, -1, 1), corner(1, 1, 1), corner(1, -1, 1));
}

void CMatPlaneOctant::FromPoints(const CMatVector3& p0, const CMatVector3& p1, const CMatVector3& p2) {
  plane.FromPoints(p0, p1, p2);
  octant = GetSignOctant(plane.normal);
}

int32_t ClassifyBoxInPlanes(const CMatBoundingBox& box, std::span<const CMatPlaneOctant> planes) {
  int32_t result = kMatInside;
  for (const CMatPlaneOctant& entry : planes) {
    const int32_t side = ClassifyBoxAgainstPlane(entry.plane, entry.octant, box);
    if (side == kMatOutside) return kMatOutside;
    // Crossing is only remembered, because a later plane may still put the box outside.
    if (side == kMatCrossing) result = kMatCrossing;
  }
  return result;
}

int32_t ClassifySphereInPlanes(const CMatSphere& sphere, std::span<const CMatPlaneOctant> planes) {
  bool crossing = false;
  for (const CMatPlaneOctant& entry : planes) {
    // This is a true distance only for a unit normal. With radius 2, -3 is outside, while -2 and 2
    // both count as crossing.
    const float s = entry.plane.DistanceTo(sphere.centre);
    if (s < -sphere.radius) return kMatOutside;
    if (s <= sphere.radius) crossing = true;
  }
  return crossing ? kMatCrossing : kMatInside;
}
