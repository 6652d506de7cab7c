#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "code_shared/math/vector3.h"
#include "code_shared/navigation/mesh.h"
#include "rules/campaign/combat_interfaces.h"
#include "rules/campaign/combat_item_layout.h"
#include "rules/campaign/position_grid.h"
#include "rules/campaign/side_relations.h"
#include "rules/campaign/vehicle.h"

class CBaseRandom;

namespace Logic::KS {

class CCatalogue;
class CCombatItemContainer;
class CCombatItemDoor;
class CContainer;
class CGameTime;
class CItemSlot;
class CNetwork;

// What a combat state is made from. The catalogue, the level bounds, the
// random generator and the weights must outlive the combat; the other
// pointers may be null (no mesh, no physics, no statistics). Companions left
// null are replaced by ones that do nothing.
struct CCombatSetup {
  const CCatalogue* catalogue = nullptr;
  const CPositionGrid::CCornerSource* levelBounds = nullptr;
  CNavMesh* navMesh = nullptr;
  CBaseRandom* random = nullptr;
  std::span<const float> stimulusWeights;
  const CGameTime* gameTime = nullptr;
  CNetwork* statistics = nullptr;
  CCombatPhysics* physics = nullptr;
  CCombatCollisionGroups* collisionGroups = nullptr;
  std::unique_ptr<CCombatKnowledge> knowledge;
  std::unique_ptr<CCombatGroups> groups;
  std::unique_ptr<CAreaWatch> areaWatch;
  std::unique_ptr<CCombatEventTracker> eventTracker;
  // The strategic map's ground kind (0 to 6, 7 off the map) under a level
  // point; null where the level lies on no map.
  std::function<int32_t(const CMatVector3&)> mapArea;
};

// The state of one running tactical level: its characters, vehicles and
// interactive objects, the player side's knowledge, the NPC groups and two
// position grids. It hands out item ids, answers lookups and radius
// queries, tells its listeners about changes and runs the per-frame update
// in a fixed order. Main thread only.
class CCombat : public CNavMeshListener {
 public:
  static constexpr float kGridCellSize = 40.0f;
  static constexpr float kCalmSeconds = 2.0f;
  // The navigation mesh event of a door changing its polygons.
  static constexpr int32_t kNavEventDoorFlags = 8;
  // Excluded id that makes the grid queries exclude nothing.
  static constexpr uint32_t kGridMaskAll = 0x0FFFFFFF;
  static constexpr float kDropSearchRadius = 10.0f;
  // Physics group of the smoke spheres: they block nothing physical.
  static constexpr int32_t kSmokeGroup = 5;

  explicit CCombat(CCombatSetup setup);
  // Leaves the navigation mesh's listeners when it had joined them.
  ~CCombat() override;

  CCombat(const CCombat&) = delete;
  CCombat& operator=(const CCombat&) = delete;

  void AddListener(CCombatListener* listener);
  const std::vector<CCombatListener*>& GetListeners() const { return m_listeners; }
  // A character already stored under the same id is deleted and replaced.
  void AddPlayer(std::unique_ptr<CPlayer> player, int32_t group);
  void AddVehicle(int32_t vehicleId, std::unique_ptr<CVehicle> vehicle);
  // Takes ownership of the item and tells the listeners (OnObjectAdded).
  CCombatItem& RegisterCombatItem(std::unique_ptr<CCombatItem> item);
  void NotifyItemAdded(CCombatItem& item);
  void NotifyItemState(CCombatItem& item, int32_t oldState, int32_t newState);
  void NotifyObjectAdded(CCombatItem& item);
  void NotifyHit(CPlayer* shooter, CPlayer* hit, const CCombatHitRecord& record);
  // With the new state 3 (damaged) every other item sharing one of the
  // item's visual parts is removed.
  void OnItemObjectState(CCombatItem& item, int32_t oldState, int32_t newState);

  void RemovePlayer(int32_t characterId);
  void RemoveCombatItem(int32_t itemId);

  void Update(float frameTime, bool skipItems);
  void OnNavMeshEvent(Logic::CObject* object, int32_t event) override;

