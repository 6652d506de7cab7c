#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "code_shared/math/bounding_box.h"

class CBaseProgress;
struct CMatFrustum;
class CBaseStreamIn;
class CPskMaterial;

namespace PatchGround {

class CDecal;
class CDecalManager;
class CDynamicDecal;
class CLayerMaskManager;
class CLightMapManager;
class CMaterialLibrary;
class CPatch;
class CCachePagePool;
class CPatternManager;
class CTextureManager;
class CWorld;

class CBakeVertices;
class CHeightVertices;

// A patch's claim on the baked texture cache and its heights on the GPU;
// made when the patch first becomes visible.
struct CPatchInstance {
  CPatchInstance(CPatch* patch, const CWorld* world);
  ~CPatchInstance();
  CPatchInstance(const CPatchInstance&) = delete;
  CPatchInstance& operator=(const CPatchInstance&) = delete;

  // Uploads the patch's samples plus its height base.
  void FillHeights();
  // Writes one normal frame per sample from the heights around it, which
  // reach into the neighbours at the border. Answers the rows written, 0
  // when the patch has more samples than the frames hold or the lock fails.
  uint32_t FillBakeVertices(CBakeVertices& out, float cellSize, float heightRange) const;

  CPatch* patch = nullptr;
  const CWorld* world = nullptr;
  int32_t visibility = 1;
  // Inside the page, shrunk by half a texel; zero until a slot is assigned,
  // so that nothing reads an unset rectangle.
  float atlasRect[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  std::unique_ptr<CHeightVertices> heights;
  int32_t handle = -1;
  bool dirty = false;
};

// The decals the game lays while it runs, addressed by 1-based handles;
// freed handles are given out again, the last freed first.
class CDynamicDecals {
 public:
  CDynamicDecals(CWorld* world, const CMaterialLibrary* library) : m_world(world), m_library(library) {}
  ~CDynamicDecals();
  CDynamicDecals(const CDynamicDecals&) = delete;
  CDynamicDecals& operator=(const CDynamicDecals&) = delete;

  // 0 (no decal) for a template index the library does not hold.
  uint32_t Add(uint16_t templateIndex, float x, float z, float angle, float scaleX, float scaleZ, float low, float high,
               float opacity, uint32_t sortKey, uint32_t order, float lightCentre, float lightWidth, bool creationFlag);
  void Remove(uint32_t handle);
  void SetOpacity(uint32_t handle, float opacity);
  void MarkMovedForRebake();
  void CollectInBox(const CMatBoundingBox& box, std::vector<CDynamicDecal*>& out) const;
  void Clear();

  CDynamicDecal* Get(uint32_t handle) const;
  uint32_t GetSlotCount() const { return static_cast<uint32_t>(m_decals.size()); }

 private:
  CWorld* m_world;
  const CMaterialLibrary* m_library;
  std::vector<CDynamicDecal*> m_decals;
  std::vector<uint32_t> m_recycled;
};

// The terrain of one level: its patches, the catalogues they refer to by
// index, and the static and dynamic decals.
class CWorld {
 public:
  CWorld(float cellSize, float heightRange, CPskMaterial* groundMaterial, const CMaterialLibrary* library,
         CCachePagePool* pagePool = nullptr);
  virtual ~CWorld();
  CWorld(const CWorld&) = delete;
  CWorld& operator=(const CWorld&) = delete;

  // Reads the six sections of the level's terrain. A section that ends
  // early or contradicts itself leaves an empty world and false.
  bool Load(CBaseStreamIn& stream, const std::string& colourName, const std::string& normalName,
            const std::string& maskName, CBaseProgress* progress, uint32_t lightingVariant);
  void Clear();

