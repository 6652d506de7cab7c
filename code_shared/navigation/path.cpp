/*
 * Keeps a route as a list of points and answers where a walker is after a given distance along it.
 * Flags on a point describe the segment that starts there. Sample rounds corners with an arc so
 * position and heading turn smoothly, while GetPointAtDistance follows the raw segments. Simplify
 * asks the mesh which points can be skipped and rewrites the list.
 */
#include "code_shared/navigation/path.h"

#include <algorithm>
#include <cmath>
#include <list>
#include <numbers>

#include "code_shared/navigation/mesh.h"

namespace nav_path {

constexpr float kTangent = 7.5f;
constexpr float kStraightTolerance = 0.01f;
constexpr float kTiny = 1.1920929e-7f;

float Len(const CMatVector3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

CMatVector3 NormaliseIfLong(const CMatVector3& v) {
  const float l = Len(v);
  return l > kTiny ? v * (1.0f / l) : v;
}

CMatVector3 Cross(const CMatVector3& a, const CMatVector3& b) {
  return CMatVector3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

float Sign(float v) { return v > 0.0f ? 1.0f : (v < 0.0f ? -1.0f : 0.0f); }

}  // namespace nav_path

CNavPath::CNavPath(const CMatVector3& start, const CMatVector3& goal) {
  AddPoint(start, 0);
  AddPoint(goal, 0);
}

void CNavPath::AddPoint(const CMatVector3& point, int32_t flags) {
  m_points.push_back(CNavPathPoint{point.x, point.y, point.z, flags});
}

float CNavPath::GetLength() const {
  float length = 0.0f;
  for (size_t i = 1; i < m_points.size(); ++i) {
    length += nav_path::Len(m_points[i].Position() - m_points[i - 1].Position());
  }
  return length;
}

// Past the end it returns false but still sets point to the last one; with no points it leaves
// point untouched.
bool CNavPath::GetPointAtDistance(float distance, CMatVector3& point) const {
  float accumulated = 0.0f;
  for (size_t i = 1; i < m_points.size(); ++i) {
    const CMatVector3 s = m_points[i - 1].Position();
    const CMatVector3 v = m_points[i].Position() - s;
    const float l = nav_path::Len(v);
    if (accumulated + l >= distance) {
      // A zero-length segment can only be reached exactly at its start.
      const float t = l > 0.0f ? (distance - accumulated) / l : 0.0f;
      point = s + v * t;
      return true;
    }
    accumulated += l;
  }
  if (!m_points.empty()) {
    point = m_points.back().Position();
  }
  return false;
}

bool CNavPath::Sample(float distance, CNavPathSample& sample) const {
  using namespace nav_path;
  float accumulated = 0.0f;
  size_t segment = 0;  // index of the end point of the walked segment
  for (size_t i = 1; i < m_points.size(); ++i) {
    const float l = Len(m_points[i].Position() - m_points[i - 1].Position());
    segment = i;
    if (accumulated + l >= distance) {
      break;
    }
    accumulated += l;
    segment = 0;
    if (i + 1 == m_points.size()) {
      segment = m_points.size();  // walked past the end
    }
  }
  if (m_points.empty()) {
    sample = CNavPathSample{};
    return true;
  }
  // Reached with a single point or a distance beyond the end: the answer is the last point, facing
  // along the final segment flattened to the ground.
  if (segment == 0 || segment >= m_points.size()) {
    const CNavPathPoint& last = m_points.back();
    CMatVector3 direction;
    if (m_points.size() >= 2) {
      const CMatVector3 v = last.Position() - m_points[m_points.size() - 2].Position();
      direction = NormaliseIfLong(CMatVector3(v.x, 0.0f, v.z));
    }
    sample.position = last.Position();
    sample.direction = direction;
    sample.flags = last.flags;
    return true;
  }
  const CNavPathPoint& sp = m_points[segment - 1];
  const CNavPathPoint& ep = m_points[segment];
  const CMatVector3 s = sp.Position();
  const CMatVector3 e = ep.Position();
  const CMatVector3 v = e - s;
  const float l = Len(v);
  const float u = distance - accumulated;
  sample.flags = sp.flags;
  // Links are climbed vertically: upwards over the start's x and z, downwards over the end's.
  if (sp.flags & kNavPathOffMesh) {
    sample.position = s.y < e.y ? CMatVector3(s.x, s.y + u, s.z) : CMatVector3(e.x, s.y - u, e.z);
    sample.direction = v;
    return true;
  }
  const float t = l > 0.0f ? u / l : 0.0f;
  const CMatVector3 p = s + v * t;
  sample.position = p;
  sample.direction = v;
  size_t corner = 0;
  // Rounding applies within 7.5 units of an inner point, never at the path's two ends. On a
  // segment of length 10 both corners can be in range; at u = 4, t is 0.4 and the start corner
  // wins.
  if (u < kTangent && segment - 1 != 0 && t < 0.5f) {
    corner = segment - 1;
  } else if (l - u < kTangent && segment + 1 != m_points.size() && t >= 0.5f) {
    corner = segment;
  } else {
    return true;
  }
  const CMatVector3 k = m_points[corner].Position();
  const CMatVector3 a1 = NormaliseIfLong(m_points[corner - 1].Position() - k);
  const CMatVector3 b1 = NormaliseIfLong(m_points[corner + 1].Position() - k);
  const CMatVector3 a2 = NormaliseIfLong(CMatVector3(a1.x, 0.0f, a1.z));
  const CMatVector3 b2 = NormaliseIfLong(CMatVector3(b1.x, 0.0f, b1.z));
  // The clamp matters because rounding can push the dot product just beyond 1, where acos gives
  // NaN.
  float alpha = std::acos(std::clamp(a2.x * b2.x + a2.z * b2.z, -1.0f, 1.0f));
  if (a1.x * b1.z - a1.z * b1.x < 0.0f) {
    alpha = -alpha;
  }
  // A nearly straight corner needs no arc, and the tangent below would grow without bound: at this
  // tolerance the radius is already about 1500.
  if (std::fabs(std::numbers::pi_v<float> - std::fabs(alpha)) < kStraightTolerance) {
    sample.direction = b1;
    return true;
  }
  // The circle touches both legs 7.5 units from the corner, so the arc joins the straight parts
  // without a jump. For a right angle, r = 7.5 * tan(45 degrees) = 7.5. The sign of alpha puts the
  // centre on the inner side of the turn.
  const float r = kTangent * std::tan(std::fabs(alpha) * 0.5f);
  const CMatVector3 up(0.0f, 1.0f, 0.0f);
  const CMatVector3 perp = NormaliseIfLong(Cross(a1, up));
  const CMatVector3 c = k + a1 * kTangent + perp * (Sign(alpha) * r);
  const CMatVector3 w = NormaliseIfLong(p - c);
  sample.position = c + w * r;
  sample.direction = Cross(w, up) * -Sign(alpha);
  return true;
}

void CNavPath::Simplify(CNavMesh& mesh, int32_t preset) {
  std::list<CNavPathPoint> points(m_points.begin(), m_points.end());
  auto s = points.begin();
  while (s != points.end() && std::next(s) != points.end()) {
    auto b = std::next(s);
    auto visible = points.end();
    // Stops at the first blocked point, so a later one that might be visible is not tried. If A
    // sees B and C but not D, B is dropped and the search resumes from C.
    while (mesh.IsRayClear(s->Position(), b->Position(), preset)) {
      visible = b;
      if (std::next(b) == points.end()) {
        break;
      }
      ++b;
    }
    // Even the next point is not in clear view, so it is kept and becomes the new start.
    if (visible == points.end()) {
      ++s;
      continue;
    }
    // Erasing from a list leaves the iterators to the remaining points valid, so visible can still
    // serve as the next start.
    points.erase(std::next(s), visible);
    s = visible;
  }
  m_points.assign(points.begin(), points.end());
}

void CNavPath::ForEachPoint(const std::function<void(float x, float z)>& consumer) const {
  for (const CNavPathPoint& p : m_points) {
    consumer(p.x, p.z);
  }
}
