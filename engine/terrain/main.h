#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CBaseProgress;
class CBaseStreamIn;
class CDspContext;
class CDspMeshGrids;
class CDspView;
class CScnList;
class CPskMaterial;
struct CMatFrustum;

namespace PatchGround {

class CBuffer;
class CCachePagePool;
class CRender;
class CMaterialLibrary;
class CTextureBake;
class CWorld;
struct CPatchInstance;

// How much of the baked texture cache to keep: 1024 x 1024 pages, and atlas
// pixels per height cell.
struct CCacheBudget {
  CCacheBudget(int32_t pages, int32_t texels) : pageCount(pages), texelsPerCell(texels) {}
  int32_t pageCount;
  int32_t texelsPerCell;
};

// The terrain's root: what outlives a level (the ground materials, the
// "ground" physics material) and the loaded level's world.
class CMain {
 public:
  CMain(CDspMeshGrids* meshGrids, const std::string& colourName, const std::string& normalName,
        const std::string& maskName, uint8_t groundUserValue, float cellSize, float heightRange,
        const CCacheBudget& budget);
  virtual ~CMain();
  CMain(const CMain&) = delete;
  CMain& operator=(const CMain&) = delete;

  // Appends one ".deg" table; false (nothing added) when it is broken.
  bool LoadMaterials(CBaseStreamIn& stream, CBaseProgress* progress);
  virtual CWorld* CreateWorld();
  // Replaces the world with the level's terrain. On a broken section the
  // world stays empty and the answer is false.
  bool LoadTerrain(CBaseStreamIn& stream, CBaseProgress* progress, uint32_t lightingVariant);
  void UnloadTerrain();
  // Per-frame scheduling: what the view shows, what has to be baked, and
  // the list the renderer draws.
  // In a frame nobody draws (CDspMain::IsFrameUndrawn) the bakes wait: the
  // instances stay unbaked, so the next update, or BakePending, bakes them.
  void Update(const CMatFrustum& view, uint8_t layerMask);
  // Bakes what the last update left waiting, for the present state drawn
  // again without an update.
  void BakePending();
  // Draws the patches the last update found visible in the view's pass.
  void Render(CDspView& view, const CDspContext& context, CScnList* scene);
  const std::vector<CPatchInstance*>& GetVisible() const { return m_visible; }
  // The instances that got their atlas slot in the last update.
  const std::vector<CPatchInstance*>& GetBaked() const { return m_baked; }
  CTextureBake& GetTextureBake() { return *m_bake; }
  CRender& GetRender() { return *m_render; }
  CBuffer& GetBuffer() { return *m_buffer; }
  // Rebuilds the atlas with the budget's pages. True only when every page
  // and eight more 1024 x 1024 targets fit; a caller that gets false may
  // ask again with less. Every visible patch is baked again.
  bool SetCacheBudget(const CCacheBudget& budget);
  CCachePagePool& GetPagePool();

  CMaterialLibrary& GetMaterialLibrary() { return *m_library; }
  CWorld* GetWorld() const { return m_world.get(); }
  CPskMaterial* GetGroundMaterial() const { return m_groundMaterial; }
  CDspMeshGrids* GetMeshGrids() const { return m_meshGrids; }
  uint8_t GetLayerMask() const { return m_layerMask; }
  const CCacheBudget& GetBudget() const { return m_budget; }
  float GetCellSize() const { return m_cellSize; }
  float GetHeightRange() const { return m_heightRange; }

 private:
  CDspMeshGrids* m_meshGrids;
  std::unique_ptr<CMaterialLibrary> m_library;
  float m_cellSize;
  float m_heightRange;
  std::string m_colourName;
  std::string m_normalName;
  std::string m_maskName;
  std::unique_ptr<CWorld> m_world;
  std::unique_ptr<CCachePagePool> m_pagePool;
  std::unique_ptr<CBuffer> m_buffer;
  std::unique_ptr<CTextureBake> m_bake;
  std::unique_ptr<CRender> m_render;
  std::vector<CPatchInstance*> m_visible;
  std::vector<CPatchInstance*> m_baked;
  CCacheBudget m_budget;
  CPskMaterial* m_groundMaterial = nullptr;
  uint8_t m_layerMask = 255;
  uint32_t m_dropCountAtUpdate = 0;
  bool m_bakePending = false;

  void Bake(const std::vector<CPatchInstance*>& bakeList, const std::vector<CPatchInstance*>& offScreen);
};

}  // namespace PatchGround
