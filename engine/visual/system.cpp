/*
 * Owns the caches and readers that outlive a level and steers a level from its configuration to
 * its end. LoadLevelConfig fills the template manager, CreateLevel loads what is queued and makes
 * an empty level, Update drives it frame by frame, and UnloadLevel drops it before unused
 * templates are released. Templates and assets meet in two calls made in a fixed order:
 * PromoteLoaded takes up what has arrived, then LoadPending reads new requests, which the next
 * PromoteLoaded can use. Terrain, physics, effects and textures may be absent.
 */
#include "engine/visual/system.h"

#include <cstdint>

#include "code_shared/base/progress.h"
#include "code_shared/display/mesh_grid.h"
#include "code_shared/display/texture_registry.h"
#include "code_shared/effects/effect_template.h"
#include "code_shared/effects/manager.h"
#include "code_shared/fs/file_input.h"
#include "code_shared/fs/file_system.h"
#include "code_shared/physics/main.h"
#include "engine/terrain/main.h"
#include "engine/terrain/world.h"
#include "engine/visual/asset_manager.h"
#include "engine/visual/level.h"
#include "engine/visual/physic_materials.h"
#include "engine/visual/template_manager.h"
#include "engine/visual/volume_fx_material.h"
#include "engine/visual/water_templates.h"

