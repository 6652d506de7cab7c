/*
 * Builds, loads and queries the points on the navigation mesh where a character may stand, each
 * with the ranges of directions that passed a ray test per stance. VisitPolygon lays a lattice
 * over a polygon, AddPoint probes each lattice point through RecordSectors and TestDirection, and
 * the points are kept in one cell per polygon. Load fills the same cells from a stream instead.
 * QueryPoints finds points through those cells and needs the mesh; probing needs the rays.
 */
#include "rules/ai/grid.h"

#include <cmath>

#include "code_shared/base/stream_in.h"
#include "code_shared/math/angle.h"
#include "rules/ai/ai_constants.h"
#include "rules/campaign/combat_rays.h"
#include "rules/tactical/player_pose.h"

namespace Logic::KS {

namespace {

constexpr float kAngleStep = 2.0f * kAIPi / static_cast<float>(CGrid::kAngleSteps);
// A point record without sectors: flags, position and three sector counts.
constexpr uint64_t kMinPointBytes = 4 + 12 + 3;
constexpr uint64_t kSectorBytes = 8;
constexpr uint64_t kCellHeaderBytes = 8;

// A stored count is refused when that many smallest records cannot follow.
bool CountFits(CBaseStreamIn& stream, uint64_t count, uint64_t unitBytes) {
  const uint64_t remaining = stream.Remaining();
  if (remaining == CBaseStreamIn::kUnknownRemaining) return true;
  return count <= remaining / unitBytes;
}

}  // namespace

void CGridPoint::AddSector(int32_t stance, float from, float to) {
  m_sectors[static_cast<size_t>(stance)].push_back(Sector{from, to});
}

// Reads the flags, the position and then, for each stance in order, a one-byte count followed by
// that many pairs of angles. On false the point may be half filled and should be dropped.
bool CGridPoint::Load(CBaseStreamIn& stream) {
  StreamReadU32(stream, m_flags);
  StreamReadF32(stream, m_position.x);
  StreamReadF32(stream, m_position.y);
  StreamReadF32(stream, m_position.z);
  for (std::vector<Sector>& sectors : m_sectors) {
    uint8_t count = 0;
    StreamReadU8(stream, count);
    if (stream.HasFailed() || !CountFits(stream, count, kSectorBytes)) return false;
    sectors.resize(count);
    for (Sector& sector : sectors) {
      StreamReadF32(stream, sector.from);
      StreamReadF32(stream, sector.to);
    }
  }
  return !stream.HasFailed();
}

// Reads into a local map that replaces m_cells only at the very end, so a failed load leaves the
// present grid as it was. Success destroys the old cells, and with them every point handed out by
// QueryPoints.
bool CGrid::Load(CBaseStreamIn& stream) {
  if (stream.HasFailed()) return false;
  std::map<NavPolyRef, std::unique_ptr<CGridCell>> cells;
  uint32_t cellCount = 0;
  StreamReadU32(stream, cellCount);
  if (stream.HasFailed() || !CountFits(stream, cellCount, kCellHeaderBytes)) return false;
  for (uint32_t c = 0; c < cellCount; ++c) {
    auto cell = std::make_unique<CGridCell>();
    uint32_t pointCount = 0;
    StreamReadU32(stream, cell->Polygon);
    StreamReadU32(stream, pointCount);
    if (stream.HasFailed() || !CountFits(stream, pointCount, kMinPointBytes)) return false;
    cell->Points.reserve(pointCount);
    for (uint32_t p = 0; p < pointCount; ++p) {
      auto point = std::make_unique<CGridPoint>();
      if (!point->Load(stream)) return false;
      cell->Points.push_back(std::move(point));
    }
    // A repeated polygon replaces the earlier cell, whose points go with it.
    cells[cell->Polygon] = std::move(cell);
  }
  m_cells = std::move(cells);
  return true;
}

// Appends to out without clearing it. The distance is the mesh's cost to the polygon plus the
// straight line from the entry to the point: cost 30 and 15 further on give 45, inside a radius of
// 50. It is also stored in the point, so each query overwrites what an earlier one left there.
void CGrid::QueryPoints(const CMatVector3& centre, float radius, std::vector<CGridPoint*>& out, int32_t preset) {
  if (m_mesh == nullptr) return;
  m_found.clear();
  m_mesh->FindPolysAroundCircle(m_found, centre, radius, preset, false);
  for (const CNavPolyCircleEntry& polygon : m_found) {
    const auto cell = m_cells.find(polygon.ref);
    if (cell == m_cells.end()) continue;
    for (const std::unique_ptr<CGridPoint>& point : cell->second->Points) {
      const float distance = polygon.cost + (point->GetPosition() - polygon.entry).Length();
      if (distance < radius) {
        point->SetPathDistance(distance);
        out.push_back(point.get());
      }
    }
  }
}

// The cells are held by pointer, so the reference stays good while other cells are added.
CGridCell& CGrid::GetOrCreateCell(NavPolyRef polygon) {
  std::unique_ptr<CGridCell>& cell = m_cells[polygon];
  if (!cell) {
    cell = std::make_unique<CGridCell>();
    cell->Polygon = polygon;
  }
  return *cell;
}

const CGridCell* CGrid::FindCell(NavPolyRef polygon) const {
  const auto found = m_cells.find(polygon);
  return found == m_cells.end() ? nullptr : found->second.get();
}

// Tests in the x-z plane only, heights being ignored. The polygon must be convex and wound the way
// the sign test expects: for (0,0), (0,2), (2,2), (2,0) the point (1,1) gives -2 at the first edge
// and passes, while the reverse order would give +2 and reject it.
bool CGrid::IsInsidePolygon(float x, float z, const std::vector<CMatVector3>& vertices) {
  const size_t count = vertices.size();
  for (const CMatVector3& vertex : vertices) {
    const float dx = vertex.x - x;
    const float dz = vertex.z - z;
    // A point practically on a corner is accepted outright, before rounding in the products can
    // decide.
    if (dx * dx + dz * dz < kAIEpsilon) return true;
  }
  for (size_t i = 0; i < count; ++i) {
    const CMatVector3& a = vertices[i];
    const CMatVector3& b = vertices[(i + 1) % count];
    const float ax = a.x - x;
    const float az = a.z - z;
    const float bx = b.x - x;
    const float bz = b.z - z;
    // The signed angle about the vertical axis from a to b (turning from x
    // towards z) must lie in [-pi, 0]: its sine, the cross product, is not
    // positive. A point on the edge sees +-pi and counts as inside.
    if (ax * bz - az * bx > 0.0f) return false;
  }
  return true;
}

void CGrid::VisitPolygon(NavPolyRef ref, const CMatVector3& centroid, const std::vector<CMatVector3>& vertices,
                         const uint8_t* /*area*/, const uint8_t* type, const uint16_t* /*flags*/) {
  // Off-mesh links carry no floor to stand on.
  if (type != nullptr && *type != 0) return;
  if (vertices.empty()) return;
  float minX = vertices[0].x;
  float maxX = minX;
  float minZ = vertices[0].z;
  float maxZ = minZ;
  for (const CMatVector3& vertex : vertices) {
    minX = std::min(minX, vertex.x);
    maxX = std::max(maxX, vertex.x);
    minZ = std::min(minZ, vertex.z);
    maxZ = std::max(maxZ, vertex.z);
  }
  // Rounding up to multiples of the step puts all polygons on one common lattice: with a step of
  // 10, a minimum of 23 starts at 30 and one of -23 at -20. A polygon that spans no multiple gets
  // no points.
  const float x0 = kLatticeStep * std::ceil(minX / kLatticeStep);
  const float z0 = kLatticeStep * std::ceil(minZ / kLatticeStep);
  for (float x = x0; x <= maxX; x += kLatticeStep) {
    for (float z = z0; z <= maxZ; z += kLatticeStep) {
      if (!IsInsidePolygon(x, z, vertices)) continue;
      float y = 0.0f;
      if (m_mesh == nullptr || !m_mesh->GetPolyHeight(ref, CMatVector3(x, centroid.y, z), y)) y = 0.0f;
      AddPoint(ref, CMatVector3(x, y, z));
    }
  }
}

// The sectors are recorded first because they set the flag tested below. A point without any
// sector is discarded, but its cell is created all the same, so FindCell can return a cell with no
// points.
void CGrid::AddPoint(NavPolyRef polygon, const CMatVector3& position) {
  auto point = std::make_unique<CGridPoint>(position);
  for (int32_t stance = 0; stance < CGridPoint::kStanceCount; ++stance) RecordSectors(*point, stance);
  CGridCell& cell = GetOrCreateCell(polygon);
  if ((point->GetFlags() & CGridPoint::kFlagHasSectors) != 0) cell.Points.push_back(std::move(point));
}

// True only if the ray hits something at kNearestHit or farther. A miss fails just like a hit that
// is too close, and without rays every direction fails. Angle 0 is +x and a quarter turn is +z.
bool CGrid::TestDirection(const CMatVector3& eye, float angle) const {
  if (m_rays == nullptr) return false;
  CCombatRayHit hit;
  const CMatVector3 direction(std::cos(angle), 0.0f, std::sin(angle));
  return m_rays->Raycast(hit, eye, direction, kRayGroupMask, kRayLength, false) && hit.hit &&
         hit.distance >= kNearestHit;
}

void CGrid::RecordSectors(CGridPoint& point, int32_t stance) {
  const CPlayerPose pose(-1, point.GetPosition(), stance, CMatVector3(1.0f, 0.0f, 0.0f));
  const CMatVector3 eye = pose.GetBodyPoint(kEyeBodyPoint, true);
  // Forward half: -90 to +80 degrees.
  float angle = -kAIPi / 2.0f;
  bool failed = false;
  for (int32_t step = 0; step < kAngleSteps / 2; ++step) {
    angle = -kAIPi / 2.0f + static_cast<float>(step) * kAngleStep;
    if (!TestDirection(eye, angle)) {
      failed = true;
      break;
    }
  }
  // A forward half without a failure is stored as one sector up to +90 degrees, and the rear half
  // is not probed.
  if (!failed) {
    point.SetFlags(point.GetFlags() | CGridPoint::kFlagHasSectors);
    point.AddSector(stance, -kAIPi / 2.0f, kAIPi / 2.0f);
    return;
  }
  // The angle still holds the first failed direction. The round starts one step past it and ends
  // on it again, so no run is cut in two by the starting point and the last run is closed by that
  // failure.
  int32_t count = 0;
  for (int32_t step = 0; step < kAngleSteps; ++step) {
    angle = WrapAngle(angle + kAngleStep);
    if (TestDirection(eye, angle)) {
      ++count;
      continue;
    }
    if (count >= kMinimumRun) {
      point.SetFlags(point.GetFlags() | CGridPoint::kFlagHasSectors);
      // The angle is the failed direction just after the run. In steps of 10 degrees, a run of 3
      // ended by a failure at 50 goes from 20 to 40. A run across the wrap has its from above its
      // to.
      point.AddSector(stance, WrapAngle(angle - static_cast<float>(count) * kAngleStep), WrapAngle(angle - kAngleStep));
    }
    count = 0;
  }
}

}  // namespace Logic::KS
