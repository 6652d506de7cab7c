#include "presentation/system.h"

#include "code_shared/fs/file_input.h"
#include "code_shared/fs/file_system.h"
#include "code_shared/math/transform.h"
#include "code_shared/sound/main.h"
#include "code_shared/sound/sound_group.h"
#include "engine/visual/ks_system.h"
#include "presentation/audio_manager.h"
#include "presentation/cursor.h"
#include "rules/campaign/system.h"
#include "rules/campaign/world.h"

namespace Game::KS {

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
}

CSystem::~CSystem() { m_audio.reset(); }

CMatVector3 CSystem::GetListenerPosition() const {
  CMatTransform camera;
  m_cameraTarget.GetTransform(camera);
  return camera.position;
}

void CSystem::CreateWorld(uint8_t visualFlag) {
  auto visual = std::make_unique<Visual::KS::CSystem>(GetDataRoot(), visualFlag != 0);
  auto logic = std::make_unique<Logic::KS::CSystem>(GetDataRoot(), m_logicPath, m_network, m_files, m_saveFiles);
  CreateWorldParts(std::move(visual), std::move(logic));
}

void CSystem::LoadConfiguration(CBaseProgress* /*progress*/) {}

void CSystem::LoadLevelResources(CBaseProgress* /*progress*/, const std::string& /*levelName*/) {}

void CSystem::OnUnloadLevel() {}

void CSystem::UpdateCamera(float timeStep, int32_t /*frame*/) { m_runningTime += timeStep; }

void CSystem::UpdateWorld(float /*scaledStep*/, float /*timeStep*/, int32_t /*frame*/) {}

void CSystem::CollectObjects(const CCamBase* /*camera*/, std::vector<CWorldViewItem*>& /*items*/) {}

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
