#pragma once

#include <memory>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/logic/level_nav_mesh.h"

class CNavMesh;
class CNavMoveEntities;

namespace Logic {

// The level's mesh from the navigation library: the logic layer sees it
// through CLevelNavMesh, the tactical rules reach the library's own mesh and
// crowd through the accessors.
class CDetourLevelNavMesh : public CLevelNavMesh {
 public:
  // Takes the mesh (destroyed with DestroyNavMesh); `folder` makes the
  // scratch meshes that check data read aside.
  CDetourLevelNavMesh(CNavMesh* mesh, std::string folder);
  ~CDetourLevelNavMesh() override;

  // The data are checked on a scratch mesh and kept; the mesh in use (which
  // the move entities and listeners know) takes them on CommitLoad.
  bool Load(CBaseStreamIn& stream, CBaseProgress* progress) override;
  bool CommitLoad() override;
  void DiscardLoad() override;
  std::unique_ptr<CLevelMoveEntities> CreateMoveEntities() override;

  CNavMesh& GetNavMesh() { return *m_mesh; }

 private:
  CNavMesh* m_mesh;
  std::string m_folder;
  std::vector<uint8_t> m_pending;  // the mesh's bytes as they came
  bool m_pendingSwap = false;
  bool m_hasPending = false;
};

// The move-entity manager that CDetourLevelNavMesh makes.
class CDetourLevelMoveEntities : public CLevelMoveEntities {
 public:
  explicit CDetourLevelMoveEntities(CNavMoveEntities* entities) : m_entities(entities) {}
  ~CDetourLevelMoveEntities() override;

  // Null when the mesh could not make a manager.
  CNavMoveEntities* GetEntities() { return m_entities; }

 private:
  CNavMoveEntities* m_entities;
};

// NavMeshFactory over the navigation library; null when noMesh is set.
std::unique_ptr<CLevelNavMesh> CreateDetourLevelNavMesh(bool noMesh, const std::string& folder);

}  // namespace Logic
