/*
 * Takes a level from loading through its frames to its release. CreateWorldParts has to run first;
 * LoadCampaignTables then fills the rule tables, and LoadLevel hands pointers to them to the new
 * CLevel. A load builds the visual and logic levels, then the game level, assets and light maps,
 * and each failure in it leaves through FailLevel, which releases what was made so far. Update
 * wraps the system in a CFrame whose stages RunLevelFrame calls, while RenderWorld draws on its
 * own. The world view's texture set is shared by loading, decoding and the frame update.
 */
#include "engine/game/system.h"

#include <vector>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/base/progress.h"
#include "code_shared/base/thread.h"
#include "code_shared/display/view.h"
#include "code_shared/effects/manager.h"
#include "code_shared/fs/file_input.h"
#include "code_shared/fs/file_system.h"
#include "code_shared/math/frustum.h"
#include "code_shared/math/transform.h"
#include "code_shared/physics/main.h"
#include "code_shared/scene/camera.h"
#include "code_shared/scene/texture_set.h"
#include "code_shared/sound/main.h"
#include "engine/game/dynamic_decal_rules.h"
#include "engine/game/entity.h"
#include "engine/game/level.h"
#include "engine/game/level_frame.h"
#include "engine/game/move_effects.h"
#include "engine/game/water_effects.h"
#include "engine/game/world_view.h"
#include "engine/logic/level.h"
#include "engine/logic/system.h"
#include "engine/terrain/main.h"
#include "engine/visual/asset_manager.h"
#include "engine/visual/level.h"
#include "engine/visual/light_maps.h"
#include "engine/visual/light_scene.h"
#include "engine/visual/static_entity_scene.h"
#include "engine/visual/system.h"
#include "engine/visual/template_manager.h"

