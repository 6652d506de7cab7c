#include "client/interface/button_groups.h"
#include "client/interface/desktop.h"
#include "client/interface/overlay_window.h"
#include "presentation/audio_manager.h"
#include "presentation/system.h"
#include "rules/campaign/game_time.h"
#include "rules/campaign/system.h"
#include "rules/campaign/world.h"
#include "rules/campaign/world_locations.h"
#include "rules/campaign/world_map.h"
#include "rules/campaign/world_object_location.h"

namespace desktop_messages {

enum : int32_t {
  kLeaveLevel = 126,
  kSelectAdding = 400,
  kSelect = 401,
  kCloseOverlay = 415,
  kOptions = 2202,
  kLaptop = 2203,
  kEnterLocation = 2228,
  kNewGame = 3200,
  kBack = 3204,
  kQuitToMenu = 3206,
  kTutorial = 3210,
  kResetToolTips = 3219,
  kLoadSlot = 3228,
  kSaveSlot = 3229,
  kBeginCampaign = 3232,
};

constexpr uint32_t kTutorialStartTime = 43200;
constexpr const char* kTutorialLevel = "tutorial.lvl";
constexpr int32_t kAutosave = 1;
constexpr int32_t kMenuMusic = 0;
constexpr int32_t kMapMusic = 1;

void PlayMusic(Game::KS::CSystem* game, int32_t track) {
  if (game != nullptr && game->GetAudioManager() != nullptr) game->GetAudioManager()->PlayMusic(track);
}

}  // namespace desktop_messages

namespace Client::Interface {

bool CDesktop::OnMessage(int32_t /*action*/, int32_t message, int32_t parameter) {
  namespace dm = desktop_messages;
  Logic::KS::CWorld* world = GetWorld();
  switch (message) {
    case dm::kLeaveLevel:
      if (IsTutorialMode()) {
        SwitchModule(kMainMenu);
        dm::PlayMusic(m_game, dm::kMenuMusic);
      } else {
        SwitchModule(kStrategicMap);
        dm::PlayMusic(m_game, dm::kMapMusic);
      }
      if (m_game != nullptr) m_game->UnloadLevel();
      break;
    case dm::kSelectAdding:
    case dm::kSelect:
      // The player control selects a squad member; it comes with the combat HUD.
      break;
    case dm::kCloseOverlay:
      CloseOverlay();
      break;
    case dm::kOptions:
      ShowOverlay(kOptions);
      break;
    case dm::kLaptop:
      if (!IsTutorialMode()) ShowOverlay(kLaptop);
      break;
    case dm::kEnterLocation: {
      if (world == nullptr) break;
      const Logic::KS::CWorldObjectLocation* location = world->GetMap().GetLocations().GetLocation(parameter);
      const auto* sector = location != nullptr ? world->GetMap().FindSector(location->GetSectorNumber()) : nullptr;
      if (sector == nullptr) break;
      if (!IsTutorialMode() && m_callbacks != nullptr) m_callbacks->SaveGame(dm::kAutosave, -1);
      if (m_callbacks != nullptr) m_callbacks->LoadLevel(sector->name, nullptr);
      SwitchModule(kCombatHUD);
      StopTutorial();
      break;
    }
    case dm::kNewGame:
      CloseOverlay();
      if (m_game != nullptr) m_game->StartNewGame(0);
      SwitchModule(kGameStart);
      StopTutorial();
      break;
    case dm::kBack:
      SwitchModule(m_previousModule);
      StopTutorial();
      break;
    case dm::kQuitToMenu:
      if (IsLevelLoaded() && m_game != nullptr) m_game->UnloadLevel();
      StopTutorial();
      CloseOverlay();
      SwitchModule(kMainMenu);
      dm::PlayMusic(m_game, dm::kMenuMusic);
      break;
    case dm::kTutorial:
      CloseOverlay();
      if (m_game != nullptr) m_game->StartNewGame(1);
      if (Logic::KS::CWorld* fresh = GetWorld()) fresh->SetTime(Logic::KS::CGameTime(dm::kTutorialStartTime));
      if (m_callbacks != nullptr) m_callbacks->LoadLevel(dm::kTutorialLevel, nullptr);
      SwitchModule(kCombatHUD);
      break;
    case dm::kResetToolTips:
      if (m_buttonGroups != nullptr) m_buttonGroups->Reset();
      break;
    case dm::kLoadSlot:
      CloseOverlay();
      if (m_callbacks != nullptr) m_callbacks->LoadGame(parameter);
      break;
    case dm::kSaveSlot:
      CloseOverlay();
      if (m_callbacks != nullptr) m_callbacks->SaveGame(0, parameter);
      break;
    case dm::kBeginCampaign:
      if (world == nullptr || world->GetTroops().GetPlayerCount() == 0) break;
      world->StartCampaign();
      SwitchModule(kStrategicMap);
      StopTutorial();
      break;
    default:
      break;
  }
  return true;
}

}  // namespace Client::Interface
