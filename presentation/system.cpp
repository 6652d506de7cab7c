#include "presentation/system.h"

#include <cstdio>

#include "code_shared/base/progress.h"
#include "code_shared/base/state_report.h"
#include "code_shared/display/light.h"
#include "code_shared/fs/file_input.h"
#include "code_shared/fs/file_system.h"
#include "code_shared/input/main.h"
#include "code_shared/math/transform.h"
#include "code_shared/sound/main.h"
#include "code_shared/sound/sound_group.h"
#include "engine/game/level.h"
#include "engine/game/world_view.h"
#include "engine/logic/level.h"
#include "engine/terrain/main.h"
#include "engine/terrain/world.h"
#include "engine/visual/asset_manager.h"
#include "engine/visual/ks_system.h"
#include "engine/visual/level.h"
#include "engine/visual/light_scene.h"
#include "engine/visual/static_entity_scene.h"
#include "presentation/action_camera.h"
#include "presentation/audio_manager.h"
#include "presentation/combat_effects.h"
#include "presentation/cursor.h"
#include "presentation/dynamics.h"
#include "presentation/tutorial_controller.h"
#include "presentation/tutorial_system_world.h"
#include "presentation/vehicle.h"
#include "presentation/world_marker.h"
#include "rules/ai/vehicle_tank.h"
#include "rules/campaign/combat.h"
#include "rules/campaign/network.h"
#include "rules/campaign/system.h"
#include "rules/campaign/world.h"

