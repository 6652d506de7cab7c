/*
 * Rates the cover of a grid point and holds the plane geometry for polygons. A pose is bound to
 * one point and stance by Init; CoverScore then sends each threat through ThreatScore to
 * CoverProtection, which turns the angular margin inside a cover sector and the distance into a
 * value from 0 to 1. The pose keeps pointers into the point, so the point has to outlive it.
 * Headings are measured on the x-z plane, from +x towards +z.
 */
#include "rules/campaign/grid_point_cover.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "code_shared/base/stream_in.h"
#include "code_shared/math/angle.h"
#include "rules/campaign/combat_rays.h"

namespace Logic::KS {

namespace grid_point_cover_detail {

constexpr float kEpsilon = 1.1920929e-7f;
constexpr float kThreatRange = 500.0f;

bool SectorContains(const CCoverSector& sector, float angle) {
  // A sector with from above to crosses the seam at pi: from 3.0 to -3.0 contains 3.1 and -3.1 but
  // not 0.
  if (sector.from <= sector.to) return sector.from <= angle && angle <= sector.to;
  return angle >= sector.from || angle <= sector.to;
}

CMatVector3 EyePoint(const CMatVector3& position, int32_t stance) {
  // Stances outside 0 to 2 use the nearest valid one, which keeps the table index in range.
  const int32_t index = std::clamp(stance, 0, CGridPoint::kStanceCount - 1);
  return position + CMatVector3(0.0f, CGridPointPose::kEyeHeight[static_cast<size_t>(index)], 0.0f);
}

}  // namespace grid_point_cover_detail

using namespace grid_point_cover_detail;

bool CGridPoint::HasCoverInDirection(int32_t stance, float heading, CCombatRays& rays) const {
  const CMatVector3 direction(std::cos(heading), 0.0f, std::sin(heading));
  CCombatRayHit hit;
  if (!rays.Raycast(hit, EyePoint(position, stance), direction, kCoverRayMask, kCoverRayLength, false)) return false;
  return hit.hit && hit.distance >= kCoverNearest && hit.distance <= kCoverRayLength;
}

void CGridPointPose::Init(CGridPoint& point, int32_t stance) {
  m_point = &point;
  // Position and value are copies, so later changes to the point need another Init, while the
  // sector list is reached by pointer and stays current.
  m_position = point.position;
  m_stance = std::clamp(stance, 0, CGridPoint::kStanceCount - 1);
  m_value = point.value;
  m_sectors = &point.sectors[static_cast<size_t>(m_stance)];
}

CMatVector3 CGridPointPose::GetEyePoint() const { return EyePoint(m_position, m_stance); }

bool CGridPointPose::HasNoStance2Sectors() const { return m_point == nullptr || m_point->sectors[2].empty(); }

float CoverAngularMargin(std::span<const CCoverSector> sectors, const CMatVector3& position, const CMatVector3& point) {
  CMatVector3 d = point - position;
  // A point at the very same position has no direction, so no sector can face it.
  if (d.x == 0.0f && d.y == 0.0f && d.z == 0.0f) return 0.0f;
  float x = d.x;
  float z = d.z;
  const float length = std::sqrt(x * x + z * z);
  // A point straight above or below has no horizontal length. Skipping the division avoids a NaN,
  // and atan2 of two zeros then gives heading 0.
  if (length > kEpsilon) {
    x /= length;
    z /= length;
  }
  const float angle = std::atan2(z, x);
  for (const CCoverSector& sector : sectors) {
    // The first sector that contains the angle decides, even if a later one overlaps it. For a
    // sector from -0.5 to 1.0 and an angle of 0.7 the distances are 1.2 and 0.3, so the margin is
    // 0.3.
    if (SectorContains(sector, angle)) return std::min(WrapAngle(angle - sector.from), WrapAngle(sector.to - angle));
  }
  return 0.0f;
}

float CoverProtection(std::span<const CCoverSector> sectors, const CMatVector3& position, const CMatVector3& threat) {
  const float margin = CoverAngularMargin(sectors, position, threat);
  if (margin == 0.0f) return 0.0f;
  const float distance = (threat - position).Length();
  // Below 45 degrees the sine reduces the distance for threats near the sector's edge. At distance
  // 400 a margin of 30 degrees gives 200 and a score of 0.4; a margin of 60 degrees keeps 400 and
  // scores 0.8.
  const float effective = margin < std::numbers::pi_v<float> / 4.0f ? std::sin(margin) * distance : distance;
  return std::min(1.0f, effective / kThreatRange);
}

float CGridPointPose::AngularMargin(const CMatVector3& point) const {
  // No sectors are bound before Init.
  if (m_sectors == nullptr) return 0.0f;
  return CoverAngularMargin(*m_sectors, m_position, point);
}

float CGridPointPose::ThreatScore(const CKnownThreat& threat) const {
  if (m_sectors == nullptr) return 0.0f;
  return CoverProtection(*m_sectors, m_position, threat.position);
}

void CGridPointPose::ScoreThreats(std::span<const CKnownThreat> threats, std::vector<float>& out) const {
  // Appends one score per threat in order and leaves earlier contents of `out` in place.
  for (const CKnownThreat& threat : threats) out.push_back(ThreatScore(threat));
}

float CGridPointPose::CoverScore(std::span<const CKnownThreat> threats) const {
  float total = 0.0f;
  for (const CKnownThreat& threat : threats) total += threat.weight;
  // Threats that weigh nothing in sum give no score rather than a division
  // by zero.
  if (total == 0.0f) return 0.0f;
  float score = 0.0f;
  // Dividing by the total makes the weights sum to 1: scores 0.8 and 0.4 with weights 1 and 3 give
  // 0.2 + 0.3 = 0.5.
  for (const CKnownThreat& threat : threats) score += ThreatScore(threat) * (threat.weight / total);
  return score;
}

void CGridPointList::Add(std::unique_ptr<CGridPoint> point) {
  // Null is dropped, so users of the list need no null check.
  if (point) m_points.push_back(std::move(point));
}

bool CGridPointList::Load(CBaseStreamIn& stream, const CPointReader& reader) {
  uint32_t count = 0;
  // The reader is tested first because calling an empty std::function throws.
  if (!reader || !BaseStreamDetail::ReadStoredCount(stream, kMinRecordSize, count)) return false;
  std::vector<std::unique_ptr<CGridPoint>> points;
  for (uint32_t i = 0; i < count; ++i) {
    std::unique_ptr<CGridPoint> point = reader(stream);
    if (!point || stream.HasFailed()) return false;
    points.push_back(std::move(point));
  }
  // Reached only when every record was read; the new points join those already in the list.
  for (auto& point : points) m_points.push_back(std::move(point));
  return true;
}

void PolygonBoundsXZ(std::span<const CMatVector3> vertices, CMatVector2& minimum, CMatVector2& maximum) {
  if (vertices.empty()) return;
  minimum = CMatVector2(vertices[0].x, vertices[0].z);
  maximum = minimum;
  for (const CMatVector3& vertex : vertices) {
    minimum.x = std::min(minimum.x, vertex.x);
    // The y of the 2D bounds carries the z of the vertices.
    minimum.y = std::min(minimum.y, vertex.z);
    maximum.x = std::max(maximum.x, vertex.x);
    maximum.y = std::max(maximum.y, vertex.z);
  }
}

float SignedAngle2D(float ux, float uy, float vx, float vy) {
  const float lengthU = std::sqrt(ux * ux + uy * uy);
  const float lengthV = std::sqrt(vx * vx + vy * vy);
  if (lengthU > 0.0f) {
    ux /= lengthU;
    uy /= lengthU;
  }
  if (lengthV > 0.0f) {
    vx /= lengthV;
    vy /= lengthV;
  }
  // Rounding can push the dot product slightly past 1, where acos would return NaN.
  const float angle = std::acos(std::clamp(ux * vx + uy * vy, -1.0f, 1.0f));
  // The cross product supplies the sign that acos loses: u (1, 0) and v (0, -1) give -1, hence
  // -pi/2.
  return ux * vy - uy * vx < 0.0f ? -angle : angle;
}

bool IsPointInConvexPolygon(const CMatVector3& point, std::span<const CMatVector3> vertices, bool clockwise) {
  // A point on a vertex is inside in either winding, whichever edge would
  // have turned the wrong way before reaching that vertex.
  for (const CMatVector3& vertex : vertices) {
    const float dx = vertex.x - point.x;
    const float dz = vertex.z - point.z;
    // Compares a squared distance, so the tolerance is about 0.00035 units.
    if (dx * dx + dz * dz < kEpsilon) return true;
  }
  const size_t count = vertices.size();
  for (size_t i = 0; i < count; ++i) {
    const CMatVector3& first = vertices[i];
    // The modulo joins the last vertex to the first and closes the outline.
    const CMatVector3& second = vertices[(i + 1) % count];
    const float angle = SignedAngle2D(first.x - point.x, first.z - point.z, second.x - point.x, second.z - point.z);
    // Seen from an inside point, all edges turn the same way. For the square (0,0), (2,0), (2,2),
    // (0,2) and the point (1,1) each angle is +pi/2, which passes with `clockwise` false and fails
    // at the first edge with it true.
    if (clockwise ? angle > 0.0f : angle < 0.0f) return false;
  }
  return true;
}

}  // namespace Logic::KS
