// Level entry and refusal: a sector's level entered from the map, a level
// started (fresh or from a saved fight) behind the loading screen and the
// fade, and a refused one told in the map's log.
#include "client/system.h"

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "client/interface.h"
#include "client/interface/combat_hud.h"
#include "client/interface/strategic_map.h"
#include "client/interface/wide_format.h"
#include "client/level_loading_screen.h"
#include "client/system_internal.h"
#include "client/test_switches/test_switches.h"
#include "code_shared/base/stream_in.h"
#include "code_shared/base/text_util.h"
#include "engine/logic/system.h"
#include "presentation/audio_manager.h"
#include "presentation/system.h"
#include "rules/campaign/combat.h"
#include "rules/campaign/system.h"
#include "rules/campaign/world.h"
#include "rules/campaign/world_map.h"

namespace client_system {

constexpr float kLevelMusicFade = 10.0f;
constexpr float kLevelMusicFadeTutorial = 30.0f;
constexpr float kLevelFadeOut = 0.7f;
constexpr float kLevelFadeDelay = 0.4f;
constexpr float kLevelFadeIn = 0.3f;
// Main texts of the level loading screen's title: the sector's (this plus
// the sector's number) and the tutorial's.
constexpr int32_t kSectorTitleText = 323;
// "This place cannot be entered: %s"
constexpr int32_t kLevelRefusedText = 6790;
constexpr int32_t kTutorialTitleText = 424;

// A saved fight is the end of its save: bytes after it belong to no save
// this game wrote.
bool EndsHere(CBaseStreamIn& stream, std::string& error) {
  const uint64_t left = stream.Remaining();
  if (left == 0 || left == CBaseStreamIn::kUnknownRemaining) return true;
  error = std::to_string(left) + " bytes follow the saved fight";
  return false;
}

// The world map's sectors name their levels by map name; the level's file
// carries the extension.
std::string LevelFile(const std::string& levelName) { return Game::CSystem::LevelFileName(levelName); }

std::optional<int32_t> SectorOfLevel(const Logic::KS::CWorldMap& map, const std::string& levelName) {
  if (std::optional<int32_t> sector = map.FindSectorByName(levelName)) return sector;
  if (LevelFile(levelName) != levelName) return std::nullopt;
  return map.FindSectorByName(levelName.substr(0, levelName.rfind('.')));
}

}  // namespace client_system

