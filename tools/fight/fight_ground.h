#pragma once

// What a headless fight on the demo level stands on, shared by kst-fight and
// the campaign driven through the logic system: the level's logic part,
// navigation mesh, crowd and physics scene (the level's solids, its door
// leaves and the characters' hit zones, which shots, sight and throws meet);
// the equipment each fighter gets; and the script that plays the player's
// squad.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "code_shared/base/random.h"
#include "code_shared/navigation/mesh_recast.h"
#include "code_shared/navigation/move_entity.h"
#include "engine/logic/level.h"
#include "rules/campaign/catalogue.h"
#include "rules/campaign/combat.h"
#include "rules/ai/combat_ground.h"
#include "rules/ai/level_instance.h"
#include "tools/fight/fight.h"
#include "tools/navmesh/navmesh_source.h"

class CPskActor;
class CPskMainNX;
class CPskMaterial;

namespace Game::KS {
class CEquipment;
}  // namespace Game::KS

namespace Logic::KS {
class CBuildingTarget;
class CCombatPhysicsKit;
class CCombatRayCaster;
class CCombatRaysKit;
class CCombatItemDoor;
class CPlayerControlQueue;
}  // namespace Logic::KS

namespace Kit::Fight {

// The level file the demo fight level stands for below "levels\": the level
// of the Old Mine's sector.
inline constexpr const char* kFightLevelFile = "Old_Mine.lvl";
inline constexpr const char* kFightDataPath = "data\\";
// The side the mine's defenders and attackers fight on.
inline constexpr int32_t kEnemySide = 2;

class CMemoryFiles : public Logic::KS::CCatalogueFileSource {
 public:
  std::map<std::string, std::string> texts;
  bool ReadWholeFile(const std::string& path, std::string& text) const override;
};

// Neither dead nor down.
bool IsStanding(const Logic::KS::CPlayer& player);
// 0 or 2 once the other side has nobody standing, else -1.
int32_t WinningSide(const Logic::KS::CCombat& combat);

// The equipment files of the fight read into the catalogue (the tables
// stay with `equipment`); false with the reason.
bool LoadFightEquipment(const CFightFiles& files, Game::KS::CEquipment& equipment, Logic::KS::CCatalogue& catalogue,
                        std::string& error);
// Each fighter's weapon with a loaded magazine and two spare ones, and the
// grenades, med kits and armour of its kind of fighter, by its name.
void ArmCharacter(const Logic::KS::CCatalogue& catalogue, Logic::KS::CWorldCharacter& character, int32_t side);

class CFightGround {
 public:
  // Seeds the generator of blast pushes and grenade spin and the generator
  // of shot directions; both are kept across levels.
  explicit CFightGround(uint32_t runtimeSeed);
  ~CFightGround();
  CFightGround(const CFightGround&) = delete;
  CFightGround& operator=(const CFightGround&) = delete;

  // Takes the level's files; false with the reason when one is refused.
  bool Load(const CFightFiles& files, std::string& error);
  // A fresh logic level, mesh, crowd and physics scene with the level's
  // collision; fills the environment's data path, level file, files, level,
  // mesh, crowd, rays, physics, stimulus weights and generators. The caller
  // adds the world, catalogue, generator and character preparation.
  bool Open(Logic::KS::CLevelEnvironment& environment, std::string& error);
  void Close();
  // The running level over the opened ground, made as the game's level
  // start makes it and lit by the level's light of day as the game hands it
  // over; null with the reason when the rules refuse it.
  std::unique_ptr<Logic::KS::CSystemLevelInstance> Start(Logic::KS::CLevelEnvironment& environment, std::string& error);
  // Daylight: the sun high in the south-west, and the sky's ambient light.
  static void LightByDay(Logic::KS::CSystemLevelInstance& instance) { Logic::KS::CCombatGround::LightByDay(instance); }
  // Brings the scene in step with the combat: a door leaf for each door,
  // turned open or shut by its state, and the hit zones of every active
  // character at its pose. The level's start and each frame call it.
  void SyncScene(const Logic::KS::CCombat& combat) { m_ground.SyncScene(combat); }
  // The physics step after a logic frame, then SyncScene.
  void StepAfterLogic(const Logic::KS::CCombat& combat, float timeStep) { m_ground.StepAfterLogic(combat, timeStep); }

