#pragma once

#include <cstdint>

#include "code_shared/math/bounding_box.h"
#include "code_shared/math/vector3.h"

// A plane: p lies at signed distance normal.p + d. Frustum and convex-volume
// planes have inward normals, so "in front" means inside.
struct CMatPlane {
  CMatVector3 normal;
  float d = 0.0f;

  CMatPlane() = default;
  CMatPlane(const CMatVector3& normal_, float d_) : normal(normal_), d(d_) {}
  // The plane through point with the given normal.
  CMatPlane(const CMatVector3& normal_, const CMatVector3& point) : normal(normal_), d(-normal_.Dot(point)) {}

  // The plane through three points, normal (p1 - p0) x (p2 - p0) normalised;
  // edges and normal shorter than 2^-23 are left unscaled, so collinear points
  // give a zero normal and d = 0.
  void FromPoints(const CMatVector3& p0, const CMatVector3& p1, const CMatVector3& p2);

  float DistanceTo(const CMatVector3& p) const { return normal.Dot(p) + d; }
  // kMatBehind when below 0, kMatInFront when above, kMatOnPlane when exactly 0.
  int32_t GetSide(const CMatVector3& p) const;
};

// Bit 2 when x >= 0, bit 1 when y >= 0, bit 0 when z >= 0 (-0 counts as >= 0).
int32_t GetSignOctant(const CMatVector3& v);

// GetSide of the box corner of the octant; kMatBehind for an octant above 7.
int32_t ClassifyBoxCornerByOctant(const CMatPlane& plane, int32_t octant, const CMatBoundingBox& box);

// With octant the sign octant of the plane's normal: the corner of the octant
// lies farthest inside and that of octant ^ 7 farthest outside, so two corner
// tests classify the box. kMatCrossing for an octant above 7.
int32_t ClassifyBoxAgainstPlane(const CMatPlane& plane, int32_t octant, const CMatBoundingBox& box);

// All eight corners tested; a corner on the plane counts as not behind.
int32_t ClassifyBoxCornersAgainstPlane(const CMatPlane& plane, const CMatBoundingBox& box);
