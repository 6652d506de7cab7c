/*
 * Converts positions between a tactical level and the world map by scaling around two matching
 * points, the level's origin and the centre of its settings area, and swapping the axes. The
 * constructor looks up the sector and the area once, and the conversions rely on the centre
 * derived there.
 */
#include "rules/campaign/level_map_placement.h"

#include "code_shared/navigation/mesh.h"
#include "rules/campaign/world_map.h"
#include "rules/campaign/world_map_setting.h"

namespace Logic::KS {

namespace level_map_placement_detail {

// The two scales are reciprocals and must change together, or a point would not survive the round
// trip.
constexpr float kMapPerLevel = 0.1f;
constexpr float kLevelPerMap = 10.0f;
constexpr int32_t kNoArea = 7;

}  // namespace level_map_placement_detail

CLevelMapPlacement::CLevelMapPlacement(const std::string& mapName, const CMatVector3& origin, CWorldMap& map,
                                       bool night)
    : m_navMesh(map.GetNavMesh()), m_origin(origin), m_night(night ? 1 : 0) {
  // An unknown map name leaves the sector at -1; without a setting the area stays zero and so does
  // the centre.
  m_sector = map.FindSectorByName(mapName).value_or(-1);
  if (const CWorldMapSetting* setting = map.GetSettingForLevel(mapName)) m_area = setting->GetArea();
  m_centre = CMatVector2((m_area[0] + m_area[2]) / 2.0f, (m_area[1] + m_area[3]) / 2.0f);
}

CMatVector2 CLevelMapPlacement::LevelToMap(const CMatVector3& position) const {
  using namespace level_map_placement_detail;
  // With the centre at (100, 200) and the origin at zero, level x 50 and z 20 give the map point
  // (102, 205).
  return CMatVector2(m_centre.x + (position.z - m_origin.z) * kMapPerLevel,
                     m_centre.y + (position.x - m_origin.x) * kMapPerLevel);
}

CMatVector3 CLevelMapPlacement::MapToLevel(const CMatVector2& point) const {
  using namespace level_map_placement_detail;
  // The map has no height, so the result takes the origin's.
  return CMatVector3(m_origin.x + (point.y - m_centre.y) * kLevelPerMap, m_origin.y,
                     m_origin.z + (point.x - m_centre.x) * kLevelPerMap);
}

int32_t CLevelMapPlacement::GetAreaAt(const CMatVector2& point) const {
  if (m_navMesh == nullptr) return level_map_placement_detail::kNoArea;
  return m_navMesh->GetAreaAt(CMatVector3(point.x, 0.0f, point.y), 0);
}

}  // namespace Logic::KS
