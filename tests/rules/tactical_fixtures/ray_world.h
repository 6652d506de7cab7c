/*
 * Casts rays by testing every stored shape in turn and keeping the nearest accepted hit. Raycast
 * first drops shapes by group and static mark, then lets HitBox or HitSphere supply a distance and
 * a normal, and copies the remaining hit fields from the shape. Directions must have unit length,
 * since the sphere test assumes it and the box distance is a multiple of the direction. Shapes
 * live by value in one vector that the Add methods extend.
 */
#pragma once

// A test double of the physics kit's rays: axis-aligned boxes and spheres,
// each with a collision group, a static mark, a material value and an owner
// word, answering the closest hit exactly.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "code_shared/math/vector3.h"
#include "rules/campaign/combat_rays.h"

namespace tactical_fixtures {

class CRayWorld : public Logic::KS::CCombatRays {
 public:
  struct CShape {
    bool sphere = false;
    CMatVector3 min;  // box corners; a sphere's centre is min
    CMatVector3 max;
    float radius = 0.0f;
    int16_t group = 0;
    bool isStatic = true;
    int32_t surface = 0;
    uint32_t ownerWord = 0;
  };

  // Groups of the level as the tactical rules see them.
  static constexpr int16_t kGroupStatic = 0;
  static constexpr int16_t kGroupCharacter = 3;
  static constexpr int16_t kGroupBuilding = 8;
  static constexpr int16_t kGroupTerrain = 9;

  // The returned reference lets a test set the surface or owner word, but adding another shape may
  // reallocate the vector and leave it dangling, so finish with it first.
  CShape& AddBox(const CMatVector3& min, const CMatVector3& max, int16_t group = kGroupStatic) {
    CShape shape;
    shape.min = min;
    shape.max = max;
    shape.group = group;
    m_shapes.push_back(shape);
    return m_shapes.back();
  }

  CShape& AddSphere(const CMatVector3& centre, float radius, int16_t group) {
    CShape shape;
    shape.sphere = true;
    shape.min = centre;
    shape.radius = radius;
    shape.group = group;
    // Rays cast with staticOnly pass through spheres unless the test sets this back.
    shape.isStatic = false;
    m_shapes.push_back(shape);
    return m_shapes.back();
  }

  // A wall of the given thickness and height standing on y 0, across the
  // x-z line from (x0, z0) to (x1, z1) where the two differ on one axis.
  CShape& AddWall(float x0, float z0, float x1, float z1, float height, float thickness = 1.0f) {
    // Only an axis on which both ends agree is thickened, half to each side. A wall from (0, 5) to
    // (10, 5) with thickness 1 spans x 0 to 10 and z 4.5 to 5.5.
    const float half = thickness * 0.5f;
    const CMatVector3 min(std::min(x0, x1) - (x0 == x1 ? half : 0.0f), 0.0f,
                          std::min(z0, z1) - (z0 == z1 ? half : 0.0f));
    const CMatVector3 max(std::max(x0, x1) + (x0 == x1 ? half : 0.0f), height,
                          std::max(z0, z1) + (z0 == z1 ? half : 0.0f));
    return AddBox(min, max, kGroupBuilding);
  }

  std::vector<CShape>& GetShapes() { return m_shapes; }
  int32_t GetCastCount() const { return m_casts; }

  bool Raycast(Logic::KS::CCombatRayHit& hit, const CMatVector3& origin, const CMatVector3& direction,
               uint32_t groupMask, float length, bool staticOnly) override {
    ++m_casts;
    // Clears what an earlier cast left in a reused hit, so a miss returns a default one.
    hit = Logic::KS::CCombatRayHit{};
    float best = std::numeric_limits<float>::max();
    for (const CShape& shape : m_shapes) {
      // Groups outside 0 to 31 have no bit in the mask, and shifting by them would be undefined.
      // Group 3 needs mask bit 8.
      if (shape.group < 0 || shape.group > 31 || (groupMask & (1u << shape.group)) == 0) continue;
      if (staticOnly && !shape.isStatic) continue;
      float distance = 0.0f;
      CMatVector3 normal;
      const bool struck = shape.sphere ? HitSphere(shape, origin, direction, distance, normal)
                                       : HitBox(shape, origin, direction, distance, normal);
      // A hit at exactly the ray's length counts. Of two shapes at equal distance, the one added
      // first wins.
      if (!struck || distance > length || distance >= best) continue;
      best = distance;
      hit.hit = true;
      hit.distance = distance;
      hit.point = origin + direction * distance;
      hit.normal = normal;
      hit.surface = shape.surface;
      hit.group = shape.group;
      hit.ownerWord = shape.ownerWord;
    }
    return hit.hit;
  }

