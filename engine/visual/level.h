#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "code_shared/math/vector3.h"

class CBaseProgress;
class CDspMeshGrids;
class CBaseStreamIn;
class CDspContext;
class CScnList;
class CScnTextureSet;
class CSndAmbientScene;

namespace PatchGround {
class CWorld;
}
struct CMatFrustum;

namespace Visual {

namespace VolumeFX {
class CMaterialFactory;
class CScene;
}  // namespace VolumeFX

class CGroups;
class CHeightfield;
class CLightScene;
class CWaterScene;
class CWaterTemplates;
class CStaticEntityScene;

// The level-stream sections whose owners live outside this library: what the
// level keeps of each until it is deleted.
class CLevelSection {
 public:
  virtual ~CLevelSection() = default;
};

enum class ELevelSection { LightScene, WaterScene, Terrain, VolumeFX };

// Reads the sections the visual world hands on to other owners. The base
// reads the light scene whole and each other one's form without content, and
// refuses any of those that holds content, so a level without water, terrain
// and volume effects loads whole.
class CLevelSectionReader {
 public:
  virtual ~CLevelSectionReader() = default;
  // What the level keeps of the section at the stream's position; null, with
  // the reason in `error`, when the section cannot be read.
  virtual std::unique_ptr<CLevelSection> Read(ELevelSection section, CBaseStreamIn& stream, int32_t lightingVariant,
                                              CBaseProgress& progress, std::string& error);
  // The terrain the level's groups take their patches from; none here.
  virtual const PatchGround::CWorld* GetTerrainWorld() const { return nullptr; }
  // What the terrain shows in the view and has to bake; nothing here.
  virtual void UpdateTerrain(const CMatFrustum& view) { (void)view; }
  // With the water kinds and the grid cache given, the water section is read
  // whole into a water scene.
  void SetWater(CWaterTemplates* templates, CDspMeshGrids* grids) {
    m_waterTemplates = templates;
    m_meshGrids = grids;
  }
  // With a material factory the volume-effect section is read whole into a
  // volume-effect scene.
  void SetVolumeFX(VolumeFX::CMaterialFactory* factory) { m_volumeFactory = factory; }

 private:
  CWaterTemplates* m_waterTemplates = nullptr;
  CDspMeshGrids* m_meshGrids = nullptr;
  VolumeFX::CMaterialFactory* m_volumeFactory = nullptr;
};

// The visual part of one loaded level: seven sections read one after the
// other from the level stream, each by its owner.
class CLevel {
 public:
  // With no reader, the base reader takes the sections of other owners.
  explicit CLevel(CLevelSectionReader* reader = nullptr);
  virtual ~CLevel();
  CLevel(const CLevel&) = delete;
  CLevel& operator=(const CLevel&) = delete;

  // Reads the seven sections. A damaged section fails the load with a
  // message naming it (GetError); the stream is then left inside it.
  bool Load(CBaseStreamIn& stream, const CMatVector3& reference, float radius, int32_t lightingVariant,
            CBaseProgress& progress);
  const std::string& GetError() const { return m_error; }

  // Per frame; the groups are resolved on the first update after the load.
  // With a texture set, the finished light maps are published in it; it must
  // outlive the level.
  void Update(float gameStep, float realStep, const std::vector<CMatFrustum>& views, uint32_t stamp,
              const CMatVector3& reference, float radius, CScnTextureSet* textures, bool allowRebuild);
  // Once per view before it is drawn: the terrain finds what the view
  // shows and bakes what it lacks. Nothing without a terrain section.
  void UpdateTerrain(const CMatFrustum& view);
  // The static entities of the shadow view in a shadow pass, else the
  // camera view's.
  void CollectVisible(CScnList& list, bool shadowPass, const CDspContext* context) const;
  // The same with the water's own context (the world view gives entities and
  // water different environment slots).
  void CollectVisible(CScnList& list, bool shadowPass, const CDspContext* context,
                      const CDspContext* waterContext) const;

  CStaticEntityScene& GetStaticEntityScene() const { return *m_entities; }
  const CHeightfield* GetHeightfield() const { return m_heightfield.get(); }
  CSndAmbientScene* GetAmbientScene() const { return m_ambient.get(); }
  CGroups* GetGroups() const { return m_groups.get(); }
  // The lights and light maps of the level's lighting variant.
  CLightScene* GetLightScene() const;
  // The water scene when the water section was read into one.
  CWaterScene* GetWaterScene() const;
  // The volume effects when their section was read into a scene.
  VolumeFX::CScene* GetVolumeFXScene() const;
  const CLevelSection* GetSection(ELevelSection section) const { return m_sections[static_cast<int>(section)].get(); }

 private:
  bool Fail(const std::string& message);

  CLevelSectionReader* m_reader;
  std::unique_ptr<CStaticEntityScene> m_entities;
  std::unique_ptr<CLevelSection> m_sections[4];
  std::unique_ptr<CSndAmbientScene> m_ambient;
  std::unique_ptr<CHeightfield> m_heightfield;
  std::unique_ptr<CGroups> m_groups;
  float m_waterTime = 0.0f;
  std::string m_error;
};

}  // namespace Visual
