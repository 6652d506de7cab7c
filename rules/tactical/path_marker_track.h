#pragma once

#include <cstdint>
#include <vector>

#include "code_shared/math/vector3.h"

class CNavMesh;
class CNavPath;

namespace Logic::KS {

class CCombatRayCaster;

// One marker shown along a planned path (24 bytes).
struct CPathMarker {
  CMatVector3 position;
  float heading = 0.0f;  // radians, atan2(z, x) of the path's direction
  int32_t number = 0;
  int32_t cornerFlags = 0;
};
static_assert(sizeof(CPathMarker) == 24);

// The markers every 7 units along a planned path, set on the ground, and
// the path's end.
class CPathMarkerTrack {
 public:
  static constexpr float kSpacing = 7.0f;
  static constexpr int32_t kFirstNumber = 2;

  CPathMarkerTrack() { m_markers.reserve(1000); }

  // Points off ladder links are snapped onto the mesh and put on the ground.
  void BuildMarkers(const CNavPath& path, CNavMesh& mesh, CCombatRayCaster& caster);

  const std::vector<CPathMarker>& GetMarkers() const { return m_markers; }
  const CMatVector3& GetEndPoint() const { return m_end; }
  int32_t GetMarkerCount() const { return m_count; }

 private:
  std::vector<CPathMarker> m_markers;
  CMatVector3 m_end;
  int32_t m_count = 0;
};

}  // namespace Logic::KS
