#pragma once

#include <vector>

#include "code_shared/math/bounding_box.h"
#include "code_shared/math/plane_octant.h"
#include "code_shared/math/transform.h"
#include "code_shared/math/vector3.h"

// A box with its own axes: each axis is the half-extent vector along one box
// axis, around the centre.
struct CMatOrientedBox {
  CMatVector3 axis0;
  CMatVector3 axis1;
  CMatVector3 axis2;
  CMatVector3 centre;

  CMatOrientedBox() = default;
  // The local box placed by the transform.
  CMatOrientedBox(const CMatBoundingBox& local, const CMatTransform& transform);

  // The six face planes (-axis1, +axis1, -axis0, +axis0, -axis2, +axis2). For
  // axes that are not mirrored (axis0 x axis1 along axis2) every normal points
  // into the box, so the list classifies with 0 meaning inside.
  void GetPlanes(std::vector<CMatPlaneOctant>& planes) const;
};
