#pragma once

// What a fight on a level stands on besides the level's objects, shared by
// the game and the headless fight: the navigation mesh and its crowd, a
// physics scene that shots, sight and throws meet (the ground, the solids
// the caller adds, a leaf per door and the characters' hit zones), the kits
// the rules reach it through, the perception weights and the generators of
// blast pushes and shot directions.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "code_shared/base/random.h"
#include "code_shared/math/transform.h"
#include "code_shared/navigation/mesh_recast.h"
#include "code_shared/navigation/move_entity.h"
#include "rules/ai/level_collision.h"

class CPskActor;
class CPskMainNX;
class CPskMaterial;

namespace Logic::KS {

class CCatalogueFileSource;
class CCombat;
class CCombatPhysicsKit;
class CCombatRaysKit;
class CSystemLevelInstance;
class CVehicle;
struct CLevelEnvironment;

class CCombatGround {
 public:
  // The seed the game starts both generators from in every level: the
  // logic system's own generator is the one a save keeps.
  static constexpr uint32_t kSeed = 7u;
  // Seeds the generator of blast pushes and grenade spin and the generator
  // of shot directions; both are kept across levels.
  explicit CCombatGround(uint32_t runtimeSeed = kSeed);
  ~CCombatGround();
  CCombatGround(const CCombatGround&) = delete;
  CCombatGround& operator=(const CCombatGround&) = delete;

  // Reads the perception weights below the data path.
  void LoadWeights(const std::string& dataPath, const CCatalogueFileSource& files);
  // The ground of a level from the files the game ships beside its level
  // file below the data root: the perception weights, the navigation mesh
  // ("levels\" + name + ".nav") and the level's collision (".col"; a level
  // without one has only its ground plane). False with the reason when the
  // mesh is missing or a file is refused.
  bool OpenLevel(const std::string& dataRoot, const std::string& levelFile, const CCatalogueFileSource& files,
                 std::string& error);
  // A fresh mesh, crowd and scene with the ground plane at height 0; false
  // with the reason when the mesh's bytes are refused.
  bool Open(const std::vector<uint8_t>& meshBytes, std::string& error);
  void Close();
  // A static box of the level's collision (a wall or solid) in the scene.
  void AddSolid(const CMatVector3& halfSize, const CMatTransform& pose, int32_t userValue);
  // Each solid as a box along its footprint's sides (a footprint that is no
  // rectangle as its bounding box), the solid's index as its user value.
  void AddLevelCollision(const std::vector<CLevelSolid>& solids);
  // The mesh, crowd, generators, weights, rays and physics into the
  // environment; the caller adds the rest.
  void FillEnvironment(CLevelEnvironment& environment);
  // The running level over this ground: the ground's parts go into the
  // environment (the caller has given the level, world, catalogue,
  // generator and character preparation), the instance is made and lit by
  // day. Null with the reason when the rules refuse it.
  std::unique_ptr<CSystemLevelInstance> StartLevel(CLevelEnvironment& environment, std::string& error);
  // Daylight: the sun high in the south-west, and the sky's ambient light.
  static void LightByDay(CSystemLevelInstance& instance);
  // Brings the scene in step with the combat: a door leaf for each door,
  // turned open or shut by its state, the hit zones of every active
  // character at its pose and a body for each practice dummy. The level's
  // start and each frame call it.
  void SyncScene(const CCombat& combat);
  // The physics step after a logic frame, then SyncScene.
  void StepAfterLogic(const CCombat& combat, float timeStep);

  bool IsOpen() const { return m_physics != nullptr; }
  CNavMeshRECAST* GetMesh() const { return m_mesh.get(); }
  CNavMoveEntities* GetCrowd() const { return m_crowd.get(); }

 private:
  struct CDoorLeaf;
  void SyncDoors(const CCombat& combat);
  void SyncHitZones(const CCombat& combat);
  // A body for each practice dummy and tank, made once: a dummy's and a
  // tank's hull never move, a tank's turret turns with its gunner.
  void SyncVehicles(const CCombat& combat);
  // One box of a vehicle's body over its stand, turned by the heading;
  // a turning one is moved by the rules, not by the simulation.
  CPskActor* AddVehicleBox(const CVehicle& vehicle, float heading, const CMatVector3& halfSize, float height,
                           bool turning);

  std::vector<float> m_weights;
  CBaseRandom m_runtimeRandom;
  CBaseRandom m_shotRandom;
  std::unique_ptr<CNavMeshRECAST> m_mesh;
  std::unique_ptr<CNavMoveEntities> m_crowd;
  CPskMainNX* m_physics = nullptr;
  CPskMaterial* m_material = nullptr;
  std::unique_ptr<CCombatPhysicsKit> m_physicsKit;
  std::unique_ptr<CCombatRaysKit> m_rays;
  std::map<int32_t, std::unique_ptr<CDoorLeaf>> m_doors;
  // Four spheres per character, by character id.
  std::map<int32_t, std::vector<CPskActor*>> m_hitZones;
  // The vehicles that have their body in the scene, by id.
  std::set<int32_t> m_vehicles;
  // The tanks' turret boxes, by the tank's id.
  std::map<int32_t, CPskActor*> m_turrets;
};

}  // namespace Logic::KS