namespace Client {

void CSystem::EnterPendingEntry() {
  Logic::KS::CSystem* logic = m_game->GetCampaignLogicSystem();
  const Logic::KS::CWorld* world = logic != nullptr ? logic->GetWorld() : nullptr;
  if (world == nullptr || !world->GetPendingEntry().has_value()) {
    m_refusedEntry.reset();
    return;
  }
  if (const Logic::CSystem* levels = m_game->GetLogicSystem(); levels != nullptr && levels->GetLevel() != nullptr)
    return;
  const Logic::KS::CWorld::CPendingEntry& pending = *world->GetPendingEntry();
  const CRefusedEntry entry{pending.x, pending.y};
  // A fight stays pending until it is fought: a level refused once, or one
  // that is not there, would be tried again on every frame on the map. The
  // place is what was refused: the squad's arrival and the fight it starts
  // there are one entry into the same level.
  if (m_refusedEntry == entry) return;
  m_refusedEntry.reset();
  if (!EnterLocation(CMatVector2(entry.x, entry.y), true) || !m_levelError.empty()) m_refusedEntry = entry;
}

// Every level start goes through here and ends behind the same fade. A
// level refused keeps its reason in GetLevelError and no level runs.
void CSystem::LoadLevel(const std::string& levelName, CBaseStreamIn* stream) { StartLevel(levelName, stream); }

std::u16string CSystem::LevelTitle(const std::string& levelName) const {
  Logic::KS::CSystem* logic = m_game->GetCampaignLogicSystem();
  const Logic::KS::CWorld* world = logic != nullptr ? logic->GetWorld() : nullptr;
  const Interface::CDesktop* desktop = GetDesktop();
  if (world != nullptr && desktop != nullptr) {
    if (const std::optional<int32_t> sector = client_system::SectorOfLevel(world->GetMap(), levelName))
      return desktop->GetText(Interface::CDesktop::kMainTexts, client_system::kSectorTitleText + *sector);
  }
  if (logic != nullptr && logic->GetCampaignMode() != 0 && desktop != nullptr)
    return desktop->GetText(Interface::CDesktop::kMainTexts, client_system::kTutorialTitleText);
  return u"<unknown map is loading>";
}

bool CSystem::StartLevel(const std::string& levelName, CBaseStreamIn* stream) {
  if (m_game == nullptr || m_levelLoading == nullptr) return false;
  m_levelError.clear();
  Logic::KS::CSystem* logic = m_game->GetCampaignLogicSystem();
  const uint8_t campaignMode = logic != nullptr ? logic->GetCampaignMode() : 0;
  Game::KS::CAudioManager* audio = m_game->GetAudioManager();
  if (audio != nullptr)
    audio->FadeOutMusic(campaignMode != 0 ? client_system::kLevelMusicFadeTutorial : client_system::kLevelMusicFade);
  const Logic::KS::CWorld* world = logic != nullptr ? logic->GetWorld() : nullptr;
  const bool night = world != nullptr && world->GetTime().IsNight();
  Interface::CLevelLoadingScreen& screen = *m_levelLoading;
  screen.Reset();
  screen.Start(LevelTitle(levelName));
  m_game->SetTimeScale(0.0f);
  if (!m_game->LoadLevel(client_system::LevelFile(levelName), CMatVector3(0.0f, 0.0f, 0.0f), kLevelFarValue, night,
                         &screen)) {
    screen.Finish();
    m_levelError = m_game->GetError();
    std::fprintf(stderr, "%s\n", m_levelError.c_str());
    return false;
  }
  if (stream == nullptr) {
    m_game->InitLogicLevel(&screen);
    if (const std::optional<int32_t> side = TestSwitches().defeatSide) DefeatTestSide(*side);
  } else if (std::string error;
             !m_game->InitLogicLevelFromStream(&screen, *stream, error) || !client_system::EndsHere(*stream, error)) {
    screen.Finish();
    // The saved fight cannot go on: its level goes, the loaded world waits
    // on the map.
    m_levelError = "the saved fight in " + levelName + " cannot continue: " + error;
    std::fprintf(stderr, "saves: %s\n", m_levelError.c_str());
    m_game->UnloadLevel();
    return false;
  }
  m_game->SetOverlayPause(false);
  ++m_frameCounter;
  m_game->Update(0.0f, kLevelFarValue, m_frameCounter, true);
  TakeViewMatrices();
  // A level loaded in the middle of a fight starts in plan mode.
  const bool fighting = !IsCombatCalm();
  if (fighting) m_game->TogglePlanMode();
  CoverScreen(client_system::kLevelFadeOut, screen);
  screen.Finish();
  // Behind the cover the HUD takes the level's light: a fight entered or
  // loaded at night shows its portraits and mini-map by night.
  if (Interface::CCombatHUD* hud = GetDesktop() != nullptr ? GetDesktop()->GetCombatHUD() : nullptr)
    hud->SetLightingPreset(night ? Interface::CCombatHUD::kNightLighting : Interface::CCombatHUD::kDayLighting);
  if (campaignMode == 0 && audio != nullptr) {
    audio->NextMusicVariant();
    audio->PlayCombatMusic(fighting);
  }
  m_fader->FadeIn(client_system::kLevelFadeDelay, client_system::kLevelFadeIn);
  return true;
}

bool CSystem::IsCombatCalm() const {
  const Logic::KS::CSystem* logic = m_game != nullptr ? m_game->GetCampaignLogicSystem() : nullptr;
  Logic::KS::CLevelInstance* instance = logic != nullptr ? logic->GetLevelInstance() : nullptr;
  const Logic::KS::CCombat* combat = instance != nullptr ? instance->GetCombat() : nullptr;
  return combat == nullptr || combat->GetCalmTime() >= Logic::KS::CCombat::kCalmSeconds;
}

bool CSystem::EnterLocation(const CMatVector2& point, bool autosave) {
  Logic::KS::CSystem* logic = m_game != nullptr ? m_game->GetCampaignLogicSystem() : nullptr;
  Logic::KS::CWorld* world = logic != nullptr ? logic->GetWorld() : nullptr;
  if (world == nullptr || m_interface == nullptr) return false;
  const Logic::KS::CWorldMap::CSector* sector = world->GetMap().FindSectorAt(point);
  if (sector == nullptr) return false;
  // A sector without a level of its own (the demo has only the mine's) is
  // no place to fight: the squad stays on the map, with no autosave and no
  // loading screen for a load bound to fail.
  if (!m_game->HasLevelFile(client_system::LevelFile(sector->name))) return false;
  if (autosave && logic->GetCampaignMode() == 0) {
    // A location entered from the campaign's map starts its level's draws
    // from a fresh seed, which the entry's autosave keeps: the save loaded
    // enters the same level.
    logic->ReseedRandom();
    SaveGame(client_system::kLocationAutosave, -1);
  }
  Interface::CDesktop& desktop = m_interface->GetDesktop();
  if (Interface::CCombatHUD* hud = desktop.GetCombatHUD())
    hud->SetLevelBounds(sector->area[0], sector->area[1], sector->area[2], sector->area[3]);
  if (!StartLevel(sector->name, nullptr)) TellRefusedLevel();
  desktop.SetModule(Interface::CDesktop::kCombatHUD, false);
  return true;
}

void CSystem::TellRefusedLevel() {
  if (m_interface == nullptr || m_levelError.empty()) return;
  Interface::CDesktop& desktop = m_interface->GetDesktop();
  auto* map = dynamic_cast<Interface::CStrategicMap*>(desktop.GetModule(Interface::CDesktop::kStrategicMap));
  if (map == nullptr || map->GetWindow() == nullptr) return;
  // The squad stays on the map; its log says why, naming the damaged part.
  std::u16string wideError;
  WidenString(m_levelError, wideError);
  map->GetWindow()->AddEventLogText(
      Interface::FormatWide(desktop.GetText(Interface::CDesktop::kMainTexts, client_system::kLevelRefusedText),
                            {std::u16string_view(wideError)}, client_system::kNoticeBuffer));
}

}  // namespace Client
