/*
 * Connects level loading to the terrain: a successful read of the terrain section yields a marker
 * object, and the terrain stays loaded as long as that marker lives. Reader and marker both hold a
 * plain reference, so the terrain must outlive them.
 */
#include "engine/visual/terrain_section_reader.h"

#include "engine/terrain/main.h"

namespace Visual {

namespace {

class CTerrainSection : public CLevelSection {
 public:
  explicit CTerrainSection(PatchGround::CMain& terrain) : m_terrain(terrain) {}
  ~CTerrainSection() override { m_terrain.UnloadTerrain(); }
  // A copy would unload the terrain a second time, or while the other marker still lives.
  CTerrainSection(const CTerrainSection&) = delete;
  CTerrainSection& operator=(const CTerrainSection&) = delete;

 private:
  PatchGround::CMain& m_terrain;
};

}  // namespace

const PatchGround::CWorld* CTerrainSectionReader::GetTerrainWorld() const { return m_terrain.GetWorld(); }

void CTerrainSectionReader::UpdateTerrain(const CMatFrustum& view) { m_terrain.Update(view, 255); }

std::unique_ptr<CLevelSection> CTerrainSectionReader::Read(ELevelSection section, CBaseStreamIn& stream,
                                                           int32_t lightingVariant, CBaseProgress& progress,
                                                           std::string& error) {
  if (section != ELevelSection::Terrain)
    return CLevelSectionReader::Read(section, stream, lightingVariant, progress, error);
  if (!m_terrain.LoadTerrain(stream, &progress, static_cast<uint32_t>(lightingVariant))) {
    // No marker exists after a failed load, so whatever was loaded up to then has to be unloaded
    // here.
    m_terrain.UnloadTerrain();
    error = "the terrain section is damaged";
    return nullptr;
  }
  return std::make_unique<CTerrainSection>(m_terrain);
}

}  // namespace Visual
