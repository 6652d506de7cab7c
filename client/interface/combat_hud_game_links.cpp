/*
 * Connects the combat HUD to the running game through one set of links and an adapter for the
 * characters' presentation. The HUD asks the adapter for a record by character id, and the record
 * looks that id up in the current combat on each call, so neither holds a pointer into a level.
 * Without a running combat the adapter yields no players and no events, and its records answer
 * with defaults.
 */
#include "client/interface/combat_hud_game_links.h"

#include <map>
#include <utility>
#include <vector>

#include "client/interface/combat_hud.h"
#include "client/interface/combat_hud_presentation.h"
#include "presentation/camera_control.h"
#include "presentation/combat.h"
#include "presentation/player.h"
#include "presentation/player_control_mouse.h"
#include "presentation/system.h"

namespace Client::Interface {

namespace {

// One character's presentation as the HUD reads it. The level's
// presentation is made anew for every level, so the record looks its
// character up on every call and answers nothing once it is gone.
class CGameRecord final : public CCombatHUDRecord {
 public:
  CGameRecord(Game::KS::CSystem& game, int32_t id) : m_game(game), m_id(id) {}

  int32_t GetCharacterId() const override { return m_id; }
  uint32_t GetDisplayFlags() const override {
    const Game::KS::CPlayer* player = Find();
    return player != nullptr ? player->GetFlags() : 0;
  }
  CMatVector3 GetWorldPosition() const override {
    const Game::KS::CPlayer* player = Find();
    // A character that is gone answers with a default vector, which can't be told apart from a
    // real place; FindPlayer returning null is the test for presence.
    return player != nullptr ? player->GetTransform().position : CMatVector3();
  }
  const std::vector<Logic::KS::CCharacterEvent>& GetEvents() const override {
    // The function returns a reference, so the empty answer has to be an object that outlives the
    // call.
    static const std::vector<Logic::KS::CCharacterEvent> kNone;
    const Game::KS::CPlayer* player = Find();
    return player != nullptr ? player->GetCommandEvents() : kNone;
  }
  // The latest event is the one the camera last answered.
  int32_t GetLatestEventKind() const override {
    const Game::KS::CPlayer* player = Find();
    return player != nullptr ? player->GetReactionSlot() : kNoEvent;
  }
  float GetTimeSinceLatestEvent() const override {
    const Game::KS::CPlayer* player = Find();
    return player != nullptr ? player->GetReactionTime() : 0.0f;
  }
  void ShowSpeechBubble(const std::u16string& text, float seconds) override {
    if (Game::KS::CPlayer* player = Find()) player->ShowSpeechBubble(text, seconds);
  }

 private:
  // Looks the character up from the game downwards on each call; the result is for immediate use
  // and must not be stored, since the combat may be replaced.
  Game::KS::CPlayer* Find() const {
    const Game::KS::CCombat* combat = m_game.GetCombat();
    return combat != nullptr ? combat->FindPlayer(m_id) : nullptr;
  }

  Game::KS::CSystem& m_game;
  int32_t m_id;
};

class CGamePresentation final : public CCombatHUDPresentation {
 public:
  explicit CGamePresentation(Game::KS::CSystem& game) : m_game(game) {}

  CCombatHUDRecord* FindPlayer(int32_t characterId) override {
    const Game::KS::CCombat* combat = m_game.GetCombat();
    // The check comes before Record, so asking for an unknown id creates no entry in the map.
    if (combat == nullptr || combat->FindPlayer(characterId) == nullptr) return nullptr;
    return &Record(characterId);
  }
  void CollectPlayers(std::vector<CCombatHUDRecord*>& out) override {
    const Game::KS::CCombat* combat = m_game.GetCombat();
    if (combat == nullptr) return;
    for (const auto& [id, player] : combat->GetPlayers()) out.push_back(&Record(id));
  }
  const std::vector<int32_t>& GetCombatEvents() const override {
    // The list is rebuilt from the combat on each call, so a reference from an earlier call shows
    // the new contents. ClearCombatEvents empties the combat's own list and leaves this copy until
    // the next call.
    m_combatEvents.clear();
    if (const Game::KS::CCombat* combat = m_game.GetCombat())
      for (uint32_t code : combat->GetEvents()) m_combatEvents.push_back(static_cast<int32_t>(code));
    return m_combatEvents;
  }
  void ClearCombatEvents() override {
    if (Game::KS::CCombat* combat = m_game.GetCombat()) combat->ClearEvents();
  }

 private:
  // Creates the record on first use and keeps it. The map holds pointers, so a record handed out
  // stays at its address while others are added, and it serves the same id in later levels.
  CGameRecord& Record(int32_t id) {
    auto& record = m_records[id];
    if (!record) record = std::make_unique<CGameRecord>(m_game, id);
    return *record;
  }

  Game::KS::CSystem& m_game;
  std::map<int32_t, std::unique_ptr<CGameRecord>> m_records;
  mutable std::vector<int32_t> m_combatEvents;
};

}  // namespace

std::unique_ptr<CCombatHUDPresentation> LinkCombatHUDToGame(CCombatHUD& hud, Game::KS::CSystem& game) {
  Game::KS::CSystem* system = &game;
  auto presentation = std::make_unique<CGamePresentation>(game);
  CCombatHUDLinks links;
  // Fetched once here, while the level and the camera are asked for anew on each use through the
  // lambdas. Those capture the system's pointer, so the game must outlive the HUD's use of its
  // links.
  links.mouse = system->GetMouseControl();
  links.level = [system] { return system->GetPlayerControlLevel(); };
  // A plain pointer to the object returned below. Moving the unique_ptr out doesn't move the
  // object, but dropping the result would leave the HUD with a dangling pointer.
  links.presentation = presentation.get();
  links.lookAt = [system](const CMatVector3& point) { system->GetCameraControl().LookAt(point, true); };
  links.cameraFocus = [system] { return system->GetCameraControl().GetFocus(); };
  links.addWorldViewItems = [system](const std::vector<Game::CWorldViewItem*>& items) {
    for (Game::CWorldViewItem* item : items) system->AddOneFrameItem(item);
  };
  hud.SetLinks(std::move(links));
  return presentation;
}

}  // namespace Client::Interface
