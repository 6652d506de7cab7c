#pragma once

#include <cstdint>
#include <span>

#include "code_shared/math/bounding_box.h"
#include "code_shared/math/plane.h"
#include "code_shared/math/sphere.h"
#include "code_shared/math/vector3.h"

// A plane of a convex volume (inward normal) with the sign octant of its
// normal, so that a box costs two corner tests.
struct CMatPlaneOctant {
  CMatPlane plane;
  int32_t octant = 0;

  // CMatPlane::FromPoints and the octant of the resulting normal.
  void FromPoints(const CMatVector3& p0, const CMatVector3& p1, const CMatVector3& p2);
};

// As CMatFrustum::ClassifyBoxInFrustum over the list; an empty list gives 0.
int32_t ClassifyBoxInPlanes(const CMatBoundingBox& box, std::span<const CMatPlaneOctant> planes);

// As CMatFrustum::ClassifySphereInFrustum over the list; an empty list gives 0.
int32_t ClassifySphereInPlanes(const CMatSphere& sphere, std::span<const CMatPlaneOctant> planes);
