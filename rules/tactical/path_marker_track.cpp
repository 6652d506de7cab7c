/*
 * Turns a planned path into evenly spaced markers and a grounded end point. Each BuildMarkers call
 * replaces the earlier result, so one track can serve path after path.
 */
#include "rules/tactical/path_marker_track.h"

#include <cmath>

#include "code_shared/navigation/mesh.h"
#include "code_shared/navigation/path.h"
#include "rules/tactical/combat_ray_caster.h"

namespace Logic::KS {

namespace {

constexpr float kMarkerTiny = 1.1920929e-7f;
constexpr int32_t kSnapPreset = 1;
constexpr int32_t kSnapExtents = 3;

}  // namespace

void CPathMarkerTrack::BuildMarkers(const CNavPath& path, CNavMesh& mesh, CCombatRayCaster& caster) {
  const std::vector<CNavPathPoint>& points = path.GetPoints();
  m_end = points.empty() ? CMatVector3() : points.back().Position();
  m_end.y = caster.GroundHeightAt(m_end);
  const float length = path.GetLength();
  // For a path longer than zero this is one more than the markers stored: length 20 gives ceil(20
  // / 7) = 3, while markers stand at 7 and 14, numbered 2 and 3.
  m_count = static_cast<int32_t>(std::ceil(length / kSpacing));
  m_markers.clear();
  int32_t number = kFirstNumber;
  for (float e = kSpacing; e < length; e += kSpacing) {
    CNavPathSample sample;
    path.Sample(e, sample);
    CMatVector3 flat(sample.direction.x, 0.0f, sample.direction.z);
    if (flat.Length() > kMarkerTiny) flat = flat.GetNormalized();
    CPathMarker marker;
    marker.position = sample.position;
    marker.heading = std::atan2(flat.z, flat.x);
    marker.number = number++;
    marker.cornerFlags = sample.flags;
    if ((sample.flags & kNavPathOffMesh) == 0) {
      // Snapping comes first because it can move the marker sideways, and the height must belong
      // to the final spot.
      mesh.SnapPointBySize(marker.position, kSnapPreset, kSnapExtents);
      marker.position.y = caster.GroundHeightAt(marker.position);
    }
    m_markers.push_back(marker);
  }
}

}  // namespace Logic::KS