 private:
  static float Axis(const CMatVector3& v, int axis) { return axis == 0 ? v.x : (axis == 1 ? v.y : v.z); }

  // The slab test; a ray starting inside a box hits it at distance 0.
  static bool HitBox(const CShape& box, const CMatVector3& origin, const CMatVector3& direction, float& distance,
                     CMatVector3& normal) {
    // Starting at 0 rejects boxes behind the origin, whose leave value is negative. If no slab
    // raises it, the ray began in the box and enterAxis stays -1, which selects the upward normal.
    float enter = 0.0f;
    float leave = std::numeric_limits<float>::max();
    int enterAxis = -1;
    float enterSign = 0.0f;
    for (int axis = 0; axis < 3; ++axis) {
      const float o = Axis(origin, axis);
      const float d = Axis(direction, axis);
      const float lo = Axis(box.min, axis);
      const float hi = Axis(box.max, axis);
      // A ray parallel to this pair of faces cannot be divided by d; it misses unless the origin
      // lies between them or on one.
      if (std::fabs(d) < 1e-12f) {
        if (o < lo || o > hi) return false;
        continue;
      }
      float t0 = (lo - o) / d;
      float t1 = (hi - o) / d;
      // Moving up an axis enters by the low face, whose normal is negative; the swap marks the
      // opposite case. Along +x from 0, a box from 4 to 6 is hit at 4 with normal (-1, 0, 0).
      float sign = -1.0f;
      if (t0 > t1) {
        std::swap(t0, t1);
        sign = 1.0f;
      }
      if (t0 > enter) {
        enter = t0;
        enterAxis = axis;
        enterSign = sign;
      }
      leave = std::min(leave, t1);
      if (enter > leave) return false;
    }
    distance = enter;
    normal = CMatVector3(0.0f, 1.0f, 0.0f);
    if (enterAxis >= 0) {
      normal = CMatVector3(enterAxis == 0 ? enterSign : 0.0f, enterAxis == 1 ? enterSign : 0.0f,
                           enterAxis == 2 ? enterSign : 0.0f);
    }
    return true;
  }

  static bool HitSphere(const CShape& sphere, const CMatVector3& origin, const CMatVector3& direction, float& distance,
                        CMatVector3& normal) {
    const CMatVector3 offset = origin - sphere.min;
    const float b = offset.x * direction.x + offset.y * direction.y + offset.z * direction.z;
    const float c = offset.LengthSquared() - sphere.radius * sphere.radius;
    // An origin inside the sphere or on its surface hits at distance 0 with an upward normal.
    if (c <= 0.0f) {
      distance = 0.0f;
      normal = CMatVector3(0.0f, 1.0f, 0.0f);
      return true;
    }
    const float disc = b * b - c;
    // From outside, a positive b means the ray heads away, and a negative disc means its line
    // passes wide. With the centre 10 ahead and radius 2, b is -10, c is 96 and disc is 4, giving
    // distance 8.
    if (b > 0.0f || disc < 0.0f) return false;
    distance = -b - std::sqrt(disc);
    const CMatVector3 point = origin + direction * distance;
    normal = (point - sphere.min) * (1.0f / sphere.radius);
    return true;
  }

  std::vector<CShape> m_shapes;
  int32_t m_casts = 0;
};

}  // namespace tactical_fixtures
