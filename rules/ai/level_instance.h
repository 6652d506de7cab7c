#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "rules/ai/level_placement.h"
#include "rules/ai/npc_group_services.h"
#include "rules/campaign/level_info.h"
#include "rules/campaign/position_grid.h"
#include "rules/campaign/system.h"
#include "rules/tactical/combat_ray_caster.h"
#include "rules/tactical/combat_services.h"
#include "rules/tactical/level_route_steps.h"
#include "rules/tactical/ordnance_item.h"
#include "rules/tactical/ordnance_shot_effects.h"

class CBaseRandom;
class CNavMesh;
class CNavMoveEntities;

namespace Logic {
class CLevel;
}

namespace Logic::KS {

class CAIArmy;
class CCatalogue;
class CCatalogueFileSource;
class CCombatCollisionGroups;
class CCombatAreaWatch;
class CCombatGroupTable;
class CCombatLights;
class CCombatPhysics;
class CCombatRays;
class CGrid;
class CKnowledgeHuman;
class CKnowledgeSightings;
class CLevelMapPlacement;
class CNetwork;
class CPlayerControlManager;
class CTacticalCharacter;
class CWorld;
class CWorldCharacter;

// What a running level is made from. Everything pointed to outlives the
// level; the crowd, statistics, physics and collision groups may be null.
struct CLevelEnvironment {
  // The game's data path, ending with its separator; the level file is a
  // plain name below its "levels\" folder.
  std::string dataPath;
  std::string levelFile;
  Logic::CLevel* level = nullptr;
  CNavMesh* navMesh = nullptr;
  CNavMoveEntities* crowd = nullptr;
  CWorld* world = nullptr;
  const CCatalogue* catalogue = nullptr;
  const CCatalogueFileSource* files = nullptr;
  CBaseRandom* random = nullptr;
  // Blast pushes and grenade spin.
  CBaseRandom* runtimeRandom = nullptr;
  std::span<const float> stimulusWeights;
  CNetwork* statistics = nullptr;
  CCombatRays* rays = nullptr;
  // The generator of shot directions, apart from the combat's own so that
  // shots do not shift its draws; null: one seeded from the clock.
  CBaseRandom* shotRandom = nullptr;
  // Told of every hit a character takes; may be null.
  CCombatHitObserver* hitObserver = nullptr;
  CCombatPhysics* physics = nullptr;
  CCombatCollisionGroups* collisionGroups = nullptr;
  std::vector<uint32_t> materialFlags;
  // The world character that stands for a placed character (made when
  // missing); null leaves the character out.
  std::function<CWorldCharacter*(const std::string& name, int32_t side, CPlacementRole& role)> prepareCharacter;
};

// A running tactical level: its description, the combat with its human
// knowledge, NPC groups, area watch and event tracker, the AI position
// grid read from the level's ".ngrid" file, the map frame, the controls with
// the AI army, and the services the rules reach through the combat. It
// starts a fresh fight from the level's objects and the world's groups, or
// rebuilds a saved one, and writes its description and state into saves.
class CSystemLevelInstance final : public CLevelInstance, public CGroupLevelServices, public CCombatPlayerFactory {
 public:
  static constexpr float kSightScale = 1.0f;

  // Null with `error` set when the level file is no plain name or its grid
  // cannot be read.
  static std::unique_ptr<CSystemLevelInstance> Create(const CLevelEnvironment& environment, std::string& error);
  ~CSystemLevelInstance() override;
  CSystemLevelInstance(const CSystemLevelInstance&) = delete;
  CSystemLevelInstance& operator=(const CSystemLevelInstance&) = delete;

  // Level objects, navigation marks and NPC groups: the part of a start that
  // a fresh and a loaded fight share. Runs once; later calls do nothing.
  void SetUpLevel();
  // Rebuilds the saved characters, controls and vehicles after SetUpLevel
  // (which it runs when needed). False with `error` set when the block is
  // damaged; the level must then be released.
  bool LoadLevelState(CBaseStreamIn& stream, std::string& error);

  const CLevelInfo& GetLevelInfo() const { return m_info; }
  CGrid* GetGridObject() const { return m_grid.get(); }
  CPlayerControlManager& GetControls() const { return *m_controls; }
  CAIArmy& GetArmy() const { return *m_army; }
  CCombatGroupTable& GetGroups() const { return *m_groups; }
  COrdnanceServices& GetOrdnance() { return *m_ordnance; }
  // The sun, ambient light and lamps that the senses use; the level's start
  // fills them with the fight ground's day light, and the game hands them the
  // visual level's own light every frame.
  CCombatLights& GetLights() const { return *m_lights; }
  bool HasWorldGroupsPlaced() const { return m_placed; }

