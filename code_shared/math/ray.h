#pragma once

#include <cstdint>

#include "code_shared/math/bounding_box.h"
#include "code_shared/math/plane.h"
#include "code_shared/math/vector3.h"

// A ray: the points origin + t x direction. The direction need not be unit
// length; t is measured in units of it.
struct CMatRay {
  CMatVector3 origin;
  CMatVector3 direction;

  CMatRay() = default;
  CMatRay(const CMatVector3& origin_, const CMatVector3& direction_) : origin(origin_), direction(direction_) {}
};

// Answer of the ray tests: the ray parameter of the hit is numerator /
// denominator (kept apart so that hits compare without a division).
struct CMatRayPlaneHit {
  bool hit = false;
  float numerator = 0.0f;
  float denominator = 0.0f;

  CMatRayPlaneHit() = default;
  CMatRayPlaneHit(bool hit_, float numerator_, float denominator_)
      : hit(hit_), numerator(numerator_), denominator(denominator_) {}
  // Ray against plane. A ray parallel to the plane (|normal.direction| below
  // 2^-23) gives numerator = denominator = 0 and hits only when its origin
  // lies on the plane. Otherwise numerator / denominator is the parameter of
  // the intersection, and hit says whether it lies at the origin or ahead of
  // it (t >= 0).
  CMatRayPlaneHit(const CMatRay& ray, const CMatPlane& plane);
};

// Ray against box: {hit, near, 1} with `far` set to the farthest face hit. Only
// faces at t > 0 count, so from inside the box near equals far (the exit).
CMatRayPlaneHit IntersectRayBox(const CMatRay& ray, const CMatBoundingBox& box, float& far);

// The nearest triangle hit by the segment t in [0, 1] of the ray, both faces
// counting. Triangles are three consecutive 16-bit indices; vertex k's position
// is the first three floats at vertexData + k x stride (stride 0 means 12).
// Without a hit: {false, 1, 0}. The caller guarantees that every index names a
// vertex of vertexData.
CMatRayPlaneHit IntersectRayTriangles(const CMatRay& ray, const void* vertexData, const uint16_t* indices,
                                      uint32_t triangleCount, uint32_t stride);

// IntersectRayTriangles with the arguments in the order the scene code uses.
inline CMatRayPlaneHit RayIntersectTriangles(const CMatRay& ray, const void* vertexData, uint32_t stride,
                                             const uint16_t* indices, uint32_t triangleCount) {
  return IntersectRayTriangles(ray, vertexData, indices, triangleCount, stride);
}

// IntersectRayTriangles with 16-byte vertices.
CMatRayPlaneHit IntersectRayTriangleList(const CMatRay& ray, const void* vertexData, const uint16_t* indices,
                                         uint32_t triangleCount);

// What the ray test reads of a display mesh: 16-byte vertices with the
// position first, and a 16-bit index list of three indices a triangle.
struct CMatRayMeshData {
  const void* vertexData = nullptr;
  const uint16_t* indices = nullptr;
  uint32_t indexCount = 0;
};

// IntersectRayTriangles over indexCount / 3 triangles of 16-byte vertices.
CMatRayPlaneHit IntersectRayMesh(const CMatRay& ray, const CMatRayMeshData& mesh);
