#include "engine/terrain/main.h"

#include <vector>

#include "code_shared/display/main.h"
#include "code_shared/display/mesh_grid.h"
#include "code_shared/display/texture.h"
#include "code_shared/display/texture_registry.h"
#include "code_shared/physics/main.h"
#include "code_shared/physics/material.h"
#include "engine/terrain/buffer.h"
#include "engine/terrain/cache_page.h"
#include "engine/terrain/render.h"
#include "engine/terrain/material_library.h"
#include "engine/terrain/patch.h"
#include "engine/terrain/texture_bake.h"
#include "engine/terrain/world.h"

namespace PatchGround {

CMain::CMain(CDspMeshGrids* meshGrids, const std::string& colourName, const std::string& normalName,
             const std::string& maskName, uint8_t groundUserValue, float cellSize, float heightRange,
             const CCacheBudget& budget)
    : m_meshGrids(meshGrids), m_library(std::make_unique<CMaterialLibrary>()), m_cellSize(cellSize),
      m_heightRange(heightRange), m_colourName(colourName), m_normalName(normalName), m_maskName(maskName),
      m_pagePool(std::make_unique<CCachePagePool>()), m_buffer(std::make_unique<CBuffer>(meshGrids)),
      m_bake(std::make_unique<CTextureBake>(m_pagePool.get(), meshGrids != nullptr ? m_buffer.get() : nullptr, cellSize,
                                            heightRange, static_cast<uint16_t>(budget.texelsPerCell))),
      m_render(std::make_unique<CRender>(m_pagePool.get(), m_buffer.get(), cellSize, heightRange)), m_budget(budget) {
  // The pages are made as the bake first needs them: the options hand their
  // own budget before a level loads, and each page is two 1024 x 1024
  // targets whose clears a level never drawn would pay for nothing.
  m_pagePool->Promise(budget.pageCount);
  if (CPskMain::Instance != nullptr) m_groundMaterial = CPskMain::Instance->GetMaterial("ground");
  if (m_groundMaterial != nullptr) {
    m_groundMaterial->SetStaticFriction(0.5f, -1.0f);
    m_groundMaterial->SetDynamicFriction(0.5f, -1.0f);
    m_groundMaterial->SetRestitution(0.0f);
    m_groundMaterial->m_userValue = groundUserValue;
  }
}

CMain::~CMain() {
  // The world's patches hold the ground material in their actors; they go
  // first.
  m_world.reset();
  if (m_groundMaterial != nullptr) m_groundMaterial->Release();
  m_render.reset();
  m_bake.reset();
  m_buffer.reset();
  m_pagePool.reset();
  m_library.reset();
}

bool CMain::LoadMaterials(CBaseStreamIn& stream, CBaseProgress* progress) {
  (void)progress;
  return m_library->Load(stream);
}

CCachePagePool& CMain::GetPagePool() { return *m_pagePool; }

CWorld* CMain::CreateWorld() {
  return new CWorld(m_cellSize, m_heightRange, m_groundMaterial, m_library.get(), m_pagePool.get());
}

bool CMain::LoadTerrain(CBaseStreamIn& stream, CBaseProgress* progress, uint32_t lightingVariant) {
  m_visible.clear();
  m_baked.clear();
  m_render->ClearVisible();
  m_world.reset();
  m_world.reset(CreateWorld());
  const bool loaded = m_world->Load(stream, m_colourName, m_normalName, m_maskName, progress, lightingVariant);
  m_pagePool->ResetAll();
  return loaded;
}

void CMain::UnloadTerrain() {
  m_visible.clear();
  m_baked.clear();
  m_render->ClearVisible();
  m_world.reset();
  m_pagePool->ResetAll();
}

bool CMain::SetCacheBudget(const CCacheBudget& budget) {
  CDspTextures* registry = CDspTextures::Instance;
  const bool quiet = registry != nullptr && registry->QuietMemory;
  if (registry != nullptr) registry->QuietMemory = true;
  m_pagePool->Rebuild(budget.pageCount);
  bool result = m_pagePool->GetPageCount() == budget.pageCount;
  if (result) {
    // Eight more full-size targets must still fit after the pages.
    std::vector<std::unique_ptr<CDspRendertargetTexture>> probes;
    for (int i = 0; i < 8; ++i) {
      probes.push_back(std::make_unique<CDspRendertargetTexture>(1024, 1024, 0, false, false));
      if (probes.back()->HasLoadFailed()) result = false;
    }
  }
  if (registry != nullptr) registry->QuietMemory = quiet;
  m_budget.texelsPerCell = budget.texelsPerCell;
  m_bake->SetTexelsPerCell(static_cast<uint16_t>(budget.texelsPerCell));
  m_budget.pageCount = budget.pageCount;
  m_render->ClearVisible();
  if (m_world != nullptr) m_world->DropInstances();
  return result;
}

void CMain::Update(const CMatFrustum& view, uint8_t layerMask) {
  if (layerMask != m_layerMask) {
    m_layerMask = layerMask;
    if (m_world != nullptr) m_world->DropInstances();
  }
  m_visible.clear();
  m_baked.clear();
  if (m_world == nullptr) return;
  m_world->GetDynamicDecals().MarkMovedForRebake();
  std::vector<CPatchInstance*> offScreen;
  m_world->CollectVisible(view, m_visible, offScreen);
  std::vector<CPatchInstance*> bakeList;
  for (CPatchInstance* instance : m_visible) {
    if (instance->handle != -1 && !instance->dirty) continue;
    bakeList.push_back(instance);
    if (m_meshGrids != nullptr) m_meshGrids->Prepare(instance->patch->GetColumns(), instance->patch->GetRows());
  }
  m_bakePending = CDspMain::IsFrameUndrawn() && !bakeList.empty();
  Bake(m_bakePending ? std::vector<CPatchInstance*>{} : bakeList, offScreen);
  m_render->SetVisible(m_visible);
  m_dropCountAtUpdate = m_world->GetDropCount();
}

void CMain::BakePending() {
  if (!m_bakePending || m_world == nullptr) return;
  m_bakePending = false;
  // A decal laid since the update may have deleted listed instances.
  if (m_world->GetDropCount() != m_dropCountAtUpdate) return;
  std::vector<CPatchInstance*> bakeList;
  for (CPatchInstance* instance : m_visible)
    if (instance->handle == -1 || instance->dirty) bakeList.push_back(instance);
  Bake(bakeList, {});
}

void CMain::Bake(const std::vector<CPatchInstance*>& bakeList, const std::vector<CPatchInstance*>& offScreen) {
  CBakeSources sources;
  sources.layerMasks = m_world->GetLayerMaskManager();
  sources.textures = m_world->GetTextureManager();
  sources.patterns = m_world->GetPatternManager();
  sources.decals = m_world->GetDecalManager();
  sources.dynamicDecals = &m_world->GetDynamicDecals();
  m_baked = m_bake->Bake(sources, bakeList, offScreen, m_layerMask, m_world->GetLightingVariant());
}

void CMain::Render(CDspView& view, const CDspContext& context, CScnList* scene) {
  // A decal laid since the update may have deleted listed instances: this
  // frame draws no ground rather than reading them; the next update bakes.
  if (m_world != nullptr && m_world->GetDropCount() != m_dropCountAtUpdate) {
    m_render->ClearVisible();
    m_visible.clear();
    m_baked.clear();
  }
  const bool lightMaps = m_world != nullptr && m_world->GetPatchLightMapFlag();
  m_render->Render(view, context, lightMaps ? m_world->GetLightMapManager() : nullptr, scene);
}

}  // namespace PatchGround
