#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "code_shared/math/vector3.h"

class CNavMesh;

// Corner flags of path points.
inline constexpr int32_t kNavPathStart = 1;
inline constexpr int32_t kNavPathEnd = 2;
inline constexpr int32_t kNavPathOffMesh = 4;  // a ladder link begins here

struct CNavPathPoint {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  int32_t flags = 0;

  CMatVector3 Position() const { return CMatVector3(x, y, z); }
};
static_assert(sizeof(CNavPathPoint) == 16);

struct CNavPathSample {
  CMatVector3 position;
  CMatVector3 direction;
  int32_t flags = 0;
};

// The polyline of a path: first point the start, last the goal.
class CNavPath {
 public:
  CNavPath() = default;
  CNavPath(const CMatVector3& start, const CMatVector3& goal);

  void Clear() { m_points.clear(); }
  void AddPoint(const CMatVector3& point, int32_t flags);
  const std::vector<CNavPathPoint>& GetPoints() const { return m_points; }

  float GetLength() const;
  // False, with the last point, when the path does not reach `distance`.
  bool GetPointAtDistance(float distance, CMatVector3& point) const;
  // Follows the path with corners rounded on a 7.5 tangent length and ladder
  // links as vertical climbs.
  bool Sample(float distance, CNavPathSample& sample) const;
  // Drops every point that the mesh's ray test lets its predecessor skip.
  void Simplify(CNavMesh& mesh, int32_t preset);
  void ForEachPoint(const std::function<void(float x, float z)>& consumer) const;

 private:
  std::vector<CNavPathPoint> m_points;
};