  // The id the next combat item takes; taking it counts up.
  int32_t TakeNextItemId() { return m_nextItemId++; }
  int32_t GetNextItemId() const { return m_nextItemId; }
  // The ids a saved level carries for the items that setting the level up
  // makes again.
  struct CPlannedItemId {
    int32_t id = -1;
    int32_t kind = 0;
    CMatVector3 position;
  };
  static constexpr float kPlannedItemReach = 5.0f;
  // While the plan is set, an item made takes the id of the nearest unused
  // planned item of its kind within kPlannedItemReach, any other item the
  // next id from `nextId` on.
  void SetItemIdPlan(std::vector<CPlannedItemId> plan, int32_t nextId);
  void ClearItemIdPlan() { m_itemIdPlan.clear(); }
  // The id for an item of the kind made at the position.
  int32_t TakeItemId(int32_t kind, const CMatVector3& position);
  float GetCalmTime() const { return m_calmTime; }

  // Lookups: null when nothing matches.
  CPlayer* GetPlayerById(int32_t characterId) const;
  CPlayer* FindPlayerByName(const std::string& name) const;
  CVehicle* GetVehicleById(int32_t vehicleId) const;
  CCombatItem* GetCombatItemById(int32_t itemId) const;
  const CCombatItem* GetCombatItemByIdConst(int32_t itemId) const { return GetCombatItemById(itemId); }
  CCombatItemDoor* GetDoorById(int32_t itemId) const;
  CContainer* GetContainerById(int32_t itemId) const;
  CCombatItem* FindItemBySourceObject(uint32_t objectId) const;
  CCombatItemDoor* FindDoorOnPolygon(NavPolyRef polygon) const;
  CCombatItem* FindNearestCombatItem(const CMatVector3& point, float radius, int32_t kind);

  // Lists: the Get... lists clear the output first, the Query... ones append.
  void GetActivePlayers(std::vector<CPlayer*>& out) const;
  void GetPlayersOfSide(std::vector<CPlayer*>& out, int32_t side) const;
  void GetPlayersOfSideConst(std::vector<CPlayer*>& out, int32_t side) const { GetPlayersOfSide(out, side); }
  void GetPlayersByRelation(std::vector<CPlayer*>& out, int32_t side, int32_t relation) const;
  struct CRelationQuery {
    std::vector<CPlayer*>* out = nullptr;
    int32_t side = 0;
    int32_t relation = 0;
  };
  void GetPlayersByRelationConst(const CRelationQuery& query) const {
    if (query.out != nullptr) GetPlayersByRelation(*query.out, query.side, query.relation);
  }
  void QueryPlayersInRadius(const CMatVector3& point, float radius, std::vector<CPlayer*>& out, uint32_t gridMask,
                            const CSideFilter& filter, uint32_t excludedFlags);
  void GetCombatItemsOfKind(std::vector<CCombatItem*>& out, int32_t kind) const;
  void GetCombatItemsOfKindConst(std::vector<CCombatItem*>& out, int32_t kind) const {
    GetCombatItemsOfKind(out, kind);
  }
  void GetCombatItemsOfKindExact(std::vector<CCombatItem*>& out, int32_t kind) const;
  void QueryCombatItemsInRadius(const CMatVector3& point, float radius, const std::array<bool, 12>& kinds,
                                std::vector<CCombatItem*>& out, uint32_t gridMask);
  void GetActiveGroupMembers(int32_t group, std::vector<CPlayer*>& out) const;

  bool HasHostiles() const;
  bool HasAlertedEnemy() const;

  void AddName(const std::string& name) { m_killNames.push_back(name); }
  int32_t CountName(const std::string& name) const;
  void ClearNames() { m_killNames.clear(); }

  // Puts the slots on the ground at the point: into a loose container of
  // kind 0 within 10 units, else into a new one.
  void DropItems(bool tellKnowledge, bool mark, const CMatVector3& point, const std::vector<CItemSlot>& slots);

  void OnItemDiscovered(const CKnownItemInfo& record);
  void OnPlayerNoticed(const CKnownPlayerInfo& record);
  void OnPlayerRecognised(const CKnownPlayerInfo& record);

