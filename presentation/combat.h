#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "code_shared/base/state_report.h"
#include "engine/game/world_view.h"
#include "rules/campaign/combat_interfaces.h"

struct CMatFrustum;

namespace Game {
class CLevel;
}  // namespace Game

namespace Logic::KS {
class CCombatRayCaster;
}  // namespace Logic::KS

namespace Visual {
class CGroup;
}  // namespace Visual

namespace Logic::KS {
class CWorldCharacterInventory;
}  // namespace Logic::KS

namespace Game::KS {

// One line `<key> <character> <place> <item> <count>` per occupied place of
// a character's inventory: places 0 to 9 on the body, 10 to 27 in the bag;
// with a condition key also `<conditionKey> <character> <place> <item>
// <condition>`, and with a uses key `<usesKey> <character> <place> <item>
// <uses left>` for each item with uses.
void ReportCarriedItems(const char* key, int32_t character, const Logic::KS::CWorldCharacterInventory& inventory,
                        CBaseStateReport::CLines& lines, const char* conditionKey = nullptr,
                        const char* usesKey = nullptr);

class CActionCamera;
class CAudioManager;
class CCombatEffectsTable;
class CCombatItem;
class CDynamics;
class CPlayer;
class CVehicle;

// The game side of one tactical level's fight: it listens to the rules'
// combat and answers what happens there with game-side combat items, door
// movements, effects, ground marks, music and events for the combat HUD. It
// owns the level's character presentations and vehicles, updates them each
// frame and hands them to the world view.
//
// Main thread only.
class CCombat : public Logic::KS::CCombatListener {
 public:
  // Event codes for the combat HUD.
  static constexpr uint32_t kEventCombatStarted = 18;
  static constexpr uint32_t kEventCombatEnded = 19;

  // Every argument outlives the presenter; the camera and the audio may be
  // null.
  CCombat(Game::CLevel& level, const CCombatEffectsTable& effects, CDynamics& dynamics, CActionCamera* camera,
          CAudioManager* audio);
  ~CCombat() override;
  CCombat(const CCombat&) = delete;
  CCombat& operator=(const CCombat&) = delete;

  // The rules' rays, through which a strong hit checks that the camera has
  // a free view for its flight; null sees everything free.
  void SetRayCaster(Logic::KS::CCombatRayCaster* rays) { m_rays = rays; }
  // A world object the level made before the presentation listened: as
  // when it is registered, and a door the level wants open shows its leaves
  // already open.
  void MeetObject(Logic::KS::CCombatItem& item);
  // The character presentations and vehicles go.
  void ReleaseItems();
  void AddPlayer(int32_t id, std::unique_ptr<CPlayer> player);
  void AddVehicle(int32_t id, std::unique_ptr<CVehicle> vehicle);
  CPlayer* FindPlayer(int32_t id) const;
  void PlaceVehicles();
  // One frame of the combat items, the characters and the vehicles.
  void Update(float dt, float realDt, const CMatFrustum& view, const CMatFrustum& second,
              const std::vector<Visual::CGroup*>& hiddenGroups, int32_t frame);
  // The shown characters, the vehicles and the combat items.
  void CollectItems(std::vector<CWorldViewItem*>& items) const;
  const std::vector<uint32_t>& GetEvents() const { return m_events; }
  void ClearEvents() { m_events.clear(); }

  const std::map<int32_t, std::unique_ptr<CPlayer>>& GetPlayers() const { return m_players; }
  const std::map<int32_t, std::unique_ptr<CCombatItem>>& GetItems() const { return m_items; }
  const std::map<int32_t, std::unique_ptr<CVehicle>>& GetVehicles() const { return m_vehicles; }

  // Logic::KS::CCombatListener
  void OnItemAdded(Logic::KS::CCombatItem& item) override;
  void OnItemRemoved(Logic::KS::CCombatItem& item) override;
  void OnItemEvent(Logic::KS::CCombatItem& item) override;
  void OnItemStateChanged(Logic::KS::CCombatItem& item, int32_t oldState, int32_t newState) override;
  void OnObjectStateChanged(Logic::KS::CCombatItem& item, int32_t oldState, int32_t newState) override;
  void OnObjectAdded(Logic::KS::CCombatItem& item) override;
  void OnHit(Logic::KS::CPlayer* shooter, Logic::KS::CPlayer* hit, const Logic::KS::CCombatHitRecord& record) override;
  void OnPlayerRemoved(int32_t characterId) override;
  void OnCombatStarted() override;
  void OnCombatEnded() override;

 private:
  // One line `squad_item <character> <place> <item> <count>` per item a
  // member of the player's squad carries (places 0 to 9 on the body, 10 to
  // 27 in the bag).
  void ReportSquadItems(CBaseStateReport::CLines& lines) const;
  static void OnPlayerDied(void* receiver, void* emitter, uint64_t createdInactive);
  void ShowImpact(const Logic::KS::CCombatItem& item);
  void ShowExplosion(const Logic::KS::CCombatItem& item);
  // A ground mark of the table's decal under the character.
  void MarkGround(const CPlayer& player, int32_t decal, float below, float above, bool skipFadeIn, float startTime);
  // The door's leaves (and its level decals) take the move from one state
  // to another, over the move's own time or at once.
  void MoveDoor(Logic::KS::CCombatItem& item, int32_t fromState, int32_t toState, bool atOnce);

  Game::CLevel& m_level;
  const CCombatEffectsTable& m_effects;
  CDynamics& m_dynamics;
  CActionCamera* m_camera;
  CAudioManager* m_audio;
  Logic::KS::CCombatRayCaster* m_rays = nullptr;
  std::map<int32_t, std::unique_ptr<CPlayer>> m_players;
  std::map<int32_t, std::unique_ptr<CVehicle>> m_vehicles;
  std::map<int32_t, std::unique_ptr<CCombatItem>> m_items;
  std::vector<uint32_t> m_events;
};

}  // namespace Game::KS
