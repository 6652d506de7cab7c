#include "engine/game/system.h"

#include "code_shared/base/progress.h"
#include "code_shared/math/transform.h"
#include "code_shared/physics/main.h"
#include "code_shared/scene/camera.h"
#include "code_shared/sound/main.h"
#include "engine/game/level.h"
#include "engine/game/world_view.h"
#include "engine/logic/system.h"
#include "engine/visual/system.h"

namespace Game {

CSystem::CSystem(const std::string& dataRoot) : m_dataRoot(dataRoot) {}

CSystem::~CSystem() {
  m_worldView.reset();
  m_level.reset();
  m_renderItems.clear();
  m_logic.reset();
  m_visual.reset();
}

void CSystem::CreateWorld(uint8_t visualFlag) {
  auto visual = std::make_unique<Visual::CSystem>(m_dataRoot, visualFlag != 0);
  CreateWorldParts(std::move(visual), std::make_unique<Logic::CSystem>(m_dataRoot));
}

void CSystem::CreateWorldParts(std::unique_ptr<Visual::CSystem> visual, std::unique_ptr<Logic::CSystem> logic) {
  if (visual.get() != m_visual.get()) m_visual = std::move(visual);
  if (logic.get() != m_logic.get()) m_logic = std::move(logic);
  m_worldView = std::make_unique<CWorldView>();
}

void CSystem::SetPaused(bool paused) {
  if (paused == m_paused) return;
  m_paused = paused;
  OnPauseChanged(paused);
}

bool CSystem::LoadCampaignTables(const std::string& /*campaign*/, CBaseProgress* progress, bool loadConfiguration) {
  if (loadConfiguration) LoadConfiguration(progress);
  return true;
}

bool CSystem::LoadLevel(const std::string& levelName, const CMatVector3& /*lightMapPoint*/, float /*lightMapRange*/,
                        bool /*night*/, CBaseProgress* /*progress*/) {
  m_error = "levels\\" + levelName + ": the game cannot load levels yet";
  return false;
}

void CSystem::UnloadLevel() {
  OnUnloadLevel();
  m_level.reset();
  if (m_logic != nullptr) m_logic->ReleaseLevel();
  if (m_visual != nullptr) m_visual->UnloadLevel();
}

void CSystem::Update(float timeStep, float /*lightMapRange*/, int32_t frameCounter, bool /*refresh*/) {
  const int32_t frame = frameCounter + 100;
  UpdateCamera(timeStep, frame);
  const float scaledStep = m_paused ? 0.0f : timeStep * m_timeScale;
  if (m_logic != nullptr) m_logic->Update(scaledStep, m_paused ? 1 : 0, frame);
  if (!m_paused && CPskMain::Instance != nullptr) CPskMain::Instance->Simulate(scaledStep);
  if (CCamTarget* camera = GetCameraTarget(); camera != nullptr && CSndMain::Instance != nullptr) {
    CMatTransform listener;
    camera->GetTransform(listener);
    CSndMain::Instance->SetListener(listener, timeStep);
  }
  UpdateWorld(scaledStep, timeStep, frame);
}

void CSystem::RenderWorld(CDspPostRender* /*postRender*/, int32_t /*frameCounter*/) {
  if (m_level == nullptr) return;
  m_renderItems.clear();
}

void CSystem::LoadAssetsStep(CBaseProgress* /*progress*/, float /*weight*/) {}

}  // namespace Game