  // CLevelInstance
  const std::string& GetLevelName() const override { return m_levelFile; }
  const CLevelMapPlacement& GetPlacement() const override { return *m_frame; }
  void PlaceGroups(const std::vector<CLevelGroup>& groups) override;
  void Update(float timeStep) override;
  void UpdatePaused(float timeStep) override;
  const Logic::CLevel* GetLogicLevel() const override { return m_level; }
  CCombat* GetCombat() override { return m_combat.get(); }
  bool SaveLevel(CBaseStreamOut& stream) override;
  bool LoadLevel(CBaseStreamIn& stream, std::string& error) override { return LoadLevelState(stream, error); }
  int32_t FindCharacterId(const std::string& name) const override;
  void SwitchToPlayer(int32_t id, int32_t squadId) override;
  bool GetAIRole(int32_t id, CPlacementRole& role) const override;
  void AssignRole(int32_t id, const CPlacementRole& role) override;
  void RequestReequip(int32_t id) override;

  // CLinkedLevel
  void GetCharacterIds(std::vector<int32_t>& out) const override;
  CWorldCharacter* GetWorldCharacter(int32_t id) const override;
  bool GetPosition(int32_t id, CMatVector3& out) const override;
  bool IsWithdrawn(int32_t id) const override;
  int32_t GetNPCSquadIndex(int32_t id) const override;
  int32_t GetRole(int32_t id) const override;
  int32_t GetHoldingSide(int32_t locationNumber) const override;
  void GetVehicles(std::vector<CVehicleInfo>& out) const override;
  void StoreLevelState(CWorldMapSetting& setting) override;
  float GetElapsedTime() const override { return m_elapsed; }

  // CAILevelServices (the group half comes from the group services)
  std::unique_ptr<CAIKnowledgeView> CreateKnowledge(CTacticalCharacter& character, CCombat& combat) override;
  CAITargetChoice ChooseBestTarget(CTacticalCharacter& character, CAIKnowledgeView& knowledge, const CPlayerPose& pose,
                                   float distance, bool indirect) override;
  float TestLineOfSight(CTacticalCharacter& viewer, int32_t targetId) override;
  CGrid* GetGrid() override { return m_grid.get(); }

  // CCombatPlayerFactory: the body stands at the assignment's guard position.
  int32_t CreateCombatPlayer(const std::string& name, int32_t side, const CNPCGroupOrders& orders,
                             const CBrainAssignment& assignment) override;

  // A tactical body for the world character with an agent on the crowd;
  // reads its 'cply' record when a stream is given.
  std::unique_ptr<CTacticalCharacter> MakeBody(CWorldCharacter& character, const CMatVector3& position, float heading,
                                               CBaseStreamIn* stream);

 private:
  class CBounds : public CPositionGrid::CCornerSource {
   public:
    explicit CBounds(const Logic::CLevel& level) : m_level(level) {}
    CMatVector3 GetMinCorner() const override;
    CMatVector3 GetMaxCorner() const override;

   private:
    const Logic::CLevel& m_level;
  };

  explicit CSystemLevelInstance(const CLevelEnvironment& environment);
  bool ReadGrid(std::string& error);
  void MakeCombat();
  CWorldMapSetting* GetSetting() const;

  CLevelEnvironment m_env;
  Logic::CLevel* m_level;
  CLevelInfo m_info;
  std::string m_levelFile;
  CBounds m_bounds;
  std::unique_ptr<CLevelMapPlacement> m_frame;
  std::unique_ptr<CGrid> m_grid;
  CCombatRayCaster m_caster;
  std::unique_ptr<CCombatLights> m_lights;
  CKnowledgeHuman* m_knowledge = nullptr;
  std::unique_ptr<CKnowledgeSightings> m_sightings;
  CCombatGroupTable* m_groups = nullptr;
  CCombatAreaWatch* m_areaWatch = nullptr;
  std::unique_ptr<CCombat> m_combat;
  std::unique_ptr<COrdnanceServices> m_ordnance;
  std::unique_ptr<COrdnanceShotEffects> m_shotEffects;
  CLevelRouteSteps m_routeSteps;
  CCombatServices m_services;
  CAIArmy* m_army = nullptr;
  std::unique_ptr<CPlayerControlManager> m_controls;
  float m_elapsed = 0.0f;
  bool m_setUp = false;
  bool m_placed = false;
};

}  // namespace Logic::KS