namespace Visual {

namespace {

// Reported to the file system's callback, but never fatal: the materials
// file is optional.
constexpr int32_t kOptionalSeverity = 1;
// Grid indices are 16-bit: the shared index stream holds 256 x 256 vertices.
constexpr uint32_t kMeshGridVertices = 256 * 256;

// Effect files through the effect manager, when the process made one;
// without it no effect loads and effect templates stay pending.
class CManagerEffects : public CEffectLoader {
 public:
  // Looks the manager up on each call, so one made after this object is still found. A failed load
  // gives null and a size of 0.
  CEftEffectTemplate* LoadTemplate(const std::string& name, uint32_t& size) override {
    CEftManager* manager = CEftManager::Instance;
    CEftEffectTemplate* effect = manager != nullptr ? manager->LoadTemplate(name) : nullptr;
    size = effect != nullptr ? effect->GetFileSize() : 0u;
    return effect;
  }
  void DestroyTemplate(CEftEffectTemplate* effect) override { delete effect; }
};

CManagerEffects g_managerEffects;

// The runtime's emitting and culling distances and its detail factor.
constexpr float kEffectEmitDistance = 2500.0f;
constexpr float kEffectCullDistance = 6000.0f;
constexpr float kEffectDetail = 1.0f;

}  // namespace

// LoadPhysicMaterials runs at the end of this constructor and nowhere else, so the physics system
// has to exist by now for the materials to be read.
CSystem::CSystem(const std::string& dataRoot, bool keepTemplates)
    : m_dataRoot(dataRoot), m_assets(std::make_unique<CAssetManager>(dataRoot, CPskMain::Instance, &g_managerEffects)),
      m_templates(std::make_unique<CTemplateManager>(keepTemplates)),
      m_waterTemplates(std::make_unique<CWaterTemplates>(dataRoot + "configs\\water\\", 50.0f)),
      m_meshGrids(std::make_unique<CDspMeshGrids>(kMeshGridVertices, 1)),
      m_baseReader(std::make_unique<CLevelSectionReader>()), m_keepTemplates(keepTemplates) {
  m_baseReader->SetWater(m_waterTemplates.get(), m_meshGrids.get());
  // The program makes the effect manager once it has a display device;
  // without one effects stay unloaded.
  if (CEftManager* effects = CEftManager::Instance; effects != nullptr) {
    effects->AddSearchPath(m_dataRoot);
    if (SMxManager* runtime = effects->GetRuntime())
      runtime->Settings(kEffectEmitDistance, kEffectCullDistance, kEffectDetail);
  }
  if (CDspTextures* textures = CDspTextures::Instance; textures != nullptr) {
    // Paths are joined as plain text, which works because the root ends in a backslash: "data\"
    // becomes "data\textures\" and then "data\textures\items\".
    const std::string folder = m_dataRoot + "textures\\";
    textures->SetSearchPath(folder, 0);
    textures->SetSearchPath(folder + "characters\\", 1);
    textures->SetSearchPath(folder + "items\\", 2);
    textures->SetSearchPath(folder + "interface\\", 15);
  }
  LoadPhysicMaterials();
}

// The order is set by hand: by declaration order alone the material factory, the base reader, the
// grids and the water kinds would be destroyed before the level.
CSystem::~CSystem() {
  // Water scenes point at the water kinds and the grids.
  m_level.reset();
  // Templates hold references into the caches.
  m_templates.reset();
  m_assets.reset();
}

CLevel* CSystem::CreateLevel(CBaseProgress& progress) {
  if (m_level) {
    m_level.reset();
    // Runs after the level is gone, when it no longer counts as a user of its templates.
    m_templates->ReleaseAll(*m_assets);
  }
  m_templates->PromoteLoaded(*m_assets);
  m_assets->LoadPending(progress);
  // Has to wait until construction is over: in the constructor this virtual call would not reach
  // an override in a derived class.
  if (!m_materialFactory) m_materialFactory = CreateMaterialFactory();
  CLevelSectionReader* reader = m_sectionReader != nullptr ? m_sectionReader : m_baseReader.get();
  // Set for each new level, because SetLevelSectionReader may have changed the reader in between.
  reader->SetVolumeFX(m_materialFactory.get());
  m_level = std::make_unique<CLevel>(reader);
  return m_level.get();
}

void CSystem::UnloadLevel() {
  m_level.reset();
  m_templates->ReleaseAll(*m_assets);
}

void CSystem::Update(float gameStep, float realStep, const std::vector<CMatFrustum>& views, uint32_t stamp,
                     const CMatVector3& reference, float radius, CScnTextureSet* textures, bool allowRebuild) {
  if (m_level) m_level->Update(gameStep, realStep, views, stamp, reference, radius, textures, allowRebuild);
  m_templates->PromoteLoaded(*m_assets);
  // Nobody watches this progress: the frame's requests load synchronously.
  CBaseProgress progress;
  // Comes after the level's update so that requests raised in this frame load now; PromoteLoaded
  // picks them up in the next one.
  m_assets->LoadPending(progress);
}

bool CSystem::LoadLevelConfig(const std::string& levelName, CBaseProgress& progress) {
  m_error.clear();
  if (PatchGround::CMain* terrain = GetTerrainMain(); terrain != nullptr) {
    const std::string materials = m_dataRoot + "configs\\" + levelName + ".deg";
    // Tested ahead of opening so that the error can tell a missing file from an unreadable one.
    if (!CFsFileSystem::Instance()->FileExists(materials)) {
      m_error = materials + ": the ground materials are missing";
      return false;
    }
    CFsFileInput input(materials, kOptionalSeverity);
    if (!input.IsOpen() || !terrain->LoadMaterials(input, &progress)) {
      m_error = materials + ": the ground materials cannot be read";
      return false;
    }
  }
  // A level without water kinds of its own still loads.
  m_waterTemplates->Read(levelName + ".txt", &progress);
  const std::string path = m_dataRoot + levelName + ".vtp";
  if (!CFsFileSystem::Instance()->FileExists(path)) {
    m_error = path + ": the template pack is missing";
    return false;
  }
  CFsFileInput input(path, kOptionalSeverity);
  if (!input.IsOpen() || !m_templates->ReadPack(input, progress)) {
    // An open input means the pack itself was rejected, and the template manager knows the reason.
    m_error = path + ": " + (input.IsOpen() ? m_templates->GetError() : std::string("cannot be read"));
    return false;
  }
  return true;
}

bool CSystem::SetTerrainCacheBudget(const PatchGround::CCacheBudget& budget) {
  PatchGround::CMain* terrain = GetTerrainMain();
  return terrain != nullptr && terrain->SetCacheBudget(budget);
}

void CSystem::InvalidateTerrainPatches() {
  PatchGround::CMain* terrain = GetTerrainMain();
  // The world is tested on its own, as a terrain can exist without one.
  if (terrain != nullptr && terrain->GetWorld() != nullptr) terrain->GetWorld()->DropInstances();
}

std::unique_ptr<VolumeFX::CMaterialFactory> CSystem::CreateMaterialFactory() {
  return std::make_unique<VolumeFX::CDefaultMaterialFactory>();
}

void CSystem::LoadPhysicMaterials() {
  CPskMain* physics = CPskMain::Instance;
  const std::string path = m_dataRoot + "configs\\physic_materials.txt";
  if (physics == nullptr || !CFsFileSystem::Instance()->FileExists(path)) return;
  CFsFileInput input(path, kOptionalSeverity);
  if (!input.IsOpen()) return;
  std::string text(input.GetSize(), '\0');
  // An empty file skips the read and goes to the parser as empty text; a failed read leaves the
  // material list untouched.
  if (!text.empty() && !input.Read(text.data(), static_cast<uint32_t>(text.size()))) return;
  ReadPhysicMaterials(text, *physics, m_physicMaterials);
}

}  // namespace Visual
