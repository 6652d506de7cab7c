/*
 * Builds triangle geometry for a view cone and a flat view fan by casting rays from a shared
 * description, and tests points against the cone. BuildRays turns angles into directions and
 * CastRay turns each direction into an end point, kept in m_ends. WriteGeometry casts only while
 * m_ends is empty, so later calls write the same shape again. Contains works from the description
 * alone, so obstacles that shorten rays do not affect it.
 */
#include "engine/visual/sight_cone.h"

#include <algorithm>
#include <cmath>

#include "code_shared/math/matrix33.h"
#include "code_shared/physics/main.h"

namespace Visual {

namespace {

constexpr float kApexLength = 0.0099999998f;
constexpr float kTwoPi = 6.2831855f;
// The largest vertex count that 16-bit indices can address.
constexpr uint32_t kMaxVertices = 65536;

CMatVector3 RotateAbout(const CMatVector3& v, const CMatVector3& axis, float angle) {
  CMatMatrix33 rotation;
  rotation.RotationAxis(axis, angle);
  return rotation.RotateVectorByMatrix3(v);
}

}  // namespace

CMatVector3 CSightDescription::CastRay(const CMatVector3& direction) const {
  // Without a group mask, a physics system or a hit, the distance stays at full range and the
  // offset at zero.
  float distance = range;
  CMatVector3 normal;
  float offset = 0.0f;
  CPskMain* physics = CPskMain::Instance;
  if (rayGroupMask != 0 && physics != nullptr) {
    const CPskRayHitBrief hit =
        physics->RaycastBriefFiltered(origin, direction, rayGroupMask, range, false, filterValue, filterMask, false);
    if (hit.m_hit) {
      distance = hit.m_distance;
      normal = hit.m_normal;
      // The table covers groups 0 to 10; a hit on any other group stays on
      // the surface rather than reading past the table.
      if (hit.m_shapeGroup < kSurfaceOffsetCount) offset = surfaceOffsets[hit.m_shapeGroup];
    }
  }
  return origin + direction * distance + normal * offset;
}

CSightCone::CSightCone(const CSightDescription& description, uint8_t segments, uint8_t rings)
    : CBaseReferenceable(1), m_description(description), m_segments(std::max<uint8_t>(segments, 4)),
      m_rings(std::max<uint8_t>(rings, 1)), m_inverseVerticalFactor(1.0f / description.verticalFactor) {}

// One apex, n skirt points, the rim twice, the other rings and one centre: n * (r + 2) + 2. With 4
// segments and 1 ring that is 14.
uint32_t CSightCone::GetVertexCount() const { return m_segments * (m_rings + 2u) + 2u; }

// Triangles are n at the apex, 2n along the side, 2n between each pair of rings and n in the cap.
// For 4 segments and 1 ring that makes 16 triangles, or 48 indices.
uint32_t CSightCone::GetIndexCount() const { return m_segments * (m_rings + 1u) * 6u; }

void CSightCone::BuildRays() {
  const CSightDescription& d = m_description;
  const uint32_t n = m_segments;
  const uint32_t r = m_rings;
  m_ends.clear();
  m_ends.reserve(n * r + 1);
  const float step = kTwoPi / static_cast<float>(n);
  for (uint32_t ring = 0; ring < r; ++ring) {
    // Rings run from the outside in: 3 rings with a half angle of 0.6 give 0.6, 0.4 and 0.2.
    // WriteGeometry relies on the first n ends being the rim.
    const float angle = d.halfAngle * static_cast<float>(r - ring) / static_cast<float>(r);
    const CMatVector3 tilt = RotateAbout(d.forward, d.up, angle);
    float azimuth = 0.0f;
    for (uint32_t j = 1; j <= n; ++j) {
      azimuth += step;
      const CMatVector3 v = RotateAbout(tilt, d.forward, azimuth);
      const float g = v.Dot(d.up);
      // Replaces the up part g by g * verticalFactor: 0.5 with factor 0.4 becomes 0.2. The length
      // changes, hence the normalizing before the cast.
      const CMatVector3 flattened = v + d.up * (g * d.verticalFactor - g);
      m_ends.push_back(d.CastRay(flattened.GetNormalized()));
    }
  }
  m_ends.push_back(d.CastRay(d.forward));
}

bool CSightCone::WriteGeometry(CMatVector3* vertices, uint16_t* indices) {
  // Only 255 segments with 255 rings exceed the limit, at 65537 vertices.
  if (GetVertexCount() > kMaxVertices) return false;
  if (m_ends.empty()) BuildRays();
  const uint32_t n = m_segments;
  const uint32_t r = m_rings;
  const CMatVector3& origin = m_description.origin;

  uint32_t v = 0;
  vertices[v++] = origin;
  for (uint32_t k = 0; k < n; ++k) vertices[v++] = origin + (m_ends[k] - origin).GetNormalized() * kApexLength;
  // The rim is written twice, once for the side (from index a) and once as the cap's first ring
  // (from b), so side and cap share no vertices.
  for (uint32_t k = 0; k < n; ++k) vertices[v++] = m_ends[k];
  for (uint32_t k = 0; k < r * n; ++k) vertices[v++] = m_ends[k];
  vertices[v++] = m_ends[r * n];

  uint32_t i = 0;
  const auto triangle = [&](uint32_t a, uint32_t b, uint32_t c) {
    indices[i++] = static_cast<uint16_t>(a);
    indices[i++] = static_cast<uint16_t>(b);
    indices[i++] = static_cast<uint16_t>(c);
  };
  const uint32_t a = n + 1;
  const uint32_t b = 2 * n + 1;
  // The modulo closes the circle: with 4 segments the last triangle is 0, 4, 1.
  for (uint32_t k = 0; k < n; ++k) triangle(0, k + 1, (k + 1) % n + 1);
  for (uint32_t k = 0; k < n; ++k) {
    const uint32_t c = (k + 1) % n;
    triangle(k + 1, a + k, c + 1);
    triangle(c + 1, a + k, a + c);
  }
  // Joins each ring to the next one inward; a single ring has no such pair.
  for (uint32_t l = 0; l + 1 < r; ++l) {
    for (uint32_t m = 0; m < n; ++m) {
      const uint32_t f = (m + 1) % n;
      triangle(b + l * n + m, b + (l + 1) * n + m, b + l * n + f);
      triangle(b + l * n + f, b + (l + 1) * n + m, b + (l + 1) * n + f);
    }
  }
  // The innermost ring is closed onto the forward ray's end, the last vertex.
  const uint32_t e = b + (r - 1) * n;
  for (uint32_t l = 0; l < n; ++l) triangle(e + l, n * (r + 2) + 1, e + (l + 1) % n);
  return true;
}

bool CSightCone::Contains(const CMatVector3& point, float margin) const {
  const CSightDescription& d = m_description;
  const CMatVector3 v = point - d.origin;
  // Range is tested on the true offset, before the flattening is undone, because rays are cast to
  // full range after flattening.
  if (v.LengthSquared() > d.range * d.range) return false;
  const float g = v.Dot(d.up);
  CMatVector3 unflattened = v;
  if (g != 0.0f) {
    // A flat cone (factor 0) holds only points in its own plane.
    if (!std::isfinite(m_inverseVerticalFactor)) return false;
    unflattened = v + d.up * (g * m_inverseVerticalFactor - g);
  }
  // Rounding can push the dot product just past 1, where acos gives NaN and the comparison would
  // fail.
  const float cosine = std::clamp(d.forward.Dot(unflattened.GetNormalized()), -1.0f, 1.0f);
  return std::acos(cosine) <= d.halfAngle + margin;
}

CSightFan::CSightFan(const CSightDescription& description, uint8_t points)
    : m_description(description), m_points(std::max<uint8_t>(points, 2)) {}

void CSightFan::BuildRays() {
  const CSightDescription& d = m_description;
  m_ends.clear();
  m_ends.reserve(m_points);
  for (uint32_t i = 0; i < m_points; ++i) {
    // Spreads the rays evenly from -halfAngle to +halfAngle: 3 points at 0.5 give -0.5, 0 and 0.5.
    // The minimum of 2 points keeps the divisor above zero.
    const float angle = d.halfAngle * (static_cast<float>(i) / static_cast<float>(m_points - 1)) * 2.0f - d.halfAngle;
    m_ends.push_back(d.CastRay(RotateAbout(d.forward, d.up, angle)));
  }
}

void CSightFan::WriteGeometry(CMatVector3* vertices, uint16_t* indices) {
  if (m_ends.empty()) BuildRays();
  vertices[0] = m_description.origin;
  for (uint32_t i = 0; i < m_points; ++i) vertices[i + 1] = m_ends[i];
  // Neighbouring ends share a triangle with the origin, so 3 points give 0 2 1 and 0 3 2.
  for (uint32_t i = 0; i + 1 < m_points; ++i) {
    indices[3 * i] = 0;
    indices[3 * i + 1] = static_cast<uint16_t>(i + 2);
    indices[3 * i + 2] = static_cast<uint16_t>(i + 1);
  }
}

}  // namespace Visual
