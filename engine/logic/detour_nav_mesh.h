#pragma once

#include <memory>
#include <string>

#include "engine/logic/level_nav_mesh.h"

class CNavMesh;
class CNavMoveEntities;

namespace Logic {

// The level's mesh from the navigation library: the logic layer sees it
// through CLevelNavMesh, the tactical rules reach the library's own mesh and
// crowd through the accessors.
class CDetourLevelNavMesh : public CLevelNavMesh {
 public:
  explicit CDetourLevelNavMesh(CNavMesh* mesh);
  ~CDetourLevelNavMesh() override;

  bool Load(CBaseStreamIn& stream, CBaseProgress* progress) override;
  std::unique_ptr<CLevelMoveEntities> CreateMoveEntities() override;

  CNavMesh& GetNavMesh() { return *m_mesh; }

 private:
  CNavMesh* m_mesh;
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
