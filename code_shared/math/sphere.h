#pragma once

#include <cstdint>

#include "code_shared/math/bounding_box.h"
#include "code_shared/math/vector3.h"
#include "code_shared/math/vector4.h"

// A sphere: the same four floats as a CMatVector4 (centre, radius).
struct CMatSphere {
  CMatVector3 centre;
  float radius = 0.0f;

  CMatSphere() = default;
  CMatSphere(const CMatVector3& centre_, float radius_) : centre(centre_), radius(radius_) {}

  CMatVector4 ToVector4() const { return CMatVector4(centre, radius); }

  // Centre midway, radius the larger distance from it to min or max.
  void FromBox(const CMatVector3& min, const CMatVector3& max);
  // A sphere around this one and other: centred midway between the two
  // centres, grown until it holds both.
  void Merge(const CMatSphere& other);
};

// A per-axis test: false only when on some axis the centre lies more than the
// radius below min or above max. Near an edge or corner of the box a sphere
// may count as overlapping though it does not touch.
bool SphereOverlapsBox(const CMatSphere& sphere, const CMatBoundingBox& box);

// 0 when SphereOverlapsBox, else 2; never 1.
int32_t ClassifySphereInBox(const CMatSphere& sphere, const CMatBoundingBox& box);
