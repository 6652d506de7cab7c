/*
 * Answers point, wall and ray queries straight from a list of boxes, with no polygons behind it,
 * so a change to the list shows in the next query. FindNearestPoint and the two ray queries share
 * InBounds and BoxAt, where being outside the bounds blocks as a box does. The wall queries
 * measure to the boxes alone and ignore the edge of the bounds. Heights play no part, and the
 * remaining overrides give fixed or test-supplied answers.
 */
#pragma once

// A flat navigation mesh in miniature: walkable ground inside the bounds,
// with solid boxes (walls, buildings) cut out of it on the x-z plane. The
// queries answer exactly from the geometry so tests can place walls at
// known distances.
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "code_shared/navigation/mesh.h"

namespace tactical_fixtures {

class CBoxNavMesh : public CNavMesh {
 public:
  struct CBox {
    float minX, minZ, maxX, maxZ;
    // The comparisons are strict, so a point on a face is outside and still walkable, and a box
    // with no width or depth contains nothing.
    bool Contains(float x, float z) const { return x > minX && x < maxX && z > minZ && z < maxZ; }
  };

  CBoxNavMesh(float half = 500.0f) : m_bounds{-half, -half, half, half} {}

  // Pass the smaller corner first: nothing sorts the values, and both Contains and the clamping in
  // FindWallHit rely on min not exceeding max.
  void AddBox(float minX, float minZ, float maxX, float maxZ) { boxes.push_back({minX, minZ, maxX, maxZ}); }

  bool Load(CBaseStreamIn&, CBaseProgress*) override { return true; }
  CNavMoveEntities* CreateMoveEntities() override { return nullptr; }
  void Visit(CNavMeshVisitor&) override {}
  void GetBounds(CMatVector3& min, CMatVector3& max) override {
    min = CMatVector3(m_bounds.minX, 0.0f, m_bounds.minZ);
    max = CMatVector3(m_bounds.maxX, 0.0f, m_bounds.maxZ);
  }
  void GetMinXZ(float& x, float& z) override { x = m_bounds.minX, z = m_bounds.minZ; }
  void GetMaxXZ(float& x, float& z) override { x = m_bounds.maxX, z = m_bounds.maxZ; }
  bool IsPolyInObjectShape(NavPolyRef, const CNavObjectShape&, int32_t, bool) override { return false; }
  void ToggleFlagsInObjectShape(const CNavObjectShape&, int32_t, int32_t, bool) override {}
  void SetFlagsInObjectShape(const CNavObjectShape&, int32_t, int32_t, int32_t, bool) override {}
  uint16_t GetPolyFlags(NavPolyRef) override { return 1; }
  uint8_t GetPolyArea(NavPolyRef) override { return 0; }
  uint32_t GetOffMeshConnectionUserId(NavPolyRef) override { return 0; }
  bool GetOffMeshConnectionPoints(uint32_t, std::vector<CMatVector3>&) override { return false; }
  // Records the call before answering, so tests can check how often and with which presets it was
  // asked. With no callback set every pair is reachable, whatever boxes stand between.
  bool IsReachable(const CMatVector3& from, const CMatVector3& to, int32_t preset) override {
    ++reachabilityTests;
    reachabilityPresets.push_back(preset);
    return reachable ? reachable(from, to) : true;
  }
  bool FindPath(CNavPath&, int32_t) override { return false; }
  // Points on the ground stay; a point inside a box moves to the nearest
  // face when that lies within the horizontal extents.
  bool FindNearestPoint(CMatVector3& point, NavPolyRef& ref, int32_t, const float* halfExtents) override {
    // Set before the checks, so it is 1 on failure too; only the return value tells whether a
    // point was found.
    ref = 1;
    if (!InBounds(point.x, point.z)) return false;
    const CBox* inside = BoxAt(point.x, point.z);
    if (inside == nullptr) {
      point.y = 0.0f;
      return true;
    }
    // Uses the smaller of the x and z extents for both axes. Null extents give a reach of 0, so a
    // point inside a box then fails.
    const float reach = halfExtents != nullptr ? std::min(halfExtents[0], halfExtents[2]) : 0.0f;
    const float toLeft = point.x - inside->minX, toRight = inside->maxX - point.x;
    const float toBack = point.z - inside->minZ, toFront = inside->maxZ - point.z;
    const float nearest = std::min({toLeft, toRight, toBack, toFront});
    if (nearest > reach) return false;
    // The exact comparison works because nearest is a copy of one of the four; ties go left,
    // right, back, front. In a box from (0, 0) to (10, 4), the point (3, 1) has distances 3, 7, 1
    // and 3, so z becomes -0.01.
    if (nearest == toLeft) {
      point.x = inside->minX - kSkin;
    } else if (nearest == toRight) {
      point.x = inside->maxX + kSkin;
    } else if (nearest == toBack) {
      point.z = inside->minZ - kSkin;
    } else {
      point.z = inside->maxZ + kSkin;
    }
    point.y = 0.0f;
    // The step out of one box can end in an adjoining one, which counts as failure although the
    // point has already been moved.
    return BoxAt(point.x, point.z) == nullptr;
  }
  void FindPolysAroundCircle(std::vector<CNavPolyCircleEntry>& out, const CMatVector3&, float, int32_t, bool) override {
    out = circleEntries;
  }
  bool IsRayClear(const CMatVector3& from, const CMatVector3& to, int32_t) override {
    return ClearFraction(from, to) >= 1.0f;
  }
  bool FindWallHit(const CMatVector3& point, float& distance, CMatVector3& hitPoint, CMatVector3& hitNormal,
                   float radius, int32_t) override {
    // Serves as both search limit and best distance so far: a wall at exactly the radius is not
    // found, and without a hit the radius is left here while hitPoint and hitNormal stay
    // untouched.
    distance = radius;
    bool found = false;
    for (const CBox& box : boxes) {
      // Clamping gives the point of the box closest to the query. From (0, 0) to a box starting at
      // (3, 4) that is the corner, at distance 5 with normal (-0.6, 0, -0.8).
      const float cx = std::clamp(point.x, box.minX, box.maxX);
      const float cz = std::clamp(point.z, box.minZ, box.maxZ);
      const float d = std::hypot(point.x - cx, point.z - cz);
      if (d < distance) {
        distance = d;
        hitPoint = CMatVector3(cx, 0.0f, cz);
        hitNormal = d > 0.0f ? CMatVector3((point.x - cx) / d, 0.0f, (point.z - cz) / d) : CMatVector3();
        found = true;
      }
    }
    return found;
  }
  bool DistanceToWall(const CMatVector3& point, float& distance, float radius, int32_t preset) override {
    CMatVector3 hit, normal;
    return FindWallHit(point, distance, hit, normal, radius, preset);
  }
  bool GetPolyHeight(NavPolyRef, const CMatVector3&, float& height) override {
    height = 0.0f;
    return true;
  }
  // Returns true for a blocked ray as well; the fraction carries the result, 1 meaning clear.
  bool Raycast(const CMatVector3& from, const CMatVector3& to, float& fraction, int32_t) override {
    fraction = ClearFraction(from, to);
    return true;
  }
  bool MarkConnectedPolys(const CMatVector3&, int32_t, int32_t) override { return true; }

