/*
 * Turns a navigation source into a flat list of triangles and answers ray queries against it.
 * Construction does the whole conversion and copies the coordinates, so the source need not
 * outlive the object. Raycast then tests the ray against the full list and keeps the nearest hit;
 * there is no spatial index, so its cost grows with the triangle count. Marks and links play no
 * part.
 */
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "code_shared/math/vector3.h"
#include "rules/campaign/combat_rays.h"
#include "tools/navmesh/navmesh_writer.h"

// The collision geometry of a navigation source as the physics rays of the
// AI grid generator see it: every triangle, floor and solid of the source as
// static shapes of collision group 0. Header-only.
namespace Kit {

class NavSourceRays : public Logic::KS::CCombatRays {
 public:
  static constexpr int16_t kGroup = 0;

  explicit NavSourceRays(const NavMeshSource& source) {
    // Indices are taken in threes; one or two left over at the end are ignored.
    for (size_t t = 0; t + 2 < source.tris.size(); t += 3) {
      AddTriangle(Vertex(source, source.tris[t]), Vertex(source, source.tris[t + 1]),
                  Vertex(source, source.tris[t + 2]));
    }
    for (const NavFloorRect& floor : source.floors) {
      const CMatVector3 a(floor.x0, floor.y, floor.z0), b(floor.x1, floor.y, floor.z0);
      const CMatVector3 c(floor.x1, floor.y, floor.z1), d(floor.x0, floor.y, floor.z1);
      AddTriangle(a, b, c);
      AddTriangle(a, c, d);
    }
    // Twelve triangles per solid: two for the bottom, two for the top and two for each side.
    // topArea is not read, so a solid without floor on top still stops rays there.
    for (const NavSolid& solid : source.solids) {
      CMatVector3 low[4], high[4];
      for (int i = 0; i < 4; ++i) {
        low[i] = CMatVector3(solid.corners[i][0], solid.y0, solid.corners[i][1]);
        high[i] = CMatVector3(solid.corners[i][0], solid.y1, solid.corners[i][1]);
      }
      AddTriangle(low[0], low[1], low[2]);
      AddTriangle(low[0], low[2], low[3]);
      AddTriangle(high[0], high[1], high[2]);
      AddTriangle(high[0], high[2], high[3]);
      for (int i = 0; i < 4; ++i) {
        const int j = (i + 1) % 4;
        AddTriangle(low[i], low[j], high[j]);
        AddTriangle(low[i], high[j], high[i]);
      }
    }
  }

  // Narrows `best` with each nearer hit; on a tie the later triangle wins. A miss leaves `hit`
  // reset. Distances count in multiples of `direction`, so they are true lengths only when it is a
  // unit vector.
  bool Raycast(Logic::KS::CCombatRayHit& hit, const CMatVector3& origin, const CMatVector3& direction,
               uint32_t groupMask, float length, bool /*staticOnly*/) override {
    hit = Logic::KS::CCombatRayHit();
    if ((groupMask & (1u << kGroup)) == 0) return false;
    float best = length;
    const Triangle* found = nullptr;
    for (const Triangle& triangle : m_triangles) {
      float t = 0.0f;
      if (Intersect(triangle, origin, direction, t) && t >= 0.0f && t <= best) {
        best = t;
        found = &triangle;
      }
    }
    if (found == nullptr) return false;
    hit.hit = true;
    hit.distance = best;
    hit.point = origin + direction * best;
    hit.group = kGroup;
    CMatVector3 normal = (found->b - found->a).CrossProduct3(found->c - found->a);
    const float size = normal.Length();
    hit.normal = size > 0.0f ? normal * (1.0f / size) : CMatVector3(0.0f, 1.0f, 0.0f);
    // Turns the normal against the ray, whatever the winding. A floor's corner order gives (0, -1,
    // 0), which a ray going down flips to (0, 1, 0).
    if (hit.normal.Dot(direction) > 0.0f) hit.normal = -hit.normal;
    return true;
  }

  size_t GetTriangleCount() const { return m_triangles.size(); }

 private:
  struct Triangle {
    CMatVector3 a, b, c;
  };

  static CMatVector3 Vertex(const NavMeshSource& source, int32_t index) {
    const size_t at = static_cast<size_t>(index) * 3;
    // With 9 floats, index 2 reads 6 to 8 and index 3 is refused.
    if (index < 0 || at + 2 >= source.verts.size()) return CMatVector3();
    return CMatVector3(source.verts[at], source.verts[at + 1], source.verts[at + 2]);
  }

  void AddTriangle(const CMatVector3& a, const CMatVector3& b, const CMatVector3& c) {
    m_triangles.push_back({a, b, c});
  }

  // Both faces count: a wall stops a ray from either side.
  static bool Intersect(const Triangle& triangle, const CMatVector3& origin, const CMatVector3& direction, float& t) {
    const CMatVector3 e1 = triangle.b - triangle.a;
    const CMatVector3 e2 = triangle.c - triangle.a;
    const CMatVector3 p = direction.CrossProduct3(e2);
    const float det = e1.Dot(p);
    // The ray runs parallel to the triangle, or the triangle has no area; dividing by this would
    // give meaningless numbers.
    if (std::fabs(det) < 1e-9f) return false;
    const float inverse = 1.0f / det;
    const CMatVector3 s = origin - triangle.a;
    const float u = s.Dot(p) * inverse;
    if (u < 0.0f || u > 1.0f) return false;
    const CMatVector3 q = s.CrossProduct3(e1);
    const float v = direction.Dot(q) * inverse;
    if (v < 0.0f || u + v > 1.0f) return false;
    t = e2.Dot(q) * inverse;
    return true;
  }

  std::vector<Triangle> m_triangles;
};

}  // namespace Kit