namespace Game {

namespace {

// Reported to the file system's callback without ending the program: a
// missing or damaged file is refused with a message of our own.
constexpr int32_t kQuietSeverity = 1;
constexpr uint32_t kFrustumStamp = 0xFFFFFFFEu;
// Follows the stamps 0 to 2 of the three settling updates in LoadLevel.
constexpr uint32_t kDecodeStamp = 3;
// Update and RenderWorld both add this, so their frame numbers agree: counter 0 becomes frame 100,
// clear of the stamps 0 to 3 used while loading.
constexpr uint32_t kFrameOffset = 100;

// Works for any table with a Load that takes the input and answers false on failure. The error is
// written only on failure, so the caller clears it beforehand.
template <class Table>
bool ReadTable(const std::string& path, Table& table, std::string& error) {
  CFsFileSystem* files = CFsFileSystem::Instance();
  if (files == nullptr || !files->FileExists(path)) {
    error = path + ": the file is missing";
    return false;
  }
  CFsFileInput input(path, kQuietSeverity);
  if (!input.IsOpen() || !table.Load(input)) {
    error = path + ": the file cannot be read";
    return false;
  }
  return true;
}

// Both outputs get defaults first, so without a camera the caller still has the identity transform
// and a field of view of 1.
void CameraOf(CCamTarget* camera, CMatTransform& transform, float& fieldOfView) {
  transform = kMatIdentityTransform;
  fieldOfView = 1.0f;
  if (camera == nullptr) return;
  camera->GetTransform(transform);
  fieldOfView = camera->fieldOfView;
}

}  // namespace

CSystem::CSystem(const std::string& dataRoot) : m_dataRoot(dataRoot) {}

CSystem::~CSystem() {
  // The visual level's light maps are published in the world view's texture
  // set, which therefore outlives them.
  m_level.reset();
  if (m_visual != nullptr) m_visual->UnloadLevel();
  // The tables below were built on the visual system's template manager or terrain library, so the
  // visual system is the last to go.
  m_worldView.reset();
  m_descriptions.reset();
  m_renderItems.clear();
  m_dynamicDecals.reset();
  m_moveEffects.reset();
  m_waterEffects.reset();
  m_logic.reset();
  m_visual.reset();
}

void CSystem::CreateWorld(uint8_t visualFlag) {
  auto visual = std::make_unique<Visual::CSystem>(m_dataRoot, visualFlag != 0);
  CreateWorldParts(std::move(visual), std::make_unique<Logic::CSystem>(m_dataRoot));
}

// Must run before LoadCampaignTables and LoadLevel, which both refuse to work without a visual
// system. The rule tables come out empty, so the campaign has to be loaded again afterwards.
void CSystem::CreateWorldParts(std::unique_ptr<Visual::CSystem> visual, std::unique_ptr<Logic::CSystem> logic) {
  // What was made on the old systems goes first.
  m_worldView.reset();
  // The level was given plain pointers to the rule tables, so it is released before any of them.
  m_level.reset();
  m_moveEffects.reset();
  m_dynamicDecals.reset();
  m_waterEffects.reset();
  m_descriptions.reset();
  if (visual.get() != m_visual.get()) m_visual = std::move(visual);
  if (logic.get() != m_logic.get()) m_logic = std::move(logic);
  Visual::CTemplateManager* templates = m_visual != nullptr ? &m_visual->GetTemplateManager() : nullptr;
  const PatchGround::CMaterialLibrary* library = nullptr;
  if (m_visual != nullptr && m_visual->GetTerrainMain() != nullptr)
    library = &m_visual->GetTerrainMain()->GetMaterialLibrary();
  // The description table takes the template manager by reference and therefore exists only with a
  // visual system; the water and move tables take a pointer that may be null.
  if (templates != nullptr) m_descriptions = std::make_unique<CEntityDescriptionTable>(*templates);
  m_waterEffects = std::make_unique<CWaterEffectTable>(templates);
  m_dynamicDecals = std::make_unique<Ground::DynamicDecal::CTemplates>(library);
  // The move-effect table keeps a link to the decal table, which therefore has to be made first.
  m_moveEffects = std::make_unique<CMoveEffectTable>(templates, m_dynamicDecals.get());
  m_worldView = std::make_unique<CWorldView>(m_visual.get());
}

void CSystem::SetPaused(bool paused) {
  if (paused == m_paused) return;
  // Stored before the hook runs, so IsPaused already gives the new value inside OnPauseChanged.
  m_paused = paused;
  OnPauseChanged(paused);
}

bool CSystem::LoadCampaignTables(const std::string& campaign, CBaseProgress* progress, bool loadConfiguration) {
  m_error.clear();
  CBaseProgress unwatched;
  CBaseProgress& steps = progress != nullptr ? *progress : unwatched;
  if (m_visual == nullptr || m_descriptions == nullptr) {
    m_error = "the game world has not been created";
    return false;
  }
  if (!m_visual->LoadLevelConfig(campaign, steps)) {
    m_error = m_visual->GetError();
    return false;
  }
  // The data root is joined without a separator and must end with one: root "data\" and campaign
  // "main" give "data\main.dsc".
  if (!ReadTable(m_dataRoot + campaign + ".dsc", *m_descriptions, m_error)) {
    if (!m_descriptions->GetError().empty()) m_error += " (" + m_descriptions->GetError() + ")";
    return false;
  }
  // The chain stops at the first table that fails, so m_error names that file. Tables read before
  // it keep what they loaded.
  if (!ReadTable(m_dataRoot + "configs\\water\\" + campaign + "_effects.txt", *m_waterEffects, m_error) ||
      !ReadTable(m_dataRoot + "configs\\" + campaign + "_dynamicdecals.txt", *m_dynamicDecals, m_error) ||
      !ReadTable(m_dataRoot + "configs\\" + campaign + "_moveeffects.txt", *m_moveEffects, m_error)) {
    return false;
  }
  // The hook gets the caller's own pointer, which may be null, and not the local substitute.
  if (loadConfiguration) LoadConfiguration(progress);
  return true;
}

// Returns false in every case so that LoadLevel can return its result directly. The game level
// goes before the visual and logic levels it was loaded against.
bool CSystem::FailLevel(const std::string& levelName, std::string reason) {
  m_level.reset();
  ReleaseLevels();
  m_error = "levels\\" + levelName + ": " + reason;
  return false;
}

// Also called on a load that broke off early, so each system may be missing and the logic system
// may have no current level; that case takes ReleaseLevel instead of UnloadLevel.
void CSystem::ReleaseLevels() {
  if (m_logic != nullptr) {
    if (m_logic->GetLevel() != nullptr) {
      m_logic->UnloadLevel();
    } else {
      m_logic->ReleaseLevel();
    }
  }
  if (m_visual != nullptr) m_visual->UnloadLevel();
  // The texture set belongs to the world view and outlives the level, so the light maps published
  // in it are cleared separately.
  if (m_worldView != nullptr) m_worldView->GetTextureSet().ClearLightMaps();
}

bool CSystem::LoadLevel(const std::string& levelName, const CMatVector3& lightMapPoint, float lightMapRange, bool night,
                        CBaseProgress* progress) {
  m_error.clear();
  m_lightMapPolls = 0;
  CBaseProgress unwatched;
  CBaseProgress& steps = progress != nullptr ? *progress : unwatched;
  // The previous level is gone from here on, even if this load fails at the next check.
  m_level.reset();
  if (m_visual == nullptr || m_logic == nullptr || m_worldView == nullptr)
    return FailLevel(levelName, "the game world has not been created");
  // The old level's actors go before the physics scene they live in.
  if (m_visual->GetLevel() != nullptr) m_visual->UnloadLevel();
  if (CPskMain::Instance != nullptr) CPskMain::Instance->ResetScene();
  Visual::CLevel* visual = m_visual->CreateLevel(steps);
  m_logic->LoadLevel(&steps);
  CScnTextureSet& textures = m_worldView->GetTextureSet();
  textures.ClearLightMaps();

  const std::string path = LevelPath(levelName);
  // The visual and logic levels already exist at this point, so a missing file also has to go
  // through FailLevel to release them.
  if (!HasLevelFile(levelName)) return FailLevel(levelName, "the level file is missing");
  // The whole file is read before any of it is parsed: a file cut short
  // is then found by the parts that run past its end, in memory, and never
  // reaches the file system's error handler, which ends the game.
  std::vector<uint8_t> bytes;
  {
    CFsFileInput file(path, kQuietSeverity);
    if (!file.IsOpen()) return FailLevel(levelName, "the level file cannot be read");
    bytes.resize(file.GetSize());
    if (!bytes.empty() && !file.Read(bytes.data(), static_cast<uint32_t>(bytes.size())))
      return FailLevel(levelName, "the level file cannot be read");
  }
  CBaseMemoryStreamIn input(bytes.data(), static_cast<uint32_t>(bytes.size()), false, false);

  steps.BeginStep(0.2f, "Level");
  // These are borrowed pointers, so the tables must stay in place for as long as the level does.
  CLevelRules rules{m_descriptions.get(), m_waterEffects.get(), m_moveEffects.get(), m_dynamicDecals.get()};
  m_level = std::make_unique<CLevel>(rules);
  const bool read = m_level->Load(input, *visual, m_logic->GetLevel(), m_visual->GetTerrainMain(), lightMapPoint,
                                  lightMapRange, night, steps);
  if (read) m_level->Update(0.0f);
  steps.EndStep();
  // The message is read from m_level before FailLevel destroys that object, and the by-value
  // parameter keeps it alive.
  if (!read) return FailLevel(levelName, m_level->GetError());

  LoadAssetsStep(&steps, 0.7f);

  std::vector<uint32_t> ids;
  if (m_logic->GetLevel() != nullptr) m_logic->GetLevel()->CollectDisabledEntityIds(ids);
  visual->GetStaticEntityScene().ActivateByIds(ids);

  steps.BeginStep(0.05f, "Frustums");
  visual->GetStaticEntityScene().Update(0.0f, kFrustumStamp, {}, false);
  steps.EndStep();

  steps.BeginStep(0.05f, "Environment");
  m_worldView->SetUpEnvironment(m_dataRoot, visual, &steps);
  steps.EndStep();

  CMatTransform camera;
  float fieldOfView = 1.0f;
  CameraOf(GetCameraTarget(), camera, fieldOfView);
  m_worldView->SetCamera(camera, fieldOfView);
  // Three updates with a zero time step settle the visual level without moving anything on in
  // time; only the last, with stamp 2, passes the refresh flag.
  for (uint32_t i = 0; i < 3; ++i)
    m_visual->Update(0.0f, 0.0f, {}, i, camera.position, lightMapRange, &textures, i == 2);

  if (Visual::CLightScene* lights = visual->GetLightScene()) {
    steps.BeginStep(0.05f, "Decoding Lightmaps");
    // Decoding is waited for by polling: each round reports progress, sleeps 10 ms and runs a
    // visual update with zero time. At least one round always runs, and the limit of 6000 rounds
    // means at least 60 seconds of sleep before giving up.
    do {
      steps.Advance(0.0f, true);
      SleepMilliseconds(10);
      m_visual->Update(0.0f, 0.0f, {}, kDecodeStamp, camera.position, lightMapRange, &textures, false);
      ++m_lightMapPolls;
    } while (!lights->GetLightMaps().AllDecoded() && m_lightMapPolls < kLightMapPollLimit);
    steps.EndStep();
    // One light map that never decodes would keep the loading screen up
    // for ever: the level is refused instead.
    if (!lights->GetLightMaps().AllDecoded())
      return FailLevel(levelName, "Decoding Lightmaps: the light maps were not decoded");
  }

  if (!m_level->ApplyEntityStates()) return FailLevel(levelName, m_level->GetError());

  steps.BeginStep(0.05f, "Init Level");
  LoadLevelResources(&steps, levelName);

  steps.BeginStep(0.05f, "First Work");
  // LoadLevelResources is a hook that may have changed the camera, so it is read again before the
  // first objects are collected for it.
  CameraOf(GetCameraTarget(), camera, fieldOfView);
  m_worldView->SetCamera(camera, fieldOfView);
  std::vector<CWorldViewItem*> items;
  CollectObjects(GetCameraTarget(), items);
  m_worldView->WarmUp(items);
  return true;
}

std::string CSystem::LevelPath(const std::string& levelName) const { return m_dataRoot + "levels\\" + levelName; }

// A dot counts only after the last slash of either kind: "map" becomes "map.lvl", "map.lvl" stays,
// and "v1.2\map" becomes "v1.2\map.lvl" because its dot belongs to the folder.
std::string CSystem::LevelFileName(const std::string& levelName) {
  const size_t folder = levelName.find_last_of("\\/");
  const size_t dot = levelName.rfind('.');
  const bool extension = dot != std::string::npos && (folder == std::string::npos || dot > folder);
  return extension ? levelName : levelName + ".lvl";
}

// Checks the name exactly as given, so a name without an extension has to go through LevelFileName
// first. Without a file system the answer is false.
bool CSystem::HasLevelFile(const std::string& levelName) const {
  CFsFileSystem* files = CFsFileSystem::Instance();
  return files != nullptr && files->FileExists(LevelPath(levelName));
}

void CSystem::UnloadLevel() {
  // The hook runs while the level and both systems' levels still exist, so the derived game can
  // let go of what it holds in them.
  OnUnloadLevel();
  m_level.reset();
  ReleaseLevels();
}

// The game system's level as RunLevelFrame runs it.
class CSystem::CFrame final : public CLevelFrame {
 public:
  // Holds a reference to the system and is made on the stack in Update, so it lives for one frame
  // only.
  CFrame(CSystem& system, float lightMapRange, bool refresh)
      : m_system(system), m_lightMapRange(lightMapRange), m_refresh(refresh) {}

