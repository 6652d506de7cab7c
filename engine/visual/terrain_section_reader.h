#pragma once

#include <memory>
#include <string>

#include "engine/visual/level.h"

namespace PatchGround {
class CMain;
class CWorld;
}  // namespace PatchGround

namespace Visual {

// Hands the level's terrain section to the terrain, and the other sections
// to the base reader. The level keeps a marker whose end unloads the
// terrain again.
class CTerrainSectionReader : public CLevelSectionReader {
 public:
  explicit CTerrainSectionReader(PatchGround::CMain& terrain) : m_terrain(terrain) {}

  std::unique_ptr<CLevelSection> Read(ELevelSection section, CBaseStreamIn& stream, int32_t lightingVariant,
                                      CBaseProgress& progress, std::string& error) override;
  const PatchGround::CWorld* GetTerrainWorld() const override;
  void UpdateTerrain(const CMatFrustum& view) override;

 private:
  PatchGround::CMain& m_terrain;
};

}  // namespace Visual
