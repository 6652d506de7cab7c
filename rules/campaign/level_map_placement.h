#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "code_shared/math/vector2.h"
#include "code_shared/math/vector3.h"

class CNavMesh;

namespace Logic::KS {

class CWorldMap;

// Ties a running tactical level to the strategic map: one map unit is ten
// level units, the map's x runs along the level's z and its y along the
// level's x, and the level's origin lies at the centre of its settings area.
class CLevelMapPlacement {
 public:
  // `mapName` and `origin` come from the level's description; `night` is
  // whether the world clock was at night when the level was entered.
  CLevelMapPlacement(const std::string& mapName, const CMatVector3& origin, CWorldMap& map, bool night);

  int32_t GetSector() const { return m_sector; }
  const std::array<float, 4>& GetArea() const { return m_area; }
  const CMatVector2& GetCentre() const { return m_centre; }
  bool IsNight() const { return m_night != 0; }

  CMatVector2 LevelToMap(const CMatVector3& position) const;
  CMatVector3 MapToLevel(const CMatVector2& point) const;
  // The area code of the world mesh under the point; 7 off the mesh.
  int32_t GetAreaAt(const CMatVector2& point) const;

 private:
  CNavMesh* m_navMesh;
  int32_t m_sector = -1;
  std::array<float, 4> m_area{};
  CMatVector3 m_origin;
  CMatVector2 m_centre;
  uint8_t m_night;
};

}  // namespace Logic::KS
