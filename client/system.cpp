#include "client/system.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string_view>

#include "client/application.h"
#include "client/cursor.h"
#include "client/game_application.h"
#include "client/game_settings.h"
#include "client/interface.h"
#include "client/interface/options.h"
#include "client/interface/wide_format.h"
#include "client/intro_screen.h"
#include "client/loading_screen.h"
#include "client/statistics_adaptor.h"
#include "code_shared/base/event.h"
#include "code_shared/base/memory_stream_in.h"
#include "code_shared/base/stream_in.h"
#include "code_shared/base/stream_out.h"
#include "code_shared/base/text_util.h"
#include "code_shared/base/state_report.h"
#include "code_shared/base/thread.h"
#include "code_shared/base/timer.h"
#include "code_shared/display/main.h"
#include "code_shared/display/view.h"
#include "code_shared/network/main.h"
#include "code_shared/physics/main.h"
#include "engine/visual/ks_system.h"
#include "presentation/audio_manager.h"
#include "presentation/system.h"
#include "rules/campaign/character_definition.h"
#include "rules/campaign/finances.h"
#include "rules/campaign/message_log.h"
#include "rules/campaign/system.h"
#include "rules/campaign/world.h"
#include "rules/campaign/world_character.h"

namespace client_system {

constexpr uint32_t kScreenViewKind = 4;
constexpr uint32_t kScreenViewFlag = 1;
constexpr int32_t kClearColorAndDepth = 3;
constexpr int32_t kLoaderPriority = 3;
constexpr float kPhysicsStepWeight = 0.1f;
constexpr float kMusicStepWeight = 0.5f;
constexpr float kNetworkStepWeight = 0.1f;
constexpr float kFadeToMenu = 0.8f;
constexpr float kMenuFadeDelay = 0.1f;
constexpr float kMenuFadeIn = 0.5f;
constexpr float kBlack[3] = {0.0f, 0.0f, 0.0f};
constexpr const char* kLoadingPicture = "demo_01";
constexpr int32_t kMenuMusic = 0;
constexpr int32_t kMapMusic = 1;
constexpr size_t kNoticeBuffer = 1024;

// Starts physics on a worker thread; its destructor waits for the start to
// finish, so the main thread touches physics only afterwards.
class CPhysXLoader final : public CBaseThread {
 public:
  CPhysXLoader() : CBaseThread(false), m_done(true, false) {
    Start(kLoaderPriority, -1, "CustomThread");
  }
  ~CPhysXLoader() override {
    m_done.Wait(CBaseEvent::kInfinite);
    Join();
  }
  CPhysXLoader(const CPhysXLoader&) = delete;
  CPhysXLoader& operator=(const CPhysXLoader&) = delete;

 protected:
  void Run() override {
    using Client::CSystem;
    CPskMain::Create(false, CMatVector3(CSystem::kGravity[0], CSystem::kGravity[1], CSystem::kGravity[2]));
    m_done.Set();
  }

 private:
  CBaseEvent m_done;
};

std::string CampaignName(uint8_t mode) {
  switch (mode) {
    case 1: return "main";
    case 32: return "dlc01";
    case 48: return "dlc02";
    default: return std::string();
  }
}

bool QuitRequested() {
  const CGameApplication* application = CGameApplication::Instance();
  return application != nullptr && application->IsQuitRequested();
}

std::vector<std::string> SplitNames(const char* text) {
  std::vector<std::string> names;
  if (text == nullptr) return names;
  std::stringstream stream(text);
  std::string name;
  while (std::getline(stream, name, ',')) {
    if (!name.empty()) names.push_back(name);
  }
  return names;
}

}  // namespace client_system

