#pragma once

#include <cstdint>

#include "code_shared/math/bounding_box.h"
#include "code_shared/math/matrix44.h"
#include "code_shared/math/plane.h"
#include "code_shared/math/sphere.h"
#include "code_shared/math/vector3.h"

// The view frustum of a view-projection matrix, with inward planes and the
// sign octant of each plane's normal so that a box costs at most two corner
// tests a plane.
struct CMatFrustum {
  // Plane order.
  static constexpr int kNear = 0;
  static constexpr int kFar = 1;
  static constexpr int kRight = 2;
  static constexpr int kLeft = 3;
  static constexpr int kTop = 4;
  static constexpr int kBottom = 5;

  CMatMatrix44 matrix;
  // Perspective: from origin to the near and far face centres; orthographic:
  // half the depth each.
  float nearDistance = 0.0f;
  float farDistance = 0.0f;
  // Perspective: the eye; orthographic: midway between the face centres.
  CMatVector3 origin;
  CMatVector3 forward;  // unit, near face centre to far face centre
  CMatVector3 up;       // unit, near face centre to the middle of its top edge
  CMatVector3 right;    // unit, near face centre to the middle of its right edge
  CMatPlane planes[6];  // near, far, right, left, top, bottom
  // Near face at clip (x, y) = (-1,-1), (-1,+1), (+1,+1), (+1,-1); then the far
  // face in the same order.
  CMatVector3 corners[8];
  int32_t octants[6] = {0, 0, 0, 0, 0, 0};

  // The clip-space box: x and y in [-1, 1], z in [0, 1].
  CMatFrustum();
  explicit CMatFrustum(const CMatMatrix44& viewProjection);

  void ComputeCorners();
  void ComputePlanesAndOctants();

  // 2 as soon as a plane has the box outside, else 1 when any plane crosses
  // it, else 0.
  int32_t ClassifyBoxInFrustum(const CMatBoundingBox& box) const;
  // The same answer as ClassifyBoxInFrustum(box) != 2 with one corner test a
  // plane.
  bool BoxVisibleInFrustum(const CMatBoundingBox& box) const;
  // A sphere touching a plane from inside is crossing.
  int32_t ClassifySphereInFrustum(const CMatSphere& sphere) const;
};
