#pragma once

#include <memory>
#include <string>

#include "engine/visual/system.h"

class CBaseStreamIn;
class CBaseStreamOut;

namespace PatchGround {
class CMain;
class CWorld;
}  // namespace PatchGround

namespace Visual {

class CGroups;
class CTerrainSectionReader;

namespace KS {

// The visual system the game creates: the base system with the terrain,
// which takes the levels' terrain sections, the levels' building set-up and
// the save-game record.
class CSystem : public Visual::CSystem {
 public:
  CSystem(const std::string& dataRoot, bool keepTemplates);
  ~CSystem() override;

  // Gives the terrain under every "building" group of the current level a
  // deep height field with a slab under it, and puts the groups' actors
  // into collision group 8. Before the groups are resolved there are none.
  void SetUpBuildings();
  static void SetUpBuildings(const CGroups& groups, const PatchGround::CWorld* terrain);
  void WriteSaveData(CBaseStreamOut& stream) const;
  void ReadSaveData(CBaseStreamIn& stream) const;

  PatchGround::CMain& GetTerrain() const { return *m_terrain; }
  PatchGround::CMain* GetTerrainMain() const override { return m_terrain.get(); }

 private:
  std::unique_ptr<PatchGround::CMain> m_terrain;
  std::unique_ptr<CTerrainSectionReader> m_terrainReader;
};

}  // namespace KS
}  // namespace Visual
