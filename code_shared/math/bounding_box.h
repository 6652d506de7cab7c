#pragma once

#include <cstdint>

#include "code_shared/math/rect_float.h"
#include "code_shared/math/vector3.h"

struct CMatMatrix33;
struct CMatMatrix44;
struct CMatPlane;
struct CMatTransform;

// An axis-aligned box; faces belong to the box.
struct CMatBoundingBox {
  CMatVector3 min;
  CMatVector3 max;

  CMatBoundingBox() = default;
  CMatBoundingBox(const CMatVector3& min_, const CMatVector3& max_) : min(min_), max(max_) {}

  CMatVector3 GetCenter() const { return (min + max) * 0.5f; }
  // (min.x, min.y, min.z), (min.x, max.y, min.z), (max.x, max.y, min.z),
  // (max.x, min.y, min.z), then the same four with max.z.
  void GetCorners(CMatVector3 (&corners)[8]) const;
  // The corner of a sign octant (bit 2: max.x, bit 1: max.y, bit 0: max.z).
  CMatVector3 GetOctantCorner(int32_t octant) const;
  bool Contains(const CMatVector3& p) const;

  CMatVector3 GetSize() const { return max - min; }
  // Grows the box to contain p.
  void Extend(const CMatVector3& p);
  // p clamped into the box.
  CMatVector3 ClosestPoint(const CMatVector3& p) const;
  // 0 inside; else the length of what remains of the offset from the centre
  // once each axis loses its part within the half extent (an axis of zero
  // extent keeps its whole offset).
  float DistanceToPoint(const CMatVector3& p) const;

  // The box around the eight corners carried by the transform.
  CMatBoundingBox Transformed(const CMatTransform& transform) const;
  // The box around the eight corners times the matrix (no offset).
  CMatBoundingBox TransformedByMatrix(const CMatMatrix33& matrix) const;
  // The rectangle (min x, min y, max x, max y) around the corners as (x, y, z,
  // 1) times the matrix, divided by w: for a view-projection matrix the box's
  // clip-space rectangle. Corners at w = 0 give non-finite values.
  CMatRectFloat ProjectToRect(const CMatMatrix44& matrix) const;
  CMatRectFloat ScreenRect(const CMatMatrix44& viewProjection) const { return ProjectToRect(viewProjection); }

  // Where the twelve edges cross the plane: at most 6 points, near-duplicates
  // (squared distance within 1e-7) dropped. Returns the count.
  int32_t IntersectPlane(const CMatPlane& plane, CMatVector3 (&points)[6]) const;
};

// Touching boxes overlap.
bool BoundingBoxesOverlap(const CMatBoundingBox& a, const CMatBoundingBox& b);

// a against b: 2 when disjoint, 0 when a lies strictly inside b on every axis,
// else 1 (so a box against itself is 1).
int32_t ClassifyBoxInBox(const CMatBoundingBox& a, const CMatBoundingBox& b);