  void FrameCamera(float timeStep, int32_t frame) override { m_system.UpdateCamera(timeStep, frame); }

  // A step of 0.02 at time scale 0.5 gives 0.01. Pausing gives 0 and leaves the stored scale
  // untouched.
  float FrameStep(float timeStep) const override { return m_system.m_paused ? 0.0f : timeStep * m_system.m_timeScale; }

  void FrameLogic(float scaledStep, int32_t frame) override {
    // BeforeLogic here and StepAfterLogic in FramePhysics enclose the logic update, so the two
    // stages have to run in this order.
    if (CLevelScene* scene = FightScene()) scene->BeforeLogic();
    if (m_system.m_logic != nullptr) m_system.m_logic->Update(scaledStep, m_system.m_paused ? 1 : 0, frame);
  }

  void FramePhysics(float scaledStep) override {
    if (!m_system.m_paused && CPskMain::Instance != nullptr) CPskMain::Instance->Simulate(scaledStep);
    // While paused the fight's scene is still called, with a step of 0, unlike the world's scene
    // above.
    if (CLevelScene* scene = FightScene()) scene->StepAfterLogic(scaledStep);
  }

  void FrameWorld(float scaledStep, float timeStep, int32_t frame) override {
    CWorldView* worldView = m_system.m_worldView.get();
    CMatTransform camera;
    float fieldOfView = 1.0f;
    CameraOf(m_system.GetCameraTarget(), camera, fieldOfView);
    // The camera is set before the view's matrices and frustum are read below; otherwise effects
    // and culling would use the last frame's view.
    if (worldView != nullptr) worldView->SetCamera(camera, fieldOfView);
    if (CSndMain::Instance != nullptr) CSndMain::Instance->SetListener(camera, timeStep);
    CDspView* mainView = worldView != nullptr ? worldView->GetMainView() : nullptr;
    if (CEftManager::Instance != nullptr && mainView != nullptr) CEftManager::Instance->Update(mainView->GetMatrices());
    if (m_system.m_level != nullptr) m_system.m_level->Update(scaledStep);
    m_system.UpdateWorld(scaledStep, timeStep, frame);
    if (m_system.m_visual != nullptr) {
      std::vector<CMatFrustum> views;
      if (mainView != nullptr) {
        CDspView* reflection = worldView->GetReflectionView();
        // Without a reflection view the main frustum fills the second place too, so the list has
        // two entries whenever there is a main view and is empty otherwise.
        views = {mainView->GetFrustum(), reflection != nullptr ? reflection->GetFrustum() : mainView->GetFrustum()};
      }
      m_system.m_visual->Update(scaledStep, timeStep, views, static_cast<uint32_t>(frame), camera.position,
                                m_lightMapRange, worldView != nullptr ? &worldView->GetTextureSet() : nullptr,
                                m_refresh);
    }
    // The world view's time moves on only after the visual update, so everything above sees the
    // same time within the frame.
    if (worldView != nullptr) worldView->AdvanceTime(scaledStep, timeStep);
  }

