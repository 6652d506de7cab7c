#pragma once

// What a headless fight on the demo level stands on, shared by kst-fight and
// the campaign driven through the logic system: the level's logic part,
// navigation mesh, crowd, physics scene and rays; the equipment each fighter
// gets; and the script that plays the player's squad.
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
#include "rules/ai/level_instance.h"
#include "tools/fight/fight.h"
#include "tools/fight/fight_world.h"
#include "tools/navmesh/navmesh_source.h"

class CPskMainNX;

namespace Logic::KS {
class CBuildingTarget;
class CCombatPhysicsKit;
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

// The items the fighters carry, added to a campaign's catalogue.
void AddFightItems(Logic::KS::CCatalogue& catalogue);
// A rifle with a loaded magazine and two spare ones, a grenade in the hand;
// a character of side 0 also carries a second grenade and a med kit.
void ArmCharacter(const Logic::KS::CCatalogue& catalogue, Logic::KS::CWorldCharacter& character, int32_t side);

class CFightGround {
 public:
  // The generator of blast pushes and grenade spin, kept across levels.
  explicit CFightGround(uint32_t runtimeSeed);
  ~CFightGround();
  CFightGround(const CFightGround&) = delete;
  CFightGround& operator=(const CFightGround&) = delete;

  // Takes the level's files; false with the reason when one is refused.
  bool Load(const CFightFiles& files, std::string& error);
  // A fresh logic level, mesh, crowd and physics scene; fills the
  // environment's data path, level file, files, level, mesh, crowd, rays,
  // physics, stimulus weights and blast generator. The caller adds the
  // world, catalogue, generator and character preparation.
  bool Open(Logic::KS::CLevelEnvironment& environment, std::string& error);
  void Close();
  // Daylight: the sun high in the south-west, and the sky's ambient light.
  static void LightByDay(Logic::KS::CSystemLevelInstance& instance);
  // The physics scene and the characters' hit spheres after a logic frame.
  void StepAfterLogic(const Logic::KS::CCombat& combat, float timeStep);

  CFightRays& GetRays() { return *m_rays; }
  CNavMeshRECAST* GetMesh() const { return m_mesh.get(); }
  const CMemoryFiles& GetFiles() const { return m_files; }

 private:
  CMemoryFiles m_files;
  std::vector<uint8_t> m_logicBytes;
  std::vector<uint8_t> m_meshBytes;
  NavMeshSource m_navSource;
  std::vector<float> m_weights;
  std::unique_ptr<CFightRays> m_rays;
  CBaseRandom m_runtimeRandom;

  std::unique_ptr<Logic::CLevel> m_level;
  std::unique_ptr<CNavMeshRECAST> m_mesh;
  std::unique_ptr<CNavMoveEntities> m_crowd;
  CPskMainNX* m_physics = nullptr;
  std::unique_ptr<Logic::KS::CCombatPhysicsKit> m_physicsKit;
};

// The player's squad, thinking twice a second: grenade or fire at the
// nearest enemy in reach, else into the building while its side holds it,
// else after the nearest enemy.
class CSquadScript {
 public:
  using Log = std::function<void(const std::string&)>;
  void Run(Logic::KS::CSystemLevelInstance& instance, CFightRays& rays, int32_t tick, const Log& log);
  // The level's first building, from its groups (after the level is set up).
  void FindBuilding(Logic::KS::CSystemLevelInstance& instance);
  void ForgetBuilding() { m_building = nullptr; }
  bool IsInside(const CMatVector3& ground) const;
  const Logic::KS::CBuildingTarget* GetBuilding() const { return m_building; }
  int32_t GetLocationId() const { return m_locationId; }

 private:
  const Logic::KS::CBuildingTarget* m_building = nullptr;
  int32_t m_locationId = -1;
  std::set<int32_t> m_thrown;
};

}  // namespace Kit::Fight