namespace Client {

CSystem::CSystem(const std::string& dataRoot, const std::string& userFolder, CCursor* cursor, CNetwork* network)
    : m_network(network), m_dataRoot(dataRoot), m_cursor(cursor), m_fader(std::make_unique<CScreenFader>()) {
  const uint32_t disableIntro = ReadDisableIntro(CApplication::kRegistryName);
  {
    client_system::CPhysXLoader loader;
    if (disableIntro == 0) {
      CIntroScreen intro(dataRoot);
      intro.Play();
      m_introPlayed = true;
    }
  }
  if (CDspMain::Instance != nullptr)
    m_view = CDspMain::Instance->CreateScreenView(client_system::kScreenViewKind, client_system::kScreenViewFlag);
  if (CPskMain::Instance == nullptr || !CPskMain::Instance->IsStarted()) return;

  m_game = std::make_unique<Game::KS::CSystem>(dataRoot, userFolder, cursor, network);
  m_game->CreateWorld(0);
  m_interface = std::make_unique<CInterface>(dataRoot, userFolder, m_fader.get(), m_game.get(), cursor, this);
  if (!m_interface->GetDesktop().GetStartError().empty()) {
    m_startError = m_interface->GetDesktop().GetStartError();
    return;
  }
  m_loading = std::make_unique<CLoadingScreen>(m_view, m_fader.get(), &m_interface->GetDesktop(),
                                               m_game->GetAudioManager(), network);
  m_loading->BeginStep(client_system::kPhysicsStepWeight, "PhysX");
  m_testHires = client_system::SplitNames(std::getenv(kTestHireVariable));
  if (const char* mail = std::getenv(kTestMailVariable); mail != nullptr && *mail >= '0' && *mail <= '9')
    m_testMail = static_cast<int32_t>(std::strtol(mail, nullptr, 10));
  if (const char* hold = std::getenv(kTestHoldClockVariable)) m_testHoldClock = std::string_view(hold) == "1";
  CBaseStateReport::Instance().Register(this, "campaign", [this](CBaseStateReport::CLines& lines) {
    lines.Add("fader", m_fader->GetState());
    Logic::KS::CSystem* logic = m_game->GetCampaignLogicSystem();
    const Logic::KS::CWorld* world = logic != nullptr ? logic->GetWorld() : nullptr;
    if (world == nullptr) return;
    lines.Add("campaign_started", world->IsCampaignStarted());
    lines.Add("mercenaries", world->GetTroops().GetPlayerCount());
    lines.Add("money", world->GetFinances().GetBalance());
    lines.Add("game_time", world->GetTime().GetSeconds());
  });
}

CSystem::~CSystem() {
  CBaseStateReport::Instance().Unregister(this);
  m_game.reset();
  m_loading.reset();
  m_interface.reset();
  m_fader.reset();
  if (m_view != nullptr) m_view->Release();
}

Interface::CDesktop* CSystem::GetDesktop() const { return m_interface != nullptr ? &m_interface->GetDesktop() : nullptr; }

bool CSystem::StartCampaign(uint8_t mode) {
  if (m_loading == nullptr || m_game == nullptr) return false;
  Interface::CDesktop& desktop = m_interface->GetDesktop();
  m_loading->Reset();
  m_loading->SetBackground(client_system::kLoadingPicture);
  m_loading->BeginStep(client_system::kMusicStepWeight, "Music");
  if (Game::KS::CAudioManager* audio = m_game->GetAudioManager()) audio->PlayMusic(client_system::kMenuMusic);
  m_loading->EndStep();
  desktop.CreateScreens(m_loading.get());
  if (!m_game->LoadCampaignTables(client_system::CampaignName(mode), m_loading.get(), true)) {
    m_startError = m_game->GetError();
    return false;
  }
  m_loading->BeginStep(client_system::kNetworkStepWeight, "Waiting for network");
  // No time limit: the services answer when they are ready. Closing the
  // window still ends the wait, and then the game.
  for (;;) {
    Network::CMain* online = Network::CMain::GetInstance();
    if (online == nullptr || online->GetState() != Network::CMain::kStateStarting) break;
    if (client_system::QuitRequested()) break;
    m_loading->Advance(0.0f, true);
  }
  m_loading->EndStep();
  CBaseTimer* timer = CBaseTimer::Instance();
  timer->Update();
  m_fader->FadeOut(client_system::kFadeToMenu, client_system::kBlack);
  while (m_fader->GetState() != CScreenFader::kStateCovered) {
    m_loading->Advance(0.0f, true);
    m_fader->Update(static_cast<float>(timer->m_frameTime));
    timer->Update();
  }
  desktop.SetModule(Interface::CDesktop::kMainMenu, false);
  m_fader->FadeIn(client_system::kMenuFadeDelay, client_system::kMenuFadeIn);
  return true;
}

void CSystem::HireTestMercenaries() {
  Logic::KS::CSystem* logic = m_game->GetCampaignLogicSystem();
  Logic::KS::CWorld* world = logic != nullptr ? logic->GetWorld() : nullptr;
  if (world == nullptr || world->IsCampaignStarted()) return;
  for (const std::string& name : m_testHires) {
    Logic::KS::CWorldCharacter* character = world->FindCharacter(name);
    if (character == nullptr || world->GetTroops().FindPlayerOfCharacter(*character) != nullptr) continue;
    const Logic::KS::CCharacterDefinition& definition = character->GetDefinition();
    world->HireMercenary(*character, definition.hiringPrice > 0 ? definition.hiringPrice : definition.hiringFee);
  }
  m_testHires.clear();
}

void CSystem::PostTestMail() {
  Logic::KS::CSystem* logic = m_game->GetCampaignLogicSystem();
  Logic::KS::CWorld* world = logic != nullptr ? logic->GetWorld() : nullptr;
  if (world == nullptr) return;
  world->GetMessages().PostMessage(m_testMail, world->GetTime(), u"", 0);
  m_testMail = -1;
}

void CSystem::CheckCampaignEnd(float timeStep) {
  Logic::KS::CSystem* logic = m_game->GetCampaignLogicSystem();
  const Logic::KS::CWorld* world = logic != nullptr ? logic->GetWorld() : nullptr;
  if (world == nullptr || !world->IsCampaignStarted()) return;
  const bool bossDead = world->IsFinalBossDead();
  const bool lost = world->IsCampaignLost();
  if (!bossDead && !lost) return;
  m_campaignEndTime += timeStep;
  if (m_campaignEndTime > kCampaignEndSeconds) GetDesktop()->SetModule(Interface::CDesktop::kGameOver, false);
}

bool CSystem::Update(float timeStep) {
  if (m_cursor != nullptr) m_cursor->SetShape(0);
  m_fader->Update(timeStep);
  if (m_interface == nullptr || m_game == nullptr) return true;
  const bool running = m_interface->Update(timeStep);
  Interface::CDesktop& desktop = m_interface->GetDesktop();
  const bool overWorld = (desktop.GetFlags() & (UIW_CHILD_HOVERED | UIW_HOVERED)) == 0 && desktop.GetWorldInput();
  m_game->SetWorldInputState(overWorld, desktop.GetWorldInput());
  if (Game::KS::CAudioManager* audio = m_game->GetAudioManager()) audio->Update(timeStep, m_game->GetListenerPosition());
  switch (desktop.GetCurrentModule()) {
    case Interface::CDesktop::kStrategicMap: {
      const Network::CMain* online = Network::CMain::GetInstance();
      const bool held =
          desktop.GetOpenOverlay() != nullptr || (online != nullptr && online->IsPaused()) || m_testHoldClock;
      m_game->UpdateLogicWorld(held ? 0.0f : timeStep);
      CheckCampaignEnd(timeStep);
      break;
    }
    case Interface::CDesktop::kCombatHUD:
      ++m_frameCounter;
      m_game->Update(timeStep, kLevelFarValue, m_frameCounter, false);
      CheckCampaignEnd(timeStep);
      break;
    case Interface::CDesktop::kGameStart:
      if (!m_testHires.empty()) HireTestMercenaries();
      if (m_testMail >= 0) PostTestMail();
      break;
    default:
      break;
  }
  return running;
}

void CSystem::Render() {
  if (m_interface == nullptr) return;
  Interface::CDesktop& desktop = m_interface->GetDesktop();
  const bool combat = desktop.GetCurrentModule() == Interface::CDesktop::kCombatHUD;
  if (!combat && m_view != nullptr && m_view->Begin(1, true, true)) {
    m_view->Clear(client_system::kClearColorAndDepth, 0);
    m_view->End(this, true);
  }
  desktop.PreRender();
  if (combat && m_game != nullptr) m_game->RenderWorld(this, m_frameCounter);
}

void CSystem::Render(float width, float height) {
  if (m_interface != nullptr) m_interface->Render(width, height);
  m_fader->Render(m_view);
}

void CSystem::CollectPostEffects(std::vector<CDspPostEffect*>& effects) {
  if (m_interface != nullptr) m_interface->AddPostEffects(effects);
}

void CSystem::OnDeviceRestored() {
  if (m_interface != nullptr) m_interface->GetDesktop().Refresh();
}

// Entering levels comes with the level entry of the client; the
// interface's requests change nothing until then.
void CSystem::LoadLevel(const std::string& /*levelName*/, CBaseStreamIn* /*stream*/) {}

void CSystem::SaveGame(int32_t key, int32_t slot) {
  Logic::KS::CSystem* logic = m_game != nullptr ? m_game->GetCampaignLogicSystem() : nullptr;
  const Logic::KS::CWorld* world = logic != nullptr ? logic->GetWorld() : nullptr;
  Visual::KS::CSystem* visual = m_game != nullptr ? m_game->GetCampaignVisualSystem() : nullptr;
  if (world == nullptr || visual == nullptr) return;
  // The whole file is made in memory and replaces the old one in one step;
  // the index follows only once it stands.
  int32_t written = -1;
  const bool indexed = logic->GetSavegames().WriteSave(key, slot, *world, [&](CBaseStreamOut& out) {
    StreamWriteU8(out, kSaveFileMarker);
    visual->WriteSaveData(out);
    return logic->Save(out);
  }, &written);
  if (written < 0) {
    std::fprintf(stderr, "saves: the game could not be saved in slot %d\n", slot);
    ShowSaveNotice(kSaveFailedText, std::string());
    return;
  }
  // The save stands even when the index could not follow: the next start
  // lists its file again.
  if (!indexed) std::fprintf(stderr, "saves: %s could not be rewritten\n", logic->GetSavegames().GetIndexPath().c_str());
  ShowSavedMessage(key);
}

void CSystem::LoadGame(int32_t slot) {
  Logic::KS::CSystem* logic = m_game != nullptr ? m_game->GetCampaignLogicSystem() : nullptr;
  if (slot == -1 || logic == nullptr || m_interface == nullptr) return;
  std::string bytes;
  if (!logic->GetSavegames().ReadSave(slot, bytes)) {
    std::fprintf(stderr, "saves: %s cannot be read\n", logic->GetSavegames().GetSlotFileName(slot).c_str());
    ShowSaveNotice(kLoadFailedText, "the file is missing or cannot be read");
    return;
  }
  const bool leftLevel = m_game->GetLevel() != nullptr;
  if (leftLevel) m_game->UnloadLevel();
  CBaseMemoryStreamIn in(bytes.data(), static_cast<uint32_t>(bytes.size()), false, false);
  uint8_t marker = 0;
  StreamReadU8(in, marker);
  if (Visual::KS::CSystem* visual = m_game->GetCampaignVisualSystem()) visual->ReadSaveData(in);
  // A damaged save is refused whole: the running world stays as it was.
  std::string error;
  // The logic names the damaged record and the byte, counted from where its
  // part of the file begins.
  if (in.HasFailed()) error = "the file ends before the saved world";
  else if (!logic->Load(in, error) && error.empty()) error = "the saved world is damaged";
  if (!error.empty()) {
    std::fprintf(stderr, "saves: %s is refused: %s\n", logic->GetSavegames().GetSlotFileName(slot).c_str(),
                 error.c_str());
    // A fight left for the load goes on no more: its world waits on the map.
    if (leftLevel) m_interface->GetDesktop().SetModule(Interface::CDesktop::kStrategicMap, true);
    ShowSaveNotice(kLoadFailedText, error);
    return;
  }
  Interface::CDesktop& desktop = m_interface->GetDesktop();
  if (logic->HasLevelInStream()) {
    // A save made in a fight goes on in its level, which reads the rest of
    // the stream.
    LoadLevel(logic->GetLevelFileInStream(), &in);
    desktop.SetModule(Interface::CDesktop::kCombatHUD, false);
    return;
  }
  desktop.SetModule(Interface::CDesktop::kStrategicMap, true);
  if (Game::KS::CAudioManager* audio = m_game->GetAudioManager()) audio->PlayMusic(client_system::kMapMusic);
}

void CSystem::ShowSaveNotice(int32_t textId, const std::string& detail) {
  if (m_interface == nullptr) return;
  Interface::CDesktop& desktop = m_interface->GetDesktop();
  std::u16string wideDetail;
  WidenString(detail, wideDetail);
  Interface::ShowOptionsNotice(
      desktop, Interface::FormatWide(desktop.GetText(Interface::CDesktop::kMainTexts, textId),
                                     {std::u16string_view(wideDetail)}, client_system::kNoticeBuffer));
}

void CSystem::ShowSavedMessage(int32_t /*key*/) {
  // The event logs of the map and the fight say it once they are built.
}

}  // namespace Client