namespace Game::KS {

namespace {

constexpr float kResourceStep = 0.05f;
// The static entities' shadows are cast by the sun, steepened, from far away.
constexpr float kSunDistance = 500000.0f;
constexpr float kSunRange = 5000000.0f;
constexpr float kShadowExtrusion = 6.0f;
constexpr float kShadowBias = 0.05f;

}  // namespace

bool CFileSystemFiles::ReadWholeFile(const std::string& path, std::string& text) const {
  CFsFileSystem* files = CFsFileSystem::Instance();
  if (files == nullptr || !files->FileExists(path)) return false;
  // Severity 1: a file that turns out unreadable is the caller's refusal,
  // not the end of the program.
  CFsFileInput input(path, 1);
  if (!input.IsOpen()) return false;
  text.resize(input.GetSize());
  return text.empty() || input.Read(text.data(), static_cast<uint32_t>(text.size()));
}

CSystem::CSystem(const std::string& dataRoot, const std::string& logicPath, CCursor* cursor,
                 Logic::KS::CNetwork* network)
    : Game::CSystem(dataRoot), m_cursor(cursor), m_network(network), m_logicPath(logicPath) {
  for (int32_t i = 0; i < kOptionCount; ++i) m_settings[i] = kGameOptionDefaults[i];
  m_audio = std::make_unique<CAudioManager>(dataRoot + "sounds/voices/", dataRoot + "music/");
  // What the player sees of the tactical world: the level shown and where
  // the camera looks from (its target, yaw and distance).
  CBaseStateReport::Instance().Register(this, "world", [this](CBaseStateReport::CLines& lines) {
    if (GetLevel() == nullptr || m_levelName.empty()) return;
    lines.Add("level", m_levelName, "loaded");
    const CCamTarget& camera = m_cameraControl.GetCurrentCamera();
    lines.Add("camera", camera.target.x, camera.target.y, camera.target.z, camera.yaw, camera.distance);
  });
}

CSystem::~CSystem() {
  CBaseStateReport::Instance().Unregister(this);
  EndTutorial();
  m_audio.reset();
  m_vehicles.clear();
  m_pendingLevel.reset();
  m_actionCamera.reset();
  m_dynamics.reset();
  m_combatEffects.reset();
  m_worldMarkers.clear();
  m_oneFrameItems.clear();
}

std::unique_ptr<CActionCamera> CSystem::MakeActionCamera() { return std::make_unique<CActionCamera>(); }

CMatVector3 CSystem::GetListenerPosition() const {
  CMatTransform camera;
  m_cameraControl.GetCurrentCamera().GetTransform(camera);
  return camera.position;
}

void CSystem::CreateWorld(uint8_t visualFlag) {
  auto visual = std::make_unique<Visual::KS::CSystem>(GetDataRoot(), visualFlag != 0);
  auto logic = std::make_unique<Logic::KS::CSystem>(GetDataRoot(), m_logicPath, m_network, m_files, m_saveFiles);
  CreateWorldParts(std::move(visual), std::move(logic));
  if (GetWorldView() != nullptr) GetWorldView()->SetMainListOption();
}

void CSystem::LoadConfiguration(CBaseProgress* /*progress*/) {
  const Visual::CTemplateManager& templates = GetVisualSystem()->GetTemplateManager();
  m_dynamics = std::make_unique<CDynamics>(templates);
  LoadEquipment(templates);
  m_combatEffects = std::make_unique<CCombatEffectsTable>(templates, GetDynamicDecals());
  auto marker = std::make_unique<CWorldMarker>(templates, CWorldMarker::kTutorialPoint, kMatIdentityTransform);
  marker->Restart();
  m_worldMarkers.push_back(std::move(marker));
}

void CSystem::LoadEquipment(const Visual::CTemplateManager& templates) {
  Logic::KS::CSystem* logic = GetCampaignLogicSystem();
  if (logic == nullptr) return;
  Logic::KS::CCatalogue& catalogue = logic->GetCatalogue();
  // The catalogue outlives new games: its items are registered once.
  if (!catalogue.GetItems().empty()) return;
  std::string error;
  if (!m_equipment.Load(GetDataRoot(), m_files, &templates, catalogue, error))
    std::fprintf(stderr, "equipment: %s\n", error.c_str());
  for (const std::string& issue : m_equipment.DescribeIssues()) std::fprintf(stderr, "equipment: %s\n", issue.c_str());
  // The hiring prices count each mercenary's starting equipment.
  catalogue.ComputeEquipmentValues();
}

void CSystem::LoadLevelResources(CBaseProgress* progress, const std::string& levelName) {
  CBaseProgress unwatched;
  CBaseProgress& steps = progress != nullptr ? *progress : unwatched;
  Game::CLevel* level = GetLevel();
  m_levelName = levelName;
  // Each step stays open: the next one nests inside it.
  steps.BeginStep(kResourceStep, "Load dynamics");
  if (m_dynamics != nullptr && level != nullptr) m_dynamics->SetLevel(level->GetWaterManager(), level->GetMoveEffectManager());
  steps.BeginStep(kResourceStep, "Load combat resources");
  if (m_combatEffects != nullptr) m_combatEffects->RequestAssets();
  steps.BeginStep(kResourceStep, "Load weapon resources");
  steps.BeginStep(kResourceStep, "Creating combat");
  m_pendingLevel = m_levelFactory ? m_levelFactory(progress, levelName) : nullptr;

  m_actionCamera->Reset();
  Visual::KS::CSystem* visual = GetCampaignVisualSystem();
  visual->SetUpBuildings();
  PatchGround::CWorld* terrain = visual->GetTerrain().GetWorld();
  if (terrain != nullptr) terrain->SetPatchLightMapFlag(true);

  Visual::CLevel* visualLevel = visual->GetLevel();
  if (Visual::CLightScene* lights = visualLevel != nullptr ? visualLevel->GetLightScene() : nullptr) {
    const Visual::CLightEnvironment& setting = lights->GetEnvironment();
    CMatVector3 direction = setting.vectors[0];
    if (direction.Length() > 1.1920929e-7f) direction = direction * (1.0f / direction.Length());
    direction.y = -2.0f;
    if (direction.Length() > 1.1920929e-7f) direction = direction * (1.0f / direction.Length());
    const CMatVector3& colour = setting.colors[2];
    const CDspPointLight sun(2, CMatColor(colour.x, colour.y, colour.z), kSunRange, 1.0f, direction * -kSunDistance, 0);
    visualLevel->GetStaticEntityScene().BuildShadowVolumes(true, 1, sun, kShadowExtrusion, kShadowBias);
  }
  if (terrain != nullptr) {
    const CMatBoundingBox& box = terrain->GetBounds();
    m_cameraControl.SetBounds(box.min.x, box.min.z, box.max.x, box.max.z);
  }
  m_cameraControl.Reset();
}

void CSystem::InitLogicLevel(CBaseProgress* progress) {
  CBaseProgress unwatched;
  CBaseProgress& steps = progress != nullptr ? *progress : unwatched;
  steps.BeginStep(kResourceStep, "Init logic level");
  Logic::KS::CSystem* logic = GetCampaignLogicSystem();
  if (logic != nullptr && m_pendingLevel != nullptr) logic->InitLevel(std::move(m_pendingLevel));
  FinishGameSystem(&steps);
}

bool CSystem::InitLogicLevelFromStream(CBaseProgress* progress, CBaseStreamIn& stream, std::string& error) {
  CBaseProgress unwatched;
  CBaseProgress& steps = progress != nullptr ? *progress : unwatched;
  steps.BeginStep(kResourceStep, "Init logic level");
  Logic::KS::CSystem* logic = GetCampaignLogicSystem();
  if (logic == nullptr) {
    error = "no campaign to continue the fight in";
    return false;
  }
  const bool loaded = logic->InitLevelFromStream(std::move(m_pendingLevel), stream, error);
  FinishGameSystem(&steps);
  return loaded;
}

void CSystem::FinishGameSystem(CBaseProgress* progress) {
  progress->BeginStep(kResourceStep, "Finish game system");
  m_planMode = false;
  StartTutorial();
  if (GetWorldView() != nullptr) GetWorldView()->SetOverlayPass(false);
  SetPaused(m_overlayOpen);
  for (auto& marker : m_worldMarkers) marker->Restart();
  m_vehicles.clear();
  Logic::KS::CSystem* logic = GetCampaignLogicSystem();
  Logic::KS::CLevelInstance* instance = logic != nullptr ? logic->GetLevelInstance() : nullptr;
  Logic::KS::CCombat* combat = instance != nullptr ? instance->GetCombat() : nullptr;
  if (combat != nullptr) {
    const Visual::CTemplateManager& templates = GetVisualSystem()->GetTemplateManager();
    for (const auto& [id, vehicle] : combat->GetVehicles()) {
      auto* tank = dynamic_cast<Logic::KS::CVehicleTank*>(vehicle.get());
      if (tank != nullptr) {
        m_vehicles.push_back(std::make_unique<CVehicleTank>(*tank, templates, m_dynamics.get()));
      } else {
        m_vehicles.push_back(std::make_unique<CVehicle>(*vehicle, templates));
      }
      m_vehicles.back()->Place();
    }
  }
  progress->BeginStep(kResourceStep, "Update assets");
  LoadAssetsStep(progress, 0.1f);
}

void CSystem::OnUnloadLevel() {
  // What the fight counted is stored before its level goes.
  if (m_network != nullptr) m_network->StoreStats();
  EndTutorial();
  if (m_audio != nullptr) m_audio->StopAll();
  m_levelName.clear();
  m_vehicles.clear();
  m_pendingLevel.reset();
}

void CSystem::UpdateCamera(float timeStep, int32_t /*frame*/) {
  m_runningTime += timeStep;
  SetTimeScale(m_actionCamera->GetTimeFactor());
  Logic::CSystem* logic = GetLogicSystem();
  if (logic == nullptr || logic->GetLevel() == nullptr) return;
  const bool mouse = m_mouseOverWorld && !m_overlayOpen;
  const bool keys = m_keysForWorld && !m_overlayOpen;
  const CCntrlMain* input = CCntrlMain::GetInstance();
  Visual::CLevel* level = GetVisualSystem()->GetLevel();
  m_cameraControl.Update(input != nullptr ? input->GetValues() : nullptr, timeStep, mouse, keys,
                         level != nullptr ? level->GetHeightfield() : nullptr);
  if (!m_planMode && m_actionCamera->Update(m_cameraControl, timeStep)) TogglePlanMode();
}

void CSystem::UpdateWorld(float scaledStep, float timeStep, int32_t /*frame*/) {
  Logic::CSystem* logic = GetLogicSystem();
  if (logic == nullptr || logic->GetLevel() == nullptr) return;
  UpdateTutorial(scaledStep, timeStep);
  if (m_dynamics != nullptr) m_dynamics->Update(scaledStep);
  for (auto& vehicle : m_vehicles) vehicle->Update(scaledStep);
}

void CSystem::CollectObjects(const CCamBase* /*camera*/, std::vector<CWorldViewItem*>& items) {
  for (auto& vehicle : m_vehicles) items.push_back(vehicle.get());
  if (m_dynamics != nullptr) items.push_back(m_dynamics.get());
  items.insert(items.end(), m_oneFrameItems.begin(), m_oneFrameItems.end());
  m_oneFrameItems.clear();
}

void CSystem::StartNewGame(uint8_t campaignMode) {
  if (Logic::KS::CSystem* logic = GetCampaignLogicSystem(); logic != nullptr) logic->NewWorld(campaignMode);
  m_overlayOpen = false;
  SetPaused(m_planMode);
}

void CSystem::UpdateLogicWorld(float timeStep) {
  Logic::KS::CSystem* logic = GetCampaignLogicSystem();
  if (logic == nullptr || logic->GetWorld() == nullptr) return;
  logic->GetWorld()->Update(timeStep);
  logic->GetWorld()->UpdateQuests(nullptr, nullptr);
}

void CSystem::SetWorldInputState(bool mouseOverWorld, bool keysForWorld) {
  m_mouseOverWorld = mouseOverWorld;
  m_keysForWorld = keysForWorld;
}

void CSystem::SetOverlayPause(bool open) {
  m_overlayOpen = open;
  SetPaused(m_planMode || m_overlayOpen);
}

void CSystem::TogglePlanMode() {
  m_planMode = !m_planMode;
  m_actionCamera->StopMove();
  if (GetWorldView() != nullptr) GetWorldView()->SetOverlayPass(m_planMode);
  SetPaused(m_planMode || m_overlayOpen);
}

void CSystem::SetColourGradients(uint32_t c0, uint32_t c1, uint32_t c2, uint32_t c3) {
  m_interfaceColors[0] = c0;
  m_interfaceColors[1] = c1;
  m_interfaceColors[2] = c2;
  m_interfaceColors[3] = c3;
}

int32_t CSystem::GetOptionValue(int32_t index) const {
  return index >= 0 && index < kOptionCount ? m_settings[index] : 0;
}

void CSystem::SetOptionValue(int32_t index, int32_t value) {
  if (index < 0 || index >= kOptionCount || m_settings[index] == value) return;
  m_settings[index] = value;
  m_settingChanged[index] = 1;
}

bool CSystem::IsOptionChanged(int32_t index) const {
  return index >= 0 && index < kOptionCount && m_settingChanged[index] != 0;
}

void CSystem::ApplyOptions(bool force) {
  if (force || m_settingChanged[kShaderQuality] != 0 || m_settingChanged[kReflectionQuality] != 0) {
    const int32_t reflection = m_settings[kReflectionQuality];
    if (GetWorldView() != nullptr)
      GetWorldView()->SetQuality(m_settings[kShaderQuality] != 0, reflection == 0 ? 0 : (reflection == 1 ? 1 : 2));
  }
  if (force || m_settingChanged[kTerrainQuality] != 0) {
    // The best terrain quality the video memory holds, from the one asked.
    for (int32_t level = m_settings[kTerrainQuality]; level >= 0; --level) {
      SetOptionValue(kTerrainQuality, level);
      if (GetVisualSystem() != nullptr &&
          GetVisualSystem()->SetTerrainCacheBudget(PatchGround::CCacheBudget((level + 1) * 20, (level + 1) * 25)))
        break;
    }
  }
  if ((force || m_settingChanged[kTextureQuality] != 0) && GetVisualSystem() != nullptr)
    GetVisualSystem()->GetAssetManager().SetResourceTextureLevelOffset(m_settings[kTextureQuality] != 1 ? 1 : 0);
  CSndMain* sound = CSndMain::Instance;
  const auto setGroupVolume = [sound](int32_t group, int32_t value) {
    if (sound == nullptr) return;
    if (CSndSoundGroup* soundGroup = sound->GetSoundGroup(group); soundGroup != nullptr) {
      soundGroup->SetVolume(static_cast<float>(value) / 100.0f);
    }
  };
  if (force || m_settingChanged[kSoundVolume] != 0) {
    setGroupVolume(1, m_settings[kSoundVolume]);
    setGroupVolume(2, m_settings[kSoundVolume]);
  }
  if (force || m_settingChanged[kMusicVolume] != 0) setGroupVolume(3, m_settings[kMusicVolume]);
  if (force || m_settingChanged[kSpeechVolume] != 0) setGroupVolume(4, m_settings[kSpeechVolume]);
  if (force || m_settingChanged[kInterfaceVolume] != 0) setGroupVolume(0, m_settings[kInterfaceVolume]);
  for (uint8_t& changed : m_settingChanged) changed = 0;
}

Visual::KS::CSystem* CSystem::GetCampaignVisualSystem() const {
  return static_cast<Visual::KS::CSystem*>(GetVisualSystem());
}

Logic::KS::CSystem* CSystem::GetCampaignLogicSystem() const {
  return static_cast<Logic::KS::CSystem*>(GetLogicSystem());
}

}  // namespace Game::KS
