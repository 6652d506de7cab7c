#include "engine/logic/detour_nav_mesh.h"

#include "code_shared/navigation/mesh.h"
#include "code_shared/navigation/move_entity.h"

namespace Logic {

CDetourLevelNavMesh::CDetourLevelNavMesh(CNavMesh* mesh) : m_mesh(mesh) {}

CDetourLevelNavMesh::~CDetourLevelNavMesh() { DestroyNavMesh(m_mesh); }

bool CDetourLevelNavMesh::Load(CBaseStreamIn& stream, CBaseProgress* progress) {
  return m_mesh->Load(stream, progress);
}

std::unique_ptr<CLevelMoveEntities> CDetourLevelNavMesh::CreateMoveEntities() {
  return std::make_unique<CDetourLevelMoveEntities>(m_mesh->CreateMoveEntities());
}

CDetourLevelMoveEntities::~CDetourLevelMoveEntities() { delete m_entities; }

std::unique_ptr<CLevelNavMesh> CreateDetourLevelNavMesh(bool noMesh, const std::string& folder) {
  CNavMesh* mesh = CreateNavMesh(noMesh, folder);
  if (mesh == nullptr) return nullptr;
  return std::make_unique<CDetourLevelNavMesh>(mesh);
}

}  // namespace Logic