  CNavMeshRECAST* GetMesh() const { return m_ground.GetMesh(); }
  const CMemoryFiles& GetFiles() const { return m_files; }
  const NavMeshSource& GetNavSource() const { return m_navSource; }

 private:
  CMemoryFiles m_files;
  std::vector<uint8_t> m_logicBytes;
  // The level's light scene as the game's level file holds it (without its
  // light maps); empty when the level has none.
  std::vector<uint8_t> m_lightScene;
  NavMeshSource m_navSource;
  // The level's box as the game's level loading sets it: the terrain's.
  bool m_hasTerrain = false;
  CMatBoundingBox m_terrainBox;
  std::unique_ptr<Logic::CLevel> m_level;
  Logic::KS::CCombatGround m_ground;
};

// The player's squad, thinking twice a second: a friend struck down near by
// is treated by one with a med kit; else grenade or fire at the nearest
// enemy in sight and reach; else into the building while its side
// holds it (opening its door first); else after the nearest enemy. The
// first member with nothing to shoot at climbs the lookout, watches from
// there for twenty seconds and comes down again.
class CSquadScript {
 public:
  using Log = std::function<void(const std::string&)>;
  void Run(Logic::KS::CSystemLevelInstance& instance, int32_t tick, const Log& log);
  // The level's first building and door, from its groups and items (after
  // the level is set up).
  void FindBuilding(Logic::KS::CSystemLevelInstance& instance);
  void ForgetBuilding();
  // Whether one member goes up the lookout (on by default).
  void SetLookoutWatch(bool on) { m_lookoutWatch = on; }
  // The squad played as a player new to the game plays it: every member
  // standing attacks the enemy the squad sees nearest to it, all of them
  // the same one, until it falls or five seconds pass; nothing else.
  void SetNewPlayer(bool on) { m_newPlayer = on; }
  bool IsInside(const CMatVector3& ground) const;
  const Logic::KS::CBuildingTarget* GetBuilding() const { return m_building; }
  int32_t GetLocationId() const { return m_locationId; }

 private:
  void RunNewPlayer(Logic::KS::CSystemLevelInstance& instance, int32_t tick, const Log& log);
  bool Care(Logic::KS::CSystemLevelInstance& instance, Logic::KS::CPlayerControlQueue& queue, const Log& log);
  // The nearest enemy the character sees and may fire at, within reach.
  const Logic::KS::CPlayer* FindTarget(Logic::KS::CCombat& combat, const Logic::KS::CTacticalCharacter& self,
                                       float& distance) const;
  bool Engage(Logic::KS::CSystemLevelInstance& instance, Logic::KS::CPlayerControlQueue& queue, const Log& log);
  bool ClearTheRoom(Logic::KS::CSystemLevelInstance& instance, Logic::KS::CPlayerControlQueue& queue, const Log& log);
  bool Advance(Logic::KS::CSystemLevelInstance& instance, Logic::KS::CPlayerControlQueue& queue, int32_t tick,
               const Log& log);

  const Logic::KS::CBuildingTarget* m_building = nullptr;
  int32_t m_locationId = -1;
  int32_t m_doorId = -1;
  int32_t m_ladderId = -1;
  bool m_lookoutWatch = true;
  bool m_newPlayer = false;
  // The new player's target and the tick it was ordered at.
  int32_t m_newPlayerTarget = -1;
  int32_t m_newPlayerSince = 0;
  // Who watches from the lookout, and since which tick.
  int32_t m_lookout = -1;
  int32_t m_lookoutSince = 0;
};

}  // namespace Kit::Fight