 private:
  // Returning null during a refresh switches off both fight calls of the frame at once.
  CLevelScene* FightScene() const { return m_refresh ? nullptr : m_system.m_levelScene; }

  CSystem& m_system;
  float m_lightMapRange;
  bool m_refresh;
};

void CSystem::Update(float timeStep, float lightMapRange, int32_t frameCounter, bool refresh) {
  CFrame level(*this, lightMapRange, refresh);
  RunLevelFrame(level, timeStep, frameCounter + static_cast<int32_t>(kFrameOffset));
}

void CSystem::RenderWorld(CDspPostRender* postRender, int32_t frameCounter) {
  if (m_level == nullptr || m_worldView == nullptr) return;
  // The list holds borrowed pointers, some into the current level, and is rebuilt on each call; it
  // is a member so that its memory is reused.
  m_renderItems.clear();
  CollectObjects(GetCameraTarget(), m_renderItems);
  m_renderItems.push_back(m_level->GetWaterManager());
  m_renderItems.push_back(m_level->GetMoveEffectManager());
  m_worldView->Render(postRender, m_renderItems, frameCounter + static_cast<int32_t>(kFrameOffset));
}

void CSystem::LoadAssetsStep(CBaseProgress* progress, float weight) {
  if (m_visual == nullptr) return;
  CBaseProgress unwatched;
  CBaseProgress& steps = progress != nullptr ? *progress : unwatched;
  steps.BeginStep(weight, "Assets");
  // Promotion runs on both sides of LoadPending: first for assets that were loaded already, then
  // for those the call has just brought in.
  m_visual->GetTemplateManager().PromoteLoaded(m_visual->GetAssetManager());
  m_visual->GetAssetManager().LoadPending(steps);
  m_visual->GetTemplateManager().PromoteLoaded(m_visual->GetAssetManager());
  steps.EndStep();
}

}  // namespace Game
