#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CBaseProgress;
class CPskMaterial;
class CScnTextureSet;
struct CMatFrustum;
struct CMatVector3;

class CDspMeshGrids;

namespace PatchGround {
class CMain;
struct CCacheBudget;
}  // namespace PatchGround

namespace Visual {

class CAssetManager;
class CLevel;
class CLevelSectionReader;
class CWaterTemplates;
class CTemplateManager;
namespace VolumeFX {
class CMaterialFactory;
}  // namespace VolumeFX

// The root of the visual world: made once by the game layer with the data
// root (ending in a backslash) and kept for the whole run. It owns what
// outlives a level; the physics materials it reads stay with the physics
// system.
class CSystem {
 public:
  // Sets the texture search folders (when the texture manager exists) and
  // reads "configs\physic_materials.txt" below the data root (when the
  // physics system exists and the file does; a missing file adds nothing).
  CSystem(const std::string& dataRoot, bool keepTemplates);
  virtual ~CSystem();
  CSystem(const CSystem&) = delete;
  CSystem& operator=(const CSystem&) = delete;

  // Reads the ground materials (root + "configs\" + level + ".deg", when
  // the system has a terrain), the level's water kinds (root +
  // "configs\water\" + level + ".txt", when there is one) and its template
  // pack (root + level + ".vtp") into the template manager. False, with the
  // reason in GetError, when the ground materials or the pack are missing or
  // damaged; what was read before stays.
  bool LoadLevelConfig(const std::string& levelName, CBaseProgress& progress);
  // The terrain's root; none in the base system.
  virtual PatchGround::CMain* GetTerrainMain() const { return nullptr; }
  // Hands the budget to the terrain; false when it cannot hold it (or there
  // is no terrain).
  bool SetTerrainCacheBudget(const PatchGround::CCacheBudget& budget);
  // Every baked patch is baked again (after the device was reset).
  void InvalidateTerrainPatches();
  const std::string& GetError() const { return m_error; }
  // Deletes the current level (releasing the templates it no longer uses),
  // loads what was queued so far, and makes an empty level, which the caller
  // then loads from the level stream.
  CLevel* CreateLevel(CBaseProgress& progress);
  // The reader of the sections other owners take, for levels made from now
  // on; null for the base reader. It stays the caller's.
  void SetLevelSectionReader(CLevelSectionReader* reader) { m_sectionReader = reader; }
  // Deletes the level; templates nobody uses any more give their assets back.
  void UnloadLevel();
  // Per frame: promotes the pending templates whose assets are loaded, then
  // loads what templates requested during the frame, in the same frame. The
  // views (0 camera, 1 shadow), stamp, reference point, radius, texture set
  // and rebuild permission are the level's.
  void Update(float gameStep, float realStep, const std::vector<CMatFrustum>& views, uint32_t stamp,
              const CMatVector3& reference, float radius, CScnTextureSet* textures, bool allowRebuild);

  CLevel* GetLevel() const { return m_level.get(); }
  const std::string& GetDataRoot() const { return m_dataRoot; }
  CTemplateManager& GetTemplateManager() const { return *m_templates; }
  CAssetManager& GetAssetManager() const { return *m_assets; }
  bool GetKeepTemplates() const { return m_keepTemplates; }
  const std::vector<CPskMaterial*>& GetPhysicMaterials() const { return m_physicMaterials; }
  CWaterTemplates& GetWaterTemplates() const { return *m_waterTemplates; }
  CDspMeshGrids* GetMeshGrids() const { return m_meshGrids.get(); }
  // Made with the first level and kept for the rest of the run.
  VolumeFX::CMaterialFactory* GetMaterialFactory() const { return m_materialFactory.get(); }

 private:
  void LoadPhysicMaterials();
  virtual std::unique_ptr<VolumeFX::CMaterialFactory> CreateMaterialFactory();

  std::string m_dataRoot;
  std::vector<CPskMaterial*> m_physicMaterials;
  std::unique_ptr<CAssetManager> m_assets;
  std::unique_ptr<CTemplateManager> m_templates;
  std::unique_ptr<CLevel> m_level;
  CLevelSectionReader* m_sectionReader = nullptr;
  // Water kinds outlive levels; the base reader builds water scenes with
  // them and the grid cache.
  std::unique_ptr<CWaterTemplates> m_waterTemplates;
  std::unique_ptr<CDspMeshGrids> m_meshGrids;
  std::unique_ptr<CLevelSectionReader> m_baseReader;
  std::unique_ptr<VolumeFX::CMaterialFactory> m_materialFactory;
  bool m_keepTemplates;
  std::string m_error;
};

}  // namespace Visual
