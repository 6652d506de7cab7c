#include "code_shared/math/ray.h"

#include <cmath>
#include <cstring>

#include "code_shared/math/scalar.h"

namespace ray_cpp {

// 2^-23: below this the ray counts as parallel to the plane.
constexpr float kParallel = 1.1920929e-7f;
constexpr float kLargest = 3.4028235e38f;

float Component(const CMatVector3& v, int axis) {
  switch (axis) {
    case 0: return v.x;
    case 1: return v.y;
    default: return v.z;
  }
}

// Each coordinate read on its own: one 12-byte copy goes through the stack
// and is read back a float at a time, which cost the search a sixth.
inline CMatVector3 ReadPosition(const uint8_t* vertices, uint32_t index, uint32_t stride) {
  const uint8_t* at = vertices + static_cast<size_t>(index) * stride;
  float x;
  float y;
  float z;
  std::memcpy(&x, at, sizeof(float));
  std::memcpy(&y, at + 4, sizeof(float));
  std::memcpy(&z, at + 8, sizeof(float));
  return CMatVector3(x, y, z);
}

}  // namespace ray_cpp

CMatRayPlaneHit::CMatRayPlaneHit(const CMatRay& ray, const CMatPlane& plane) {
  const float den = plane.normal.Dot(ray.direction);
  const float s = plane.normal.Dot(ray.origin) + plane.d;
  if (std::fabs(den) < ray_cpp::kParallel) {
    numerator = 0.0f;
    denominator = 0.0f;
    hit = std::fabs(s) < ray_cpp::kParallel;
    return;
  }
  numerator = -s;
  denominator = den;
  // Only an intersection at or ahead of the origin (t >= 0) is a hit.
  hit = den > 0.0f ? numerator >= 0.0f : numerator <= 0.0f;
}

CMatRayPlaneHit IntersectRayBox(const CMatRay& ray, const CMatBoundingBox& box, float& far) {
  using ray_cpp::Component;
  float nearest = ray_cpp::kLargest;
  far = -ray_cpp::kLargest;
  for (int axis = 0; axis < 3; ++axis) {
    const float dir = Component(ray.direction, axis);
    // A face parallel to the ray is never crossed (its t would be infinite).
    if (dir == 0.0f) continue;
    const int u = (axis + 1) % 3;
    const int v = (axis + 2) % 3;
    const float faces[2] = {Component(box.min, axis), Component(box.max, axis)};
    for (const float face : faces) {
      const float t = (face - Component(ray.origin, axis)) / dir;
      if (!(t > 0.0f)) continue;
      const float pu = Component(ray.origin, u) + t * Component(ray.direction, u);
      const float pv = Component(ray.origin, v) + t * Component(ray.direction, v);
      if (pu < Component(box.min, u) || pu > Component(box.max, u)) continue;
      if (pv < Component(box.min, v) || pv > Component(box.max, v)) continue;
      nearest = MinFloat(nearest, t);
      far = MaxFloat(far, t);
    }
  }
  return CMatRayPlaneHit(nearest < ray_cpp::kLargest, nearest, 1.0f);
}

namespace ray_cpp {

// The search, with the stride a constant when it is one of the two common
// sizes so that the vertex reads compile to fixed offsets (measured faster).
template <uint32_t kStride>
CMatRayPlaneHit NearestTriangle(const CMatRay& ray, const uint8_t* vertices, const uint16_t* indices,
                                uint32_t triangleCount, uint32_t runtimeStride) {
  const uint32_t stride = kStride != 0 ? kStride : runtimeStride;
  const CMatVector3 origin = ray.origin;
  const CMatVector3 dir = ray.direction;
  float bestNumerator = 1.0f;
  float bestDenominator = 0.0f;

  for (uint32_t i = 0; i < triangleCount; ++i) {
    const uint16_t* tri = indices + static_cast<size_t>(i) * 3;
    const CMatVector3 v0 = ray_cpp::ReadPosition(vertices, tri[0], stride);
    const CMatVector3 v1 = ray_cpp::ReadPosition(vertices, tri[1], stride);
    const CMatVector3 v2 = ray_cpp::ReadPosition(vertices, tri[2], stride);

    // Every triangle gets the face test, also when all its vertices lie ahead
    // of the origin: being ahead says nothing about being hit.
    const CMatVector3 e1 = v1 - v0;
    const CMatVector3 e2 = v0 - v2;
    const CMatVector3 w = origin - v0;
    const CMatVector3 g = e2.CrossProduct3(dir);
    const float det = e1.Dot(g);
    const float absDet = std::fabs(det);
    // a and b are the barycentric weights of V1 and V2 times |det|; with b not
    // negative, a above |det| already misses, so most triangles are rejected
    // before the second cross product.
    float a = g.Dot(w);
    if (det < 0.0f) a = -a;
    if (a < 0.0f || a > absDet) continue;
    const CMatVector3 q = w.CrossProduct3(e1);
    float b = dir.Dot(q);
    if (det < 0.0f) b = -b;
    if (b < 0.0f || a + b > absDet) continue;
    // A triangle wholly behind the origin is never taken, whatever rounding
    // made of its parameter. Tested only here because few triangles get here.
    if (dir.Dot(v0 - origin) < 0.0f && dir.Dot(v1 - origin) < 0.0f && dir.Dot(v2 - origin) < 0.0f) continue;
    float numerator = -e2.Dot(q);
    float denominator = det;

    if (denominator < 0.0f) {
      numerator = -numerator;
      denominator = -denominator;
    }
    // t in [0, 1] and nearer than the best so far, compared without division.
    if (numerator >= 0.0f && numerator <= denominator && denominator * bestNumerator > numerator * bestDenominator) {
      bestNumerator = numerator;
      bestDenominator = denominator;
    }
  }
  return CMatRayPlaneHit(bestDenominator > 0.0f, bestNumerator, bestDenominator);
}

}  // namespace ray_cpp

CMatRayPlaneHit IntersectRayTriangles(const CMatRay& ray, const void* vertexData, const uint16_t* indices,
                                      uint32_t triangleCount, uint32_t stride) {
  const auto* vertices = static_cast<const uint8_t*>(vertexData);
  switch (stride) {
    case 0:
    case 12: return ray_cpp::NearestTriangle<12>(ray, vertices, indices, triangleCount, 12);
    case 16: return ray_cpp::NearestTriangle<16>(ray, vertices, indices, triangleCount, 16);
    default: return ray_cpp::NearestTriangle<0>(ray, vertices, indices, triangleCount, stride);
  }
}

CMatRayPlaneHit IntersectRayTriangleList(const CMatRay& ray, const void* vertexData, const uint16_t* indices,
                                         uint32_t triangleCount) {
  return IntersectRayTriangles(ray, vertexData, indices, triangleCount, 16);
}

CMatRayPlaneHit IntersectRayMesh(const CMatRay& ray, const CMatRayMeshData& mesh) {
  return IntersectRayTriangles(ray, mesh.vertexData, mesh.indices, mesh.indexCount / 3, 16);
}
