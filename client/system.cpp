#include "client/system.h"

#include <string>

#include "client/cursor.h"
#include "client/economy_report.h"
#include "client/interface.h"
#include "client/interface/combat_hud.h"
#include "client/interface/combat_hud_game_links.h"
#include "client/interface/combat_hud_presentation.h"
#include "client/level_loading_screen.h"
#include "client/level_start.h"
#include "client/loading_screen.h"
#include "client/statistics_adaptor.h"
#include "client/system_internal.h"
#include "client/test_item_screen.h"
#include "client/test_switches/test_switches.h"
#include "code_shared/base/state_report.h"
#include "code_shared/base/timer.h"
#include "code_shared/display/main.h"
#include "code_shared/display/view.h"
#include "code_shared/ui/display.h"
#include "engine/game/world_view.h"
#include "engine/visual/system.h"
#include "code_shared/network/main.h"
#include "code_shared/physics/main.h"
#include "engine/logic/system.h"
#include "presentation/audio_manager.h"
#include "presentation/system.h"
#include "rules/campaign/finances.h"
#include "rules/campaign/quest_manager.h"
#include "rules/campaign/system.h"
#include "rules/campaign/world.h"
#include "rules/campaign/world_character.h"
#include "rules/campaign/world_locations.h"
#include "rules/campaign/world_map.h"
#include "rules/campaign/world_troop_manager.h"
#include "rules/campaign/world_object_location.h"

namespace client_system {

constexpr float kPhysicsStepWeight = 0.1f;
constexpr float kBlack[3] = {0.0f, 0.0f, 0.0f};

}  // namespace client_system

