/*
 * Takes a constructed system from the loading screen to the main menu. The desktop's screens are
 * created first, then the campaign's tables are read, then the network services are waited for,
 * with the loading screen passed along or advanced on the way. The menu is put in place only once
 * the screen is covered.
 */
#include "client/system.h"

#include <string>

#include "client/game_application.h"
#include "client/interface.h"
#include "client/interface/desktop.h"
#include "client/level_loading_screen.h"
#include "client/loading_screen.h"
#include "code_shared/network/main.h"
#include "presentation/audio_manager.h"
#include "presentation/system.h"

namespace client_system {

constexpr float kMusicStepWeight = 0.5f;
constexpr float kNetworkStepWeight = 0.1f;
constexpr float kFadeToMenu = 0.8f;
constexpr float kMenuFadeDelay = 0.1f;
constexpr float kMenuFadeIn = 0.5f;
constexpr const char* kLoadingPicture = "demo_01";
constexpr int32_t kMenuMusic = 0;

// A mode not listed gets an empty name, which StartCampaign passes on to LoadCampaignTables as it
// is.
std::string CampaignName(uint8_t mode) {
  switch (mode) {
    case 1: return "main";
    case 32: return "dlc01";
    case 48: return "dlc02";
    default: return std::string();
  }
}

// Without an application object nothing can ask to quit, so the network wait then ends only by the
// network's state.
bool QuitRequested() {
  const CGameApplication* application = CGameApplication::Instance();
  return application != nullptr && application->IsQuitRequested();
}

}  // namespace client_system

namespace Client {

bool CSystem::StartCampaign(uint8_t mode) {
  if (m_loading == nullptr || m_game == nullptr) return false;
  Interface::CDesktop& desktop = m_interface->GetDesktop();
  m_loading->Reset();
  m_loading->SetBackground(client_system::kLoadingPicture);
  m_loading->BeginStep(client_system::kMusicStepWeight, "Music");
  if (Game::KS::CAudioManager* audio = m_game->GetAudioManager()) audio->PlayMusic(client_system::kMenuMusic);
  m_loading->EndStep();
  desktop.CreateScreens(m_loading.get());
  LinkCombatHUD();
  // Made once and kept if the campaign is started again; StartLevel refuses every level while it
  // is null.
  if (m_levelLoading == nullptr)
    m_levelLoading =
        std::make_unique<Interface::CLevelLoadingScreen>(m_view, m_fader.get(), &desktop, m_game->GetAudioManager());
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
    // Quitting only leaves the loop: the fade and the menu still follow, and the result is true.
    if (client_system::QuitRequested()) break;
    m_loading->Advance(0.0f, true);
  }
  m_loading->EndStep();
  CoverScreen(client_system::kFadeToMenu, *m_loading);
  // CoverScreen returns when the screen is black, so the switch to the menu is not seen.
  desktop.SetModule(Interface::CDesktop::kMainMenu, false);
  m_fader->FadeIn(client_system::kMenuFadeDelay, client_system::kMenuFadeIn);
  return true;
}

}  // namespace Client
