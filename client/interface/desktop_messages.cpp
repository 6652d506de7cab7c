/*
 * Turns the button messages that reach the desktop into module switches, overlay changes and calls
 * to the game system and the client callbacks. OnMessage looks up the current world once, then
 * runs one case per message id. A case that enters a place asks HasLevel first, so an impossible
 * request ends before anything is saved or switched. The cases share the desktop's module and
 * overlay state, and the order of calls inside a case matters: a level or a new game has to exist
 * before its data is read.
 */
#include <optional>

#include "client/interface/button_groups.h"
#include "client/interface/combat_hud.h"
#include "client/interface/desktop.h"
#include "client/interface/overlay_window.h"
#include "client/interface/tutorial_windows.h"
#include "client/test_switches/test_switches.h"
#include "presentation/audio_manager.h"
#include "presentation/system.h"
#include "presentation/tutorial_controller.h"
#include "rules/campaign/game_time.h"
#include "rules/campaign/level_map_placement.h"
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
constexpr const char* kTutorialMap = "map_tutorial_kst";
constexpr float kTutorialOpeningPause = 5.0f;
constexpr int32_t kAutosave = 1;
constexpr int32_t kMenuMusic = 0;
constexpr int32_t kMapMusic = 1;

// Stays silent without a game or an audio manager, so the message cases can call it
// unconditionally.
void PlayMusic(Game::KS::CSystem* game, int32_t track) {
  if (game != nullptr && game->GetAudioManager() != nullptr) game->GetAudioManager()->PlayMusic(track);
}

}  // namespace desktop_messages

namespace Client::Interface {

// Follows location to sector number to sector to level file name. A missing link at any step,
// including no world or no game, gives false.
bool CDesktop::HasLevel(int32_t location) const {
  const Logic::KS::CWorld* world = GetWorld();
  const Logic::KS::CWorldObjectLocation* place =
      world != nullptr ? world->GetMap().GetLocations().GetLocation(location) : nullptr;
  const auto* sector = place != nullptr ? world->GetMap().FindSector(place->GetSectorNumber()) : nullptr;
  return sector != nullptr && m_game != nullptr && m_game->HasLevelFile(Game::KS::CSystem::LevelFileName(sector->name));
}

// Returns true for every id, even one that falls to the default case, so the result does not tell
// the sender whether anything was done.
bool CDesktop::OnMessage(int32_t /*action*/, int32_t message, int32_t parameter) {
  namespace dm = desktop_messages;
  // Read before the switch, so it is stale once a case has called StartNewGame; such a case must
  // call GetWorld again.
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
      // The next module is already current when the level is unloaded; kQuitToMenu below unloads
      // first and switches last.
      if (m_game != nullptr) m_game->UnloadLevel();
      break;
    case dm::kSelectAdding:
    case dm::kSelect:
      // The combat HUD, which knows the mouse control, selects the member.
      if (CCombatHUD* hud = GetCombatHUD(); hud != nullptr && IsLevelLoaded()) hud->OnMessage(0, message, parameter);
      break;
    case dm::kCloseOverlay: CloseOverlay(); break;
    case dm::kOptions: ShowOverlay(kOptions); break;
    case dm::kLaptop:
      if (!IsTutorialMode()) ShowOverlay(kLaptop);
      break;
    case dm::kEnterLocation: {
      if (world == nullptr) break;
      const Logic::KS::CWorldObjectLocation* location = world->GetMap().GetLocations().GetLocation(parameter);
      const auto* sector = location != nullptr ? world->GetMap().FindSector(location->GetSectorNumber()) : nullptr;
      // All refusals happen above the autosave, so a place without a level neither writes a save
      // nor leaves the current screen.
      if (sector == nullptr || !HasLevel(parameter)) break;
      // Saved before LoadLevel, so the autosave holds the campaign as it was outside the level.
      // Tutorial games are not autosaved.
      if (!IsTutorialMode() && m_callbacks != nullptr) m_callbacks->SaveGame(dm::kAutosave, -1);
      if (CCombatHUD* hud = GetCombatHUD())
        hud->SetLevelBounds(sector->area[0], sector->area[1], sector->area[2], sector->area[3]);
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
      // The index is passed by value, so the switch may change m_previousModule without changing
      // its own target.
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
      // Asks for the world again because StartNewGame has run since `world` was read, and that
      // pointer may be null or belong to the earlier game.
      if (Logic::KS::CWorld* fresh = GetWorld()) fresh->SetTime(Logic::KS::CGameTime(dm::kTutorialStartTime));
      if (m_callbacks != nullptr) m_callbacks->LoadLevel(dm::kTutorialLevel, nullptr);
      // The level instance is looked up only after LoadLevel. The bounds come from its own
      // placement, not from a map sector as in kEnterLocation, and the map image is named
      // explicitly.
      if (Logic::KS::CLevelInstance* level = GetLogic() != nullptr ? GetLogic()->GetLevelInstance() : nullptr) {
        if (CCombatHUD* hud = GetCombatHUD()) {
          const std::array<float, 4>& area = level->GetPlacement().GetArea();
          hud->SetLevelBoundsWithImage(area[0], area[1], area[2], area[3], dm::kTutorialMap);
        }
      }
      SwitchModule(kCombatHUD);
      if (m_tutorial != nullptr) {
        // The first step waits for the opening speech and five seconds more.
        const float speech = m_tutorial->Reset();
        if (Game::KS::CTutorialController* tutorial = m_game != nullptr ? m_game->GetTutorial() : nullptr) {
          const std::optional<int32_t> testStep = TestSwitches().tutorialStep;
          if (testStep.has_value()) tutorial->StartAt(*testStep);
          tutorial->SetWaitTimer(testStep.has_value() ? Game::KS::CTutorialController::kPause
                                                      : speech + dm::kTutorialOpeningPause);
        }
      }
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
      // Key 0 marks a save asked for by the player, against kAutosave (1) on entering a place. The
      // parameter is the slot, and -1 has a new one picked.
      if (m_callbacks != nullptr) m_callbacks->SaveGame(0, parameter);
      break;
    case dm::kBeginCampaign:
      // A campaign needs a world with at least one player in its troops; otherwise the current
      // screen stays.
      if (world == nullptr || world->GetTroops().GetPlayerCount() == 0) break;
      world->StartCampaign();
      SwitchModule(kStrategicMap);
      StopTutorial();
      break;
    default: break;
  }
  return true;
}

}  // namespace Client::Interface