  void DropInstances();
  void DropInstancesIn(const CMatBoundingBox& box);
  // Counts the drops, so that lists of instances made before one can tell
  // that their entries may be gone.
  uint32_t GetDropCount() const { return m_dropCount; }
  void SetDecalValueAndRebake(CDecal* decal, float value);
  // The game fades the level's own decals: the ground under the decal is
  // baked again with the new opacity.
  void SetLevelDecalOpacity(CDecal* decal, float opacity);
  // Patches draw with their light maps only once the game has said that the
  // level's light maps are in place; a new world draws without them.
  void SetPatchLightMapFlag(bool on) { m_patchLightMaps = on; }
  bool GetPatchLightMapFlag() const { return m_patchLightMaps; }
  void CollectPatchesInBox(const CMatBoundingBox& box, std::vector<CPatch*>& out) const;
  CPatch* FindPatch(uint32_t id) const;
  void SetPatchActorUserData(uint8_t value);
  // Shown patches inside the view get an instance and go to the visible
  // list; off-screen instances that hold an atlas slot to the other list.
  void CollectVisible(const CMatFrustum& view, std::vector<CPatchInstance*>& visible,
                      std::vector<CPatchInstance*>& offScreen);
  // The patch's instance, made when it has none.
  CPatchInstance* EnsureInstance(uint32_t index);

  float GetCellSize() const { return m_cellSize; }
  CCachePagePool* GetPagePool() const { return m_pagePool; }
  float GetHeightRange() const { return m_heightRange; }
  CPskMaterial* GetGroundMaterial() const { return m_groundMaterial; }
  const CMatBoundingBox& GetBounds() const { return m_bounds; }
  const CPatternManager* GetPatternManager() const { return m_patterns.get(); }
  const CTextureManager* GetTextureManager() const { return m_textures.get(); }
  const CLayerMaskManager* GetLayerMaskManager() const { return m_layerMasks.get(); }
  const CLightMapManager* GetLightMapManager() const { return m_lightMaps.get(); }
  CDecalManager* GetDecalManager() const { return m_decals.get(); }
  CDynamicDecals& GetDynamicDecals() { return m_dynamicDecals; }
  const std::vector<CPatch*>& GetPatches() const { return m_patches; }
  const std::vector<CPatchInstance*>& GetInstances() const { return m_instances; }
  uint8_t GetLightingVariant() const { return m_lightingVariant; }

 protected:
  virtual CPatternManager* CreatePatternManager(CBaseStreamIn& stream, CBaseProgress* progress);
  virtual CLayerMaskManager* CreateLayerMaskManager(CBaseStreamIn& stream, CBaseProgress* progress);
  virtual CLightMapManager* CreateLightMapManager(CBaseStreamIn& stream, CBaseProgress* progress);
  virtual CTextureManager* CreateTextureManager(CBaseStreamIn& stream, const std::string& colourName,
                                                const std::string& normalName, const std::string& maskName,
                                                CBaseProgress* progress);
  virtual CPatch* CreatePatch(CBaseStreamIn& stream);
  virtual CDecalManager* CreateDecalManager(CBaseStreamIn& stream, uint32_t lightingVariant);

 private:
  bool LoadSections(CBaseStreamIn& stream, const std::string& colourName, const std::string& normalName,
                    const std::string& maskName, CBaseProgress* progress, uint32_t lightingVariant);
  bool ReadPatches(CBaseStreamIn& stream, CBaseProgress* progress);

  float m_cellSize;
  float m_heightRange;
  CPskMaterial* m_groundMaterial;
  CCachePagePool* m_pagePool;
  CMatBoundingBox m_bounds{CMatVector3(-0.5f, -0.5f, -0.5f), CMatVector3(0.5f, 0.5f, 0.5f)};
  std::unique_ptr<CLayerMaskManager> m_layerMasks;
  std::unique_ptr<CPatternManager> m_patterns;
  std::unique_ptr<CTextureManager> m_textures;
  std::unique_ptr<CLightMapManager> m_lightMaps;
  std::unique_ptr<CDecalManager> m_decals;
  CDynamicDecals m_dynamicDecals;
  std::vector<CPatch*> m_patches;
  std::vector<CPatchInstance*> m_instances;
  std::map<uint32_t, CPatch*> m_patchesById;
  uint8_t m_lightingVariant = 0;
  uint32_t m_dropCount = 0;
  bool m_patchLightMaps = false;
};

}  // namespace PatchGround