  std::vector<CBox> boxes;
  std::function<bool(const CMatVector3&, const CMatVector3&)> reachable;
  std::vector<CNavPolyCircleEntry> circleEntries;
  int32_t reachabilityTests = 0;
  std::vector<int32_t> reachabilityPresets;

 private:
  static constexpr float kSkin = 0.01f;

  bool InBounds(float x, float z) const {
    return x >= m_bounds.minX && x <= m_bounds.maxX && z >= m_bounds.minZ && z <= m_bounds.maxZ;
  }
  const CBox* BoxAt(float x, float z) const {
    for (const CBox& box : boxes) {
      if (box.Contains(x, z)) return &box;
    }
    return nullptr;
  }
  // Walks the segment in small steps: plenty for walls a unit or more thick.
  float ClearFraction(const CMatVector3& from, const CMatVector3& to) const {
    const float length = std::hypot(to.x - from.x, to.z - from.z);
    // At least one step, so a segment of no length does not divide by zero and tests its end
    // point. A length of 1.05 gives 10 steps.
    const int32_t steps = std::max(1, static_cast<int32_t>(length / 0.1f));
    for (int32_t i = 1; i <= steps; ++i) {
      const float t = static_cast<float>(i) / static_cast<float>(steps);
      const float x = from.x + (to.x - from.x) * t, z = from.z + (to.z - from.z) * t;
      // Reports the last free sample, not the face itself. From x 0 to 10 with a box starting at
      // 4.05, sample 41 at 4.1 is blocked and the result is 0.4. The start point is not sampled.
      if (!InBounds(x, z) || BoxAt(x, z) != nullptr) return static_cast<float>(i - 1) / static_cast<float>(steps);
    }
    return 1.0f;
  }

  CBox m_bounds;
};

}  // namespace tactical_fixtures
