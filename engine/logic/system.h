#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/logic/detour_nav_mesh.h"
#include "engine/logic/level_nav_mesh.h"

class CBaseProgress;

namespace Logic {

class CLevel;

// Base of the game's logic system: keeps the data root, owns the navigation
// mesh of the tactical level and the logic level itself. The campaign logic
// system derives from it and overrides Update, CreateLevel and ReleaseLevel.
class CSystem {
 public:
  // Creates the navigation mesh bound to the data root through the factory
  // (by default the navigation library's Detour mesh).
  explicit CSystem(const std::string& dataRoot, NavMeshFactory createNavMesh = &CreateDetourLevelNavMesh);
  // Deletes a loaded level without calling ReleaseLevel.
  virtual ~CSystem();

  CSystem(const CSystem&) = delete;
  CSystem& operator=(const CSystem&) = delete;

  virtual void Update(float timeStep, uint8_t paused, int32_t flags);
  // A new, empty level on the system's navigation mesh; the base level has
  // no layers and so can hold no objects.
  virtual std::unique_ptr<CLevel> CreateLevel(CBaseProgress* progress);
  // Called just before the level is deleted by UnloadLevel.
  virtual void ReleaseLevel();

  // Unloads a loaded level, then creates the new (empty) level and the mesh's
  // move-entity manager. The level-file reader then calls the level's Load.
  void LoadLevel(CBaseProgress* progress);
  void UnloadLevel();

  const std::string& GetDataRoot() const { return m_dataRoot; }
  CLevel* GetLevel() const { return m_level.get(); }
  CLevelNavMesh* GetNavigationMesh() const { return m_navigationMesh.get(); }
  CLevelMoveEntities* GetMoveEntities() const { return m_moveEntities.get(); }

 private:
  std::string m_dataRoot;
  std::unique_ptr<CLevel> m_level;
  std::unique_ptr<CLevelNavMesh> m_navigationMesh;
  std::unique_ptr<CLevelMoveEntities> m_moveEntities;
};

}  // namespace Logic
