#include "client/system.h"

#include <array>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "client/interface.h"
#include "client/interface/combat_hud.h"
#include "client/interface/options.h"
#include "client/interface/strategic_map.h"
#include "client/interface/wide_format.h"
#include "client/system_internal.h"
#include "code_shared/base/memory_stream_in.h"
#include "code_shared/base/memory_stream_out.h"
#include "code_shared/base/stream_in.h"
#include "code_shared/base/stream_out.h"
#include "code_shared/base/text_util.h"
#include "engine/visual/ks_system.h"
#include "presentation/audio_manager.h"
#include "presentation/system.h"
#include "rules/campaign/savegames.h"
#include "rules/campaign/system.h"
#include "rules/campaign/world.h"
#include "rules/campaign/world_map.h"
#include "rules/campaign/world_map_setting.h"

namespace client_system {

constexpr int32_t kMapMusic = 1;
// The event logs' lines after a save (of the logs' own kinds), and the
// map log's colour for them: the plain one of news that is neither good
// nor bad.
constexpr int32_t kSavedLine = 21;
constexpr int32_t kAutoSavedLine = 20;
constexpr int32_t kSavedLineClass = 0;

}  // namespace client_system

namespace Client {

void CSystem::SaveGame(int32_t key, int32_t slot) {
  Logic::KS::CSystem* logic = m_game != nullptr ? m_game->GetCampaignLogicSystem() : nullptr;
  const Logic::KS::CWorld* world = logic != nullptr ? logic->GetWorld() : nullptr;
  Visual::KS::CSystem* visual = m_game != nullptr ? m_game->GetCampaignVisualSystem() : nullptr;
  if (world == nullptr || visual == nullptr) return;
  // The whole file is made in memory and replaces the old one in one step;
  // the index follows only once it stands.
  int32_t written = -1;
  const bool indexed = logic->GetSavegames().WriteSave(
      key, slot, *world, [this](CBaseStreamOut& out) { return WriteGame(*m_game, out); }, &written);
  if (written < 0) {
    std::fprintf(stderr, "saves: the game could not be saved in slot %d\n", slot);
    ShowSaveNotice(kSaveFailedText, std::string());
    return;
  }
  // The save stands even when the index could not follow: the next start
  // lists its file again.
  if (!indexed)
    std::fprintf(stderr, "saves: %s could not be rewritten\n", logic->GetSavegames().GetIndexPath().c_str());
  ShowSavedMessage(key);
}

bool CSystem::WriteGame(Game::KS::CSystem& game, CBaseStreamOut& out) {
  Logic::KS::CSystem* logic = game.GetCampaignLogicSystem();
  Visual::KS::CSystem* visual = game.GetCampaignVisualSystem();
  if (logic == nullptr || logic->GetWorld() == nullptr || visual == nullptr) return false;
  StreamWriteU8(out, kSaveFileMarker);
  visual->WriteSaveData(out);
  return logic->Save(out);
}

void CSystem::LoadGame(int32_t slot) {
  Logic::KS::CSystem* logic = m_game != nullptr ? m_game->GetCampaignLogicSystem() : nullptr;
  if (slot == -1 || logic == nullptr || m_interface == nullptr) return;
  const std::string file = logic->GetSavegames().GetSlotFileName(slot);
  std::string bytes;
  std::string error;
  if (!logic->GetSavegames().ReadSave(slot, bytes, error)) {
    std::fprintf(stderr, "saves: %s cannot be loaded: %s\n", file.c_str(), error.c_str());
    ShowSaveNotice(kLoadFailedText, error);
    return;
  }
  // A damaged save is refused whole: the running game stays as it was. The
  // world and the name of its level are checked before anything is
  // replaced; the saved fight's own records can only be read into their
  // level, once the running one has gone. So a game running on the map or
  // in a fight is kept in memory, as a save would keep it, and comes back
  // if those are refused.
  Interface::CDesktop& desktop = m_interface->GetDesktop();
  const int32_t module = desktop.GetCurrentModule();
  const bool playing = module == Interface::CDesktop::kStrategicMap || module == Interface::CDesktop::kCombatHUD;
  const auto leaveLevel = [this] {
    if (m_game->GetLevel() != nullptr) m_game->UnloadLevel();
  };
  std::string running;
  bool replaced = false;
  const bool loaded = RunSavedGame(bytes, error, [&] {
    replaced = true;
    CBaseMemoryStreamOut out;
    if (playing && WriteGame(*m_game, out))
      running.assign(reinterpret_cast<const char*>(out.GetBuffer()), out.GetPosition());
    leaveLevel();
  });
  if (loaded) return;
  std::fprintf(stderr, "saves: %s is refused: %s\n", file.c_str(), error.c_str());
  if (replaced) {
    std::string problem = playing ? "it could not be kept" : "no game was running";
    if (running.empty() || !RunSavedGame(running, problem, leaveLevel)) {
      // With no game to go back to, the loaded world waits on the map.
      std::fprintf(stderr, "saves: the running game is not taken back: %s\n", problem.c_str());
      desktop.SetModule(Interface::CDesktop::kStrategicMap, true);
    }
  }
  ShowSaveNotice(kLoadFailedText, error);
}

bool CSystem::RunSavedGame(const std::string& bytes, std::string& error, const std::function<void()>& beforeReplacing) {
  Logic::KS::CSystem* logic = m_game->GetCampaignLogicSystem();
  CBaseMemoryStreamIn in(bytes.data(), static_cast<uint32_t>(bytes.size()), false, false);
  uint8_t marker = 0;
  StreamReadU8(in, marker);
  if (Visual::KS::CSystem* visual = m_game->GetCampaignVisualSystem()) visual->ReadSaveData(in);
  // The logic names the damaged record and the byte, counted from where its
  // part of the file begins.
  if (in.HasFailed()) {
    error = "the file ends before the saved world";
    return false;
  }
  if (!logic->Load(in, error, beforeReplacing)) {
    if (error.empty()) error = "the saved world is damaged";
    return false;
  }
  Interface::CDesktop& desktop = m_interface->GetDesktop();
  if (logic->HasLevelInStream()) {
    // A save made in a fight goes on in its level, which reads the rest of
    // the stream.
    const std::string levelName = logic->GetLevelFileInStream();
    if (!StartLevel(levelName, &in)) {
      error = m_levelError;
      return false;
    }
    if (Interface::CCombatHUD* hud = desktop.GetCombatHUD()) {
      Logic::KS::CWorldMap& map = logic->GetWorld()->GetMap();
      const std::optional<int32_t> sector = client_system::SectorOfLevel(map, levelName);
      const Logic::KS::CWorldMapSetting* setting =
          sector.has_value() ? map.GetSectorSetting(*sector) : map.GetSettingForLevel(levelName);
      if (setting != nullptr) {
        const std::array<float, 4>& area = setting->GetArea();
        hud->SetLevelBounds(area[0], area[1], area[2], area[3]);
      }
    }
    desktop.SetModule(Interface::CDesktop::kCombatHUD, false);
    return true;
  }
  // A world saved while a level waited to be entered enters it now.
  if (const auto& pending = logic->GetWorld()->GetPendingEntry(); pending.has_value()) {
    if (EnterLocation(CMatVector2(pending->x, pending->y), false)) return true;
  }
  desktop.SetModule(Interface::CDesktop::kStrategicMap, true);
  if (Game::KS::CAudioManager* audio = m_game->GetAudioManager()) audio->PlayMusic(client_system::kMapMusic);
  return true;
}

void CSystem::ShowSaveNotice(int32_t textId, const std::string& detail) {
  if (m_interface == nullptr) return;
  Interface::CDesktop& desktop = m_interface->GetDesktop();
  std::u16string wideDetail;
  WidenString(detail, wideDetail);
  Interface::ShowOptionsNotice(desktop,
                               Interface::FormatWide(desktop.GetText(Interface::CDesktop::kMainTexts, textId),
                                                     {std::u16string_view(wideDetail)}, client_system::kNoticeBuffer));
}

void CSystem::ShowSavedMessage(int32_t key) {
  if (m_interface == nullptr) return;
  // "The game was saved." after a save of the player's own, "... saved
  // automatically." after the others: in the fight's log while a level is
  // loaded, otherwise in the map's.
  const int32_t line = key == 0 ? client_system::kSavedLine : client_system::kAutoSavedLine;
  Interface::CDesktop& desktop = m_interface->GetDesktop();
  if (m_game != nullptr && m_game->GetLevel() != nullptr) {
    if (Interface::CCombatHUD* hud = desktop.GetCombatHUD()) hud->AddEventLogLine(line, u"", 0);
  } else if (auto* map =
                 dynamic_cast<Interface::CStrategicMap*>(desktop.GetModule(Interface::CDesktop::kStrategicMap))) {
    if (Interface::CStrategicMapWindow* window = map->GetWindow())
      window->AddEventLogLine(line, client_system::kSavedLineClass, u"", 0);
  }
}

}  // namespace Client