  const CCatalogue& GetCatalogue() const { return *m_catalogue; }
  std::span<const float> GetStimulusWeights() const { return m_stimulusWeights; }
  CNavMesh* GetNavMesh() const { return m_navMesh; }
  // The strategic map's ground kind under the level point: 0 to 6, 7 when
  // the level lies on no map or the point off it.
  int32_t GetMapAreaAt(const CMatVector3& point) const;
  CBaseRandom& GetRandom() const { return *m_random; }
  const CGameTime* GetGameTime() const { return m_gameTime; }
  CNetwork* GetStatistics() const { return m_statistics; }
  CCombatKnowledge& GetKnowledge() const { return *m_knowledge; }
  CAreaWatch& GetAreaWatch() const { return *m_areaWatch; }
  CCombatEventTracker& GetEventTracker() const { return *m_eventTracker; }
  const CCombatItemLayout* GetItemLayout(int32_t kind) const;

  const std::map<int32_t, std::unique_ptr<CPlayer>>& GetPlayers() const { return m_players; }
  const std::map<int32_t, std::unique_ptr<CVehicle>>& GetVehicles() const { return m_vehicles; }
  const std::map<int32_t, std::unique_ptr<CCombatItem>>& GetCombatItems() const { return m_items; }
  const std::map<int32_t, std::list<int32_t>>& GetGroupMembers() const { return m_groupMembers; }

 private:
  bool UpdateCalmTime(float frameTime);
  void RebuildGrids();
  void PostEvent(CWorldCharacter& character, int32_t kind, const CMatVector3& position, int32_t firstId);

  const CCatalogue* m_catalogue;
  std::span<const float> m_stimulusWeights;
  const CGameTime* m_gameTime;
  CNetwork* m_statistics;
  CPositionGrid m_playerGrid;
  CPositionGrid m_itemGrid;
  std::unique_ptr<CCombatKnowledge> m_knowledge;
  std::map<int32_t, std::unique_ptr<CPlayer>> m_players;
  std::map<int32_t, std::unique_ptr<CVehicle>> m_vehicles;
  std::map<int32_t, std::unique_ptr<CCombatItem>> m_items;
  std::map<int32_t, std::list<int32_t>> m_groupMembers;
  CNavMesh* m_navMesh;
  std::function<int32_t(const CMatVector3&)> m_mapArea;
  CBaseRandom* m_random;
  int32_t m_nextItemId = 0;
  std::vector<CPlannedItemId> m_itemIdPlan;
  std::vector<CCombatListener*> m_listeners;
  std::vector<std::unique_ptr<CCombatItemLayout>> m_itemLayouts;
  std::unique_ptr<CCombatGroups> m_groups;
  std::unique_ptr<CAreaWatch> m_areaWatch;
  std::vector<std::string> m_killNames;
  std::vector<uint32_t> m_queryResults;
  std::unique_ptr<CCombatEventTracker> m_eventTracker;
  float m_calmTime = 2.001f;
  // The item whose update runs, which must not be deleted under it.
  static constexpr int32_t kNoItemId = -1;
  int32_t m_updatingItemId = kNoItemId;
  bool m_updatingItemRemoved = false;
};

// The footprint of a level object as the navigation mesh's shape queries
// take it.
CNavObjectShape MakeNavObjectShape(const Logic::CObject& object);

// The start values and bookkeeping of one tracked character's recent
// attackers.
struct CCombatEventRecord {
  static constexpr float kNever = 3.4028235e38f;
  static constexpr float kRecentSeconds = 3.0f;

  int32_t count = 0;
  float healthFraction = 0.0f;
  std::array<int32_t, 3> attackers{-1, -1, -1};
  std::array<float, 3> seconds{kNever, kNever, kNever};

  void Init(const CPlayer& player);
  void RecordAttacker(int32_t key);
  bool HasThreeRecentAttackers() const;
  void AdvanceTimers(float seconds);
};

// Health rounded half up over the health limit (at least 1).
float GetHealthFraction(const CPlayer& player);

}  // namespace Logic::KS