namespace Client {

CSystem::CSystem(const std::string& dataRoot, const std::string& userFolder, CCursor* cursor, CNetwork* network)
    : m_network(network), m_dataRoot(dataRoot), m_cursor(cursor), m_fader(std::make_unique<CScreenFader>()) {
  StartPhysicsBehindIntro(dataRoot);
  if (CDspMain::Instance != nullptr)
    m_view = CDspMain::Instance->CreateScreenView(DspScreenViewFlags, DspScreenViewPasses);
  if (CPskMain::Instance == nullptr || !CPskMain::Instance->IsStarted()) return;

  m_game = std::make_unique<Game::KS::CSystem>(dataRoot, userFolder, cursor, network);
  m_game->CreateWorld(0);
  m_levelStart = std::make_unique<CLevelStart>(dataRoot, *m_game);
  m_game->SetLevelInstanceFactory([this](CBaseProgress* progress, const std::string& levelFile) {
    return m_levelStart->Create(progress, levelFile);
  });
  m_game->SetLevelScene(m_levelStart.get());
  m_interface = std::make_unique<CInterface>(dataRoot, userFolder, m_fader.get(), m_game.get(), cursor, this);
  if (!m_interface->GetDesktop().GetStartError().empty()) {
    m_startError = m_interface->GetDesktop().GetStartError();
    return;
  }
  m_loading = std::make_unique<CLoadingScreen>(m_view, m_fader.get(), &m_interface->GetDesktop(),
                                               m_game->GetAudioManager(), network);
  m_loading->BeginStep(client_system::kPhysicsStepWeight, "PhysX");
  // The test machinery exists only where a test switch asks for it.
  const CTestSwitches& test = TestSwitches();
  if (CTestItemScreen::IsWanted(test)) m_testScreen = std::make_unique<CTestItemScreen>(test.itemScreens);
  if (test.ReportsState()) m_economy = std::make_unique<CEconomyReport>(*m_game);
  // Whatever shows a world's characters and objects lets them go as the
  // world ends; a campaign's end, shown or not, is that world's.
  if (Logic::KS::CSystem* logic = m_game->GetCampaignLogicSystem()) {
    logic->SetWorldEndListener([this] {
      m_campaignEndTime = 0.0f;
      m_interface->GetDesktop().ReleaseWorld();
      if (m_testScreen != nullptr) m_testScreen->ReleaseWorld();
      if (m_economy != nullptr) m_economy->ReleaseWorld();
    });
  }
  CBaseStateReport::Instance().Register(this, "campaign", [this](CBaseStateReport::CLines& lines) {
    lines.Add("fader", m_fader->GetState());
    if (!m_levelError.empty()) lines.Add("level_refused", m_levelError);
    Logic::KS::CSystem* logic = m_game->GetCampaignLogicSystem();
    const Logic::KS::CWorld* world = logic != nullptr ? logic->GetWorld() : nullptr;
    if (world == nullptr) return;
    lines.Add("campaign_started", world->IsCampaignStarted());
    lines.Add("mercenaries", world->GetTroops().GetPlayerCount());
    lines.Add("money", world->GetFinances().GetBalance());
    lines.Add("game_time", world->GetTime().GetSeconds());
    // Who holds each location, and how many its garrison counts.
    for (const auto& [number, location] : world->GetMap().GetLocations().GetLocations()) {
      const Logic::KS::CLocationGarrison* garrison = location->GetGarrison();
      lines.Add("location", number, location->GetSide(), garrison != nullptr ? garrison->GetMemberCount() : 0);
    }
    // Every quest: its number, its state (0 taken, 3 offered) and whether it
    // is fulfilled.
    for (const auto& quest : world->GetQuests().GetQuests())
      lines.Add("quest", quest->GetDefinition().number, quest->state, static_cast<int32_t>(quest->complete));
  });
}

CSystem::~CSystem() {
  if (Logic::KS::CSystem* logic = m_game != nullptr ? m_game->GetCampaignLogicSystem() : nullptr)
    logic->SetWorldEndListener(nullptr);
  m_testScreen.reset();
  m_economy.reset();
  CBaseStateReport::Instance().Unregister(this);
  // The combat HUD listens to the game's mouse control: it lets go of the
  // game before the game goes.
  if (Interface::CCombatHUD* hud = m_interface != nullptr ? m_interface->GetDesktop().GetCombatHUD() : nullptr)
    hud->SetLinks({});
  m_game.reset();
  m_levelStart.reset();
  m_levelLoading.reset();
  m_loading.reset();
  m_interface.reset();
  m_fader.reset();
  if (m_view != nullptr) m_view->Release();
}

Interface::CDesktop* CSystem::GetDesktop() const {
  return m_interface != nullptr ? &m_interface->GetDesktop() : nullptr;
}

void CSystem::CoverScreen(float seconds, CBaseProgress& screen) {
  CBaseTimer* timer = CBaseTimer::Instance();
  timer->Update();
  m_fader->FadeOut(seconds, client_system::kBlack);
  while (m_fader->GetState() != CScreenFader::kStateCovered) {
    screen.Advance(0.0f, true);
    m_fader->Update(static_cast<float>(timer->m_frameTime));
    timer->Update();
  }
}

void CSystem::LinkCombatHUD() {
  Interface::CCombatHUD* hud = m_interface != nullptr ? m_interface->GetDesktop().GetCombatHUD() : nullptr;
  if (hud != nullptr && m_game != nullptr) m_hudPresentation = Interface::LinkCombatHUDToGame(*hud, *m_game);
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
  Interface::CDesktop& desktop = m_interface->GetDesktop();
  const bool running = m_interface->Update(timeStep);
  const bool overWorld = (desktop.GetFlags() & (UIW_CHILD_HOVERED | UIW_HOVERED)) == 0 && desktop.GetWorldInput();
  m_game->SetWorldInputState(overWorld, desktop.GetWorldInput());
  if (Game::KS::CAudioManager* audio = m_game->GetAudioManager())
    audio->Update(timeStep, m_game->GetListenerPosition());
  const CTestSwitches& test = TestSwitches();
  switch (desktop.GetCurrentModule()) {
    case Interface::CDesktop::kStrategicMap: {
      const Network::CMain* online = Network::CMain::GetInstance();
      const bool held =
          desktop.GetOpenOverlay() != nullptr || (online != nullptr && online->IsPaused()) || test.holdClock;
      m_game->UpdateLogicWorld(held ? 0.0f : timeStep);
      CheckCampaignEnd(timeStep);
      if (m_testScreen != nullptr) OpenTestScreen();
      if (!test.enterLocation.empty() && !m_testDone.location) EnterTestLocation();
      EnterPendingEntry();
      break;
    }
    case Interface::CDesktop::kCombatHUD:
      if (m_game->GetLevel() == nullptr) {
        // A refused level leaves nothing to show: back where the player was.
        desktop.SetModule(
            desktop.IsTutorialMode() ? Interface::CDesktop::kMainMenu : Interface::CDesktop::kStrategicMap, false);
        break;
      }
      ++m_frameCounter;
      {
        const bool calmBefore = IsCombatCalm();
        m_game->Update(test.holdClock ? 0.0f : timeStep, kLevelFarValue, m_frameCounter, false);
        // The frame on which a calm level turns into a fight is saved, once;
        // the tutorial, which keeps no saves, is not.
        const Logic::KS::CSystem* logic = m_game->GetCampaignLogicSystem();
        if (calmBefore && !IsCombatCalm() && logic != nullptr && logic->GetCampaignMode() == 0)
          SaveGame(client_system::kFightAutosave, -1);
      }
      TakeViewMatrices();
      if (m_testScreen != nullptr) TrackTestScreen();
      CheckCampaignEnd(timeStep);
      break;
    case Interface::CDesktop::kGameStart:
      if (!test.mercenaries.empty() && !m_testDone.mercenaries) AddTestMercenaries();
      if (!test.hire.empty() && !m_testDone.hires) HireTestMercenaries();
      if (test.mail.has_value() && !m_testDone.mail) PostTestMail();
      if (test.shopItem.has_value() && !m_testDone.shopItem) AddTestShopItem();
      break;
    default: break;
  }
  return running;
}

void CSystem::TakeViewMatrices() {
  // The HUD puts the target panel and the plan's icon stacks where the
  // world shows their points: through the camera of the frame to be drawn.
  const Game::CWorldView* world = m_game->GetWorldView();
  if (world != nullptr && world->GetMainView() != nullptr)
    m_interface->GetDesktop().SetViewMatrices(world->GetMainView()->GetMatrices());
}

void CSystem::Render() {
  if (m_interface == nullptr) return;
  Interface::CDesktop& desktop = m_interface->GetDesktop();
  // What the update queued on the interface's display (a clip) ends here.
  desktop.GetDisplay().MarkUpdateEnd();
  const bool combat = desktop.GetCurrentModule() == Interface::CDesktop::kCombatHUD;
  // Only the strategic map screen shows the fog of war: its frames wait
  // while another screen shows, and are drawn before the map shows again.
  const bool mapShown = desktop.GetCurrentModule() == Interface::CDesktop::kStrategicMap;
  if (mapShown && m_game != nullptr) m_game->CatchUpFogOfWar();
  if (!combat && m_view != nullptr && m_view->Begin(1, true, true)) {
    m_view->Clear(DspClearAll, 0);
    m_view->End(this, true);
  }
  desktop.PreRender();
  if (m_game == nullptr) return;
  m_game->RenderFogOfWar(mapShown);
  if (!combat || m_game->GetLevel() == nullptr) return;
  // What the world shows through the interface (the drag rectangle, the
  // characters' feedback) goes on the interface's display before its
  // windows, which the world's view draws on top when it ends.
  if (desktop.GetTemplates() != nullptr) m_game->DrawWorldOverlays(desktop, *desktop.GetTemplates());
  m_game->RenderWorld(this, m_frameCounter);
}

void CSystem::Render(float width, float height) {
  if (m_interface != nullptr) m_interface->Render(width, height);
  m_fader->Render(m_view);
}

void CSystem::CollectPostEffects(std::vector<CDspPostEffect*>& effects) {
  if (m_interface != nullptr) m_interface->AddPostEffects(effects);
}

void CSystem::OnDeviceRestored() {
  // The terrain's baked patches lived in the lost device's targets.
  if (m_game != nullptr && m_game->GetVisualSystem() != nullptr) m_game->GetVisualSystem()->InvalidateTerrainPatches();
  if (m_interface != nullptr) m_interface->GetDesktop().Refresh();
}

}  // namespace Client
